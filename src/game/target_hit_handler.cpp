/*
 * Turns arrow contacts into a shot score and shows it. A collision or a ring trigger stores the
 * arrow and restarts a short timer; when that runs out, CalculateScore measures how far the arrow
 * lies from the centre, lets rings raise the result and passes it to the game controller.
 * StartNewArrow has to run between arrows, because ring hits pile up in hitColliders until then.
 * The remaining classes here start the main target's animation, build disc colliders and drive the
 * floating score text.
 */
#include "game/target_hit_handler.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/anim_calls.h"
#include "game/arrow_handler.h"
#include "game/game_controller.h"
#include "game/hud_text.h"
#include "progress/util.h"

namespace windshot {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Str;
using engine::Vector3;

// The scale is linear up to an accuracy of 0.82, then jumps: 0.5 gives 6, 0.51 gives 6.12 and so
// 7, and 0.82 gives 9.84 and so 10, while 0.83 gives 15 and 0.85 gives 20. An arrow beyond the
// scoring radius has a negative accuracy and gets zero or less.
int ScoreForAccuracy(float accuracy) {
    float raw = accuracy * 12;
    if (accuracy > 0.84f)
        raw = 20;
    else if (accuracy > 0.82f)
        raw = 15;
    // A whisker of float error must not push an exact whole score up by one.
    return static_cast<int>(std::ceil(raw - 1e-4f));
}

// The pose is captured here, before play moves the target, so that ResetPosition can restore it. A
// boundsMarker that is already assigned wins over the child of that name.
void TargetHitHandler::Awake() {
    initialPosition = transform().position();
    initialRotation = transform().eulerAngles();
    if (!boundsMarker)
        if (engine::Transform* t = transform().Find("BoundsMarker")) boundsMarker = t->gameObject();
}

void TargetHitHandler::Start() {
    if (!gameController) gameController = GameController::Find();
}

void TargetHitHandler::OnCollisionEnter(const engine::Collision& collision) {
    GameObject* other = collision.gameObject.get();
    if (!other || other->tag != "Arrow") return;
    // The last contact stands for the impact; a collision without contacts falls back to the
    // arrow's own position.
    const Vector3 point = collision.contacts.empty() ? other->transform().position()
                                                     : collision.contacts.back().point;
    OnArrowImpact(other, point);
}

void TargetHitHandler::OnArrowImpact(GameObject* arrow, const Vector3& contactPoint) {
    if (VibrationEnabled::IsEnabled()) engine::Device::Vibrate();
    if (hitAudio)
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(hitAudio);
    if (isDistanceBasedScore) {
        // A placeholder that replaces the negative no-hit value. CalculateScore overwrites it when
        // currentArrow is still set; otherwise the 1 stands and rings can only raise it.
        if (bestScore < 0) bestScore = 1;
        const Vector3 c = transform().position();
        // Depth is left out and the result only goes to the log, in steps of two: an offset of
        // 0.23 under a parent scale of 1 gives 2.3, floored to 2 and logged as 4.
        const float planar = std::hypot(contactPoint.x - c.x, contactPoint.y - c.y);
        const engine::Transform* parent = transform().parent();
        const float parentScale = parent ? parent->lossyScale().x : 1;
        Log::Info(Str("TargetHitHandler::OnCollisionEnter distance ",
                      static_cast<int>(std::floor(planar * 10 * parentScale)) * 2));
    } else {
        bestScore = maxScore;
    }
    currentArrow = arrow;
    ScheduleCalculation();
}

void TargetHitHandler::ScheduleCalculation() {
    // Cancelling first makes each new hit restart the wait, so a collision and several ring
    // triggers from one arrow end in a single report. Both calls must use the same name.
    CancelInvoke("CalculateScore");
    Schedule([this] { CalculateScore(); }, kSettleSeconds, "CalculateScore");
}

void TargetHitHandler::OnSubTargetHit(SubTargetHitHandler* subTarget, GameObject* arrow) {
    if (!subTarget || !arrow) return;
    Log::Info(
        Str("TargetHitHandler::OnSubTargetHit ", subTarget->gameObject()->name, " ", arrow->name));
    // A substring test, so tags that merely contain the word also count here, unlike the exact
    // match in OnCollisionEnter.
    if (arrow->tag.find("Arrow") == std::string::npos) return;
    // The same ring may be listed twice; that is harmless, since CalculateScore takes the highest
    // score and not a sum.
    hitColliders.push_back(subTarget);
    currentArrow = arrow;
    ScheduleCalculation();
}

void TargetHitHandler::CalculateScore() {
    if (currentArrow) {
        Vector3 p = currentArrow->transform().position();
        // The hit mark is the preferred measuring point, then the ArrowHandler's own position; an
        // arrow without a handler is measured at its own transform.
        if (auto* h = currentArrow->GetComponentInParent<ArrowHandler>()) {
            p = h->hitMark ? h->hitMark->transform().position() : h->transform().position();
        }
        const Vector3 centre = transform().position();
        const float d = engine::Distance(centre, p);
        lastImpactOffset = p - centre;
        const float r =
            boundsMarker ? engine::Distance(centre, boundsMarker->transform().position()) : 0;
        // With R = 2 and d = 0.5 the accuracy is 0.75 and the score 9. Without a boundsMarker R is
        // 0, and this test avoids the division and leaves the accuracy at 0.
        const float accuracy = r > 0 ? (r - d) / r : 0;
        bestScore = ScoreForAccuracy(accuracy);
        Log::Info(Str("TargetHitHandler::CalculateScore accuracy=", accuracy, " d=", d, " R=", r,
                      " score=", bestScore));
    }
    // Rings never lower the score: a geometric 6 with a ring of 10 becomes 10. A ring worth 20 is
    // passed over, so the top score can't come from a ring.
    for (auto& ring : hitColliders)
        if (ring && ring->score > bestScore && ring->score != 20) bestScore = ring->score;
    if (bestScore == maxScore) {
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) {
            fx->Play(fx->perfectScoreSound);
            fx->Play(fx->perfectScoreSound2);
            fx->Play(fx->perfectScoreSound3);
        }
        if (bullseyeParticles) bullseyeParticles->Play();
    }
    Report(bestScore);
}

// The controller is looked up again if Start found none. The report is counted even when there is
// still no controller to receive it.
void TargetHitHandler::Report(int score) {
    ++reportsThisArrow;
    if (!gameController) gameController = GameController::Find();
    if (gameController) gameController->SetCurrentShotScore(score);
}

void TargetHitHandler::ResetPosition() {
    if (!isDynamicTargetWithPhysic) return;
    Util::ResetPhysic(gameObject());
    transform().SetPosition(initialPosition);
    transform().SetEulerAngles(initialRotation);
}

// The negative bestScore marks that nothing has been hit yet. lastImpactOffset is kept, so the
// previous shot's miss can still be read.
void TargetHitHandler::StartNewArrow() {
    currentArrow.reset();
    bestScore = -10;
    hitColliders.clear();
    reportsThisArrow = 0;
}

// Reports at once, without the settling delay, the sound or the vibration of the base class, and
// leaves bestScore untouched.
void BullsEyeTargetHitHandler::OnArrowImpact(GameObject* arrow, const Vector3&) {
    if (arrow && arrow->tag == "Arrow") Report(20);
}

// ---- SubTargetHitHandler ----

void SubTargetHitHandler::Start() {
    if (engine::Transform* p = transform().parent())
        targetHitHander = p->gameObject()->GetComponent<TargetHitHandler>();
}

// Passes on whatever enters the ring; OnSubTargetHit does the filtering by tag.
void SubTargetHitHandler::OnTriggerEnter(engine::Collider& other) {
    if (targetHitHander) targetHitHander->OnSubTargetHit(this, other.gameObject());
}

// ---- TargetRange ----

void TargetRange::Start() {
    gameController = GameController::Find();
    if (GetComponent<engine::Behaviour>()) PlayDefault(gameObject());
}

void TargetRange::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->name != "Arrow") return;
    StartRoutine([]() -> engine::Routine { co_await engine::WaitForSeconds(3); }());
}

// ---- DiscColliderShape ----

void DiscColliderShape::Awake() {
    Build();
}

// Clears the old points first, so it can be called again after radius, thickness or segments
// change.
void DiscColliderShape::Build() {
    auto* mesh = GetComponent<engine::MeshCollider>();
    if (!mesh) return;
    mesh->convex = true;
    mesh->vertices.clear();
    mesh->indices.clear();
    const int n = std::max(6, segments);
    for (int i = 0; i < n; ++i) {
        // i stops before n because a full turn would repeat the first point. Each angle adds a
        // front and a back vertex, so 24 segments give 48.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float x = radius * std::cos(a), y = radius * std::sin(a);
        mesh->vertices.push_back({x, y, 0});
        mesh->vertices.push_back({x, y, thickness});
    }
}

// ---- RisingText ----

void RisingText::setup(int points, float duration, float rise_speed) {
    SetObjectText(gameObject(), Str(points));
    crds_delta = {0, rise_speed, 0};
    // Alpha lost per second: a duration of 4 gives 0.25, which takes alpha from 1 to 0 in four
    // seconds. A zero or negative duration fades in one second instead of dividing by zero.
    life_loss = duration > 0 ? 1 / duration : 1;
}

void RisingText::Start() {
    alpha = 1;
    if (GameObject* o = gameObject()->world().Find("Targeting Cam"))
        cam = o->GetComponent<engine::Camera>();
    crds_delta = {0, 1, 0};
    life_loss = 0.5f;
}

void RisingText::Update() {
    const float dt = engine::Time::deltaTime();
    transform().Translate(crds_delta * dt, engine::Space::World);
    alpha -= dt * life_loss;
    // Works on a copy, so the configured colour keeps its own alpha.
    engine::Color c = color;
    c.a = alpha;
    if (auto* mesh = GetComponent<engine::TextMesh>()) mesh->color = c;
    if (alpha <= 0) {
        gameObject()->world().Destroy(gameObject());
        return;
    }
    // Taking over the camera's rotation keeps the text parallel to the view wherever it floats.
    if (cam) transform().SetRotation(cam->transform().rotation());
}

}  // namespace windshot
