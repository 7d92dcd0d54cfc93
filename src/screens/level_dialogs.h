// The dialogs the level screen opens: the results, the options, the tutorial pages and the
// lost level. Each keeps to what the level screen asks of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "engine/core/game_object.h"
#include "ui/dialog.h"

namespace windshot {

class CountingText;

class EndLevelDialogController : public GenericDialogController {
  public:
    engine::Ref<engine::GameObject> scoreTextField;
    engine::Ref<CountingText> scoreCountingText;
    engine::Ref<engine::GameObject> bestScoreTextField;
    engine::Ref<CountingText> bestScoreCountingText;
    engine::Ref<engine::GameObject> newHighScoreMessage;
    engine::Ref<engine::GameObject> restartButton;
    engine::Ref<engine::GameObject> quitButton;
    engine::Ref<engine::GameObject> failedText;
    engine::Ref<engine::GameObject> text;
    bool isCountingDone = false;
    std::vector<SoundClip> starSounds;
    SoundClip newHighScoreSound;
    SoundClip failSound;
    SoundClip endDingAudioClip;
    float scoreCountingTimeInSeconds = 1.5f;
    int minimumScoreToContinue = 0;
    std::vector<engine::Ref<engine::GameObject>> starsArrayList;
    int numOfStarsEarned = 0;
    int score = 0;
    int bonusScore = 0;
    int bestScore = 0;
    bool isButtonClicked = false;

    void Awake() override;
    // Return must not dismiss the results.
    void Update() override {}
    void Show(bool shouldShow, bool shouldAdjustPosition) override;
    using GenericDialogController::Show;
    // Starts the sequence: stars, the score count, the verdict, the buttons.
    virtual void StartCounting(int score, int bestScore, int bonusScore, int numOfStarsEarned);
    // Null from the star routine; the score's counting text when its count has ended.
    void OnCountingCompleted(engine::Object* sender);
    void ShowBestScore();
    void ShowButtons();
    void HandleButtonClick(GenericButton* button) override;
    void onShowingAnimationCompleted() override {}

  private:
    // Continue and Restart: the dialog counts as hidden and the game as playing again.
    void LeaveForNextPlay();
};

class ToggleButton;

class OptionsDialogController : public GenericDialogController {
  public:
    engine::Ref<ToggleButton> mSoundToggle;
    engine::Ref<ToggleButton> mMusicToggle;
    engine::Ref<engine::GameObject> mTurnOnMusicButton;
    engine::Ref<engine::GameObject> mTurnOffMusicButton;
    engine::Ref<engine::GameObject> mBgrParticleAnimationButton;

    void Awake() override;
    void Start() override;
    // The switches act at once and are stored, so they hold after a restart.
    void TurnOnMusic(bool on);
    void TurnOnSound(bool on);
    void TriggerUnpause();
    // Opening pauses the game (time scale 0); closing resumes it.
    using GenericDialogController::Show;
    virtual void Show(bool shouldShow);
    // Return must not dismiss the options.
    void Update() override {}
    void HandleButtonPreClick(GenericButton* button) override;
    void HandleButtonClick(GenericButton* button) override;
};

class TutorialDialogsController : public GenericDialogController {
  public:
    std::vector<engine::Ref<engine::GameObject>> pages;
    float timeWhenShown = 0;
    int mouseClickCount = 0;
    engine::Ref<engine::GameObject> optionsDialog;

    void Awake() override;
    void Start() override;
    using GenericDialogController::Show;
    // Shows the page named pageName with the dialog's frame (background, close, options).
    virtual void Show(bool shouldShow, bool shouldAdjustPosition, std::string pageName);
    void Hide() override;
    void Update() override;
    // A second tap, or one after the first second, dismisses the page.
    void OnPointerUp() override;
    void OnTriggerEnter(engine::Collider&) override;
    void HandleButtonPreClick(GenericButton* button) override;
    void HandleButtonClick(GenericButton* button) override;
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
    void HandleButtonClick(GenericButton* button) override;
};

// Declares the level screen's dialogs. Idempotent.
void RegisterLevelDialogTypes();

}  // namespace windshot
