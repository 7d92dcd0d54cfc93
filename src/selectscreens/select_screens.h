// The smaller menu screens, each the controller of its own scene: help pages that swipe, the
// list of all levels, the card-set choice, the win-game screen with its back button and the
// celebration after the last level; and the buttons they use.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "ui/generic_button.h"
#include "ui/screen_controller.h"

namespace engine {
class TextMesh;
}

namespace windshot {

class ToggleButton;

// The keys a screen answers with a scene to go back to; empty leaves the key alone.
struct BackKeyScenes {
    std::string escape;
    std::string padB;     // joystick button 1
    std::string bButton;  // the input button "BButton"
    std::string homeOrMenu;
};

class HelpScreenController : public ScreenController {
  public:
    engine::Ref<engine::GameObject> thanksDialog;

    void Start() override;
    void Update() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    // The thanks dialog's notification: it closes.
    void DialogClosed(float parameter);
};

class LevelSelectScreenController : public ScreenController {
  public:
    engine::Ref<engine::GameObject> cantPlayLevelDialog;

    void Start() override;
    void Update() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
    bool HandleTabbingUp(GenericButton* button) override;
    bool HandleTabbingDown(GenericButton* button) override;
    // The can't-play dialog's notification: it closes.
    void DialogClosed(float parameter);

    // The highest level stored as beaten (0 when none).
    static int LastLevelBeaten();
    // Levels below 5 are always open; later ones up to two past the last level beaten.
    static bool IsLevelOpen(int levelNumber, int lastLevelBeaten);

  private:
    // Scrolls the list so the focused button stands between the bars.
    void KeepFocusInView();
    engine::Ref<GenericButton> lastFocus_;
    bool settled_ = false;
};

class CardSetSelectScreenController : public ScreenController {
  public:
    engine::Ref<engine::GameObject> cantPlayLevelDialog;
    static inline int numberOfTimesThisScreenHasBeenVisited = 0;

    void Start() override;
    void Update() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
    bool HandleTabbingUp(GenericButton* button) override;
    bool HandleTabbingDown(GenericButton* button) override;

  private:
    engine::Ref<ToggleButton> randomToggle_;
};

class WinGameScreenController : public ScreenController {
  public:
    void Start() override;
    void Update() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
};

class GameWonScreenController : public ScreenController {
  public:
    int counter = 600;
    engine::Ref<engine::TextMesh> countdownTextMesh;

    void Start() override;
    void Update() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
    bool HandleTabbingUp(GenericButton* button) override;
    bool HandleTabbingDown(GenericButton* button) override;
    // Counts the whole game's points up on "PointsText".
    void StartPointsCount();
};

class LevelButton : public RubberButton {
  public:
    int levelNo = 0;
    bool isLocked = false;
    int clickCount = 0;
    static inline engine::Ref<engine::GameObject> cantPlayLevelDialog;

    void Start() override;
    void OnPointerDown() override;
    void HandleKeyDownFromNonTouch() override;
    void DoneZoomOut() override;

    // The level a button's object name stands for; 0 when it is not a whole number.
    static int LevelFromName(const std::string& name);
};

class CardSetButton : public RubberButton {
  public:
    bool isLocked = false;
    int clickCount = 0;
    engine::Ref<engine::GameObject> selectedStateLayer;
    std::vector<engine::Ref<engine::GameObject>> starsArrayList;
    std::vector<engine::Ref<engine::GameObject>> starsOffArrayList;

    void Start() override;
    void OnPointerDown() override;
    void HandleKeyDownFromNonTouch() override;
    void DoneZoomOut() override;
    void Select();
    void Unselect();

    // Where a card-set choice leads: the progress store's board scene, else the first level
    // scene (the board is never given a value).
    static std::string DestinationScene();
};

class DifficultyButton : public GenericButton {
  public:
    int difficultyLevel = 0;

    void UpdateWinRate();
    // The texts UpdateWinRate shows for a count of wins and plays ("" when none played).
    static std::string RatioText(int plays);
    static std::string PercentText(int wins, int plays);
};

class InfoButton : public RubberButton {
  public:
    void OnPointerDown() override;
    void OnPointerUp() override;
    void ZoomIn() override;
    void ZoomOut() override {}
    void DoneZoomOut() override;
};

// Puts `destination` in the loading screen and loads "LoadingScene" (straight to the
// destination, logged, while that scene is not there).
void LoadThroughLoadingScreen(const std::string& destination);

void RegisterSelectScreenTypes();

}  // namespace windshot
