/*
 * Runs a level's flow by turning events from the GameEventManager hub, key presses and button
 * names into pauses, dialogs, saved results and scene changes. Awake announces the object to the
 * start barrier and subscribes, Start reports it ready, and the barrier's answer triggers
 * GameStart. Most hub events lead to Pause, Unpause or the win screen, which reads the score,
 * opens the results and then stores them through LevelManager. LateUpdate publishes the banner and
 * TV insets in HudLayout, which the HUD reads for its own layout. TutorialOnLevel polls the static
 * instance and the dialogs before asking for its page.
 */
#include "screens/game_screen_controller.h"

#include <algorithm>
#include <mutex>

#include "ads/admob_controller.h"
#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "game/hud_text.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/hud.h"
#include "screens/loading_screen_controller.h"
#include "screens/stars.h"
#include "ui/fit.h"
#include "ui/generic_button.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
using GEM = GameEventManager;
using S = GameScreenController;

// The manager may be absent, for instance when a scene runs without one, and then there is nothing
// to stop.
void StopMusic() {
    if (MusicManager* music = MusicManager::GetInstance()) music->StopMusic();
}

// Takes null so callers can pass the result of a lookup by name straight in; a scene without that
// object is simply left as it is.
void SetActiveIfPresent(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}
}  // namespace

// Integer division drops the remainder, so 44 gives 2 stars and 45 gives 3. The clamp turns a
// total of 90, which divides to 6, into 3, and a negative total into 0.
int GameScreenController::StarsForScore(int totalScore) {
    return std::clamp(totalScore / 15, 0, 3);
}

// Each handler is removed before it is added, so calling this again leaves one subscription per
// event. Without the removal a repeated call could make a single event run its handler twice.
void GameScreenController::Subscribe() {
    GEM::GameInitialize.Remove(this, &S::GameInitialize);
    GEM::GameInitialize.Add(this, &S::GameInitialize);
    GEM::GameStart.Remove(this, &S::GameStart);
    GEM::GameStart.Add(this, &S::GameStart);
    GEM::GamePause.Remove(this, &S::GamePause);
    GEM::GamePause.Add(this, &S::GamePause);
    GEM::GameUnpause.Remove(this, &S::GameUnpause);
    GEM::GameUnpause.Add(this, &S::GameUnpause);
    GEM::GameOverWin.Remove(this, &S::GameOverWin);
    GEM::GameOverWin.Add(this, &S::GameOverWin);
    GEM::GameOverLost.Remove(this, &S::GameOverLost);
    GEM::GameOverLost.Add(this, &S::GameOverLost);
    GEM::BossDefeat.Remove(this, &S::BossDefeat);
    GEM::BossDefeat.Add(this, &S::BossDefeat);
    GEM::MonoStarted.Remove(this, &S::OnMonoStartedEvent);
    GEM::MonoStarted.Add(this, &S::OnMonoStartedEvent);
    GEM::MonoAllObjectWaitingHadBeenStarted.Remove(this, &S::OnMonoAllObjectWaitingHadBeenStarted);
    GEM::MonoAllObjectWaitingHadBeenStarted.Add(this, &S::OnMonoAllObjectWaitingHadBeenStarted);
}

// Joins the barrier's waiting list here and reports in Start, so the level can't begin before this
// screen is ready. Subscribing in Awake puts the handlers in place before that report goes out.
void GameScreenController::Awake() {
    GEM::AddMonoObjectStartedToWaitFor(gameObject());
    instance = this;
    World& world = gameObject()->world();
    tutorialDialogController = world.FindObjectOfType<TutorialDialogsController>();
    lostLevelDialogController = world.FindObjectOfType<LostLevelDialogController>();
    endLevelDialogController = world.FindObjectOfType<EndLevelDialogController>();
    optionsDialogController = world.FindObjectOfType<OptionsDialogController>();
    Subscribe();
}

// Finds the scene's objects, puts the dialogs and the unpause button into their hidden state, and
// then reports this object as started. Lookups that find nothing leave a null reference, which the
// other methods test before use.
void GameScreenController::Start() {
    World& world = gameObject()->world();
    gameController = world.FindObjectOfType<GameController>(true);
    Application::SetTargetFrameRate(LevelManager::targetFrameRate);
    yesNoDialogController = world.FindObjectOfType<YesNoDialogController>();
    if (yesNoDialogController) yesNoDialogController->SlideToHide();
    AdjustPositions();
    Log::Info(Str("GameScreenController touchCount=", Input::touchCount(),
                  " levelNo=", LevelManager::levelNo));
    // A second try for a dialog that Awake could not find yet; one found there is kept.
    if (!optionsDialogController)
        optionsDialogController = world.FindObjectOfType<OptionsDialogController>();
    if (optionsDialogController) optionsDialogController->Show(false);
    gameOverScreen = world.FindIncludingInactive("GameOverScreen");
    gameOverText = world.FindIncludingInactive("GameOverText");
    pausedText = world.FindIncludingInactive("PausedText");
    if (GameObject* button = world.FindIncludingInactive("UnpauseButton")) {
        unpauseButton = button->GetComponent<GGUIButton>();
        if (unpauseButton) {
            unpauseButton->AddPressListener([this] { OnUnpauseButtonClicked(); });
            // The button spans the whole screen, so a tap anywhere would hit it. That is why it is
            // disabled right after being set up.
            unpauseButton->position = {0, 0, static_cast<float>(Screen::width()),
                                       static_cast<float>(Screen::height())};
            unpauseButton->SetEnabled(false);
        }
    }
    // This report can be the last one the barrier waits for and so start the level. It has to
    // follow the lookups above, because GameStart uses unpauseButton and pausedText.
    GEM::TriggerMonoStartedEvent(gameObject());
    SetEnabled(true);
    StopMusic();
    SetupAds();
    ShowBannerAd(true);
    GEM::TriggerGameInitialize();
}

// Fits the main camera to the 14 by 10 layout and records the screen size it was fitted for.
void GameScreenController::AdjustPositions() {
    Camera* camera = Camera::main();
    Util::FitAspectRatio(14, 10, camera);
    // Added after the fit, so it widens the fitted view: a larger orthographic size shows more of
    // the world and leaves a margin around the play field on a TV.
    if (camera && Util::isTV()) camera->orthographicSize += 0.6f;
    StopMusic();
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

// Handles the delayed banner and the debug-like pause keys first, then the back keys. A back press
// goes to the topmost thing that can take it: the tutorial, then a results dialog, which swallows
// it, and last the options dialog, which it toggles.
void GameScreenController::Update() {
    SectionController::Update();
    // Not over the results: they hid the banner, and it waits for the next level.
    const bool resultsUp = (endLevelDialogController && endLevelDialogController->IsVisible()) ||
                           (lostLevelDialogController && lostLevelDialogController->IsVisible());
    // Zero means the timed banner has not been shown yet. Storing the current time, which is above
    // 90 here, makes the test fail from then on, so this fires once per screen. If the 90 seconds
    // pass while results are up, it fires after they close.
    if (lastBannerAdDIsplayTime == 0 && Time::time() > 90 && !resultsUp) {
        lastBannerAdDIsplayTime = Time::time();
        ShowBannerAd(true);
    }
    // These go through the hub instead of calling Pause directly, so other subscribers hear of the
    // change too.
    if (Input::GetKeyDown(KeyCode::F1))
        GEM::TriggerGamePause();
    else if (Input::GetKeyDown(KeyCode::F2))
        GEM::TriggerGameUnpause();

    // Everything below is for the back keys alone; code that must run each frame belongs above
    // this return.
    if (!(Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::Menu) ||
          Input::GetKeyDown(KeyCode::JoystickButton1) || Input::GetKeyDown(KeyCode::Home)))
        return;
    if (tutorialDialogController) {
        if (tutorialDialogController->IsVisible()) {
            tutorialDialogController->Hide();
            return;
        }
        // The tutorial may have closed itself earlier in this same frame on the same key press.
        // Without this test that one press would also open the options.
        if (tutorialDialogController->WasHiddenThisFrame()) return;
    }
    if (!optionsDialogController) return;
    // Blocks the options as soon as the level is won, even when no results dialog exists or it is
    // not visible yet.
    if (GEM::state == GEM::GameStateGameOverWin) return;
    if (endLevelDialogController && endLevelDialogController->IsVisible()) return;
    if (lostLevelDialogController && lostLevelDialogController->IsVisible()) return;
    if (optionsDialogController->IsVisible()) {
        // Holds the moment of the click, not a span, despite its name.
        GEM::timeSinceLastClick = Time::time();
        GEM::TriggerGameUnpause();
        optionsDialogController->Show(false);
    } else {
        PlayInterfaceSound(&SoundFxManager::popupOpenSound);
        optionsDialogController->Show(true);
    }
}

bool GameScreenController::IsAnyDialogVisible() const {
    return (optionsDialogController && optionsDialogController->IsVisible()) ||
           (endLevelDialogController && endLevelDialogController->IsVisible()) ||
           (tutorialDialogController && tutorialDialogController->IsVisible()) ||
           (lostLevelDialogController && lostLevelDialogController->IsVisible());
}

// Screen y grows upwards here, so r.y is the banner's lower edge and the inset is the distance
// from it to the top of the safe area. With a safe area from 0 to 1920 and a banner at y 1820, the
// result is 100; if the safe area ends at 1860, it is 40.
float GameScreenController::TopBannerInsetPixels() {
    const auto& banner = AdMobController::bannerView;
    if (!banner || !banner->isVisible()) return 0;
    const Rect r = banner->PixelRect();
    const float h = static_cast<float>(Screen::height());
    // Only a banner in the upper half pushes the display down.
    if (r.y + 0.5f * r.height < 0.5f * h) return 0;
    Rect safe = Screen::safeArea();
    // An empty safe area counts as unknown and is replaced by the full screen.
    if (safe.width <= 0 || safe.height <= 0) safe = {0, 0, static_cast<float>(Screen::width()), h};
    // A banner lying wholly above the safe area would give a negative distance; the HUD is already
    // clear of it, so the inset is 0.
    return std::max(0.0f, safe.y + safe.height - r.y);
}

void GameScreenController::LateUpdate() {
    HudLayout::topInsetPixels = TopBannerInsetPixels();
    // On a TV the HUD keeps the overscan margin the top bar's button keeps.
    float side = 0;
    if (Util::isTV()) {
        if (!guiCamera_) {
            GameObject* gui = gameObject()->world().FindIncludingInactive("GUICamera");
            guiCamera_ = gui ? gui->GetComponent<Camera>() : nullptr;
        }
        // An orthographic camera shows twice its orthographicSize in height, so height / (2 *
        // size) is pixels per world unit. At 1080 pixels and size 5 that is 108, and a margin of
        // 1.5 units would become 162 pixels.
        Camera* camera = guiCamera_.get();
        if (camera && camera->orthographicSize > 0)
            side = TopBar::kTvOffset * Screen::height() / (2 * camera->orthographicSize);
    }
    HudLayout::sideInsetPixels = side;
    TextLabel::allHidden = IsAnyDialogVisible();
}

void GameScreenController::OnDisable() {
    GEM::BossDefeat.Remove(this, &S::BossDefeat);
    GEM::GameStart.Remove(this, &S::GameStart);
    GEM::GameOverLost.Remove(this, &S::GameOverLost);
    GEM::GameInitialize.Remove(this, &S::GameInitialize);
    GEM::GameOverWin.Remove(this, &S::GameOverWin);
    GEM::GamePause.Remove(this, &S::GamePause);
    GEM::GameUnpause.Remove(this, &S::GameUnpause);
    GEM::MonoStarted.Remove(this, &S::OnMonoStartedEvent);
}

// The label flag and the insets are static and outlive this object, so they are reset; otherwise
// the next scene would start with hidden labels or a stale margin.
void GameScreenController::OnDestroy() {
    GEM::RemoveAllDelegates();
    TextLabel::allHidden = false;
    HudLayout::topInsetPixels = 0;
    HudLayout::sideInsetPixels = 0;
    // A newer screen may have put itself here in its Awake already, and its reference must survive
    // this one's end.
    if (instance.get() == this) instance = nullptr;
}

void GameScreenController::GameStart() {
    Unpause();
    SetActiveIfPresent(pausedText, false);
}

void GameScreenController::GamePause() {
    Pause();
}

void GameScreenController::GameUnpause() {
    Unpause();
}

void GameScreenController::GameOverWin() {
    ShowGameWinScreen();
}

// Just logs: the event does not open the lost dialog, ShowGameLostScreen does.
void GameScreenController::GameOverLost() {
    Log::Info("GameScreenController::GameOverLost");
}

void GameScreenController::OnMonoStartedEvent(Object* object) {
    auto* go = dynamic_cast<GameObject*>(object);
    Log::Info("GameScreenController::OnMonoStartedEvent " + (go ? go->name : std::string("?")));
}

void GameScreenController::OnMonoAllObjectWaitingHadBeenStarted(Object*) {
    if (mHasStartedGame) return;
    // Set before the trigger, so a report made while GameStart is being handled finds the flag up
    // and returns.
    mHasStartedGame = true;
    GEM::TriggerGameStart();
}

// A repeated pause changes nothing. This sets the flag that TutorialOnLevel reads and leaves the
// time scale alone.
void GameScreenController::Pause() {
    if (isPaused) return;
    SetEnabled(true);
    isPaused = true;
}

// Has no guard on isPaused, because the start of a level and both end screens also call it to get
// a known state: overlays gone and time running at normal speed.
void GameScreenController::Unpause() {
    if (unpauseButton) unpauseButton->SetEnabled(false);
    SetActiveIfPresent(pausedText, false);
    isPaused = false;
    Time::SetTimeScale(1);
}

void GameScreenController::ShowTutorial(std::string sectionName) {
    // Stored before the dialog is looked at, so the section counts as seen even in a scene without
    // a tutorial dialog. For "Controls" the key is "hasSeenTutorial_Controls", the same one
    // ShowOneTimeOnlyTutorial checks.
    Prefs::SetInt("hasSeenTutorial_" + sectionName, 1);
    if (tutorialDialogController) {
        tutorialDialogController->Show(true, false, sectionName);
        Pause();
    }
}

void GameScreenController::ShowOneTimeOnlyTutorial(std::string sectionName) {
    if (Prefs::GetInt("hasSeenTutorial_" + sectionName, 0) != 0) return;
    ShowTutorial(sectionName);
}

void GameScreenController::HideKeypadButtons() {
    SetActiveIfPresent(gameObject()->world().FindIncludingInactive("KeypadButtons"), false);
}

void GameScreenController::YesNoDialogClosed() {
    // The loading scene gets its destination through this static, so it must be set before the
    // scene is loaded.
    LoadingScreenController::nextSceneName = "TitleScene";
    SceneManager::LoadScene("LoadingScene");
}

void GameScreenController::OnExitButtonClicked() {
    Util::CustomApplicationQuit();
}

void GameScreenController::OnUnpauseButtonClicked() {
    Unpause();
    if (GEM::state == GEM::GameStatePlaying) SetEnabled(false);
}

void GameScreenController::ShowGameLostScreen() {
    Unpause();
    if (optionsDialogController) optionsDialogController->Show(false);
    if (lostLevelDialogController) lostLevelDialogController->Show(true, false);
    ++mNumberOfLoses;
    // The count is static and carries over between levels: the first loss keeps the banner, the
    // second hides it, the third keeps it again.
    if (mNumberOfLoses % 2 == 0) HideBannerAd();
}

// Closes what could cover the results, restores normal time, shows the score count and then saves.
// A scene without a GameController yields a total of 0 and no stars, but the level is still marked
// beaten.
void GameScreenController::ShowGameWinScreen() {
    HideKeypadButtons();
    if (optionsDialogController && optionsDialogController->IsVisible())
        optionsDialogController->Show(false);
    Unpause();
    const int level = LevelManager::levelNo;
    const int total = gameController ? gameController->GetTotalScore() : 0;
    const int stars = StarsForScore(total);
    // Read before the save below; afterwards it would already be the new score and the dialog
    // could not compare the two.
    const int previousBest = LevelManager::GetBestScore(level);
    if (endLevelDialogController) {
        endLevelDialogController->Show(true, false);
        if (Transform* title = endLevelDialogController->transform().Find("Title"))
            if (auto* t = title->gameObject()->GetComponent<TextMesh>())
                t->text = Str("LEVEL ", level);
        endLevelDialogController->StartCounting(total, previousBest, 0, stars);
    }
    SetActiveIfPresent(pausedText, false);
    // Stars are stored together with a new best score, so a poorer replay leaves them alone. After
    // a 50 with 3 stars, a replay scoring 20 shows 1 star but keeps the stored 3.
    if (LevelManager::IsHighScore(level, total)) {
        LevelManager::SaveIfHighScore(level, total);
        LevelManager::SetNumberOfStars(level, stars);
    }
    LevelManager::SetBeaten(level);
    HideBannerAd();
}

// Dispatches on the object's name, so renaming a button in a scene disconnects it here. A null
// button becomes an empty name, which matches none of the cases.
void GameScreenController::HandleButtonClick(GenericButton* button) {
    const std::string name = button ? button->name() : "";
    if (name == "BackButton") {
        LoadingScreenController::nextSceneName = "TitleScene";
        SceneManager::LoadScene("LoadingScene");
    }
    if (name == "ContinueLevelButton") LevelManager::levelNo += 1;
    if (name == "OptionsButton") {
        // The pause is triggered only when there is a dialog to show, since otherwise the player
        // would be paused with no options window to leave by.
        if (gameObject()->world().Find("OptionsDialog") && optionsDialogController) {
            optionsDialogController->Show(true);
            GEM::TriggerGamePause();
        }
    }
    if (name == "QuitButton") SceneManager::LoadScene("TitleScene");
    Log::Info("GamsScreenController::HandleButtonClick " + name);
}

// The delay counts from this object's own start, not from the moment play begins.
void TutorialOnLevel::Start() {
    startedAt_ = Time::time();
}

// Polls until the conditions hold together. With a start at 10 s and a delay of 0.6, the earliest
// request comes at 10.6 s, and an open dialog or a pause pushes it back further.
void TutorialOnLevel::Update() {
    if (done_ || LevelManager::levelNo != levelNumber) return;
    if (GEM::state != GEM::GameStatePlaying || Time::time() - startedAt_ < delayInSeconds) return;
    GameScreenController* screen = GameScreenController::instance.get();
    if (!screen || screen->IsAnyDialogVisible() || screen->isPaused) return;
    // Set whether or not the page appears: the screen skips a section already seen, and asking
    // again each frame would gain nothing.
    done_ = true;
    screen->ShowOneTimeOnlyTutorial(sectionName);
}

// The dialogs, HUD, stars and loading screen are registered first, inside the same once-guard. The
// strings are the names reflection uses, so a C++ member can be renamed without changing its
// string, but changing a string breaks whatever looks it up.
void RegisterGameScreenTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLevelDialogTypes();
        RegisterHudTypes();
        RegisterStarTypes();
        RegisterLoadingScreenTypes();
        Class<S, ScreenController>("GameScreenController")
            .StaticField("instance", &S::instance)
            .StaticField("mNumberOfLoses", &S::mNumberOfLoses)
            .Field("yesNoDialogController", &S::yesNoDialogController)
            .Field("unpauseButton", &S::unpauseButton)
            .Field("gameOverScreen", &S::gameOverScreen)
            .Field("gameOverText", &S::gameOverText)
            .Field("pausedText", &S::pausedText)
            .Field("lostLevelDialogController", &S::lostLevelDialogController)
            .Field("endLevelDialogController", &S::endLevelDialogController)
            .Field("tutorialDialogController", &S::tutorialDialogController)
            .Field("optionsDialogController", &S::optionsDialogController)
            .Field("gameController", &S::gameController)
            .Field("lastBannerAdDIsplayTime", &S::lastBannerAdDIsplayTime)
            .Method("GameInitialize", &S::GameInitialize)
            .Method("GameStart", &S::GameStart)
            .Method("GamePause", &S::GamePause)
            .Method("GameUnpause", &S::GameUnpause)
            .Method("GameOverWin", &S::GameOverWin)
            .Method("GameOverLost", &S::GameOverLost)
            .Method("BossDefeat", &S::BossDefeat)
            .Method("Unpause", &S::Unpause)
            .Method("ShowTutorial", &S::ShowTutorial)
            .Method("ShowOneTimeOnlyTutorial", &S::ShowOneTimeOnlyTutorial)
            .Method("HideKeypadButtons", &S::HideKeypadButtons)
            .Method("YesNoDialogClosed", &S::YesNoDialogClosed)
            .Method("QuitCalledFromOptionDialog", &S::QuitCalledFromOptionDialog)
            .Method("OnExitButtonClicked", &S::OnExitButtonClicked)
            .Method("OnUnpauseButtonClicked", &S::OnUnpauseButtonClicked)
            .Method("ShowGameLostScreen", &S::ShowGameLostScreen)
            .Method("ShowGameWinScreen", &S::ShowGameWinScreen)
            .Method("IsAnyDialogVisible", &S::IsAnyDialogVisible)
            .StaticMethod("TopBannerInsetPixels", &S::TopBannerInsetPixels);
        Class<TutorialOnLevel, Behaviour>("TutorialOnLevel")
            .Field("sectionName", &TutorialOnLevel::sectionName)
            .Field("levelNumber", &TutorialOnLevel::levelNumber)
            .Field("delayInSeconds", &TutorialOnLevel::delayInSeconds);
    });
}

}  // namespace windshot
