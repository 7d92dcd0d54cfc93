/*
 * Turns presses on screen into stick positions and virtual axis values. A stick captures a press
 * near its base, follows that same pointer until it is let go, and writes the axes. A touch pad
 * does its own capture and drives a stick through PadDrag and PadRelease. The stick's source_ says
 * who owns the thumb: a mouse or finger on the stick itself shuts out pad drags and manual drags.
 * LateUpdate passes the resulting view to the painter, if one is installed.
 */
#include "engine/joystick/joystick.h"

#include <algorithm>
#include <mutex>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {

// Returned by reference so the setter can assign through it. The function-local static is
// initialised on first use, whatever order other statics are set up in.
JoystickPainter*& Painter() {
    static JoystickPainter* painter = nullptr;
    return painter;
}

// Controls are laid out inside the safe area, clear of notches and rounded corners.
Vector2 ToPixels(Vector2 unit) {
    // Read again on each call, so controls follow a changed safe area. With x = 100 and width =
    // 1000, unit x 0.15 lands on pixel 250.
    Rect safe = Screen::safeArea();
    return {safe.x + unit.x * safe.width, safe.y + unit.y * safe.height};
}

// The current position of a pointer that pressed this frame inside `inside`, touches first
// (a touch also reads as the mouse, so the mouse is only asked when no finger is down).
template <class Inside>
bool FindPress(Inside inside, bool& mouse, int& finger, Vector2& at) {
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        // Only a touch that begins this frame counts, so a finger sliding in from outside never
        // captures the control. The outputs are written only on success, and a mouse press leaves
        // `finger` as it was.
        if (t.phase == TouchPhase::Began && inside(t.position)) {
            mouse = false;
            finger = t.fingerId;
            at = t.position;
            return true;
        }
    }
    if (Input::touchCount() == 0 && Input::GetMouseButtonDown(0)) {
        Vector3 p = Input::mousePosition();
        if (inside(Vector2(p.x, p.y))) {
            mouse = true;
            at = {p.x, p.y};
            return true;
        }
    }
    return false;
}

// Where a held pointer is now; false once it has been let go.
bool Follow(bool mouse, int finger, Vector2& at) {
    if (mouse) {
        if (!Input::GetMouseButton(0)) return false;
        Vector3 p = Input::mousePosition();
        at = {p.x, p.y};
        return true;
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.fingerId != finger) continue;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return false;
        at = t.position;
        return true;
    }
    // A finger that is no longer listed counts as let go, so a control cannot stay held when no
    // end phase was seen.
    return false;
}

Vector2 ClampLength(Vector2 v, float max) {
    float len = glm::length(v);
    // The len > 0 test prevents a division by zero when max is negative and v is zero.
    return len > max && len > 0 ? v * (max / len) : v;
}

}  // namespace

void SetJoystickPainter(JoystickPainter* painter) {
    Painter() = painter;
}
JoystickPainter* GetJoystickPainter() {
    return Painter();
}

// ---- Joystick ----

Vector2 Joystick::center() const {
    return ToPixels(anchor) + offset;
}

JoystickView Joystick::view() const {
    JoystickView v;
    v.center = center();
    v.radius = radius;
    // A manual offset shows only in the frame that set it, so ManualDrag has to be called again
    // each frame to keep the thumb out.
    bool manual = source_ == Source::None && gameObject() &&
                  manualFrame_ == gameObject()->world().clock().frameCount;
    v.thumb = v.center + (manual ? manualThumb_ : thumb_);
    v.held = source_ != Source::None || manual;
    return v;
}

void Joystick::SetThumb(Vector2 pixels) {
    thumb_ = ClampLength(pixels, std::max(radius, 0.0f));
}

void Joystick::ManualDrag(Vector2 pixels) {
    if (source_ != Source::None) return;
    manualThumb_ = ClampLength(pixels, std::max(radius, 0.0f));
    manualFrame_ = gameObject()->world().clock().frameCount;
}

void Joystick::PadDrag(Vector2 pixels) {
    // The axes are written at once below, so a pad's drag does not wait for the stick's own
    // Update.
    if (source_ == Source::Mouse || source_ == Source::Finger)
        return;  // a finger on the stick wins
    source_ = Source::Pad;
    SetThumb(pixels);
    WriteAxes();
}

void Joystick::PadRelease() {
    // The check keeps a pad from ending a press that a mouse or finger holds on the stick itself.
    if (source_ == Source::Pad) Release();
}

void Joystick::Release() {
    source_ = Source::None;
    thumb_ = {0, 0};
    WriteAxes();
}

void Joystick::WriteAxes() {
    Vector2 v{0};
    if (radius > 0) {
        v = thumb_ / radius;
        float m = glm::length(v);
        // The 0.99 cap keeps 1 - dz above zero, and m <= dz also catches m = 0 before the division
        // by m. With radius 90, dead zone 0.1 and the thumb 49.5 pixels to the right, m is 0.55
        // and the axis becomes 0.45 / 0.9 = 0.5.
        float dz = std::clamp(deadZone, 0.0f, 0.99f);
        // Past the dead zone the axes rise from 0 again, so small drags still steer finely.
        v = m <= dz ? Vector2(0) : v * (std::min((m - dz) / (1 - dz), 1.0f) / m);
        v = glm::clamp(v, Vector2(-1), Vector2(1));
    }
    // Written only on change, so a value set from elsewhere (automation) is not stomped.
    if (v != axes_) {
        axes_ = v;
        Input::SetVirtualAxis(horizontalAxis, v.x);
        Input::SetVirtualAxis(verticalAxis, v.y);
    }
}

void Joystick::Update() {
    const Vector2 c = center();
    Vector2 at;
    if (source_ == Source::None) {
        bool mouse = false;
        // A press may land outside the base, at up to 144 pixels with the defaults, but SetThumb
        // still holds the thumb within the radius.
        const float reach = radius * std::max(touchAreaScale, 1.0f);
        if (FindPress([&](Vector2 p) { return glm::length(p - c) <= reach; }, mouse, finger_, at)) {
            source_ = mouse ? Source::Mouse : Source::Finger;
            SetThumb(at - c);
        }
    } else if (source_ != Source::Pad) {
        if (Follow(source_ == Source::Mouse, finger_, at))
            SetThumb(at - c);
        else
            Release();
    }
    // Runs in each state, so a changed radius or dead zone reaches the axes even while the thumb
    // rests.
    WriteAxes();
}

void Joystick::LateUpdate() {
    if (JoystickPainter* p = Painter()) p->Paint(view());
}

// Hidden with its canvas: the stick lets go, and a fresh press is needed when it shows again.
void Joystick::OnDisable() {
    Release();
}

// ---- TouchPad ----

void TouchPad::Update() {
    Vector2 at;
    if (!dragging_) {
        // Both corners are converted and the size is their difference, because ToPixels adds the
        // safe area's origin and would distort a bare size.
        const Vector2 low = ToPixels({area.x, area.y}), high = ToPixels({area.xMax(), area.yMax()});
        const Rect pixels(low.x, low.y, high.x - low.x, high.y - low.y);
        if (!FindPress([&](Vector2 p) { return pixels.Contains(p); }, mouse_, finger_, at)) return;
        dragging_ = true;
        start_ = last_ = at;
        delta_ = {0, 0};
    } else if (Follow(mouse_, finger_, at)) {
        delta_ = at - last_;
        last_ = at;
    } else {
        End();
        return;
    }
    // The stick is looked up only during a drag, and only when the remembered one is gone or
    // inactive. If none is found the pad still tracks its pointer.
    if (!joystick_ || !joystick_->isActiveAndEnabled())
        joystick_ = gameObject()->world().FindObjectOfType<Joystick>();
    // With useDelta and a scale of 4, a move of 5 pixels puts the thumb 20 pixels from the centre.
    if (Joystick* j = joystick_.get()) j->PadDrag(useDelta ? delta_ * deltaScale : at - start_);
}

void TouchPad::End() {
    dragging_ = false;
    delta_ = {0, 0};
    if (Joystick* j = joystick_.get()) j->PadRelease();
}

void TouchPad::OnDisable() {
    // An idle pad must not call End, since PadRelease would also free a stick that another pad is
    // driving.
    if (dragging_) End();
}

void RegisterJoystickTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        Class<Joystick, Behaviour>("Joystick")
            .Field("anchor", &Joystick::anchor)
            .Field("offset", &Joystick::offset)
            .Field("radius", &Joystick::radius)
            .Field("touchAreaScale", &Joystick::touchAreaScale)
            .Field("deadZone", &Joystick::deadZone)
            .Field("horizontalAxis", &Joystick::horizontalAxis)
            .Field("verticalAxis", &Joystick::verticalAxis)
            .Method("ManualDrag", &Joystick::ManualDrag)
            .Method("isHeld", &Joystick::isHeld);
        Class<TouchPad, Behaviour>("TouchPad")
            .Field("area", &TouchPad::area)
            .Field("useDelta", &TouchPad::useDelta)
            .Field("deltaScale", &TouchPad::deltaScale)
            .Method("isDragging", &TouchPad::isDragging);
    });
}

}  // namespace engine
