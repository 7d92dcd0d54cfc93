// The on-screen joystick kit: a joystick whose thumb follows a drag that starts inside its
// base and yields the virtual axes "Horizontal" and "Vertical" in -1..1, and a touch pad that
// passes its drags on to the joystick. Both are plain components placed under a canvas
// object; hiding the canvas (SetActive(false)) releases them and zeroes the axes.
//
// They read Input each Update and only expose what to draw (JoystickView); the renderer draws
// it through the JoystickPainter the application installs, so this module does not depend
// on rendering.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {

// What the screen shows of a joystick, in pixels from the bottom-left corner.
struct JoystickView {
    Vector2 center{0};  // the base
    float radius = 0;   // how far the thumb travels
    Vector2 thumb{0};   // the thumb's centre
    bool held = false;  // a pointer or a manual drag is moving it
};

// Drawing, supplied by the renderer: called from each visible joystick's LateUpdate.
class JoystickPainter {
  public:
    virtual ~JoystickPainter() = default;
    virtual void Paint(const JoystickView& view) = 0;
};
// The painter in use (nullptr: nothing is drawn). The caller keeps it alive.
void SetJoystickPainter(JoystickPainter* painter);
JoystickPainter* GetJoystickPainter();

class Joystick : public Behaviour {
  public:
    // Where the base sits: a point of the safe area in 0..1 (x right, y up) plus a pixel offset.
    Vector2 anchor{0.15f, 0.22f};
    Vector2 offset{0};
    float radius = 90;            // thumb travel, pixels
    float touchAreaScale = 1.6f;  // a drag may start this many radii from the centre
    float deadZone = 0.1f;        // fraction of the travel that reads as 0
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";

    // The base centre on the current screen.
    Vector2 center() const;
    // The thumb's offset from the centre, in pixels (within the radius).
    Vector2 thumbOffset() const { return thumb_; }
    // The axes as last written, after the dead zone.
    Vector2 axes() const { return axes_; }
    bool isHeld() const { return source_ != Source::None; }
    JoystickView view() const;

    // Moves the thumb by a pixel offset from the centre as if dragged, for this frame. It
    // only shows: the axes keep coming from real drags, because callers usually derive the
    // offset from the axes themselves and would otherwise feed them back. Ignored while a
    // pointer holds the stick.
    void ManualDrag(Vector2 pixels);
    // A drag handed over by a touch pad: the thumb sits at `pixels` from the centre and the
    // axes follow, until PadRelease.
    void PadDrag(Vector2 pixels);
    void PadRelease();

    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    enum class Source { None, Mouse, Finger, Pad };
    void SetThumb(Vector2 pixels);
    void Release();
    void WriteAxes();

    Source source_ = Source::None;
    int finger_ = 0;
    Vector2 thumb_{0};
    Vector2 axes_{0};
    Vector2 manualThumb_{0};
    std::int64_t manualFrame_ = -1;
};

// A screen area whose drags steer the first live joystick of the world.
class TouchPad : public Behaviour {
  public:
    // The area in 0..1 units of the safe area (x, y, width, height from the bottom-left).
    Rect area{0.3f, 0.0f, 0.7f, 0.85f};
    // Off: the stick sits at the finger's offset from where the press began (a floating
    // stick). On: the frame's drag delta times `deltaScale` (finger speed steers, and a
    // still finger reads 0).
    bool useDelta = false;
    float deltaScale = 4;

    bool isDragging() const { return dragging_; }
    Vector2 dragStart() const { return start_; }
    Vector2 dragDelta() const { return delta_; }  // pixels moved this frame

    void Update() override;
    void OnDisable() override;

  private:
    void End();
    Ref<Joystick> joystick_;
    bool dragging_ = false;
    bool mouse_ = false;
    int finger_ = 0;
    Vector2 start_{0}, last_{0}, delta_{0};
};

// Registers the joystick kit's types. Idempotent.
void RegisterJoystickTypes();

}  // namespace engine
