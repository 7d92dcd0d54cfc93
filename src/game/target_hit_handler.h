// Scoring targets: how near the arrow's hit mark lies to the centre against the scoring
// radius, ring triggers that raise the score, the bull's-eye variant, the main-target
// marker and floating score text.
#pragma once

#include <vector>

#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"

namespace engine {
class ParticleSystem;
class Camera;
}  // namespace engine

namespace windshot {

class GameController;
class SubTargetHitHandler;

// The geometric score for an accuracy a = 1 - d / R (before rings).
int ScoreForAccuracy(float accuracy);

class TargetHitHandler : public engine::Behaviour {
  public:
    // Quiet time after the last hit report before the score is worked out.
    static constexpr float kSettleSeconds = 0.05f;

    int maxScore = 20;
    int bestScore = -10;
    bool isDistanceBasedScore = true;
    engine::Ref<engine::GameObject> boundsMarker;
    engine::Ref<engine::GameObject> currentArrow;
    std::vector<engine::Ref<SubTargetHitHandler>> hitColliders;
    SoundClip hitAudio;
    engine::Ref<engine::ParticleSystem> bullseyeParticles;
    bool isDynamicTargetWithPhysic = false;
    engine::Vector3 initialPosition{0};
    engine::Vector3 initialRotation{0};
    engine::Ref<GameController> gameController;
    engine::Ref<engine::GameObject> risingText;
    // Scores reported to the controller since the last StartNewArrow (tests, the log).
    int reportsThisArrow = 0;
    // Where the last scored arrow's mark lay from the centre (world units); scripted shots
    // correct their aim by it.
    engine::Vector3 lastImpactOffset{0};

    void Awake() override;
    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void ResetPosition();
    void StartNewArrow();
    void OnSubTargetHit(SubTargetHitHandler* subTarget, engine::GameObject* arrow);
    void CalculateScore();
    // An arrow touched the target at `contactPoint`; OnCollisionEnter calls it.
    virtual void OnArrowImpact(engine::GameObject* arrow, const engine::Vector3& contactPoint);

  protected:
    void ScheduleCalculation();
    void Report(int score);
};

class BullsEyeTargetHitHandler : public TargetHitHandler {
  public:
    void OnArrowImpact(engine::GameObject* arrow, const engine::Vector3& contactPoint) override;
};

// A ring trigger below a target: an arrow inside it scores at least `score` (never 20).
class SubTargetHitHandler : public engine::Behaviour {
  public:
    int score = 0;
    engine::Ref<TargetHitHandler> targetHitHander;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

// Marks a level's main target; starts its animation (moving targets).
class TargetRange : public engine::Behaviour {
  public:
    engine::Ref<GameController> gameController;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

// Fills the object's MeshCollider with a flat disc on the local XY plane, from the front face
// (z = 0, facing -Z) back to `thickness`: round target faces and ring triggers.
class DiscColliderShape : public engine::Behaviour {
  public:
    float radius = 0.5f;
    float thickness = 0.1f;
    int segments = 24;
    void Awake() override;
    void Build();
};

// A floating, fading number that faces the camera.
class RisingText : public engine::Behaviour {
  public:
    engine::Vector3 crds_delta{0, 1, 0};
    float alpha = 1;
    float life_loss = 0.5f;
    engine::Ref<engine::Camera> cam;
    engine::Color color = engine::Color::White();

    void setup(int points, float duration, float rise_speed);
    void Start() override;
    void Update() override;
};

}  // namespace windshot
