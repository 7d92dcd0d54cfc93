/*
 * Drives the level select screen: a row of pages swiped sideways and scrolled up and down, with
 * its bars, dialogs, ads, page dots and coin counter. Page changes from buttons, dots and key
 * focus end in ShowPage, which clamps the index and then either places the row at once or slides
 * it through focusToItem. The screen controller's LayOut fits the bars and the list to the safe
 * area and the banner, and sets the scroller's top position, from which the list's height and the
 * header's visibility are worked out. Start hands the refusal dialog to the level buttons and
 * gives the key focus its first button.
 */
#include "worlds/world_select.h"

#include <algorithm>
#include <cmath>

#include "ads/admob_controller.h"
#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "ui/button_controller.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {

// The loading scene reads its destination from nextSceneName, so the name is set before the load.
void LeaveToTitle() {
    LoadingScreenController::nextSceneName = "TitleScene";
    SceneManager::LoadScene("LoadingScene");
}

}  // namespace

// ---- WorldSelectSwipingPlane ----

int WorldSelectSwipingPlane::PageOfLevel(int level) {
    // Zero-based. If a page held 10 levels, level 10 would be on page 0 and level 11 on page 1;
    // anything below 1 counts as page 0.
    return level < 1 ? 0 : (level - 1) / WorldButton::kLevelsPerPage;
}

// The level played last wins if it is in range. Otherwise the whole range is searched without
// stopping at a gap: with 2, 3 and 7 unlocked the result is 7, and with none it is 1.
int WorldSelectSwipingPlane::StartLevel() {
    int last = LevelManager::levelNo;
    if (last >= 1 && last <= LevelManager::numberOfLevels) return last;
    int highest = 1;
    for (int n = 2; n <= LevelManager::numberOfLevels; ++n)
        if (LevelManager::IsUnlocked(n)) highest = n;
    return highest;
}

void WorldSelectSwipingPlane::Awake() {
    SwipingPlane::Awake();
    // Open on the page of the level played last (or the furthest one open), in place, before
    // any focus asks for a page.
    ShowPage(PageOfLevel(StartLevel()), false);
}

void WorldSelectSwipingPlane::Start() {
    SwipingPlane::Start();
    // The wait before the restored scroll is checked in Update counts from here.
    startTime_ = Time::time();
}

void WorldSelectSwipingPlane::Update() {
    // Keys belong to the navigation of the level buttons; the plane follows swipes only.
    EvaluateSwipe();
    // Runs each frame, because a new layout moves the bar or the top position that the height
    // depends on.
    FitScrollHeight();
    // The saved scroll was taken under another layout (a banner then, none now, another
    // screen): once it is restored, a list left out of its window springs back into it.
    if (!restoreSettled_ && Time::time() - startTime_ >= kRestoreTime) {
        // Set even when a press or a running move prevents the spring below, so this correction
        // has one chance per visit and never pulls at the list later.
        restoreSettled_ = true;
        if (ScrollingPlane* s = Scroller(); s && !pressed_ && !s->bTranslating) {
            s->mousePosDiff = 0;
            s->bTranslating = true;
        }
    }
}

// The scroller springs back from the top and from the bottom bar; a list exactly twice as
// tall as the window from its top to the bar rests still at its top, whatever the screen.
void WorldSelectSwipingPlane::FitScrollHeight() {
    ScrollingPlane* s = Scroller();
    auto* box = GetComponent<BoxCollider>();
    if (!s || !box) return;
    // The search by name is done once; without the flag a scene lacking the bar would be searched
    // every frame.
    if (!s->bottomBar && !lookedForBar_) {
        lookedForBar_ = true;
        s->bottomBar = World::Current().Find("WorldScrollingPlaneBottomBar");
    }
    GameObject* bar = s->bottomBar.get();
    if (!bar) return;
    Vector3 barWorld = bar->transform().position();
    Transform* parent = transform().parent();
    // v3TopPos is a local position, so the bar's height is brought into the same parent space
    // before the two are subtracted.
    float barY = parent ? parent->InverseTransformPoint(barWorld).y : barWorld.y;
    float scaleY = transform().lossyScale().y != 0 ? transform().lossyScale().y : 1;
    // The distance from top to bar is half the list's height. With the top at 3, the bar at -2 and
    // a scale of 1 the height is 10; at a scale of 0.5 it is 20, because the box size is in local
    // units.
    float height = 2 * (s->v3TopPos.y - barY) / scaleY;
    // A bar at or above the top would give zero or a negative height, so such values are ignored.
    // Tiny differences are skipped to avoid changing the collider every frame.
    if (height > 1 && std::fabs(box->size.y - height) > 1e-4f) box->size.y = height;
}

// The button must be a direct child named after its number. Null for a level that does not exist
// is an expected answer: the key navigation relies on it at the ends of the grid.
WorldButton* WorldSelectSwipingPlane::GetLevelButton(int level) const {
    if (level < 1) return nullptr;
    GameObject* o = DirectChild(gameObject(), std::to_string(level));
    return o ? o->GetComponent<WorldButton>() : nullptr;
}

ScrollingPlane* WorldSelectSwipingPlane::Scroller() const {
    return GetComponent<ScrollingPlane>();
}

void WorldSelectSwipingPlane::ShowPage(int index, bool animate) {
    // Also protects the clamp below, which needs an upper bound that is not under 0.
    if (itemCount() == 0) return;
    // Callers may ask for one page too far: with 3 pages, index 3 becomes 2 and -1 becomes 0.
    index = std::clamp(index, 0, itemCount() - 1);
    // Set before focusToItem, which compares it with currentItemIndex to decide whether to slide.
    targetItemIndex = index;
    if (animate) {
        focusToItem(GetItemAtIndex(index));
        return;
    }
    GameObject* target = GetItemAtIndex(index);
    if (!target) return;
    // A slide still running would drag the row away from the place set here, and its pending timer
    // would act on a state that is over.
    Tween::Stop(gameObject());
    CancelInvoke("SetTweenFlagToFalse");
    const Transform& t = target->transform();
    float scaleX = t.localScale().x != 0 ? t.localScale().x : 1;
    Vector3 p = transform().localPosition();
    // Moves the row against the item's offset: an item at x = 12 with scale 1 puts the row at -12.
    // Only x changes, so the vertical scroll is kept.
    p.x = -(t.localPosition().x / scaleX);
    transform().SetLocalPosition(p);
    currentItemIndex = index;
    isTweening = false;
}

// Refreshes the highlight of those items that are level buttons themselves, then slides the row.
// The highlight is updated even if the page stays the same, and a null target only clears it.
void WorldSelectSwipingPlane::focusToItem(GameObject* target) {
    for (auto& item : itemsArrayList) {
        GameObject* o = item.get();
        if (!o) continue;
        if (auto* button = o->GetComponent<WorldButton>()) {
            if (o == target)
                button->Highlight();
            else
                button->Unhighlight();
        }
    }
    if (!target || currentItemIndex == targetItemIndex) return;
    isTweening = true;
    // Changed at the start of the slide, so a request during the slide counts from the page being
    // approached.
    currentItemIndex = targetItemIndex;
    // Must be worked out before the Stop below, which ends the very tween it counts. With 0.4 the
    // flag drops shortly before the 0.5 second slide ends; with 0.6, for a direction key held
    // during a slide, OnDoneTweening clears it first.
    float guard = Tween::Count(gameObject()) > 0 && isDirectionalButtonHeldDown ? 0.6f : 0.4f;
    Tween::Stop(gameObject());
    const Transform& t = target->transform();
    float scaleX = t.localScale().x != 0 ? t.localScale().x : 1;
    Vector3 to = transform().localPosition();
    to.x = -(t.localPosition().x / scaleX);
    // Local and x alone, so the row works inside a board and keeps its scroll.
    Tween::MoveTo(gameObject(), to, 0.5f).Local().OnlyAxes("x").Ease("linear").OnComplete([this] {
        OnDoneTweening();
    });
    // The timer of an earlier slide would otherwise clear the flag too soon for this one.
    CancelInvoke("SetTweenFlagToFalse");
    Invoke("SetTweenFlagToFalse", guard);
}

void WorldSelectSwipingPlane::SetTweenFlagToFalse() {
    isTweening = false;
}

void WorldSelectSwipingPlane::OnDoneTweening() {
    Log::Info("WorldSelectSwipingPlane::OnDoneTweening");
    isTweening = false;
    currentItemIndex = targetItemIndex;
}

// pressed_ marks a press that began on this plane or was passed on by a button; drags and releases
// are accepted from buttons only while it is set.
void WorldSelectSwipingPlane::OnPointerDown() {
    pressed_ = true;
    SwipingPlane::OnPointerDown();
}

void WorldSelectSwipingPlane::OnPointerUp() {
    // A release with no press of its own (Enter on a level button reports one) is no swipe.
    if (!pressed_) return;
    pressed_ = false;
    SwipingPlane::OnPointerUp();
}

// A button covers the plane under it, so it passes its press on. Both the sideways swipe and the
// vertical scroll get it, since the direction is not known yet.
void WorldSelectSwipingPlane::MouseDownFromButton() {
    OnPointerDown();
    if (ScrollingPlane* s = Scroller()) s->OnPointerDown();
}

void WorldSelectSwipingPlane::MouseDragFromButton() {
    if (!pressed_) return;
    OnPointerDrag();
    if (ScrollingPlane* s = Scroller()) s->OnPointerDrag();
}

void WorldSelectSwipingPlane::MouseUpFromButton() {
    // Checked here as well as in OnPointerUp, so that the scroller gets no release without a press
    // either.
    if (!pressed_) return;
    OnPointerUp();
    if (ScrollingPlane* s = Scroller()) s->OnPointerUp();
}

// ---- WorldSelectScreenController ----

void WorldSelectScreenController::Awake() {
    ScreenController::Awake();
    headerText = World::Current().Find("HeaderText");
    if (GameObject* plane = World::Current().Find("WorldScrollingPlane")) {
        worldScrollingPanel = plane->GetComponent<ScrollingPlane>();
        swipingPlane = plane->GetComponent<WorldSelectSwipingPlane>();
    }
    worldScrollingPanelTopBar = World::Current().Find("WorldScrollingPlaneTopBar");
    // Comes after the lookups, because it places the top bar and the scroller found above.
    LayOut();
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

// The world height that a visible banner takes from the top of the safe area, or 0 for a banner
// that is hidden, absent or at the bottom.
float WorldSelectScreenController::BannerHeight() const {
    const auto& banner = AdMobController::bannerView;
    if (!banner || !banner->isVisible() || banner->position() == AdPosition::Bottom) return 0;
    Camera* camera = MainCameraForCreation();
    if (!camera) return 0;
    Rect r = banner->PixelRect();
    Rect safe = Screen::safeArea();
    // With the safe area ending at pixel 1900 and the banner's lower edge at 1780, this is 120. A
    // banner wholly above the safe area gives 0, as it covers nothing there.
    float below = std::max(0.0f, safe.yMax() - r.y);
    Vector3 top = camera->ScreenToWorldPoint({0, safe.yMax(), 0});
    Vector3 low = camera->ScreenToWorldPoint({0, safe.yMax() - below, 0});
    // The difference of two converted points turns the pixels into world units, whatever the
    // camera's position.
    return top.y - low.y;
}

void WorldSelectScreenController::LayOut() {
    Camera* camera = MainCameraForCreation();
    MeasureSafeEdges(camera);
    // Remembered so that Update can tell when the banner has appeared, gone or changed its size.
    laidOutBanner_ = BannerHeight();
    float top = topPosition.y - laidOutBanner_;
    if (!bottomBar_) bottomBar_ = World::Current().Find("WorldScrollingPlaneBottomBar");
    if (GameObject* bottom = bottomBar_.get()) {
        // Raised by half its height, so the bar stands on the bottom edge instead of being centred
        // on it.
        SetWorldY(bottom, bottomPosition.y + HalfExtents(bottom).y);
        ShowInputHint(bottom);
    }
    float t = 0;
    if (GameObject* bar = worldScrollingPanelTopBar.get()) {
        SetWorldY(bar, top);
        // The bar's full height, by which the list is moved down. With top at 5 and a bar 1.2
        // high, the list starts at 3.8; without a bar it starts at top itself.
        t = 2 * HalfExtents(bar).y;
        // Home and the carrots sit at the safe area's sides, so a wide phone keeps them
        // under the thumbs rather than in the middle.
        if (camera) {
            Rect safe = Screen::safeArea();
            float left = camera->ScreenToWorldPoint({safe.x, 0, 0}).x;
            float right = camera->ScreenToWorldPoint({safe.xMax(), 0, 0}).x;
            auto placeX = [](GameObject* o, float x) {
                if (!o) return;
                Vector3 p = o->transform().position();
                p.x = x;
                o->transform().SetPosition(p);
            };
            placeX(DirectChild(bar, "HomeButton"), left + 0.8f);
            placeX(DirectChild(bar, "Carrots"), right - 1.4f);
        }
    }
    if (GameObject* plane = World::Current().Find("WorldScrollingPlane")) {
        // Puts the list back at its top, and that place becomes v3TopPos. A new layout therefore
        // also undoes any scrolling.
        SetWorldY(plane, top - t);
        originalScrollYPos = plane->transform().position().y;
        if (ScrollingPlane* s = worldScrollingPanel.get())
            s->v3TopPos = plane->transform().localPosition();
    }
}

void WorldSelectScreenController::AdjustPositions() {
    ScreenController::AdjustPositions();
    LayOut();
}

void WorldSelectScreenController::Start() {
    ScreenController::Start();
    if (!MusicManager::mAudioHasBegin)
        if (MusicManager* music = MusicManager::GetInstance()) music->SwapToDefaultMusic();
    // No level has been tapped on this visit yet.
    LevelManager::clickedLevelButtonNumber = -1;
    yesNoDialogController = World::Current().FindObjectOfType<YesNoDialogController>(true);
    if (YesNoDialogController* yn = yesNoDialogController.get()) yn->SlideToHide();
    GenericDialogController::ClearVisibleDialogRecord();

    // Counts the tagged anchors, inactive ones included, and does not stop at a missing number.
    // The result limits the next button.
    pageCount = 0;
    for (int i = 1; i <= 99; ++i)
        if (GameObject* anchor =
                World::Current().FindIncludingInactive("Anchor" + std::to_string(i)))
            if (anchor->CompareTag("Item")) ++pageCount;

    if (GameObject* message = World::Current().FindIncludingInactive("MessageDialog"))
        if ((messageDialog = message->GetComponent<GenericDialogController>()))
            messageDialog->SlideToHide();

    levelButtons.clear();
    for (GameObject* b : World::Current().FindGameObjectsWithTag("LevelButton"))
        levelButtons.emplace_back(b);
    if (GameObject* plane = World::Current().Find("WorldScrollingPlane"))
        swipingPlane = plane->GetComponent<WorldSelectSwipingPlane>();
    // The level buttons share this one dialog; without it a tap on a locked level does nothing.
    WorldButton::cantPlayLevelDialog = cantPlayLevelDialog;

    ActivateButtonController();
    if (ButtonController* bc = buttonController.get()) {
        // The top bar's buttons too, so a touch hides their focus with the rest.
        bc->AddButtons(worldScrollingPanelTopBar.get());
        if (WorldSelectSwipingPlane* plane = swipingPlane.get()) {
            bc->AddButtons(plane->gameObject());
            // The focus starts on the level the player is most likely to want next.
            if (WorldButton* start = plane->GetLevelButton(WorldSelectSwipingPlane::StartLevel()))
                bc->SetActiveButton(start);
            if (!bc->activeButton)
                bc->activeButton = plane->GetLevelButton(WorldSelectSwipingPlane::StartLevel());
        }
        // Taken over last, once the controller has settled on its first button.
        activeButton = bc->activeButton;
    }
    Invoke("ShowLevelSelectSectionAds", 1.0f);
}

void WorldSelectScreenController::Update() {
    ScreenController::Update();
    // Small rounding differences are ignored, since each layout returns the list to its top.
    if (std::fabs(BannerHeight() - laidOutBanner_) > 0.01f) LayOut();
    // The hint follows the way the player last played: keys or touch.
    ShowInputHint(bottomBar_.get());
    if (GameObject* header = headerText.get()) {
        bool show = true;
        // Scrolling towards the lower rows raises the list, so the header shows only while the
        // list is at its top or pulled below it. The small margin absorbs rounding.
        if (ScrollingPlane* s = worldScrollingPanel.get())
            show = s->transform().localPosition().y <= s->v3TopPos.y + 0.001f;
        // Shown or hidden through its renderers, so the object can still be found by name.
        for (RendererComponent* r : header->GetComponents<RendererComponent>())
            r->SetEnabled(show);
    }
    // Pad B is a pad's way back, as Escape is a keyboard's.
    if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::Home) ||
        Input::GetKeyDown(KeyCode::Menu) || Input::GetKeyDown(KeyCode::JoystickButton1)) {
        // One press, one step back: a dialog up takes the key for itself, also when it was
        // closed by this same press earlier in the frame.
        if (GenericDialogController::isDialogVisible || dialogWasUp_) return;
        LeaveToTitle();
    }
}

void WorldSelectScreenController::LateUpdate() {
    // Saved at the end of the frame for the next Update. If a dialog is up now and closes on
    // Escape early in the next frame, isDialogVisible is already false there, but this still holds
    // the press back from leaving the screen.
    dialogWasUp_ = GenericDialogController::isDialogVisible;
}

void WorldSelectScreenController::HandleButtonClick(GenericButton* button) {
    if (!button || !button->gameObject()) return;
    const std::string& n = button->name();
    if (n == "ClosePictureInfoDialogButton") {
        // The list and the top bar come back when the picture dialog closes. The name matches no
        // later case, so the method then returns without changing the page.
        if (ScrollingPlane* s = worldScrollingPanel.get()) s->gameObject()->SetActive(true);
        if (GameObject* bar = worldScrollingPanelTopBar.get()) bar->SetActive(true);
    }
    if (n == "BackButton" || n == "HomeButton") {
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
        LeaveToTitle();
        return;
    }
    // This index starts at 0 while GotoPage counts from 1. From index 0, next asks for page 2;
    // from index 2, previous also asks for page 2, which is index 1.
    int current = swipingPlane ? swipingPlane->currentItemIndex : 0;
    int page;
    if (n == "NextButton")
        page = std::min(current + 2, pageCount);
    else if (n == "PrevButton")
        page = std::max(current, 1);
    else
        return;
    GotoPage(page);
    button->Unhighlight();
}

void WorldSelectScreenController::GotoPage(int pageNumber) {
    activePageNumber = pageNumber;
    Log::Info(Str("GotoPage ", pageNumber));
    // Pages are numbered from 1 here and from 0 in the plane.
    if (WorldSelectSwipingPlane* plane = swipingPlane.get()) plane->ShowPage(pageNumber - 1);
}

// Searches the buttons collected in Start by exact name, passing over those that no longer exist.
GameObject* WorldSelectScreenController::GetLevelButton(int levelNumber) {
    const std::string name = std::to_string(levelNumber);
    for (auto& b : levelButtons)
        if (GameObject* o = b.get(); o && o->name == name) return o;
    return nullptr;
}

void WorldSelectScreenController::ShowLevelSelectSectionAds() {
    SetupAds();
    ++numberOfTimesThisScreenHasBeenVisited;
    // Visits 3, 6, 9 and so on show the full-screen ad; the banner is asked for on each visit.
    if (numberOfTimesThisScreenHasBeenVisited % 3 == 0) ShowInterstitial(true);
    ShowBannerAd(true);
}

void WorldSelectScreenController::PromptToWatchVideo() {
    if (YesNoDialogController* yn = yesNoDialogController.get()) {
        yn->SetText("Watch video and\nearn 25 carrots?");
        yn->Show(true, false);
    }
}

// Nothing is paid out for a failed video. The coins are added before the message, so they arrive
// even when the scene has no message dialog.
void WorldSelectScreenController::OnV4VCResult(bool success, std::string, int amount) {
    if (!success) {
        Log::Warning("V4VC FAILED!");
        return;
    }
    LevelManager::AddCoins(amount);
    if (GenericDialogController* message = messageDialog.get()) {
        message->SetText(Str("You received ", amount, " carrots"));
        message->Show(true, false);
    }
}

void WorldSelectScreenController::OnVideoStarted() {
    isVideoPlaying = true;
}
void WorldSelectScreenController::OnVideoFinished(bool) {
    isVideoPlaying = false;
}
void WorldSelectScreenController::OnMoreAppsOpened(std::string) {
    isMoreAppDialogOpen = true;
}
void WorldSelectScreenController::OnMoreAppsDismissed(std::string) {
    // The flag stays up for three more seconds after the dismissal.
    Invoke("TurnOffMoreAppDialogOpenFlag", 3.0f);
}
void WorldSelectScreenController::TurnOffMoreAppDialogOpenFlag() {
    isMoreAppDialogOpen = false;
}

std::string WorldSelectScreenController::EntryButtonName(const std::string& direction,
                                                         int pageNumber) {
    // The number of levels before this page. With 10 levels in 5 columns, page 2 has first = 10,
    // so "right" enters at 20, "down" at 11, and "left" and "up" at 16. Page numbers below 1 count
    // as page 1.
    int first = (std::max(pageNumber, 1) - 1) * WorldButton::kLevelsPerPage;
    if (direction == "right") return std::to_string(first + WorldButton::kLevelsPerPage);
    if (direction == "down") return std::to_string(first + 1);
    return std::to_string(first + WorldButton::kColumns + 1);  // left, up: the lower row
}

// Moves the key focus from the back or home button into the page on show. Other buttons get false,
// which leaves the key to whoever called.
bool WorldSelectScreenController::TabIntoPage(GenericButton* button, const std::string& direction) {
    if (!button || !button->gameObject()) return false;
    const std::string& n = button->name();
    if (n != "BackButton" && n != "HomeButton") return false;
    int page = swipingPlane ? std::max(swipingPlane->currentItemIndex, 0) + 1 : 1;
    GameObject* target = nullptr;
    if (WorldSelectSwipingPlane* plane = swipingPlane.get())
        target = DirectChild(plane->gameObject(), EntryButtonName(direction, page));
    // The second try goes through the tagged buttons, for a grid whose buttons are not direct
    // children of the swiping plane.
    if (!target)
        target = GetLevelButton(WorldButton::LevelFromName(EntryButtonName(direction, page)));
    auto* levelButton = target ? target->GetComponent<GenericButton>() : nullptr;
    ButtonController* bc = buttonController.get();
    if (!levelButton || !bc) return false;
    bc->FindActive({Ref<GenericButton>(levelButton)}, true);
    return true;
}

bool WorldSelectScreenController::HandleTabbingLeft(GenericButton* b) {
    return TabIntoPage(b, "left");
}
bool WorldSelectScreenController::HandleTabbingRight(GenericButton* b) {
    return TabIntoPage(b, "right");
}
bool WorldSelectScreenController::HandleTabbingUp(GenericButton* b) {
    return TabIntoPage(b, "up");
}
bool WorldSelectScreenController::HandleTabbingDown(GenericButton* b) {
    return TabIntoPage(b, "down");
}

// ---- CantPlayLevelDialogController ----

void CantPlayLevelDialogController::Show(bool shouldShow, bool shouldAdjustPosition, std::string) {
    GenericDialogController::Show(shouldShow, shouldAdjustPosition);
}

void CantPlayLevelDialogController::HandleButtonClick(GenericButton* button) {
    // Hides the dialog before the button is handled, whichever button it was.
    if (IsVisible()) GenericDialogController::Show(false, false);
    GenericDialogController::HandleButtonClick(button);
}

// ---- PageDots ----

void PageDots::LateUpdate() {
    // Without a plane there is nothing to follow, so the dots stay as they are.
    WorldSelectSwipingPlane* row = plane.get();
    if (!row) return;
    // Stays put on screen while its plane swipes under it.
    Vector3 p = transform().localPosition();
    float scaleX = row->transform().localScale().x != 0 ? row->transform().localScale().x : 1;
    // Cancels the row's own shift: with the row at -12 and a scale of 1, the dots go to 12 inside
    // it and so do not move on screen. The division is needed because the row's scale is applied
    // to its children.
    p.x = -row->transform().localPosition().x / scaleX;
    transform().SetLocalPosition(p);
    // Follows the target page, so the dot changes when the slide begins and not when it ends.
    int page = std::max(row->targetItemIndex, 0);
    // The dots are searched by name only when the page has changed.
    if (page == shownPage) return;
    shownPage = page;
    for (int i = 0; i < row->itemCount(); ++i)
        if (GameObject* dot = DirectChild(gameObject(), "Dot" + std::to_string(i + 1)))
            if (GameObject* on = DirectChild(dot, "On")) on->SetActive(i == page);
}

// Previous and next step by one, and ShowPage's clamp takes care of both ends. "Dot3" is read as 3
// and shows index 2; a name with no number after "Dot" is parsed as 0 and ignored.
void PageDots::HandleButtonClick(GenericButton* button) {
    WorldSelectSwipingPlane* row = plane.get();
    if (!row || !button || !button->gameObject()) return;
    const std::string& n = button->name();
    int current = std::max(row->currentItemIndex, 0);
    if (n == "NextButton") row->ShowPage(current + 1);
    if (n == "PrevButton") row->ShowPage(current - 1);
    // A dot goes straight to its page.
    if (n.rfind("Dot", 0) == 0)
        if (int page = WorldButton::LevelFromName(n.substr(3)); page > 0) row->ShowPage(page - 1);
}

// ---- CarrotCounter ----

void CarrotCounter::Start() {
    // A label set in the scene wins, then the mesh on a child called "Text", then one on this
    // object itself.
    if (!label)
        if (GameObject* text = DirectChild(gameObject(), "Text"))
            label = text->GetComponent<TextMesh>();
    if (!label) label = GetComponent<TextMesh>();
}

void CarrotCounter::Update() {
    int coins = LevelManager::GetAvailableCoins();
    if (coins == shownCoins) return;
    // A negative shownCoins means that no amount has been shown yet. The first amount appears
    // quietly; a later change, say from 40 to 65, makes the counter bounce, and so does spending.
    bool first = shownCoins < 0;
    shownCoins = coins;
    if (TextMesh* mesh = label.get()) mesh->text = std::to_string(coins);
    if (!first) Tween::PunchScale(gameObject(), {0.3f, 0.3f, 0}, 0.6f);
}

}  // namespace windshot
