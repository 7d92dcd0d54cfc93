// The screen of a level: starts the level once every awaited object has started, pauses and
// resumes on the hub's events and on keys, opens the options and the tutorials, and when the
// level ends computes the stars, stores the result and hands it to the results dialog.
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "screens/level_dialogs.h"
#include "ui/screen_controller.h"

namespace engine {
class Camera;
}

namespace windshot {

class GameController;
class GGUIButton;

class GameScreenController : public ScreenController {
  public:
    static inline engine::Ref<GameScreenController> instance;

    engine::Ref<YesNoDialogController> yesNoDialogController;
    engine::Ref<GGUIButton> unpauseButton;
    engine::Ref<engine::GameObject> gameOverScreen;
    engine::Ref<engine::GameObject> gameOverText;
    engine::Ref<engine::GameObject> pausedText;
    engine::Ref<LostLevelDialogController> lostLevelDialogController;
    engine::Ref<EndLevelDialogController> endLevelDialogController;
    engine::Ref<TutorialDialogsController> tutorialDialogController;
    engine::Ref<OptionsDialogController> optionsDialogController;
    engine::Ref<GameController> gameController;

    // Stars earned by a level's total: one per 15 points, at most three.
    static int StarsForScore(int totalScore);

    void Awake() override;
    void Start() override;
    void Update() override;
    // Keeps the HUD below a top banner and its screen labels hidden while a dialog is up.
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;

    void GameInitialize() {}
    void GameStart();
    void GamePause();
    void GameUnpause();
    void GameOverWin();
    void GameOverLost();
    void BossDefeat() {}
    void OnMonoStartedEvent(engine::Object* object);
    void OnMonoAllObjectWaitingHadBeenStarted(engine::Object* object);

    using ScreenController::Pause;
    void Pause();
    void Unpause();
    void ShowTutorial(std::string sectionName);
    void ShowOneTimeOnlyTutorial(std::string sectionName);
    void HideKeypadButtons();
    void YesNoDialogClosed();
    void QuitCalledFromOptionDialog() {}
    void OnExitButtonClicked();
    void OnUnpauseButtonClicked();
    void ShowGameLostScreen();
    void ShowGameWinScreen();

    float lastBannerAdDIsplayTime = 0;
    static inline int mNumberOfLoses = 0;

    // One of the level's dialogs (options, results, tutorial, lost level) is up.
    bool IsAnyDialogVisible() const;
    // Pixels a visible top banner takes from the top of the safe area; 0 without one.
    static float TopBannerInsetPixels();

  private:
    // The barrier raises its all-started event on every later report too (layout passes
    // report again); only the first one starts the level, so a resize never resumes a paused
    // or finished game.
    bool mHasStartedGame = false;
    // The GUI camera, found once: the HUD's side inset on a TV reads it every frame.
    engine::Ref<engine::Camera> guiCamera_;
    void Subscribe();
};

// Shows a one-time tutorial page when a given level is being played: scene content for the
// level screen's ShowOneTimeOnlyTutorial. It waits until the level is under way with no
// dialog up, then asks once.
class TutorialOnLevel : public engine::Behaviour {
  public:
    std::string sectionName = "Controls";
    int levelNumber = 1;
    float delayInSeconds = 0.6f;
    void Start() override;
    void Update() override;

  private:
    float startedAt_ = 0;
    bool done_ = false;
};

// Declares the level screen and its dialogs. Idempotent.
void RegisterGameScreenTypes();

}  // namespace windshot
