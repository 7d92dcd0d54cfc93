/*
 * Turns stick input into the bow's aim and drives the small displays around a shot. Input passes
 * through limits that widen while the stick is held one way, then turns the view in one of three
 * axis modes; aiming directly at a target or point places the crosshair and resets those limits.
 * The timer and progress displays only write ring angles, and RingMesh rebuilds its mesh in
 * LateUpdate when its values have changed. Blinking warnings run as a chain of scheduled calls,
 * each one booking the next. The draw cue takes its colour from the state of GameController.
 */
#include "game/aiming.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/anim_calls.h"
#include "game/game_controller.h"
#include "game/hud_text.h"

namespace windshot {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Str;
using engine::Vector3;

namespace {

constexpr float kMaxPitch = 89;

// Angles read back as 0 to 360 become signed, so they can be compared with limits around zero: 350
// gives -10. It takes off a single turn and leaves negative input as it is.
float Wrap180(float degrees) {
    return degrees > 180 ? degrees - 360 : degrees;
}

// The input limit for one axis: grows by a quarter each frame the stick stays on one side.
float NextLimit(float input, float lastInput, float current, float minimum, float maximum) {
    // With a minimum of 1 and a maximum of 2, a held stick gets 1, 1.25, 1.56, 1.95, then 2. A
    // zero or reversed input drops straight back to the minimum.
    const bool sameWay = (input > 0 && lastInput > 0) || (input < 0 && lastInput < 0);
    return std::min(sameWay ? current * 1.25f : minimum, maximum);
}

engine::Quaternion RotateTowards(const engine::Quaternion& from, const engine::Quaternion& to,
                                 float maxDegrees) {
    const float angle = engine::AngleBetween(from, to);
    // Returning the goal once it is within reach avoids overshooting, and also a division by a
    // zero angle. Otherwise, with 30 degrees to go and 6 allowed, the blend is 0.2.
    if (angle <= maxDegrees || angle <= 0) return to;
    return engine::Slerp(from, to, maxDegrees / angle);
}

}  // namespace

// ---- MouseLookArrow ----

void MouseLookArrow::Awake() {
    if (!crosshair)
        if (engine::Transform* t = transform().Find("Crosshair")) crosshair = t->gameObject();
    if (crosshair) {
        crosshairOffsetX = crosshair->transform().localPosition().x;
        // The resting distance and the image offset are measured before any aiming, as
        // PlaceCrosshair works out its sideways shift from them.
        crosshairOriginalDistance =
            engine::Distance(crosshair->transform().position(), transform().position());
        if (engine::Transform* image = crosshair->transform().Find("Image")) {
            crosshairOriginalScale = image->localScale().x;
            crosshairImageOffsetX = image->localPosition().x;
        }
    }
    gameController = GameController::Find();
    // Keeps physics from turning the body against the rotation set here.
    if (auto* body = GetComponent<engine::Rigidbody>()) body->freezeRotation = true;
    Log::Info(Str("MouseLookArrow::Awake joystickControls=",
                  gameController ? (gameController->joystickControls ? "true" : "false") : "none"));
}

void MouseLookArrow::Start() {
    if (!joystick) joystick = gameObject()->world().FindObjectOfType<engine::Joystick>(true);
}

// Input counts only while the joystick canvas is showing. ApplyInput still runs with zeros
// otherwise, which drops the limits to their minimum and lets the eased modes finish their turn.
void MouseLookArrow::Update() {
    float h = 0, v = 0;
    if (gameController) {
        gameController->joystickControls = true;
        GameObject* canvas = gameController->joystickCanvas.get();
        if (canvas && canvas->activeInHierarchy()) {
            h = engine::Input::GetAxis("Horizontal");
            v = engine::Input::GetAxis("Vertical");
            if (joystick) joystick->ManualDrag({h * 50, v * 50});
        }
    }
    ApplyInput(h, v);
}

// Updates the limits first, then clamps this frame's input to them. The clamped values are stored
// for the next frame, where only their sign matters.
void MouseLookArrow::ApplyInput(float horizontal, float vertical) {
    currentXDisplacement = NextLimit(horizontal, lastAxisXInput, currentXDisplacement,
                                     minDisplacement, maxDisplacement);
    currentYDisplacement =
        NextLimit(vertical, lastAxisYInput, currentYDisplacement, minDisplacement, maxDisplacement);
    const float h = std::clamp(horizontal, -currentXDisplacement, currentXDisplacement);
    const float v = std::clamp(vertical, -currentYDisplacement, currentYDisplacement);
    lastAxisXInput = h;
    lastAxisYInput = v;

    engine::Transform& t = transform();
    const Vector3 local = t.localEulerAngles();
    const float yaw = Wrap180(local.y + 2 * h * sensitivityX);
    switch (axes) {
        case RotationAxes::MouseXAndY: {
            // Past straight up or down the view turns over and the angles read back flipped
            // (yaw 180 away), so the pitch stops short of it whatever the clamps say.
            const float pitch =
                std::clamp(Wrap180(local.x - v * sensitivityY), std::max(minimumX, -kMaxPitch),
                           std::min(maximumX, kMaxPitch));
            const float clampedYaw = std::clamp(yaw, minimumY, maximumY);
            // This mode starts from the transform's own angles each frame, so rotationX and
            // rotationY are only records of the result here.
            t.SetLocalEulerAngles({pitch, clampedYaw, 0});
            rotationX = pitch;
            rotationY = clampedYaw;
            break;
        }
        case RotationAxes::MouseX: {
            // In this mode the X limits bound the yaw and the Y limits the pitch, the opposite of
            // the combined mode above. rotationY holds the pitch here and builds up from frame to
            // frame.
            const float clampedYaw = std::clamp(yaw, minimumX, maximumX);
            rotationY = std::clamp(rotationY + v * sensitivityY, minimumY, maximumY);
            t.SetLocalRotation(RotateTowards(t.localRotation(),
                                             engine::EulerToQuaternion({-rotationY, clampedYaw, 0}),
                                             engine::Time::deltaTime() * speed));
            break;
        }
        case RotationAxes::MouseY: {
            rotationY = std::clamp(rotationY + v * sensitivityY, minimumY, maximumY);
            // Turns by at most speed degrees a second, so the view may trail behind rotationY. The
            // current yaw is passed back in unchanged.
            t.SetLocalRotation(RotateTowards(t.localRotation(),
                                             engine::EulerToQuaternion({-rotationY, local.y, 0}),
                                             engine::Time::deltaTime() * speed));
            break;
        }
    }
}

void MouseLookArrow::LookAtTarget(GameObject* target) {
    if (target) {
        // Shifts the aim by up to 0.2 on each axis, so it does not land on the exact same spot
        // each time. A null target only resets the limits.
        const Vector3 offset(engine::Random::Range(-0.2f, 0.2f), engine::Random::Range(-0.2f, 0.2f),
                             engine::Random::Range(-0.2f, 0.2f));
        PlaceCrosshair(target->transform().position() + offset);
    }
    ResetAxisLimits();
}

void MouseLookArrow::LookAtPoint(float x, float y, float z) {
    PlaceCrosshair({x, y, z});
    ResetAxisLimits();
}

void MouseLookArrow::PlaceCrosshair(const Vector3& point) {
    // The turn comes before the crosshair is placed, since a crosshair parented to this transform
    // would otherwise be swung off the point.
    transform().LookAt(point);
    const Vector3 e = transform().eulerAngles();
    rotationY = e.x;
    rotationX = e.y;
    if (!crosshair) return;
    crosshair->transform().SetPosition(point);
    crosshairDistance = engine::Distance(crosshair->transform().position(), transform().position());
    engine::Transform* image = crosshair->transform().Find("Image");
    engine::Camera* cam = engine::Camera::main();
    if (image && cam) {
        // Keep the cross the same size on screen at any target distance.
        const Vector3 s = cam->WorldToScreenPoint(image->position());
        // The distance between these points is the world length of two pixels at the image's
        // depth. Multiplied by width / 240, it gives the scale the length of 1/120 of the screen
        // width.
        const Vector3 a = cam->ScreenToWorldPoint(s);
        const Vector3 b = cam->ScreenToWorldPoint({s.x, s.y + 2, s.z});
        const float l =
            engine::Distance(a, b) * (static_cast<float>(engine::Screen::width()) / 240);
        image->SetLocalScale(Vector3(l));
        if (crosshairOriginalDistance > 0 && crosshairOriginalDistance < crosshairDistance) {
            Vector3 p = image->localPosition();
            // Applies only beyond the resting distance: at twice that distance the shift is
            // 0.0258. It is added to the saved offset, so repeated calls do not pile up.
            p.x = (crosshairDistance / crosshairOriginalDistance) * 0.0129f + crosshairImageOffsetX;
            image->SetLocalPosition(p);
        }
    }
    Log::Info(Str("crosshairDistance=", crosshairDistance));
}

void MouseLookArrow::ResetAxisLimits() {
    // With the last input at zero, the next ApplyInput starts from the minimum even if the stick
    // is still held over.
    lastAxisXInput = lastAxisYInput = 0;
    currentXDisplacement = currentYDisplacement = minDisplacement;
    currentXDispacementMultiplier = currentYDispacementMultiplier = 0.1f;
    minXDisplacementMultiplier = minYDisplacementMultiplier = 0.15f;
    maxXDisplacementMultiplier = maxYDisplacementMultiplier = 0.25f;
    isLerpingX = isLerpingY = false;
}

// ---- Bow ----

void Bow::Awake() {
    if (!arrowPrefab)
        if (engine::Transform* t = transform().Find("ArrowPrefab")) arrowPrefab = t->gameObject();
}

void Bow::Start() {
    if (arrowPrefab) {
        engine::World& world = gameObject()->world();
        if (auto* c = arrowPrefab->GetComponent<engine::Collider>()) c->SetEnabled(false);
        if (auto* body = arrowPrefab->GetComponent<engine::Rigidbody>()) {
            // The arrow on the bow is for show: no collider, and no body to make it fall.
            // Kinematic is set first, so the body cannot move the arrow before it is gone.
            body->isKinematic = true;
            world.Destroy(body);
        }
    }
    ResetAnimation();
}

void Bow::PlayPullAnimation() {
    PlayClipFromStart(gameObject(), kPullClip);
}

void Bow::ResetAnimation() {
    ResetClipToStart(gameObject(), kPullClip);
    // Recorded once, right after the clip is put back to its start, so the pose is the resting one
    // and later resets cannot overwrite it.
    if (!hasRecordedArrowPose && arrowPrefab) {
        arrowLocalPosition = arrowPrefab->transform().localPosition();
        arrowLocalEulerAngles = arrowPrefab->transform().localEulerAngles();
        hasRecordedArrowPose = true;
    }
}

// ---- RingMesh ----

void RingMesh::LateUpdate() {
    // Running in LateUpdate picks up angles changed in this frame's Update. segments is not
    // compared, so a change to it alone waits for the next rebuild.
    if (startAngle != builtStart_ || endAngle != builtEnd_ || innerRadius != builtInner_ ||
        outerRadius != builtOuter_)
        Rebuild();
}

void RingMesh::Rebuild() {
    // Stored even when the ring turns out empty, so that an empty ring does not rebuild each
    // frame.
    builtStart_ = startAngle;
    builtEnd_ = endAngle;
    builtInner_ = innerRadius;
    builtOuter_ = outerRadius;
    auto* filter = GetComponent<engine::MeshFilter>();
    auto* renderer = GetComponent<engine::MeshRenderer>();
    // A span under half a degree hides the renderer and leaves the old mesh in place.
    const bool empty = std::fabs(endAngle - startAngle) < 0.5f;
    if (renderer) renderer->SetEnabled(!empty);
    if (filter && !empty)
        filter->SetMesh(engine::Meshes::Ring(innerRadius, outerRadius, startAngle, endAngle,
                                             std::max(3, segments)));
}

// ---- TimerCircle ----

void TimerCircle::StartTimer() {
    prog = 0;
    isStarted = true;
    // Degrees per second: a 10 second timer advances by 36. A zero or negative time makes a full
    // turn in one second.
    increment = timeInSeconds > 0 ? 360 / timeInSeconds : 360;
}

void TimerCircle::StopTimer() {
    isStarted = false;
    prog = 0;
    // A zero step writes the cleared progress to the circle at once.
    Advance(0);
}

void TimerCircle::Advance(float seconds) {
    if (isStarted) {
        prog += seconds * increment;
        // Runs 20 degrees past the full turn, so the finished ring stays a moment before it starts
        // over. The timer repeats until StopTimer.
        if (prog > 380) prog = 0;
    }
    if (!circle) return;
    if (startAngleInsteadOfEndAngle) {
        circle->startAngle = prog;
    } else if (bothAngles) {
        // Both ends close in on 180 and then open again: 90 gives 90 to 270, 180 gives an empty
        // ring, and 270 gives 90 to 270 once more.
        const float p = prog > 180 ? 360 - prog : prog;
        circle->startAngle = p;
        circle->endAngle = 360 - p;
    } else {
        circle->endAngle = prog;
    }
}

void TimerCircle::Update() {
    Advance(engine::Time::deltaTime());
}

// ---- RadialProgress ----

void RadialProgress::SetValue(float v) {
    value = v;
    if (!ring) return;
    // Fills clockwise from the top.
    const float f = std::clamp(v, 0.0f, 100.0f) * 3.6f;
    // One percent is 3.6 degrees. A value of 25 spans 0 to 90, 100 spans -270 to 90, and 0 leaves
    // no span at all.
    ring->endAngle = 90;
    ring->startAngle = 90 - f;
}

// ---- BlinkXTimes ----

namespace {
void SetDrawn(GameObject* o, bool drawn) {
    for (auto* l : o->GetComponentsInChildren<engine::TextLabel>(true))
        l->SetEnabled(drawn);
    for (auto* r : o->GetComponentsInChildren<engine::RendererComponent>(true))
        r->SetEnabled(drawn);
}
// The first label, or failing that the first renderer, speaks for all of them, since SetDrawn
// switches them together.
bool IsDrawn(GameObject* o) {
    if (auto* l = o->GetComponentInChildren<engine::TextLabel>(true)) return l->enabled();
    if (auto* r = o->GetComponentInChildren<engine::RendererComponent>(true)) return r->enabled();
    return o->activeSelf();
}
}  // namespace

void BlinkXTimes::Start() {
    // Hidden until asked; a warning shown before its first frame stays shown.
    if (!IsInvoking("Blink")) gameObject()->SetActive(false);
}

void BlinkXTimes::ShowThenBlink(float howManySecondsToShowBeforeBlinking) {
    gameObject()->SetActive(true);
    SetDrawn(gameObject(), true);
    numberOfTimesBlinked = 0;
    // Drops a blink still pending from an earlier call, so two chains never run side by side. The
    // name must match the one used in Schedule and in Start.
    CancelInvoke("Blink");
    Schedule([this] { Blink(); }, howManySecondsToShowBeforeBlinking, "Blink");
}

void BlinkXTimes::StartBlinking() {
    ShowThenBlink(0);
}

void BlinkXTimes::Blink() {
    numberOfTimesBlinked += 1;
    // The last count hides the object instead of toggling it: a limit of 6 gives five toggles,
    // then the end. Drawing is switched back on first, so the object is visible when next
    // activated.
    if (numberOfTimesBlinked >= numberOfTimesToBlink) {
        SetDrawn(gameObject(), true);
        gameObject()->SetActive(false);
        return;
    }
    // The object stays active while it blinks (so this call chain lives); only what it draws
    // comes and goes.
    SetDrawn(gameObject(), !IsDrawn(gameObject()));
    Schedule([this] { Blink(); }, intervalInSeconds, "Blink");
}

// ---- FullDrawCue ----

bool FullDrawCue::IsReady(const GameController& controller) {
    // Ready means the bow is drawn, no shot is under way, and the draw has lasted longer than the
    // minimum.
    return controller.isDrawingBow && !controller.isShooting &&
           engine::Time::time() - controller.timeWhenBowWasDrawn >
               GameController::kMinimumDrawSeconds;
}

void FullDrawCue::LateUpdate() {
    GameController* controller = GameController::Find();
    if (!controller) return;
    const engine::Color c = IsReady(*controller) ? readyColor : idleColor;
    // Colours only this object's own mesh and those whose names begin with "Tick"; rfind with
    // position 0 is a prefix test. Other child meshes keep their colour.
    for (auto* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->gameObject() == gameObject() || r->gameObject()->name.rfind("Tick", 0) == 0)
            r->SetColor(c);
}

// ---- ScaleSignArrow ----

void ScaleSignArrow::LateUpdate() {
    // A negative x scale mirrors the sign, so the side it points to, and with it the text, is read
    // from the scale each frame.
    SetObjectText(gameObject(), transform().localScale().x < 0 ? leftText : rightText);
}

}  // namespace windshot
