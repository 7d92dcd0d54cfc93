// The dialogs the level screen opens: the results, the options, the tutorial pages and the
// lost level. Each keeps to what the level screen asks of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "ui/dialog.h"

namespace windshot {

class EndLevelDialogController : public GenericDialogController {
  public:
    int minimumScoreToContinue = 0;
    float scoreCountingTimeInSeconds = 1.5f;
    int numOfStarsEarned = 0;
    int score = 0;
    int bonusScore = 0;
    int bestScore = 0;
    bool isCountingDone = false;
    bool isButtonClicked = false;

    // Return must not dismiss the results.
    void Update() override {}
    using GenericDialogController::Show;
    // Stores the values of this showing.
    virtual void StartCounting(int score, int bestScore, int bonusScore, int numOfStarsEarned);
    void onShowingAnimationCompleted() override {}
};

class OptionsDialogController : public GenericDialogController {
  public:
    void Start() override;
    // Opening pauses the game (time scale 0); closing resumes it.
    using GenericDialogController::Show;
    virtual void Show(bool shouldShow);
    void TriggerUnpause();
    // Return must not dismiss the options.
    void Update() override {}
};

class TutorialDialogsController : public GenericDialogController {
  public:
    std::vector<engine::Ref<engine::GameObject>> pages;
    float timeWhenShown = 0;
    int mouseClickCount = 0;

    void Awake() override;
    void Start() override;
    using GenericDialogController::Show;
    // Shows the page named pageName with the dialog's frame (background, close, options).
    virtual void Show(bool shouldShow, bool shouldAdjustPosition, std::string pageName);
    void Hide() override;
    void Update() override;
    // Its own Escape and the level screen's come in the same frame; the screen asks this so
    // one press does not close the tutorial and open the options at once.
    bool WasHiddenThisFrame() const;

  private:
    std::int64_t mHiddenAtFrame = -1;
};

class LostLevelDialogController : public GenericDialogController {
  public:
    using GenericDialogController::Show;
    virtual void Show(bool shouldShow, bool shouldAdjustPosition, std::string message);
    void SetMessage() {}
};

// Declares the level screen's dialogs. Idempotent.
void RegisterLevelDialogTypes();

}  // namespace windshot
