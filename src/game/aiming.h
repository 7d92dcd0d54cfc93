// Aiming and the bow: the joystick-driven aim camera, the bow's draw, the aim timer ring,
// blinking warnings, the touch pad that steers the joystick, and the small HUD pieces they
// draw with (a partial ring and a radial progress value).
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/joystick/joystick.h"
#include "engine/math/math.h"

namespace windshot {

class GameController;

enum class RotationAxes : int { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

// On the aiming camera: joystick deflection turns into yaw and pitch, with a limit that grows
// while the stick is held one way so fine aiming and quick turns both work.
class MouseLookArrow : public engine::Behaviour {
  public:
    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivityX = 15;
    float sensitivityY = 15;
    float minimumX = -360;
    float maximumX = 360;
    float minimumY = -60;
    float maximumY = 60;
    float speed = 1250;
    float rotationX = 0;
    float rotationY = 0;
    float minDisplacement = 0.05f;
    float maxDisplacement = 1;
    float currentXDisplacement = 0.05f;
    float currentYDisplacement = 0.05f;
    float lastAxisXInput = 0;
    float lastAxisYInput = 0;
    float currentXDispacementMultiplier = 0.1f;
    float currentYDispacementMultiplier = 0.1f;
    float minXDisplacementMultiplier = 0.15f;
    float minYDisplacementMultiplier = 0.15f;
    float maxXDisplacementMultiplier = 0.25f;
    float maxYDisplacementMultiplier = 0.25f;
    bool isLerpingX = false;
    bool isLerpingY = false;
    engine::Ref<engine::GameObject> crosshair;
    float crosshairOriginalDistance = 0;
    float crosshairOriginalScale = 1;
    float crosshairImageOffsetX = 0;
    float crosshairOffsetX = 0;
    float crosshairDistance = 0;
    engine::Ref<GameController> gameController;
    engine::Ref<engine::Joystick> joystick;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Points the camera at the target with a small random offset and places the crosshair.
    void LookAtTarget(engine::GameObject* target);
    // Points the camera at an exact world point and places the crosshair there (scripted
    // shots and tests; the player aims with the joystick).
    void LookAtPoint(float x, float y, float z);

    // One frame of aiming from the given stick values; Update feeds it the joystick axes.
    void ApplyInput(float horizontal, float vertical);

  private:
    void PlaceCrosshair(const engine::Vector3& point);
    void ResetAxisLimits();
};

// The bow: looks at the crosshair (the controller turns it) and plays its draw.
class Bow : public engine::Behaviour {
  public:
    static inline const std::string kPullClip = "BowPullIndie";
    engine::Ref<engine::GameObject> arrowPrefab;
    engine::Vector3 arrowLocalPosition{0};
    engine::Vector3 arrowLocalEulerAngles{0};
    bool hasRecordedArrowPose = false;

    void Awake() override;
    void Start() override;
    void PlayPullAnimation();
    // Back to the undrawn pose.
    void ResetAnimation();
};

// A flat ring between two angles on the object's MeshFilter, rebuilt when the angles change.
class RingMesh : public engine::Behaviour {
  public:
    float innerRadius = 0.8f;
    float outerRadius = 1;
    float startAngle = 0;
    float endAngle = 360;
    int segments = 64;

    void LateUpdate() override;
    void Rebuild();

  private:
    float builtStart_ = -1e9f, builtEnd_ = -1e9f, builtInner_ = -1, builtOuter_ = -1;
};

// The aim timer: a ring that grows while the bow is drawn and reports when it is full.
class TimerCircle : public engine::Behaviour {
  public:
    engine::Ref<RingMesh> circle;
    float prog = 0;
    float increment = 0;
    float timeInSeconds = 30;
    bool isStarted = false;
    bool startAngleInsteadOfEndAngle = false;
    bool bothAngles = false;

    void StartTimer();
    void StopTimer();
    bool IsComplete() const { return prog >= 360; }
    // Advances by `seconds` and redraws; Update calls it with the frame time.
    void Advance(float seconds);
    void Update() override;
};

// A 0-100 value shown as a ring on a RingMesh (the draw-time indicator).
class RadialProgress : public engine::Behaviour {
  public:
    float value = 0;
    engine::Ref<RingMesh> ring;
    void SetValue(float v);
};

// Shows an object steadily, then blinks it a number of times and hides it.
class BlinkXTimes : public engine::Behaviour {
  public:
    float intervalInSeconds = 0.25f;
    int numberOfTimesToBlink = 10;
    int numberOfTimesBlinked = 0;

    void Start() override;
    void ShowThenBlink(float howManySecondsToShowBeforeBlinking);
    void StartBlinking();
    void Blink();
};

// A touch pad whose drags aim like dragging the stick; the engine's pad already hands its
// drags to the first joystick, so this only names the game's variant.
class ArrowTouchPad : public engine::TouchPad {};

// Colours the crosshair once the bow has been drawn long enough to shoot: players see when a
// release will fire.
class FullDrawCue : public engine::Behaviour {
  public:
    engine::Color idleColor{1, 0.25f, 0.2f, 1};
    engine::Color readyColor{0.25f, 1, 0.35f, 1};
    void LateUpdate() override;
    // Whether a release now would shoot.
    static bool IsReady(const GameController& controller);
};

// A HUD arrow drawn as a screen label whose glyph follows the sign of the object's
// horizontal scale: the wind icon is flipped by its scale, as a sprite would be.
class ScaleSignArrow : public engine::Behaviour {
  public:
    std::string leftText = "<<<";
    std::string rightText = ">>>";
    void LateUpdate() override;
};

}  // namespace windshot
