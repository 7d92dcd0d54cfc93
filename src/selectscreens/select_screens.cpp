/*
 * Runs the help, level list, card set, win and game won screens. Their Start methods lay out the
 * scene, fill in progress from LevelManager and, but for help, hand the buttons to the keyboard
 * and remote navigation; Update then watches the back keys. Scene objects are found by name and
 * may be missing, in which case that step is skipped. Scene changes made here go through
 * LoadThroughLoadingScreen, which leaves the destination in a static field for the loading scene
 * to pick up. The base class's Start runs first in each screen, and layout comes before anything
 * that depends on positions.
 */
#include "selectscreens/select_screens.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/net/deployment.h"
#include "engine/net/url.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "screens/results.h"
#include "selectscreens/screen_layout.h"
#include "ui/button_controller.h"
#include "ui/dialog.h"
#include "ui/planes.h"
#include "ui/toggle_button.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;
namespace layout = select_layout;

// The destination is set before the load because the loading scene reads it once it runs; being
// static, it survives the change of scene. Without a loading scene the destination is loaded
// directly.
void LoadThroughLoadingScreen(const std::string& destination) {
    LoadingScreenController::nextSceneName = destination;
    Log::Info("LoadThroughLoadingScreen nextSceneName=" + destination);
    if (SceneManager::SceneExists("LoadingScene")) {
        SceneManager::LoadScene("LoadingScene");
        return;
    }
    Log::Warning("LoadThroughLoadingScreen: no LoadingScene, loading " + destination + " directly");
    SceneManager::LoadScene(destination);
}

namespace {

// Made once: the screens ask for them every frame.
const BackKeyScenes kToTitle{"TitleScene", "TitleScene", "TitleScene", "TitleScene"};
// The card sets go back to the worlds, Home or Menu to the title.
const BackKeyScenes kCardSetBack{"WorldSelectScene", "WorldSelectScene", "WorldSelectScene",
                                 "TitleScene"};
// The win screen has no way back through the "BButton" input.
const BackKeyScenes kWinGameBack{"TitleScene", "TitleScene", "", "TitleScene"};

// Inactive objects count too, as the screens look up objects they or the scene have switched off.
// Null when the name is not there.
GameObject* FindObject(std::string_view name) {
    return World::Current().FindIncludingInactive(name);
}

void HideDialogObject(GameObject* dialog) {
    if (!dialog) return;
    // The dialog's own controller closes it first, while the object is still active; a dialog
    // without one is just switched off.
    if (auto* d = dialog->GetComponent<GenericDialogController>())
        d->ShowWithoutAnimation(false, nullptr);
    dialog->SetActive(false);
}

// Hides whatever dialog is recorded as shown, for the dialogs' "DialogClosed" notification.
void CloseRecordedDialog() {
    // Works from the shared record and not from a screen's own field, so it closes whichever
    // dialog is up, and does nothing when none is recorded.
    if (GenericDialogController* d = GenericDialogController::currentlyVisibleDialog.get())
        d->Show(false, false);
}

// The buttons under each container, in order; the screen's activeButton (or the first one)
// takes the focus.
void HandButtonsToNavigation(SectionController& screen,
                             std::initializer_list<GameObject*> containers) {
    // Has to come before the controller is read on the next line, since activating may be what
    // provides it.
    screen.ActivateButtonController();
    ButtonController* bc = screen.buttonController.get();
    if (!bc) {
        Log::Warning(screen.name() + ": no ButtonController on the screen");
        return;
    }
    for (GameObject* c : containers)
        bc->AddButtons(c);
    // A button the screen already chose keeps the focus; the controller's own choice fills in only
    // when there is none.
    if (!screen.activeButton && bc->activeButton) screen.activeButton = bc->activeButton;
    if (GenericButton* first = screen.activeButton.get()) {
        // Old highlights go first, so that two buttons do not look focused at once.
        bc->UnhighlightAll();
        bc->SetActiveButton(first);
        // Makes sure the focus is recorded even if SetActiveButton left it empty.
        if (!bc->activeButton) bc->activeButton = first;
    }
}

void OpenStudioAppsPage() {
    std::string url = BuildUrl(Deployment::Get().hosts.web, "/apps/");
    // An empty address means the deployment has no web host: the click is logged and nothing
    // opens.
    if (url.empty()) {
        Log::Info("MoreGamesButton: no web host configured");
        return;
    }
    Platform::OpenURL(url);
}

void OpenLink(const std::string& url, const char* what) {
    if (url.empty()) {
        Log::Info(std::string(what) + ": no link configured");
        return;
    }
    Platform::OpenURL(url);
}

// Levels are numbered from 1, so the loop includes numberOfLevels itself. The sum is rebuilt from
// the stored scores at each call.
long long TotalPoints() {
    long long points = 0;
    for (int n = 1; n <= LevelManager::numberOfLevels; ++n)
        points += LevelManager::GetBestScore(n);
    return points;
}

// Null both for a missing object and for one without the component. ShowTotals and
// StartPointsCount ask the same question here, so they agree on who shows the points.
CountingText* PointsCounter() {
    GameObject* o = FindObject("PointsText");
    return o ? o->GetComponent<CountingText>() : nullptr;
}

// The whole game's stars and best points on "TotalStarsText", when the scene has it; with a
// "PointsText" counter the points are counted up there instead.
void ShowTotals() {
    long long stars = 0;
    for (int n = 1; n <= LevelManager::numberOfLevels; ++n)
        stars += LevelManager::GetNumberOfStars(n);
    GameObject* o = FindObject("TotalStarsText");
    if (TextMesh* label = o ? o->GetComponent<TextMesh>() : nullptr) {
        // Three stars a level make the maximum: with 20 levels, 35 stars read "35 / 60 stars".
        // Without a points counter, 900 points would follow as "   900 points".
        label->text = Str(stars, " / ", 3 * LevelManager::numberOfLevels, " stars");
        if (!PointsCounter())
            label->text += Str("   ", Util::WithThousandsSeparators(TotalPoints()), " points");
    }
}

}  // namespace

// ---- Help ----

void HelpScreenController::Start() {
    // Lays the screen out first, because the test for an already centred page below compares
    // positions.
    ScreenController::Start();
    AdjustPositions();
    HideBannerAd();
    const bool tv = Util::isTV();
    if (GameObject* plane = FindObject("HelpScrollingPlane")) {
        for (Transform* c : plane->transform().children()) {
            GameObject* item = c->gameObject();
            // Children without the "Item" tag are not pages and stay as they are. A page may carry
            // a "TV" and a "NonTV" version, and the platform decides which one is shown.
            if (!item->CompareTag("Item")) continue;
            if (GameObject* o = DirectChild(item, "TV")) o->SetActive(tv);
            if (GameObject* o = DirectChild(item, "NonTV")) o->SetActive(!tv);
        }
        GameObject* first = DirectChild(plane, "1");
        if (auto* swiper = plane->GetComponent<SwipingPlane>(); swiper && first) {
            // Already centred on the first page (as the scene lays it out): no opening slide,
            // so the keys answer from the first frame.
            const float scaleX =
                first->transform().localScale().x != 0 ? first->transform().localScale().x : 1;
            // The page is centred when the plane's x cancels the page's own offset: a page at
            // local x 10 with scale 2 needs the plane at -5. Setting both indices to that page
            // tells the swiper it has arrived. A scale of 0 was replaced by 1 above to keep the
            // division valid.
            if (std::fabs(plane->transform().position().x +
                          first->transform().localPosition().x / scaleX) < 1e-3f)
                for (int i = 0; i < swiper->itemCount(); ++i)
                    if (swiper->GetItemAtIndex(i) == first)
                        swiper->currentItemIndex = swiper->targetItemIndex = i;
            swiper->focusToItem(first);
        }
    }
    if (GameObject* b = FindObject("ThanksButton")) b->SetActive(false);
    if (GameObject* b = FindObject("MoreGamesButton")) b->SetActive(false);
    // Comes after AdjustPositions, so the dialog is hidden in its final place, ready to be shown.
    HideDialogObject(thanksDialog.get());
}

void HelpScreenController::AdjustPositions() {
    SectionController::AdjustPositions();
    layout::Edges e = layout::ScreenEdges();
    // Holds half the title's height and stays 0 without a title, which puts the plane's upper edge
    // on the screen's edge. With the top at 5, a title of half height 1 goes to 4.5 and a plane of
    // half height 4 to 0.
    float barHeight = 0;
    if (GameObject* title = FindObject("TitlePlane")) {
        barHeight = HalfExtents(title).y;
        SetWorldY(title, e.top - barHeight * 0.5f);
    }
    if (GameObject* bottom = FindObject("ScrollingPlaneBottomBar"))
        SetWorldY(bottom, e.bottom + HalfExtents(bottom).y);
    if (GameObject* plane = FindObject("HelpScrollingPlane"))
        SetWorldY(plane, e.top - (HalfExtents(plane).y + barHeight));
    layout::ParkInMiddle(thanksDialog.get());
}

void HelpScreenController::Update() {
    ScreenController::Update();
    std::string to = layout::BackKeyScene(kToTitle);
    // An empty name means no back key went down or a dialog is open, and the screen stays.
    if (!to.empty()) LoadThroughLoadingScreen(to);
}

void HelpScreenController::DialogClosed(float) {
    CloseRecordedDialog();
}

void HelpScreenController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string& n = button->name();
    if (n == "BackButton") LoadThroughLoadingScreen("TitleScene");
    // Opened with the same two flags as the locked level's dialog; CloseRecordedDialog passes
    // false for both.
    if (n == "ThanksButton" && thanksDialog)
        if (auto* d = thanksDialog->GetComponent<GenericDialogController>()) d->Show(true, false);
    if (n == "MoreGamesButton") OpenStudioAppsPage();
    if (n == "NextButton" || n == "PrevButton") {
        GameObject* plane = FindObject("HelpScrollingPlane");
        auto* swiper = plane ? plane->GetComponent<SwipingPlane>() : nullptr;
        if (!swiper) return;
        int step = n == "NextButton" ? 1 : -1;
        // Steps from the current page, not from the target, and stops at the ends: on the last of
        // 5 pages "NextButton" gives 5, clamped back to 4. The inner max keeps the upper limit at
        // 0 for an empty plane, as clamp needs a limit no lower than its floor.
        swiper->targetItemIndex =
            std::clamp(swiper->currentItemIndex + step, 0, std::max(swiper->itemCount() - 1, 0));
        swiper->focusToItem(swiper->GetItemAtIndex(swiper->targetItemIndex));
    }
}

// ---- Level list ----

int LevelSelectScreenController::LastLevelBeaten() {
    // Finds the highest beaten level, whatever gaps lie below it: with 1, 2 and 7 beaten the
    // answer is 7. It is 0 when none is beaten.
    int last = 0;
    for (int n = 1; n <= LevelManager::numberOfLevels; ++n)
        if (LevelManager::IsBeaten(n)) last = n;
    return last;
}

bool LevelSelectScreenController::IsLevelOpen(int levelNumber, int lastLevelBeaten) {
    // Levels 1 to 4 are open from the start, and after that up to two past the highest beaten.
    // Beating 3 opens 5; with 7 beaten, 9 is open and 10 locked.
    return levelNumber < 5 || levelNumber <= lastLevelBeaten + 2;
}

void LevelSelectScreenController::Start() {
    ScreenController::Start();
    // The camera is fitted before the layout, which measures the screen's edges through it.
    Util::FitAspectRatio(10, 14);
    AdjustPositions();
    // Read once for the whole loop, since each call goes through all the levels.
    const int lastBeaten = LastLevelBeaten();
    Log::Info(Str("lastLevelBeaten=", lastBeaten));
    for (GameObject* o : World::Current().FindGameObjectsWithTag("LevelButton")) {
        auto* button = o->GetComponent<LevelButton>();
        // Taken from the object's name and not from the button's levelNo, which is filled in by
        // the button's own Start and may not be set yet.
        const int n = LevelButton::LevelFromName(o->name);
        GameObject* scoreObject = DirectChild(o, "ScoreText");
        TextMesh* score = scoreObject ? scoreObject->GetComponent<TextMesh>() : nullptr;
        GameObject* lockIcon = DirectChild(o, "LockIcon");
        const bool open = IsLevelOpen(n, lastBeaten);
        if (score) {
            // A locked level shows no score, and neither does an open one without a best score
            // above 0.
            int best = open ? LevelManager::GetBestScore(n) : 0;
            score->text = best > 0 ? std::to_string(best) : "";
        }
        if (lockIcon) lockIcon->SetActive(!open);
        if (button) button->isLocked = !open;
        // The field is static, one dialog for all level buttons, so setting it again for each
        // locked level changes nothing. It has to be set before a locked button is clicked.
        if (!open) LevelButton::cantPlayLevelDialog = cantPlayLevelDialog;
    }
    HideBannerAd();
    // The order given here is the order in which the buttons reach the controller: top bar, list,
    // bottom bar.
    HandButtonsToNavigation(
        *this, {FindObject("LevelScrollingPlaneTopBar"), FindObject("LevelScrollingPlane"),
                FindObject("LevelScrollingPlaneBottomBar")});
    // Remembers the opening focus, so KeepFocusInView does not take it for a move and scroll the
    // list on the first frame.
    lastFocus_ = buttonController ? buttonController->activeButton : Ref<GenericButton>();
}

void LevelSelectScreenController::AdjustPositions() {
    SectionController::AdjustPositions();
    GameObject* plane = FindObject("LevelScrollingPlane");
    // Has to run before the list's position is stored below: v3TopPos is the place that Update
    // returns the list to and KeepFocusInView measures against.
    layout::LayOutAgainstEdges(FindObject("LevelScrollingPlaneBottomBar"),
                               FindObject("LevelScrollingPlaneTopBar"), plane);
    // The list's resting place moves with the layout.
    if (plane)
        if (auto* list = plane->GetComponent<ScrollingPlane>())
            list->v3TopPos = plane->transform().localPosition();
    layout::ParkInMiddle(cantPlayLevelDialog.get());
}

void LevelSelectScreenController::KeepFocusInView() {
    ButtonController* bc = buttonController.get();
    GenericButton* focus = bc ? bc->activeButton.get() : nullptr;
    // Acts on a change of focus and not on every frame, so a list scrolled by other means is left
    // alone until the focus moves.
    if (!focus || focus == lastFocus_.get()) return;
    lastFocus_ = focus;
    GameObject* plane = FindObject("LevelScrollingPlane");
    // Buttons in the bars do not scroll with the list, so focus on them moves nothing.
    if (!plane || !focus->transform().IsChildOf(plane->transform())) return;
    GameObject* top = FindObject("LevelScrollingPlaneTopBar");
    GameObject* bottom = FindObject("LevelScrollingPlaneBottomBar");
    layout::Edges e = layout::ScreenEdges();
    // The top bar's middle sits on the screen's edge, so half of it covers the list, while the
    // bottom bar stands on its edge and covers its full height. With edges at 5 and -5 and bars of
    // half height 0.5, the window runs from 4.5 down to -4.
    const float windowTop = e.top - HalfExtents(top).y;
    const float windowBottom = e.bottom + 2 * HalfExtents(bottom).y;
    const float y = focus->transform().position().y;
    const float margin = 1.0f;
    float dy = 0;
    // Moves the list just far enough to bring the button and a margin of 1 inside. With the
    // window's bottom at -4, a button at -6 reaches down to -7, so the list goes up by 3. Should
    // both tests hold in a very small window, the lower edge decides.
    if (y + margin > windowTop) dy = windowTop - (y + margin);
    if (y - margin < windowBottom) dy = windowBottom - (y - margin);
    if (dy == 0) return;
    Vector3 p = plane->transform().position();
    p.y += dy;
    if (auto* list = plane->GetComponent<ScrollingPlane>()) {
        // Never above the list's resting place.
        Transform* parent = plane->transform().parent();
        // v3TopPos is a local position and p a world one, so it goes through the parent first;
        // without a parent the two are the same. The list scrolls by moving up, which makes restY
        // the smallest y allowed.
        float restY = parent ? parent->TransformPoint(list->v3TopPos).y : list->v3TopPos.y;
        p.y = std::max(p.y, restY);
        list->bTranslating = false;
    }
    // An earlier scroll still under way would pull against the new one.
    Tween::Stop(plane);
    Tween::MoveTo(plane, p, 0.25f).Ease("easeOutQuad");
}

void LevelSelectScreenController::Update() {
    ScreenController::Update();
    if (!settled_) {
        // The list's own start restores the world select's saved scroll position; this list
        // opens at its top.
        settled_ = true;
        if (GameObject* plane = FindObject("LevelScrollingPlane"))
            if (auto* list = plane->GetComponent<ScrollingPlane>()) {
                // A tween still running would carry the list away again after the position is set.
                Tween::Stop(plane);
                plane->transform().SetLocalPosition(list->v3TopPos);
            }
    }
    // Following the focus is for keys and remotes; once touch is detected the player scrolls by
    // hand.
    if (!Util::isTouchDetected) KeepFocusInView();
    std::string to = layout::BackKeyScene(kToTitle);
    if (!to.empty()) LoadThroughLoadingScreen(to);
}

void LevelSelectScreenController::HandleButtonClick(GenericButton* button) {
    // The level buttons are not handled here, as they load their level themselves when their zoom
    // is done.
    if (button && button->name() == "BackButton") LoadThroughLoadingScreen("TitleScene");
}

void LevelSelectScreenController::DialogClosed(float) {
    CloseRecordedDialog();
}

// The four handlers differ only in the direction they pass on; world y grows upwards, so up is (0,
// 1).
bool LevelSelectScreenController::HandleTabbingLeft(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, -1, 0);
}
bool LevelSelectScreenController::HandleTabbingRight(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 1, 0);
}
bool LevelSelectScreenController::HandleTabbingUp(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, 1);
}
bool LevelSelectScreenController::HandleTabbingDown(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, -1);
}

// ---- Card sets ----

void CardSetSelectScreenController::Start() {
    ScreenController::Start();
    // The record is static and outlives the scene that set it, so it is cleared before this
    // screen's own dialog is dealt with.
    GenericDialogController::ClearVisibleDialogRecord();
    // With nothing stored the random order is on. A stored 1 means on, and other numbers mean off.
    const bool random = !Prefs::HasKey("shouldDoRandomAlgorithm") ||
                        Prefs::GetInt("shouldDoRandomAlgorithm", 1) == 1;
    LevelManager::shouldDoRandomAlgorithm = random;
    LevelManager::hasSkippedRightToTheGameScreen = false;
    Log::Info(
        Str("CardSetSelectScreenController shouldDoRandomAlgorithm=", random ? "true" : "false"));
    AdjustPositions();
    HideDialogObject(cantPlayLevelDialog.get());
    HideBannerAd();
    ++numberOfTimesThisScreenHasBeenVisited;
    // The count is static and carries on from visit to visit; the advertisement is asked for when
    // it is a multiple of three.
    if (numberOfTimesThisScreenHasBeenVisited % 3 == 0) ShowInterstitial(true);
    GameObject* plane = FindObject("ScrollingPlane");
    GameObject* cards = plane ? DirectChild(plane, "Level Buttons") : nullptr;
    GameObject* toggleObject = plane ? DirectChild(plane, "RandomToggle") : nullptr;
    // The cards are named ahead of the plane that holds them, so they reach the controller before
    // the toggle does.
    HandButtonsToNavigation(*this, {FindObject("ScrollingPlaneTopBar"), cards, plane,
                                    FindObject("ScrollingPlaneBottomBar")});
    randomToggle_ = toggleObject ? toggleObject->GetComponent<ToggleButton>() : nullptr;
    // Nothing after this is needed without the toggle, and Update copes with the empty reference.
    if (!randomToggle_) {
        Log::Error("CardSetSelectScreenController: no ScrollingPlane/RandomToggle");
        return;
    }
    // Brings the switch in line with the stored option, so the first Update sees no difference and
    // saves nothing.
    randomToggle_->SetIsOn(random);
}

void CardSetSelectScreenController::AdjustPositions() {
    SectionController::AdjustPositions();
    layout::LayOutAgainstEdges(FindObject("ScrollingPlaneBottomBar"),
                               FindObject("ScrollingPlaneTopBar"), FindObject("ScrollingPlane"));
    layout::ParkInMiddle(cantPlayLevelDialog.get());
}

void CardSetSelectScreenController::Update() {
    ScreenController::Update();
    // The switch is the option: store it when the player flips it.
    if (ToggleButton* t = randomToggle_.get();
        t && t->IsOn() != LevelManager::shouldDoRandomAlgorithm) {
        // With the two equal again, the comparison fails on the next frame, which gives one save
        // per flip.
        LevelManager::shouldDoRandomAlgorithm = t->IsOn();
        Prefs::SetInt("shouldDoRandomAlgorithm", t->IsOn() ? 1 : 0);
        Prefs::Save();
    }
    // The keys are read after the switch is stored, so a flip in the same frame is kept when the
    // screen is left.
    std::string to = layout::BackKeyScene(kCardSetBack);
    if (!to.empty()) LoadThroughLoadingScreen(to);
}

void CardSetSelectScreenController::HandleButtonClick(GenericButton* button) {
    if (button && button->name() == "BackButton") LoadThroughLoadingScreen("WorldSelectScene");
}

bool CardSetSelectScreenController::HandleTabbingLeft(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, -1, 0);
}
bool CardSetSelectScreenController::HandleTabbingRight(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 1, 0);
}
bool CardSetSelectScreenController::HandleTabbingUp(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, 1);
}
bool CardSetSelectScreenController::HandleTabbingDown(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, -1);
}

// ---- Win game ----

void WinGameScreenController::Start() {
    ScreenController::Start();
    GenericDialogController::ClearVisibleDialogRecord();
    AdjustPositions();
    HideBannerAd();
    ShowTotals();
    // Only the bottom bar has buttons to reach, and they are moved through with left and right.
    HandButtonsToNavigation(*this, {FindObject("ScrollingPlaneBottomBar")});
}

void WinGameScreenController::AdjustPositions() {
    SectionController::AdjustPositions();
    layout::Edges e = layout::ScreenEdges();
    if (GameObject* bottom = FindObject("ScrollingPlaneBottomBar"))
        SetWorldY(bottom, e.bottom + HalfExtents(bottom).y);
}

void WinGameScreenController::Update() {
    ScreenController::Update();
    std::string to = layout::BackKeyScene(kWinGameBack);
    if (!to.empty()) LoadThroughLoadingScreen(to);
}

void WinGameScreenController::HandleButtonClick(GenericButton* button) {
    // Leads to the same place as the back keys of this screen.
    if (button && button->name() == "BackButton") LoadThroughLoadingScreen("TitleScene");
}

bool WinGameScreenController::HandleTabbingLeft(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, -1, 0);
}
bool WinGameScreenController::HandleTabbingRight(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 1, 0);
}

// ---- Game won ----

void GameWonScreenController::Start() {
    ScreenController::Start();
    // Fits the camera as well as placing the bar, so no separate fit is needed here.
    AdjustPositions();
    HideBannerAd();
    GameObject* buttons = FindObject("ButtonBar");
    if (buttons) {
        // Links that lead nowhere in this deployment are not offered.
        const Deployment& d = Deployment::Get();
        if (GameObject* b = DirectChild(buttons, "TwitterIcon"))
            b->SetActive(!d.links.twitter.empty());
        if (GameObject* b = DirectChild(buttons, "FacebookIcon"))
            b->SetActive(!d.links.facebook.empty());
        if (GameObject* b = DirectChild(buttons, "MoreGamesButton"))
            b->SetActive(!d.hosts.web.empty());
    }
    // Leaves the points out of the label when a counter exists, since StartPointsCount shows them
    // there.
    ShowTotals();
    // After the counter's own first frame, which shows 0.
    Invoke("StartPointsCount", 0.5f);
    if (GameObject* trophy = FindObject("Trophy")) {
        Vector3 s = trophy->transform().localScale();
        // Swells by 6 percent in 0.9 s and shrinks back in the same time, over and over: a scale
        // of 2 goes to 2.12 and returns.
        Tween::ScaleTo(trophy, s * 1.06f, 0.9f).Ease("easeInOutSine").Loop(LoopType::PingPong);
    }
    // Comes after the icons without a link are switched off, so navigation is set up with their
    // final visibility.
    HandButtonsToNavigation(*this, {buttons});
}

void GameWonScreenController::StartPointsCount() {
    CountingText* counter = PointsCounter();
    if (!counter) return;
    const long long points = TotalPoints();
    // StartCounting writes nothing for its initial value, so the opening text is set here. It also
    // remains as the result when there are no points, as no count is started then.
    counter->SetText("0 points");
    if (points > 0) counter->StartCounting(0, static_cast<int>(points), 2.5f, " points");
}

void GameWonScreenController::AdjustPositions() {
    SectionController::AdjustPositions();
    // Has to come before the edges are measured, as they depend on the camera's fit.
    Util::FitAspectRatio(14, 10);
    layout::Edges e = layout::ScreenEdges();
    if (GameObject* bar = FindObject("ButtonBar")) SetWorldY(bar, e.bottom + HalfExtents(bar).y);
}

void GameWonScreenController::Update() {
    ScreenController::Update();
    std::string to = layout::BackKeyScene(kToTitle);
    // The name comes back empty in most frames, and nothing is loaded then.
    if (!to.empty()) LoadThroughLoadingScreen(to);
}

void GameWonScreenController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string& n = button->name();
    const Deployment& d = Deployment::Get();
    if (n == "QuitButton") Util::CustomApplicationQuit();
    if (n == "BackButton") LoadThroughLoadingScreen("TitleScene");
    if (n == "TwitterIcon") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        // An icon without a link is hidden in Start; should its click arrive all the same,
        // OpenLink logs it and opens nothing.
        OpenLink(d.links.twitter, "TwitterIcon");
    }
    if (n == "FacebookIcon") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        OpenLink(d.links.facebook, "FacebookIcon");
    }
    if (n == "SignupButton") {
        shouldShowSignupPopUp = true;
        isSignupPopUpOpen = true;
    }
    if (n == "MoreGamesButton") OpenStudioAppsPage();
}

// Chooses by position among the controller's buttons and stays on the current one when nothing
// lies that way.
bool GameWonScreenController::HandleTabbingLeft(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, -1, 0);
}
bool GameWonScreenController::HandleTabbingRight(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 1, 0);
}
bool GameWonScreenController::HandleTabbingUp(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, 1);
}
bool GameWonScreenController::HandleTabbingDown(GenericButton* b) {
    return layout::FocusNearest(buttonController.get(), b, 0, -1);
}

}  // namespace windshot
