/*
 * Turns pointer and key events on a scene button into calls on its controller, or hands the
 * gesture to the plane the button sits on. A plain press records its place and time, and a short
 * timer then sends the click, so the release mostly tidies up. Rubber buttons add a second path at
 * release: a pre-click call, a validity test, then a zoom in and out chained by timers, at whose
 * end a derived button acts. Awake finds the layers and Start the hit plane and controller that
 * these paths rely on.
 */
#include "ui/generic_button.h"

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/util.h"
#include "ui/button_handler.h"
#include "ui/modal.h"
#include "ui/screen_controller.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
void SetLayer(const Ref<GameObject>& layer, bool active) {
    if (GameObject* o = layer.get()) o->SetActive(active);
}
}  // namespace

void GenericButton::Awake() {
    // A layer assigned beforehand wins over the child of that name; either may be missing, as
    // SetLayer skips an empty reference.
    if (!highlighter) highlighter = DirectChild(gameObject(), "Highlighter");
    if (!downStateLayer) downStateLayer = DirectChild(gameObject(), "DownState");
    Unhighlight();
    HideDownState();
}

void GenericButton::Start() {
    // Taken once. The normal is along z, so moving the button in x or y keeps the plane right, but
    // a later change of z would not reach it.
    mHitPlane = Plane(Vector3(0, 0, 1), transform().position());
    // Replaces the child's own text even when mLabel is empty. SetText stores its text in mLabel,
    // so a call made before Start survives this.
    if (GameObject* text = DirectChild(gameObject(), "Text"))
        if (auto* mesh = text->GetComponent<TextMesh>()) mesh->text = mLabel;
    if (!mController)
        if (GameObject* screen = World::Current().Find("ScreenController"))
            mController = screen->GetComponent<ScreenController>();
}

void GenericButton::Highlight() {
    SetLayer(highlighter, true);
}
void GenericButton::Unhighlight() {
    SetLayer(highlighter, false);
}
void GenericButton::ShowDownState() {
    SetLayer(downStateLayer, true);
}
void GenericButton::HideDownState() {
    SetLayer(downStateLayer, false);
}

void GenericButton::Enable(bool shouldEnable) {
    isEnabled = shouldEnable;
    if (GameObject* disabled = DirectChild(gameObject(), "DisabledState"))
        disabled->SetActive(!shouldEnable);
}

void GenericButton::SetText(const std::string& text) {
    mLabel = text;
    if (GameObject* child = DirectChild(gameObject(), "Text"))
        if (auto* mesh = child->GetComponent<TextMesh>()) mesh->text = text;
}

Vector3 GenericButton::GetHitPoint() {
    return PointerHitOnPlane(mHitPlane);
}

Vector2 GenericButton::GetScreenHitPoint() {
    Vector3 p = Input::mousePosition();
    return {p.x, p.y};
}

bool GenericButton::HandleTabbingLeft() {
    return mController && mController->HandleTabbingLeft(this);
}
bool GenericButton::HandleTabbingRight() {
    return mController && mController->HandleTabbingRight(this);
}
bool GenericButton::HandleTabbingUp() {
    return mController && mController->HandleTabbingUp(this);
}
bool GenericButton::HandleTabbingDown() {
    return mController && mController->HandleTabbingDown(this);
}

// Keys have no press point or timer, so the click goes out at once, and it reaches the controller
// even when the button sits on a plane.
void GenericButton::HandleKeyDownFromNonTouch() {
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    if (mController) mController->HandleButtonClick(this);
}

void GenericButton::OnPointerDown() {
    if (isMouseDown) return;
    // A button behind whatever is in front takes no pointer.
    if (!Modal::InFront(gameObject())) return;
    isMouseDown = true;
    mIsClicked = false;
    mClickWorldPosition = GetHitPoint();
    mClickScreenPosition = GetScreenHitPoint();
    mDragMaxDistance = 0;
    mMouseDownTime = Time::time();
    if (mContainerPlane) {
        // The plane owns the gesture: no down state, no click from the press.
        mContainerPlane->MouseDownFromButton();
        return;
    }
    ShowDownState();
    if (Time::timeScale() != 0) {
        // Drops a click still waiting from an earlier press, so at most one is pending.
        CancelInvoke("InvokeClickHandler");
        Invoke("InvokeClickHandler", 0.05f);
    } else {
        // Scaled timers stand still while paused; the click must not wait for the resume.
        InvokeClickHandler();
    }
}

// Clearing isMouseDown here lets a new press in without waiting for the release. The controller is
// called whether or not the click is valid; mIsClicked is set first.
void GenericButton::InvokeClickHandler() {
    isMouseDown = false;
    Util::isTouchDetected = true;
    mIsClicked = IsValidClick();
    if (mController && !mContainerPlane) mController->HandleButtonClick(this);
    Invoke("HideDownState", 0.1f);
}

// Keeps the peak, not the current distance, so dragging away and back still counts as a long drag.
void GenericButton::OnPointerDrag() {
    float d = glm::distance(GetHitPoint(), mClickWorldPosition);
    if (d > mDragMaxDistance) mDragMaxDistance = d;
    if (mContainerPlane) mContainerPlane->MouseDragFromButton();
}

bool GenericButton::IsValidClick() {
    float t = Time::time() - mMouseDownTime;
    float worldDistance = glm::distance(GetHitPoint(), mClickWorldPosition);
    // Two ways to pass: a quick press judged in world units, or a slower one judged on screen.
    // Held for 1 s and moved 12 screen units, a press fails here on time but passes below.
    if (worldDistance < 0.5f && t < 0.5f && mDragMaxDistance < 50) return true;
    float screenDistance = glm::distance(GetScreenHitPoint(), mClickScreenPosition);
    return t < 3.0f && screenDistance < 20;
}

void GenericButton::OnPointerUp() {
    isMouseDown = false;
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    HideDownState();
}

void GenericButton::OnPointerExit() {
    isMouseDown = false;
    HideDownState();
}

// ---- RubberButton ----

void RubberButton::Start() {
    GenericButton::Start();
    // Each zoom grows from and returns to this size, so repeated presses never add up.
    mOriginalScale = transform().localScale();
}

void RubberButton::OnPointerUp() {
    // If something opened in front between press and release, only the press is ended: no zoom, no
    // sound.
    if (!Modal::InFront(gameObject())) {
        GenericButton::OnPointerUp();
        return;
    }
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    if (mController) mController->HandleButtonPreClick(this);
    mIsClicked = IsValidClick();
    if (mIsClicked) {
        Invoke("ZoomIn", mDelay);
        PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    }
}

// Sends the pre-click but, unlike the base, no HandleButtonClick, and skips the validity test,
// since there is no press to measure.
void RubberButton::HandleKeyDownFromNonTouch() {
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    if (mController) mController->HandleButtonPreClick(this);
    Invoke("ZoomIn", mDelay);
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
}

void RubberButton::ZoomIn() {
    // Only x and y grow, by 5%; z is set to 1. A scale of (2, 2, 1) becomes (2.1, 2.1, 1).
    Tween::ScaleTo(gameObject(), {mOriginalScale.x * 1.05f, mOriginalScale.y * 1.05f, 1.0f}, 0.05f)
        .Ease("easeOutExpo");
    Invoke("ZoomOut", 0.05f);
}

void RubberButton::ZoomOut() {
    Tween::ScaleTo(gameObject(), mOriginalScale, 0.05f).Ease("easeOutExpo");
    // With the default mDelay this runs about 0.2 s after release: 0.1 + 0.05 + 0.05.
    Invoke("DoneZoomOut", 0.05f);
}

void RubberButton::DoneZoomOut() {}

void ActionButton::DoneZoomOut() {
    if (action.empty() || !mController) return;
    // Passing the name lets one operation serve several buttons.
    mController->SendMessage(action, name());
}

// ---- PassThroughPlane ----

void PassThroughPlane::Start() {
    planeHit = Plane(Vector3(0, 0, 1), transform().position());
}
// Forwards to the virtual pointer step, so a derived plane overrides that once for its own events
// and its buttons'.
void PassThroughPlane::MouseUpFromButton() {
    OnPointerUp();
}
void PassThroughPlane::MouseDownFromButton() {
    OnPointerDown();
}
void PassThroughPlane::MouseDragFromButton() {
    OnPointerDrag();
}
Vector3 PassThroughPlane::GetHitPoint() {
    return PointerHitOnPlane(planeHit);
}

}  // namespace windshot
