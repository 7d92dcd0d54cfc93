// A fired arrow: launch, nose along the flight path, the level's gravity and wind as forces
// in the arrow's own frame, what it does on contact by the other object's tag, a flight
// time-out, and the rest wait that hands control back to the controller.
#pragma once

#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"

namespace windshot {

class GameController;
class ArrowSubsectionHandler;

// What an arrow does when it touches an object, by the object's tag.
enum class ArrowContact { Ignore, StickInTarget, CarriedByPhysicTarget, StickInProp, Stop };
ArrowContact ClassifyArrowContact(const std::string& tag);

class ArrowHandler : public engine::Behaviour {
  public:
    // How long an arrow may fly, in units of the time scale (4 s of real time in slow motion).
    static constexpr float kFlightTimeout = 4;
    // Game time between coming to rest and the next arrow.
    static constexpr float kRestSeconds = 0.5f;

    engine::Vector3 initialVelocity{0, 0, 60};
    float windSpeed = 0;
    engine::Ref<engine::Rigidbody> theRigidbody;
    engine::Vector3 lastAngle{0};
    bool isStuck = false;
    bool isCollisionOccured = false;
    bool hasHitProp = false;
    bool isLaunched = false;
    float launchTime = -1000000;
    engine::Vector3 initialPosition{0};
    engine::Ref<ArrowSubsectionHandler> subsectionHandler;
    engine::Ref<engine::GameObject> weight;
    engine::Ref<engine::GameObject> hitMark;
    SoundClip arrowHit;
    SoundClip arrowHitProp;
    SoundClip arrowHitGround;
    engine::Ref<GameController> gameController;
    // Rest waits started for this arrow (one per decided flight).
    int restWaitsStarted = 0;

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void ShootArrow(float x, float y, float z);
    void SetWindSpeed(float wind) { windSpeed = wind; }
    void DeactivatePhysics();
    void DeactivateSubPhysics();
    // The contact handling, also reached from the subsection.
    void HandleCollision(engine::GameObject* other);

  private:
    void StartRestWait();
    void Play(const SoundClip& clip);
    void TurnHitMarkRandomly();
};

// A weighted tip section of an arrow; the weight is the one part under ordinary gravity.
class ArrowSubsectionHandler : public engine::Behaviour {
  public:
    engine::Ref<ArrowHandler> arrowHandler;
    engine::Ref<engine::Rigidbody> tipWeightRigidbody;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Activate();
    void Deactivate();
    // The child "Weight" of the section's parent, else of its grandparent.
    engine::GameObject* GetWeight();
    engine::GameObject* GetWeightObject() { return GetWeight(); }
};

// Keeps a fast body from passing through thin colliders between two physics steps.
class DontGoThroughThings : public engine::Behaviour {
  public:
    int layerMask = -1;
    float skinWidth = 0.1f;
    float minimumExtent = 0;
    float partialExtent = 0;
    float sqrMinimumExtent = 0;
    engine::Vector3 previousPosition{0};
    engine::Ref<engine::Rigidbody> myRigidbody;

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
};

// On the ground: shows and logs each contact; affects nothing.
// Logs what lands on the ground; on water, `splash` (a particle system of the scene) bursts
// where an arrow comes down.
class GroundHitHandler : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> splash;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace windshot
