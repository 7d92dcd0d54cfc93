// The title scene: the title board (logo, Play, the target gallery, help, info, sound, quit,
// ad choices) and the boards that take its place behind a short fade: help, info and the
// level select board with the pages of level buttons.
#pragma once

#include <string>

#include "engine/render/renderers.h"
#include "ui/dialog.h"
#include "ui/planes.h"
#include "ui/screen_controller.h"

namespace windshot {

class TitleBoardController;
class HelpBoardController;
class InfoBoardController;
class LevelSelectBoardController;
class ButtonController;

// A full-screen sprite that flashes to a colour and back, on the game clock.
class SpriteFaderScript : public engine::Behaviour {
  public:
    engine::Ref<engine::SpriteRenderer> targetSpriteRenderer;
    engine::Color targetColor{0, 1, 1, 1};
    float tweenDuration = 3;
    float delayInBetween = 3;

    void Awake() override;
    void FadeInThenOut();
    void OnColorUpdated(engine::Color color);
    void OnFadeInBeforeOutCompleteCallBack();
    void OnFadeInOutCompleteCallBack() {}
};

class TitleScreenController : public ScreenController {
  public:
    static inline const std::string kFirstLevelBoardName = "LevelSelectBoard";
    // Seconds the title's icons stay blocked after an outside more-apps overlay goes.
    static constexpr float kMoreAppsBlockSeconds = 1;
    static constexpr int kVisitsPerInterstitial = 5;
    static constexpr float kBoardSwitchDelay = 0.15f;

    engine::Ref<YesNoDialogController> yesNoDialogController;
    engine::Ref<engine::GameObject> loginGameServiceButton;
    engine::Ref<engine::GameObject> leaderboardButton;
    engine::Ref<engine::GameObject> achievementButton;
    engine::Ref<engine::GameObject> cantLoginToGameServiceslDialog;
    engine::Ref<InfoBoardController> infoBoardController;
    engine::Ref<HelpBoardController> helpBoardController;
    engine::Ref<TitleBoardController> titleBoardController;
    engine::Ref<LevelSelectBoardController> levelSelectBoardController;
    engine::Ref<SpriteFaderScript> spriteFaderScript;

    static inline int numOfTimesLevelSelectBoardIsVisited = 0;
    static inline bool isMoreAppDialogOpen = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    void ShowLevelSelectBoard();
    void ShowLevelSelectBoardAfterFade();
    void HideLevelSelectBoard();
    void ShowHelpBoard();
    void HideHelpBoard();
    void ShowInfoBoard();
    void HideInfoBoard();
    void GotoMainMenu();
    void ShowMainMenuAfterFade();
    void Quit();
    // Through the loading screen to the target gallery's own title.
    void OpenTargetGallery();

    void OnGDPRChanged(std::string choice) override;
    void OnPromoImageLoaded(std::string imagePath) override;
    void OnGameServicesSignInFailed();
    void OnMoreAppsOpened(std::string location);
    void OnMoreAppsDismissed(std::string location);
    void OnMoreAppsCached(std::string location);
    void TurnOffMoreAppDialogOpenFlag();
    void PromptToLoadGame();
    void YesNoDialogClosed();

    void HandleButtonClick(GenericButton* button) override;

    // Something that Escape must close instead of quitting is up: a dialog, the consent
    // question, the promotion popup or the signup window.
    bool IsOverlayUp();
    // Escape and Back belong to what is in front: also in the frame its closer took it away.
    bool IsBackKeyTaken() { return IsOverlayUp() || overlayUpLastFrame_; }

    static void ResetForTesting();

  private:
    void RunAfterFade(void (TitleScreenController::*step)());
    bool overlayUpLastFrame_ = false;
    bool consentUp_ = false;
};

class TitleBoardController : public ScreenController {
  public:
    engine::Ref<TitleScreenController> screenController;
    engine::Ref<engine::GameObject> moreGamesButton;
    engine::Ref<engine::GameObject> quitButton;
    engine::Ref<engine::GameObject> signupButton;

    void Awake() override;
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void AdjustPositions() override;
    void AdjustPosition();
    void HandleButtonClick(GenericButton* button) override;

  private:
    // Keeps the logo between the corner controls: centred when it fits, else moved into the
    // free span and made smaller (never larger than authored).
    void FitLogo(float freeLeft, float freeRight);
    engine::Vector3 logoScale_{0};
};

class HelpBoardController : public ScreenController {
  public:
    engine::Ref<TitleScreenController> screenController;

    void Start() override;
    void Update() override;
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void HandleButtonClick(GenericButton* button) override;
};

class InfoBoardController : public ScreenController {
  public:
    engine::Ref<TitleScreenController> parentScreenController;

    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void HandleButtonClick(GenericButton* button) override;
};

class LevelSelectBoardController : public ScreenController {
  public:
    engine::Ref<TitleScreenController> screenController;
    engine::Ref<engine::GameObject> headerText;
    engine::Ref<ScrollingPlane> worldScrollingPanel;
    // The notice a locked level shows; handed to the level buttons when the board starts.
    engine::Ref<engine::GameObject> cantPlayLevelDialog;

    void Start() override;
    void Update() override;
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void AdjustPositions() override;
    void onTweenCompleteCallBack() { AdjustPositions(); }
    void HandleButtonClick(GenericButton* button) override;
    // From the home button down (or across) into the page shown.
    bool HandleTabbingLeft(GenericButton* button) override { return TabIntoPage(button, "left"); }
    bool HandleTabbingRight(GenericButton* button) override { return TabIntoPage(button, "right"); }
    bool HandleTabbingUp(GenericButton* button) override { return TabIntoPage(button, "up"); }
    bool HandleTabbingDown(GenericButton* button) override { return TabIntoPage(button, "down"); }

  private:
    bool TabIntoPage(GenericButton* button, const std::string& direction);
    // Found once when the board starts, not searched for every frame.
    engine::Ref<engine::GameObject> plane_;
    engine::Ref<engine::GameObject> bottomBar_;
};

}  // namespace windshot
