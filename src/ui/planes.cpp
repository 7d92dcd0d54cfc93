/*
 * Moves two kinds of plane with the pointer: a horizontal row that snaps to an item and a vertical
 * list that glides and springs back. The row's release stores a displacement and sets
 * bTranslating; EvaluateSwipe consumes it in Update, picks targetItemIndex and calls focusToItem,
 * the route that HandleKeys takes too. The list follows the drag directly, and its release leaves
 * a per-frame step in mousePosDiff, which Update applies, damps and replaces with a pull once a
 * limit is crossed.
 */
#include "ui/planes.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "progress/util.h"
#include "ui/dialog.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
void SetHighlighter(GameObject* item, bool on) {
    if (GameObject* h = DirectChild(item, "Highlighter")) h->SetActive(on);
}
int Sign(float x) {
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}
}  // namespace

// ---- SwipingPlane ----

void SwipingPlane::Awake() {
    // Inactive objects are included because focusToItem switches these arrows off at the ends of
    // the row.
    previousButton = World::Current().FindIncludingInactive("PrevButton");
    nextButton = World::Current().FindIncludingInactive("NextButton");
    itemsArrayList.clear();
    for (Transform* c : transform().children())
        if (c->gameObject()->CompareTag("Item")) itemsArrayList.emplace_back(c->gameObject());
}

void SwipingPlane::Start() {
    PassThroughPlane::Start();
    if (GameObject* home = World::Current().Find("HomeButton"))
        backButton = home->GetComponent<GenericButton>();
    // Indices have to run from left to right, since stepping and SwipeTarget work on indices
    // alone. Items at equal x keep their child order, and an empty reference sorts as x 0.
    std::stable_sort(itemsArrayList.begin(), itemsArrayList.end(),
                     [](const Ref<GameObject>& a, const Ref<GameObject>& b) {
                         float ax = a ? a->transform().position().x : 0;
                         float bx = b ? b->transform().position().x : 0;
                         return ax < bx;
                     });
    if (Camera* camera = Camera::main()) {
        topLeftPosition = camera->ScreenToWorldPoint({0, 0, 0});
        topRightPosition = camera->ScreenToWorldPoint({static_cast<float>(Screen::width()), 0, 0});
    }
    // Holds the whole visible width between the two screen edges, despite its name; SwipeTarget
    // takes its fractions of this value.
    halfScreenDistance = topRightPosition.x - topLeftPosition.x;
    UnhighlightAll();
}

GameObject* SwipingPlane::GetItemAtIndex(int i) {
    // An index out of range gives null, which focusToItem treats as no move; this covers an empty
    // row too.
    if (i < 0 || i >= itemCount()) return nullptr;
    return itemsArrayList[static_cast<std::size_t>(i)].get();
}

void SwipingPlane::UnhighlightAll() {
    for (auto& item : itemsArrayList)
        SetHighlighter(item.get(), false);
}

void SwipingPlane::OnDoneTweening() {
    isTweening = false;
    currentItemIndex = targetItemIndex;
}
// Reached from the timer in focusToItem, while OnDoneTweening comes from the tween; both make the
// target the current item.
void SwipingPlane::UnsetTweenFlag() {
    isTweening = false;
    currentItemIndex = targetItemIndex;
}

// The caller must have set targetItemIndex to the index of target: the arrows depend on it, and it
// becomes the current index when the move ends.
void SwipingPlane::focusToItem(GameObject* target) {
    auto arrows = [this] {
        if (GameObject* n = nextButton.get()) n->SetActive(targetItemIndex < itemCount() - 1);
        if (GameObject* p = previousButton.get()) p->SetActive(targetItemIndex > 0);
    };
    // To force a move to the item that is already current, callers set currentItemIndex to -1
    // first.
    if (targetItemIndex == currentItemIndex || !target) {
        arrows();
        return;
    }
    Tween::Stop(gameObject());
    isTweening = true;
    const Transform& t = target->transform();
    float scaleX = t.localScale().x != 0 ? t.localScale().x : 1;
    Vector3 to = transform().position();
    // The row shifts opposite to the item's offset to centre it: an item at local x 20 with scale
    // 2 sends the row to -10, with scale 1 to -20.
    to.x = -(t.localPosition().x / scaleX);
    Tween::MoveTo(gameObject(), to, 1.2f).Ease("easeOutBack").OnComplete([this] {
        OnDoneTweening();
    });
    for (int i = 0; i < itemCount(); ++i) {
        GameObject* item = GetItemAtIndex(i);
        SetHighlighter(item, item == target);
        // Set at the start of the move, so the activation key already works on the new item while
        // the row slides.
        if (item == target) currentItemIndex = i;
    }
    arrows();
    // Keys may move on before the tween has quite settled.
    Invoke("UnsetTweenFlag", 0.8f);
}

void SwipingPlane::OnPointerDown() {
    bTranslating = false;
    v3StartPos = v3LastPos = GetHitPoint();
    fStartTime = Time::time();
    // Stops a running move so that the row stays under the pointer.
    Tween::Stop(gameObject());
}

void SwipingPlane::OnPointerDrag() {
    float h = GetHitPoint().x;
    if (std::fabs(h - v3StartPos.x) > kDeadZone) {
        Vector3 p = transform().position();
        p.x += h - v3LastPos.x;
        transform().SetPosition(p);
    }
    // Updated inside the dead zone as well, so on leaving it the row moves by one frame's travel
    // and does not jump by the whole distance from the press.
    v3LastPos.x = h;
}

void SwipingPlane::OnPointerUp() {
    mousePosDiff = v3LastPos.x - v3StartPos.x;
    v3Delta = Vector3(mousePosDiff, 0, 0);
    // No displacement means a tap, which leaves the row where it is.
    if (mousePosDiff != 0) bTranslating = true;
}

// With halfScreen 16 the thresholds are 2 and 12. From item 1 of 10, d = -3 gives 2, d = -13 adds
// 1 and 3 to give 5, and d = 3 gives 0; d = -1 changes nothing. A count of 0 yields 0.
int SwipingPlane::SwipeTarget(int target, float d, float halfScreen, int count) {
    int direction = d < 0 ? 1 : -1;  // a finger moving left brings the next item
    if (std::fabs(d) > halfScreen * 0.125f) target += direction;
    if (std::fabs(d) > halfScreen * 0.75f) target += 3 * direction;
    return std::clamp(target, 0, std::max(count - 1, 0));
}

void SwipingPlane::EvaluateSwipe() {
    if (!bTranslating) return;
    bTranslating = false;
    targetItemIndex = SwipeTarget(targetItemIndex, mousePosDiff, halfScreenDistance, itemCount());
    currentItemIndex = -1;  // forces the move, so a short swipe springs back
    focusToItem(GetItemAtIndex(targetItemIndex));
}

void SwipingPlane::HandleKeys() {
    // The flag in Util is shared; the member of the same name remembers that this row has reacted
    // to it, so highlights are cleared once per change between touch and keys.
    if (Util::isTouchDetected) {
        if (!isTouchDetected) {
            UnhighlightAll();
            if (backButton) backButton->Unhighlight();
        }
        isTouchDetected = true;
        return;
    }
    if (isTouchDetected) {
        UnhighlightAll();
        isTouchDetected = false;
    }
    float h = Input::GetAxis("Horizontal");
    float v = Input::GetAxis("Vertical");
    isDirectionalButtonHeldDown = h != 0 && Sign(h) == Sign(previousXAxisValue);
    // A push is a change of sign: 0 to -0.3 counts, -0.3 to -1 does not. It has to be worked out
    // before the previous values are overwritten.
    bool verticalPush = v != 0 && Sign(v) != Sign(previousYAxisValue);
    previousXAxisValue = h;
    previousYAxisValue = v;

    if ((verticalPush || Input::GetKeyDown(KeyCode::UpArrow) ||
         Input::GetKeyDown(KeyCode::DownArrow)) &&
        backButton) {
        // Up and down do the same: each push switches the focus between the row and the back
        // button.
        isPageNavActive = !isPageNavActive;
        if (isPageNavActive)
            backButton->Highlight();
        else
            backButton->Unhighlight();
        PlayInterfaceSound(&SoundFxManager::joystickNavSound);
    }

    // Horizontal input is not limited to fresh pushes, so a held stick steps again each time
    // isTweening falls.
    if (!isTweening) {
        bool left = h < 0 || Input::GetKeyDown(KeyCode::LeftArrow);
        bool right = !left && (h > 0 || Input::GetKeyDown(KeyCode::RightArrow));
        if (left || right) {
            isPageNavActive = false;
            if (backButton) backButton->Unhighlight();
            // With four items, right from 3 stays at 3, and right from -1, no current item, goes
            // to 1; left stops at 0.
            if (left)
                targetItemIndex = std::max(currentItemIndex - 1, 0);
            else
                targetItemIndex = std::max(std::min(currentItemIndex + 1, itemCount() - 1), 1);
            focusToItem(GetItemAtIndex(targetItemIndex));
            PlayInterfaceSound(&SoundFxManager::joystickNavSound);
        }
    }

    if (ActivationKeyDown() && !GenericDialogController::isDialogVisible) {
        if (isPageNavActive) {
            if (backButton) backButton->HandleKeyDownFromNonTouch();
        } else if (GameObject* item = GetItemAtIndex(currentItemIndex)) {
            if (auto* button = item->GetComponent<GenericButton>())
                button->HandleKeyDownFromNonTouch();
        }
    }
}

void SwipingPlane::Update() {
    HandleKeys();
    EvaluateSwipe();
}

// ---- ScrollingPlane ----

// The list's place is measured in its parent's space, so a list inside a board or dialog that
// moves (slides in, scales up) keeps its resting place; at the root that is the world.
void ScrollingPlane::Start() {
    v3TopPos = transform().localPosition();
    planeHit = Plane(Vector3(0, 0, 1), transform().position());
    AdjustPositions();
}

void ScrollingPlane::AdjustPositions() {
    // Read before the tween below starts, because Update uses it as the resting place to pull the
    // list back to, not the stored scroll position.
    v3TopPos = transform().localPosition();
    PassThroughPlane::Start();
    float stored = Prefs::GetFloat(SCROLL_POSITION_KEY, 0);
    // A stored 0 counts as nothing saved, the same as a missing key.
    if (stored != 0) {
        Vector3 p = transform().localPosition();
        Tween::MoveTo(gameObject(), {p.x, stored, p.z}, 0.5f).Ease("easeOutBack").Local();
    }
}

Vector3 ScrollingPlane::GetHitPoint() {
    return PointerHitOnPlane(planeHit);
}

float ScrollingPlane::ListHeight() const {
    // Without a box collider the height is 0, and Update compares the bar with the list's own
    // position.
    if (auto* box = GetComponent<BoxCollider>()) return box->bounds().size().y;
    return 0;
}

// Update compares the bar with the list's local y, so the bar's world position is first brought
// into the space of the list's parent.
float ScrollingPlane::BarY(GameObject* bar) const {
    Vector3 world = bar->transform().position();
    Transform* parent = transform().parent();
    return parent ? parent->InverseTransformPoint(world).y : world.y;
}

void ScrollingPlane::MoveBy(float dy) {
    Vector3 p = transform().localPosition();
    p.y += dy;
    transform().SetLocalPosition(p);
}

void ScrollingPlane::OnPointerDown() {
    bTranslating = false;
    // A list in a sliding board is hit where it is now.
    planeHit = Plane(Vector3(0, 0, 1), transform().position());
    v3StartPos = v3LastPos = GetHitPoint();
    fStartTime = Time::time();
}

void ScrollingPlane::OnPointerDrag() {
    Vector3 hit = GetHitPoint();
    // No limit applies here; the list can be dragged past its ends, and Update pulls it back after
    // the release.
    MoveBy(hit.y - v3LastPos.y);
    v3LastPos.y = hit.y;
}

void ScrollingPlane::OnPointerUp() {
    bTranslating = true;
    float T = Time::time() - fStartTime;
    float dt = Time::deltaTime();
    // A press and release within one frame has no duration; count it as one frame.
    if (T <= 0) T = dt > 0 ? dt : 1;
    Vector3 release = GetHitPoint();
    v3Delta.x = dt * (v3LastPos.x - v3StartPos.x) / T;
    // The average speed of the whole press, turned into a step per frame: 2 units in 0.5 s at a
    // frame time of 0.02 s give 0.08.
    v3Delta.y = dt * (release.y - v3StartPos.y) / T;
    v3Delta.z = dt * (v3LastPos.z - v3StartPos.z) / T;
    mousePosDiff = v3Delta.y;
}

void ScrollingPlane::Update() {
    if (!bTranslating) return;
    MoveBy(mousePosDiff);
    if (mousePosDiff != 0) {
        mousePosDiff *= kInertia;
        if (mousePosDiff > -0.00001f && mousePosDiff < 0.00001f) bTranslating = false;
    }
    float H = ListHeight();
    float y = transform().localPosition().y;
    float gap = 0;
    // Scrolling raises the list, so the resting place is its lowest allowed y. This limit is
    // tested first and wins over the bar.
    if (y < v3TopPos.y) {
        gap = v3TopPos.y - y;
    } else if (GameObject* bar = bottomBar.get(); bar && BarY(bar) < y - 0.5f * H) {
        Log::Info("hitting bottom");
        // With height 10, y 8 and the bar at 1, the lower edge is at 3, above the bar; the gap is
        // 1 + 5 - 8 = -2, which brings the list down to 6.
        gap = BarY(bar) + 0.5f * H - y;
    }
    if (gap != 0) {
        // Replaces the remaining glide with a twentieth of the gap: 1 unit out of bounds moves
        // 0.05 in the next frame, then a twentieth of the remaining 0.95, so the return slows down
        // as it nears the limit.
        mousePosDiff = gap / 20;
        // A list released slowly out of bounds would otherwise stop there: keep springing
        // until it is back.
        if (std::fabs(gap) > 0.001f) bTranslating = true;
    }
}

}  // namespace windshot
