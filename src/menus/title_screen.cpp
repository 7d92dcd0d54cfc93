/*
 * Runs the title screen: one controller switches between the title, help, info and level select
 * boards and leaves for other scenes through the loading scene. Clicks are told apart by object
 * name and end in its Show, Hide and Goto methods. Help and info open at once, while opening level
 * select and returning to the title start the fader and swap the boards from a step scheduled for
 * a moment later. The boards find the controller by type and call back into it; it finds them in
 * Awake and tests each reference before use, since a scene may lack one.
 */
#include "menus/title_screen.h"

#include <algorithm>
#include <string>

#include "ads/gdpr_dialog.h"
#include "ads/policy_link.h"
#include "ads/promo_popup.h"
#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "ui/button_controller.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "ui/ui_common.h"
#include "worlds/world_select.h"

namespace windshot {

using namespace engine;

namespace {

// The search takes in inactive objects because boards and the sign-in notice are switched off
// while not in use and must still be found.
GameObject* FindNamed(World& world, std::string_view name) {
    return world.FindIncludingInactive(name);
}

// The help and level select boards treat either key as a way home, next to the back key.
bool HomeOrMenuKey() {
    return Input::GetKeyDown(KeyCode::Home) || Input::GetKeyDown(KeyCode::Menu);
}

template <class Board>
bool BoardActive(const Ref<Board>& board) {
    // Looks at the whole chain of parents, so a board under a switched-off parent does not count
    // as active. An empty reference counts as inactive too.
    return board && board->gameObject()->activeInHierarchy();
}

// Works in world coordinates and keeps the depth the scene gave the object. Null is accepted, so
// callers need no test for pieces that a scene may lack.
void SetXY(GameObject* object, float x, float y) {
    if (!object) return;
    Vector3 p = object->transform().position();
    object->transform().SetPosition({x, y, p.z});
}

// Opens a studio page from the deployment settings; only whole web addresses.
void OpenStudioLink(const std::string& url) {
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test. An empty setting, or one with the scheme further along, gives npos and is
    // turned away; so is a scheme in capitals, as the comparison is case sensitive.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Info("TitleScreenController: no studio link configured");
        return;
    }
    Platform::OpenURL(url);
}

}  // namespace

// ---- Fader ----

void SpriteFaderScript::Awake() {
    // A renderer assigned beforehand is kept; the one on this object is just the fallback.
    if (!targetSpriteRenderer) targetSpriteRenderer = GetComponent<SpriteRenderer>();
}

// Runs on each step of both tweens and looks the renderer up anew, since it may go away while a
// fade is still running.
void SpriteFaderScript::OnColorUpdated(Color color) {
    if (SpriteRenderer* sprite = targetSpriteRenderer.get()) sprite->color = color;
}

// First half of the fade, from the sprite's present colour to targetColor. Starting from the
// present colour keeps a fade begun in the middle of another from jumping.
void SpriteFaderScript::FadeInThenOut() {
    SpriteRenderer* sprite = targetSpriteRenderer.get();
    if (!sprite) return;
    // Both halves carry the name "fade", so this ends a running one whichever half it has reached.
    // Otherwise two tweens would write the colour by turns.
    Tween::Stop(gameObject(), "fade");
    Tween::Value(gameObject(), sprite->color, targetColor, tweenDuration)
        .OnUpdate([this](const Color& c) { OnColorUpdated(c); })
        .Name("fade")
        .OnComplete([this] { OnFadeInBeforeOutCompleteCallBack(); });
}

// Second half, started when the first completes: it waits, then goes to transparent black. A whole
// fade lasts twice tweenDuration plus delayInBetween, so 0.5 and 0.1 make 1.1 seconds.
void SpriteFaderScript::OnFadeInBeforeOutCompleteCallBack() {
    SpriteRenderer* sprite = targetSpriteRenderer.get();
    if (!sprite) return;
    Tween::Value(gameObject(), sprite->color, Color(0, 0, 0, 0), tweenDuration)
        .Delay(delayInBetween)
        .OnUpdate([this](const Color& c) { OnColorUpdated(c); })
        .Name("fade")
        .OnComplete([this] { OnFadeInOutCompleteCallBack(); });
}

// ---- Title screen ----

void TitleScreenController::ResetForTesting() {
    // Both values are static and survive a scene change, so a test would otherwise begin with what
    // the one before it left behind.
    numOfTimesLevelSelectBoardIsVisited = 0;
    isMoreAppDialogOpen = false;
}

void TitleScreenController::Awake() {
    ScreenController::Awake();
    Log::Info("TitleScreenController::Awake");
    // Sounds still playing from the scene before are cut before this screen starts its own.
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->StopAllSounds();
    World& w = gameObject()->world();
    if (GameObject* fader = FindNamed(w, "Fader"))
        spriteFaderScript = fader->GetComponent<SpriteFaderScript>();
    cantLoginToGameServiceslDialog = FindNamed(w, "CantLoginToGameServiceslDialog");
    // The notice stays off until OnGameServicesSignInFailed switches it on for a while.
    if (GameObject* notice = cantLoginToGameServiceslDialog.get()) notice->SetActive(false);
    loginGameServiceButton = FindNamed(w, "LoginGameServiceButton");
    leaderboardButton = FindNamed(w, "LeaderboardButton");
    achievementButton = FindNamed(w, "AchievementButton");
    // The saved choice replaces whatever the static held, and becomes an empty name when nothing
    // has been saved.
    LevelManager::cardSetName = Prefs::GetString("selectedCardSetName", "");
    // Passing true includes inactive objects, so a board that is switched off at this moment is
    // still found.
    infoBoardController = w.FindObjectOfType<InfoBoardController>(true);
    helpBoardController = w.FindObjectOfType<HelpBoardController>(true);
    titleBoardController = w.FindObjectOfType<TitleBoardController>(true);
    levelSelectBoardController = w.FindObjectOfType<LevelSelectBoardController>(true);
}

void TitleScreenController::Start() {
    ScreenController::Start();
    yesNoDialogController = gameObject()->world().FindObjectOfType<YesNoDialogController>(true);
    if (YesNoDialogController* d = yesNoDialogController.get()) d->SlideToHide();
    // The record of the visible dialog is static, and IsOverlayUp reads it. Clearing it here keeps
    // a dialog from an earlier scene from counting as open.
    GenericDialogController::ClearVisibleDialogRecord();
    // The casts keep the division from dropping its fraction. A screen twice as wide as
    // originalGUIWidth gives x = 2, and y is worked out on its own, so the two can differ.
    guiScaleVector = {float(Screen::width()) / originalGUIWidth,
                      float(Screen::height()) / originalGUIHeight, 1};
    if (MusicManager* music = MusicManager::GetInstance()) music->SwapToDefaultMusic();
    for (GameObject* b :
         {loginGameServiceButton.get(), leaderboardButton.get(), achievementButton.get()})
        if (b) b->SetActive(false);
    ShowBannerAd(true);
}

// Tells whether something lies over the boards and so has first claim on the back key.
bool TitleScreenController::IsOverlayUp() {
    // The flag alone is not enough: if it is still set but the dialog object has gone, nothing is
    // up.
    if (GenericDialogController::isDialogVisible && GenericDialogController::currentlyVisibleDialog)
        return true;
    if (GDPRDialogController::instance || GDPRDialogController::isVisible) return true;
    if (Modal::IsOpen()) return true;
    // The popup object may exist without being shown, so its presence is not enough and IsUp
    // decides.
    if (GameObject* popup = gameObject()->world().Find(PromoPopupController::kObjectName))
        if (auto* promo = popup->GetComponent<PromoPopupController>(); promo && promo->IsUp())
            return true;
    if (isSignupPopUpOpen || shouldShowSignupPopUp) return true;
    return false;
}

void TitleScreenController::Update() {
    SectionController::Update();
    // The consent question takes the keys: the boards behind it keep no focus meanwhile.
    bool consent = bool(GDPRDialogController::instance);
    // The boards' keys are touched only when the answer changes. Doing it each frame would keep
    // resetting the highlight to the stored button.
    if (consent != consentUp_) {
        consentUp_ = consent;
        for (ScreenController* board : std::initializer_list<ScreenController*>{
                 titleBoardController.get(), helpBoardController.get(), infoBoardController.get(),
                 levelSelectBoardController.get()}) {
            if (!board) continue;
            ButtonController* keys = board->GetComponent<ButtonController>();
            if (!keys) continue;
            keys->isControllerAvailable = !consent;
            // When the question goes, the highlight returns to the button still stored as active,
            // if there is one.
            if (consent)
                keys->UnhighlightAll();
            else if (keys->activeButton)
                keys->SetActiveButton(keys->activeButton.get());
        }
    }
    if (!BackKeyCloser::BackKeyDown()) return;
    // A dialog closed by this same press (its closer runs first) still counts as up.
    if (IsBackKeyTaken()) return;
    // With one of these boards open, the press goes back a step to the title instead of leaving
    // the game.
    if (BoardActive(levelSelectBoardController) || BoardActive(helpBoardController)) {
        GotoMainMenu();
        return;
    }
    Log::Info("TitleScreenController Escape: quit");
    Quit();
}

// Keeps this frame's answer for the next one. If a dialog is up at the end of frame 10 and closes
// during frame 11, the stored value still says so for the rest of that frame, until this runs
// again.
void TitleScreenController::LateUpdate() {
    overlayUpLastFrame_ = IsOverlayUp();
}

// The step is timed by kBoardSwitchDelay, not by the fader's completion, so the boards switch even
// in a scene without a fader. Changing the fader's durations does not move the switch; the delay
// has to be matched to them by hand.
void TitleScreenController::RunAfterFade(void (TitleScreenController::*step)()) {
    if (SpriteFaderScript* fader = spriteFaderScript.get()) fader->FadeInThenOut();
    // The lambda copies the pointer to member and applies it to this object, hence the form of the
    // call.
    Schedule([this, step] { (this->*step)(); }, kBoardSwitchDelay, "boardSwitch");
}

void TitleScreenController::ShowLevelSelectBoard() {
    if (SpriteFaderScript* fader = spriteFaderScript.get()) fader->FadeInThenOut();
    ++numOfTimesLevelSelectBoardIsVisited;
    Log::Info(Str("TitleScreenController::ShowLevelSelectBoard visits=",
                  numOfTimesLevelSelectBoardIsVisited));
    // The count returns to zero as the ad is asked for, so the cycle starts over. If the limit
    // were 3, visits 1 and 2 would ask for nothing, visit 3 would ask for an ad, and the next
    // request would come on visit 6.
    if (numOfTimesLevelSelectBoardIsVisited >= kVisitsPerInterstitial) {
        numOfTimesLevelSelectBoardIsVisited = 0;
        ShowInterstitial();
    }
    // Scheduled whether or not an ad was asked for, so the board opens either way.
    Schedule([this] { ShowLevelSelectBoardAfterFade(); }, kBoardSwitchDelay, "boardSwitch");
}

// The title goes before the level board comes, so the two are not both switched on in between.
void TitleScreenController::ShowLevelSelectBoardAfterFade() {
    if (TitleBoardController* t = titleBoardController.get()) t->Hide();
    if (LevelSelectBoardController* l = levelSelectBoardController.get()) l->Show();
}

void TitleScreenController::HideLevelSelectBoard() {
    if (LevelSelectBoardController* l = levelSelectBoardController.get()) l->Hide();
    if (TitleBoardController* t = titleBoardController.get()) t->Show();
}

// Opens without the fader; the board's own slide makes the transition.
void TitleScreenController::ShowHelpBoard() {
    if (TitleBoardController* t = titleBoardController.get()) t->Hide();
    if (HelpBoardController* h = helpBoardController.get()) h->Show();
}

void TitleScreenController::HideHelpBoard() {
    if (HelpBoardController* h = helpBoardController.get()) h->Hide();
    if (TitleBoardController* t = titleBoardController.get()) t->Show();
}

void TitleScreenController::ShowInfoBoard() {
    if (TitleBoardController* t = titleBoardController.get()) t->Hide();
    // A required object of the scene.
    if (InfoBoardController* i = infoBoardController.get())
        i->Show();
    else
        Log::Error("TitleScreenController::ShowInfoBoard the scene has no info board");
}

void TitleScreenController::HideInfoBoard() {
    if (InfoBoardController* i = infoBoardController.get()) i->Hide();
    if (TitleBoardController* t = titleBoardController.get()) t->Show();
}

void TitleScreenController::GotoMainMenu() {
    RunAfterFade(&TitleScreenController::ShowMainMenuAfterFade);
}

// Puts all the other boards away without asking which was open, as hiding a hidden one just
// repeats the same settings. The title's Show may run four times here, which is harmless because
// it merely sets the object active.
void TitleScreenController::ShowMainMenuAfterFade() {
    HideInfoBoard();
    HideHelpBoard();
    HideLevelSelectBoard();
    if (TitleBoardController* t = titleBoardController.get()) t->Show();
}

void TitleScreenController::Quit() {
    Util::CustomApplicationQuit();
}

void TitleScreenController::OpenTargetGallery() {
    // The gallery plays its own music; the title's would sound under it.
    if (MusicManager* music = MusicManager::GetInstance()) music->StopMusic();
    // The destination is a static that outlives this scene, so it has to be set before the load is
    // asked for.
    LoadingScreenController::nextSceneName = "Title";
    SceneManager::LoadScene("LoadingScene");
}

void TitleScreenController::OnGDPRChanged(std::string choice) {
    Log::Info("TitleScreenController::OnGDPRChanged " + choice);
    // The order matters: ads made under the former choice are disposed of, then set up again, and
    // the banner is asked for last because disposing of all ads includes it.
    DisposeAllAds();
    SetupAds();
    ShowBannerAd(true);
}

void TitleScreenController::OnPromoImageLoaded(std::string imagePath) {
    ScreenController::OnPromoImageLoaded(imagePath);
    // The popup rises from below the screen and rests on its lower safe edge.
    PromoPopupController::ShowPromo(*this);
}

void TitleScreenController::OnGameServicesSignInFailed() {
    GameObject* notice = cantLoginToGameServiceslDialog.get();
    if (!notice) return;
    notice->SetActive(true);
    // Ends the punch of an earlier failure, so that two tweens do not scale the notice at once.
    Tween::Stop(notice);
    Tween::PunchScale(notice, {0.3f, 0.3f, 0.3f}, 6);
    // A notice, not a dialog: it goes again once it has settled, so it never hides the title.
    Ref<GameObject> shown = cantLoginToGameServiceslDialog;
    // The lambda holds a Ref instead of the raw pointer, because the notice may be gone when the
    // 6.5 seconds are over; get() then gives null and nothing is touched.
    Schedule(
        [shown] {
            if (GameObject* n = shown.get()) n->SetActive(false);
        },
        6.5f, "signInNotice");
}

void TitleScreenController::OnMoreAppsOpened(std::string location) {
    Log::Info("TitleScreenController::OnMoreAppsOpened " + location);
    // While this is set, TitleBoardController::HandleButtonClick ignores clicks.
    isMoreAppDialogOpen = true;
}

void TitleScreenController::OnMoreAppsDismissed(std::string location) {
    Log::Info("TitleScreenController::OnMoreAppsDismissed " + location);
    // The flag falls only after kMoreAppsBlockSeconds, so the touch that closed the dialog does
    // not also press a title button beneath it. The method is given by name and must match its
    // registration.
    Invoke("TurnOffMoreAppDialogOpenFlag", kMoreAppsBlockSeconds);
}

void TitleScreenController::OnMoreAppsCached(std::string location) {
    Log::Info("TitleScreenController::OnMoreAppsCached " + location);
}

void TitleScreenController::TurnOffMoreAppDialogOpenFlag() {
    isMoreAppDialogOpen = false;
}

void TitleScreenController::PromptToLoadGame() {
    YesNoDialogController* d = yesNoDialogController.get();
    if (!d) return;
    d->SetText(
        "You have previously\nsaved a puzzle in progress.\n\nDo you want to\ncontinue the "
        "puzzle?");
    d->Show(true, true);
}

void TitleScreenController::YesNoDialogClosed() {
    YesNoDialogController* d = yesNoDialogController.get();
    // The && binds tighter than the ?:, so a missing dialog counts as a no and leads to the level
    // select scene.
    LoadingScreenController::nextSceneName =
        d && d->isYes ? LevelManager::GetGameSceneName(1) : "LevelSelectScene";
    SceneManager::LoadScene("LoadingScene");
}

void TitleScreenController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    // Cleared on each click, whichever button it was.
    LevelManager::doQuickGame = false;
    // The object's name in the scene decides what happens, so renaming a button there disconnects
    // it here. Names matching no test fall through without effect.
    const std::string name = button->name();
    Log::Info("TitleScreenController::HandleButtonClick " + name);
    if (name == "GDPRButton") GDPRDialogController::CreateInstance(true);
    // Matches any name containing "Privacy", unlike the exact comparisons around it.
    if (name.find("Privacy") != std::string::npos) PolicyLink::OpenLink();
    if (name == "PlayButton") {
        ShowLevelSelectBoard();
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    }
    if (name == "GalleryButton") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        OpenTargetGallery();
    }
    if (name == "TwitterIcon") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        OpenStudioLink(Deployment::Get().links.twitter);
    }
    if (name == "FacebookIcon") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        OpenStudioLink(Deployment::Get().links.facebook);
    }
    if (name == "HelpButton" || name == "HelpIcon") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        ShowHelpBoard();
    }
    if (name == "QuitButton" || name == "QuitIcon") {
        Log::Info("TitleScreenController quit button");
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        Quit();
    }
    if (name == "SignupButton") {
        shouldShowSignupPopUp = true;
        isSignupPopUpOpen = true;
    }
    // "MoreGamesButton" and the game-service buttons do nothing here.
}

// ---- Title board ----

void TitleBoardController::Awake() {
    // These lookups belong in Awake because Start already lays out the quit and more-games buttons
    // through AdjustPosition.
    ScreenController::Awake();
    World& w = gameObject()->world();
    screenController = w.FindObjectOfType<TitleScreenController>(true);
    moreGamesButton = FindNamed(w, "MoreGamesButton");
    quitButton = FindNamed(w, "QuitIcon");
}

void TitleBoardController::Start() {
    SectionController::Start();
    // The buttons stand in the board's planes; the keys reach them all, Play first.
    if (auto* keys = GetComponent<ButtonController>()) {
        // A plane missing from the board is skipped, so its buttons are simply not among those the
        // keys reach.
        for (const char* plane : {"ButtonsPlane", "TitlePlane", "BottomPlane"})
            if (Transform* t = transform().Find(plane)) keys->AddButtons(t->gameObject());
        if (Transform* play = transform().Find("ButtonsPlane/PlayButton"))
            if (auto* b = play->gameObject()->GetComponent<GenericButton>()) {
                keys->activeButton = b;
                keys->SetActiveButton(b);
            }
    }
    AdjustPosition();
    ShowWithoutTween();
}

void TitleBoardController::Show() {
    gameObject()->SetActive(true);
}

void TitleBoardController::Hide() {
    gameObject()->SetActive(false);
}

void TitleBoardController::ShowWithoutTween() {
    SetXY(gameObject(), 0, 0);
}

void TitleBoardController::AdjustPositions() {
    AdjustPosition();
}

// Lays the title out in world units: the corners of the safe area become world points, the title
// and button planes hang from the top edge, the bottom plane sits on the lower one, and the icons
// line up along the sides. The logo comes last, in the room the icons leave.
void TitleBoardController::AdjustPosition() {
    Camera* camera = nullptr;
    if (GameObject* gui = gameObject()->world().Find("GUICamera"))
        camera = gui->GetComponent<Camera>();
    // The view is fitted first, since the edges computed below depend on the camera's final size.
    Util::FitAspectRatio(14, 10, camera);
    if (MusicManager* music = MusicManager::GetInstance()) music->SwapToDefaultMusic();
    // Without the GUI camera there are no world edges to place things by. The screen size is still
    // recorded, as after a full layout.
    if (!camera) {
        lastScreenWidth = Screen::width();
        lastScreenHeight = Screen::height();
        return;
    }
    Rect safe = Screen::safeArea();
    Vector3 bl = camera->ScreenToWorldPoint({safe.x, safe.y, 0});
    Vector3 tr = camera->ScreenToWorldPoint({safe.x + safe.width, safe.y + safe.height, 0});
    const float xL = bl.x, yB = bl.y, xR = tr.x, yT = tr.y;
    const bool tv = Util::isTV();

    GameObject* title =
        transform().Find("TitlePlane") ? transform().Find("TitlePlane")->gameObject() : nullptr;
    GameObject* buttons =
        transform().Find("ButtonsPlane") ? transform().Find("ButtonsPlane")->gameObject() : nullptr;
    GameObject* bottom =
        transform().Find("BottomPlane") ? transform().Find("BottomPlane")->gameObject() : nullptr;
    float h = HalfExtents(title).y;
    float yTop = tv ? yT - 0.5f : yT;
    // Here h is half the title's height. With yTop = 5 and h = 1 the title's centre goes to 3.45,
    // leaving 0.55 above it, and the buttons go to 2.8. A TV lowers yTop by half a unit first.
    if (title) SetXY(title, title->transform().position().x, yTop - h - 0.55f);
    if (buttons) SetXY(buttons, buttons->transform().position().x, yTop - 2.2f * h);
    if (bottom) SetXY(bottom, bottom->transform().position().x, yB);

    float xRight = tv ? xR - 0.3f : xR;
    if (GameObject* signup = signupButton.get()) {
        Vector3 e = HalfExtents(signup);
        // Stepping inwards by its own half size makes a centred piece touch both edges without
        // crossing them.
        SetXY(signup, xRight - e.x, yB + e.y);
        signup->SetActive(false);
    }
    if (GameObject* more = moreGamesButton.get()) {
        Vector3 e = HalfExtents(more);
        SetXY(more, xL + e.x, yB + e.y);
        more->SetActive(false);
    }
    GameObject* quit = quitButton.get();
    Vector3 q = HalfExtents(quit);
    // A safe area as tall as the screen means nothing is cut off at the top or bottom. The half
    // pixel of tolerance absorbs rounding in the floats.
    bool noNotch = std::abs(safe.height - float(Screen::height())) < 0.5f;
    float k = noNotch ? 2.5f : 3.0f;
    // The icon row is lowered further when the safe area is shorter than the screen. With yT = 5
    // and q.y = 0.4 it lies at 5 - 0.4 - 1.0 = 3.6 on a full screen and at 3.4 otherwise.
    float yQ = (tv ? yT - 0.2f : yT) - q.y - q.y * k;
    // The music and sound switches borrow this depth, which is 0 when the scene has no quit icon.
    float quitZ = quit ? quit->transform().position().z : 0;
    if (quit) SetXY(quit, xRight - q.x, yQ);
    GameObject* help = gameObject()->world().Find("HelpIcon");
    Vector3 hh = HalfExtents(help);
    float helpX = (tv ? xL + 0.5f : xL) + hh.x;
    if (help) SetXY(help, helpX, yQ);
    // The info icon keeps the quit icon company at the other corner.
    if (GameObject* info = gameObject()->world().Find("InfoIcon"); info && quit) {
        Vector3 ie = HalfExtents(info);
        // The quit icon's left edge is two of its half widths in from the right, and the info icon
        // ends 0.2 before it. With xRight = 7, q.x = 0.4 and ie.x = 0.3 the info icon's centre is
        // at 7 - 0.8 - 0.2 - 0.3 = 5.7.
        SetXY(info, xRight - 2 * q.x - 0.2f - ie.x, yQ);
    }
    if (GameObject* music = gameObject()->world().Find("MusicToggle")) {
        Vector3 me = HalfExtents(music);
        music->transform().SetPosition({helpX + hh.x + me.x, yQ, quitZ});
        music->SetActive(false);
    }
    if (GameObject* sound = gameObject()->world().Find("SoundToggle")) {
        // Beside the help icon by the switch's half width (its half height would put it
        // under the icon), with a small gap.
        Vector3 se = HalfExtents(sound);
        sound->transform().SetPosition({helpX + hh.x + se.x + 0.2f, yQ, quitZ});
    }
    // The logo shares the top row's height with the corner controls.
    float freeLeft = help ? helpX + hh.x : xL;
    // Reads the position set above, so the icons must be placed before this. Without the switch
    // the limit stays at the help icon's edge, or at the screen's edge if that is missing too.
    if (GameObject* sound = gameObject()->world().Find("SoundToggle"))
        freeLeft = sound->transform().position().x + HalfExtents(sound).x;
    float freeRight = quit ? xRight - 2 * q.x : xR;
    if (GameObject* info = gameObject()->world().Find("InfoIcon"))
        freeRight = info->transform().position().x - HalfExtents(info).x;
    FitLogo(freeLeft + 0.2f, freeRight - 0.2f);
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

// Keeps the logo between two world x limits. It stays centred at full size if it fits there;
// otherwise it moves to the middle of the gap and shrinks as far as needed.
void TitleBoardController::FitLogo(float freeLeft, float freeRight) {
    Transform* logo = transform().Find("TitlePlane/Logo");
    auto* sprite = logo ? logo->gameObject()->GetComponent<SpriteRenderer>() : nullptr;
    if (!sprite) return;
    // The scene's own scale is stored once, with x = 0 meaning not stored yet, and put back before
    // each measurement. Without that, each new layout would measure the already shrunken logo and
    // shrink it again.
    if (logoScale_.x == 0) logoScale_ = logo->localScale();
    logo->SetLocalScale(logoScale_);
    const float half = sprite->bounds().extents.x;
    Vector3 p = logo->localPosition();
    // A centred logo spans -half to half. A half of zero or less also leaves here, which keeps the
    // division below from dividing by zero.
    if (half <= 0 || (-half >= freeLeft && half <= freeRight)) {
        logo->SetLocalPosition({0, p.y, p.z});
        return;
    }
    // Limits -4 and 2 with half = 5 give 6 / 10 = 0.6, and the logo spans exactly -4 to 2 around
    // -1. Limits -4 and 8 would give 1.2, clamped to 1, so the logo just moves to 2. The scale
    // does not fall below 0.3, even if the limits cross.
    float fit = std::clamp((freeRight - freeLeft) / (2 * half), 0.3f, 1.0f);
    logo->SetLocalScale(logoScale_ * fit);
    float parentX = logo->parent() ? logo->parent()->position().x : 0;
    // The limits are in world units but this position is relative to the parent, so the parent's x
    // is taken off.
    logo->SetLocalPosition({0.5f * (freeLeft + freeRight) - parentX, p.y, p.z});
}

void TitleBoardController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    // Holds from the opening of the more-apps dialog until a short while after it closes.
    if (TitleScreenController::isMoreAppDialogOpen) return;
    const std::string name = button->name();
    TitleScreenController* screen = screenController.get();
    if (name == "QuitIcon") {
        Log::Info("OnExitButtonClicked");
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        if (screen) screen->Quit();
    }
    if (name == "HelpIcon" && screen) {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        screen->ShowHelpBoard();
    }
    if (name == "InfoIcon" && screen) {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        screen->ShowInfoBoard();
    }
}

// ---- Help and info ----

namespace {

// Slides a board from where it stands to the centre in half a second, keeping its depth. Hide puts
// the help and info boards back at initialPosition, so that is where the next slide begins.
// Ignoring the time scale lets it finish even while game time is stopped.
void SlideIn(GameObject* board) {
    PlayInterfaceSound(&SoundFxManager::menuSlidingSound);
    Vector3 p = board->transform().position();
    Tween::Stop(board);
    Tween::MoveTo(board, {0, 0, p.z}, 0.5f).Ease("easeInOutBack").IgnoreTimeScale();
}

}  // namespace

void HelpBoardController::Start() {
    SectionController::Start();
    if (!screenController)
        screenController = gameObject()->world().FindObjectOfType<TitleScreenController>(true);
    // From here the board waits switched off at its initial position until Show.
    Hide();
}

void HelpBoardController::Show() {
    gameObject()->SetActive(true);
    SlideIn(gameObject());
    ActivateButtonController();
}

void HelpBoardController::Hide() {
    gameObject()->SetActive(false);
    // The slide is stopped before the position is reset; left running, it could move the board off
    // its starting place again.
    Tween::Stop(gameObject());
    transform().SetPosition(initialPosition);
}

void HelpBoardController::ShowWithoutTween() {
    gameObject()->SetActive(true);
    SetXY(gameObject(), 0, 0);
}

void HelpBoardController::Update() {
    SectionController::Update();
    TitleScreenController* screen = screenController.get();
    // A back press that belongs to something above the board is left alone, and the home and menu
    // keys are held back with it.
    if (!screen || screen->IsBackKeyTaken()) return;
    if (BackKeyCloser::BackKeyDown()) {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        screen->GotoMainMenu();
    }
    if (HomeOrMenuKey()) {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        screen->GotoMainMenu();
    }
}

void HelpBoardController::HandleButtonClick(GenericButton* button) {
    if (!button || button->name() != "HomeButton") return;
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    if (TitleScreenController* screen = screenController.get()) screen->GotoMainMenu();
}

// Start does not hide this board as the help board's does, so whether it is visible at first is up
// to the scene.
void InfoBoardController::Start() {
    SectionController::Start();
    if (!parentScreenController)
        parentScreenController =
            gameObject()->world().FindObjectOfType<TitleScreenController>(true);
}

void InfoBoardController::Show() {
    gameObject()->SetActive(true);
    SlideIn(gameObject());
    ActivateButtonController();
}

void InfoBoardController::Hide() {
    gameObject()->SetActive(false);
    Tween::Stop(gameObject());
    transform().SetPosition(initialPosition);
}

void InfoBoardController::ShowWithoutTween() {
    gameObject()->SetActive(true);
    SetXY(gameObject(), 0, 0);
}

void InfoBoardController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string name = button->name();
    if (name.find("Privacy") != std::string::npos) {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        PolicyLink::OpenLink();
    }
    // The privacy button has been dealt with by now and stops here, so opening the policy does not
    // close the board.
    if (name != "HomeButton") return;
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    if (TitleScreenController* screen = parentScreenController.get()) screen->GotoMainMenu();
}

// ---- Level select ----

void LevelSelectBoardController::Start() {
    SectionController::Start();
    World& w = gameObject()->world();
    if (!screenController) screenController = w.FindObjectOfType<TitleScreenController>(true);
    if (!headerText) headerText = FindNamed(w, "HeaderText");
    GameObject* plane = FindNamed(w, "WorldScrollingPlane");
    plane_ = plane;
    if (Transform* bar = transform().Find("WorldScrollingPlaneBottomBar"))
        bottomBar_ = bar->gameObject();
    if (!worldScrollingPanel && plane) worldScrollingPanel = plane->GetComponent<ScrollingPlane>();
    // Written on each Start, which replaces a reference left in the static by an earlier visit to
    // the scene.
    WorldButton::cantPlayLevelDialog = cantPlayLevelDialog;
    // The keys reach the home button and every level button; home first.
    if (auto* keys = GetComponent<ButtonController>()) {
        if (GameObject* top = FindNamed(w, "WorldScrollingPlaneTopBar")) keys->AddButtons(top);
        if (plane) keys->AddButtons(plane);
        if (Transform* home = transform().Find("WorldScrollingPlaneTopBar/HomeButton"))
            if (auto* b = home->gameObject()->GetComponent<GenericButton>()) keys->activeButton = b;
    }
    Hide();
}

// Moves the keys' focus from the home button to a level button on the page in view. False means
// that the focus was not moved, because another button was given or some piece was missing.
bool LevelSelectBoardController::TabIntoPage(GenericButton* button, const std::string& direction) {
    if (!button || button->name() != "HomeButton") return false;
    GameObject* plane = plane_.get();
    auto* row = plane ? plane->GetComponent<WorldSelectSwipingPlane>() : nullptr;
    auto* keys = GetComponent<ButtonController>();
    if (!row || !keys) return false;
    // The index counts from 0 and the button names from 1, and a negative index is taken as the
    // first page: -1 and 0 both give 1, and 2 gives 3.
    int page = std::max(row->currentItemIndex, 0) + 1;
    GameObject* target =
        DirectChild(plane, WorldSelectScreenController::EntryButtonName(direction, page));
    auto* levelButton = target ? target->GetComponent<GenericButton>() : nullptr;
    if (!levelButton) return false;
    // The list holds a single candidate, so the search has no other button to choose.
    keys->FindActive({Ref<GenericButton>(levelButton)}, true);
    return true;
}

void LevelSelectBoardController::Show() {
    gameObject()->SetActive(true);
    // The banner goes while the levels are shown; the home button's click asks for it again.
    HideBannerAd();
    AdjustPositions();
    if (auto* keys = GetComponent<ButtonController>(); keys && keys->activeButton) {
        // The old highlights are cleared first, so that just the stored button is lit when the
        // board opens.
        keys->UnhighlightAll();
        keys->SetActiveButton(keys->activeButton.get());
    }
}

void LevelSelectBoardController::Hide() {
    gameObject()->SetActive(false);
}

void LevelSelectBoardController::ShowWithoutTween() {
    gameObject()->SetActive(true);
    SetXY(gameObject(), 0, 0);
}

void LevelSelectBoardController::AdjustPositions() {
    Camera* camera = nullptr;
    if (GameObject* gui = gameObject()->world().Find("GUICamera"))
        camera = gui->GetComponent<Camera>();
    Util::FitAspectRatio(14, 10, camera);
    // Comes after the fit, because the edges are measured through the same camera, and before the
    // bars, which are placed from them.
    MeasureSafeEdges(camera);
    World& w = gameObject()->world();
    if (GameObject* bar = FindNamed(w, "WorldScrollingPlaneBottomBar")) {
        // Raised by half its height, so that a centred bar rests on the safe edge.
        SetXY(bar, bar->transform().position().x, bottomPosition.y + HalfExtents(bar).y);
        ShowInputHint(bar);
    }
    float t = 0;
    if (GameObject* top = FindNamed(w, "WorldScrollingPlaneTopBar")) {
        SetXY(top, top->transform().position().x, topPosition.y);
        // The scrolling plane starts one full bar height below the top edge. With the edge at 5
        // and a half height of 0.6, t is 1.2 and the plane goes to 3.8; without a top bar t stays
        // 0 and the plane starts at the edge.
        t = 2 * HalfExtents(top).y;
    }
    if (GameObject* plane = FindNamed(w, "WorldScrollingPlane")) {
        SetXY(plane, plane->transform().position().x, topPosition.y - t);
        // Runs after the plane itself has moved, so that its contents are laid out from the new
        // place.
        if (ScrollingPlane* scrolling = worldScrollingPanel.get()) scrolling->AdjustPositions();
    }
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

void LevelSelectBoardController::Update() {
    SectionController::Update();
    // The hint follows the way the player last played: keys or touch.
    ShowInputHint(bottomBar_.get());
    if (GameObject* header = headerText.get()) {
        // The header goes once the plane has been scrolled more than half a unit above the top
        // edge: with the edge at 5 it shows up to 5.5.
        if (GameObject* plane = plane_.get())
            header->SetActive(plane->transform().position().y <= topPosition.y + 0.5f);
    }
    TitleScreenController* screen = screenController.get();
    if (!screen || screen->IsBackKeyTaken()) return;
    if (BackKeyCloser::BackKeyDown()) screen->GotoMainMenu();
    if (HomeOrMenuKey()) screen->GotoMainMenu();
}

void LevelSelectBoardController::HandleButtonClick(GenericButton* button) {
    if (!button || button->name() != "HomeButton") return;
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    if (TitleScreenController* screen = screenController.get()) {
        // Show hid the banner, so it is asked for again on the way back to the title.
        screen->ShowBannerAd(true);
        screen->GotoMainMenu();
    }
}

}  // namespace windshot
