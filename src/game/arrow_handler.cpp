/*
 * Flies an arrow and settles what its first decisive contact means. ShootArrow starts the flight,
 * FixedUpdate steers and pushes the arrow on each physics step, and contacts reach HandleCollision
 * either from the arrow's own body or from its tip section. Stops, hits and time-outs lead to
 * StartRestWait, which later clears the remaining physics and asks the GameController for the next
 * arrow. The flags isStuck, isCollisionOccured and hasHitProp are shared by these steps and decide
 * whether the flight goes on. Two helpers stand beside it: one pulls a fast body back to a surface
 * it jumped past, the other logs ground contacts and plays a splash.
 */
#include "game/arrow_handler.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/renderers.h"
#include "game/game_controller.h"
#include "progress/util.h"

namespace windshot {

using engine::GameObject;
namespace Log = engine::Log;
using engine::Str;
using engine::Vector3;

// The arrow test matches part of the tag and comes first, so "Arrow" and a longer tag such as
// "ArrowTip" are both ignored. The other tags must match exactly, and whatever is left, an empty
// tag included, stops the arrow.
ArrowContact ClassifyArrowContact(const std::string& tag) {
    if (tag.find("Arrow") != std::string::npos) return ArrowContact::Ignore;
    if (tag == "Target") return ArrowContact::StickInTarget;
    if (tag == "PhysicTarget") return ArrowContact::CarriedByPhysicTarget;
    if (tag == "PropTarget") return ArrowContact::StickInProp;
    return ArrowContact::Stop;
}

void ArrowHandler::Awake() {
    if (engine::Transform* t = transform().Find("HitMark")) {
        hitMark = t->gameObject();
        hitMark->SetActive(false);
    }
    if (engine::Transform* t = transform().Find("Weight")) weight = t->gameObject();
    isCollisionOccured = false;
    gameController = GameController::Find();
    // The tip section is held still here and released by ShootArrow, so its weight does not fall
    // while the arrow waits on the bow.
    subsectionHandler = gameObject()->GetComponentInChildren<ArrowSubsectionHandler>(true);
    if (subsectionHandler) subsectionHandler->Deactivate();
}

// The angles are Euler degrees that rotate initialVelocity into the launch direction. The body is
// made non-kinematic before the push, because a kinematic body does not answer to forces. Its own
// gravity is off since FixedUpdate supplies the pull itself.
void ArrowHandler::ShootArrow(float x, float y, float z) {
    if (auto* guard = GetComponent<DontGoThroughThings>()) guard->SetEnabled(true);
    initialPosition = transform().position();
    isStuck = false;
    theRigidbody = GetComponent<engine::Rigidbody>();
    if (theRigidbody) {
        theRigidbody->useGravity = false;
        theRigidbody->isKinematic = false;
    }
    launchTime = engine::Time::time();
    isLaunched = true;
    if (subsectionHandler) subsectionHandler->Activate();
    if (theRigidbody)
        theRigidbody->AddForce(engine::EulerToQuaternion({x, y, z}) * initialVelocity,
                               engine::ForceMode::VelocityChange);
}

void ArrowHandler::FixedUpdate() {
    // hasHitProp is tested as well because a stop on the ground sets that flag alone.
    if (isStuck || !isLaunched || isCollisionOccured || hasHitProp) return;
    // A flight the engine stopped at a surface keeps only its sideways speed: the arrow is
    // caught there, so it stops dead instead of sliding along the face (or turning its nose
    // along the slide and pulling the tip out) before the contact is reported.
    bool caught = false;
    if (theRigidbody) {
        const Vector3 v = theRigidbody->velocity;
        const float speed = glm::length(v);
        // Above 0.5 the velocity lies within 60 degrees of the nose, which counts as free flight.
        // The speed test before it also keeps the division away from zero.
        if (speed > 0 && glm::dot(v / speed, transform().forward()) > 0.5f)
            transform().LookAt(transform().position() + v);
        else if (speed > 0)
            caught = true;
        if (caught) theRigidbody->ResetVelocities();
    }
    // Remembered on each step so that HandleCollision can put back the angle the arrow had before
    // the impact turned it.
    lastAngle = transform().eulerAngles();
    // The level's gravity acts in the arrow's own frame, twenty times over: with the arrow's
    // mass of 20 it pulls as hard as the world's gravity would.
    if (theRigidbody && !caught) {
        theRigidbody->AddRelativeForce({0, 20 * engine::Physics::gravity().y, 0});
        theRigidbody->AddRelativeForce({windSpeed, 0, 0});
    }

    const float now = engine::Time::time();
    // Scaling the limit keeps it at four real seconds: at a time scale of 0.5 it is 2 game
    // seconds, which take 4 seconds to pass.
    if (launchTime > 0 && now - launchTime > kFlightTimeout * engine::Time::timeScale() &&
        !isCollisionOccured) {
        Log::Info("ArrowHandler::FixedUpdate flight timed out");
        isCollisionOccured = true;
        DeactivatePhysics();
        if (gameController) gameController->SetCurrentShotScore(0);
        StartRestWait();
    }
}

void ArrowHandler::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject) HandleCollision(collision.gameObject.get());
}

// The tag picks the outcome, and the flags set here end the flight in FixedUpdate. Contacts count
// only while the controller is in its game state.
void ArrowHandler::HandleCollision(GameObject* other) {
    if (!other) return;
    Log::Info(Str("ArrowHandler::OnCollisionEnter ", other->name, " tag=", other->tag));
    if (isCollisionOccured && isStuck) return;
    if (!gameController || gameController->gameState != GameController::GameStates::game) return;
    // An arrow that already stopped on the ground or a prop is done, even if a target's
    // contact arrives after that in the same step.
    if (hasHitProp && ClassifyArrowContact(other->tag) != ArrowContact::Ignore) return;
    engine::Transform* parent = other->transform().parent();
    switch (ClassifyArrowContact(other->tag)) {
        case ArrowContact::Ignore:
            return;
        case ArrowContact::StickInTarget:
            transform().SetEulerAngles(lastAngle);
            Play(arrowHit);
            // The flags are set before the physics goes, so a further contact in the same step
            // returns at the top.
            isStuck = isCollisionOccured = true;
            DeactivatePhysics();
            if (hitMark) hitMark->SetActive(true);
            TurnHitMarkRandomly();
            transform().SetParent(parent, true);
            StartRestWait();
            return;
        case ArrowContact::CarriedByPhysicTarget:
            transform().SetEulerAngles(lastAngle);
            Play(arrowHit);
            isCollisionOccured = true;
            // Here the body is kept but made kinematic, and the arrow hangs on the touched object
            // itself, not on that object's parent, so it moves along with it. The rest wait
            // removes the body later.
            if (theRigidbody) theRigidbody->isKinematic = true;
            transform().SetParent(&other->transform(), true);
            StartRestWait();
            return;
        case ArrowContact::StickInProp:
            Play(arrowHitProp);
            transform().SetEulerAngles(lastAngle);
            hasHitProp = isStuck = isCollisionOccured = true;
            DeactivatePhysics();
            TurnHitMarkRandomly();
            transform().SetParent(parent, true);
            StartRestWait();
            return;
        case ArrowContact::Stop:
            if (isCollisionOccured || isStuck || hasHitProp) return;
            Play(arrowHitGround);
            // isCollisionOccured stays false on this path, so the tip section may still report
            // contacts; hasHitProp makes HandleCollision drop them.
            hasHitProp = true;
            DeactivatePhysics();
            StartRestWait();
            return;
    }
}

void ArrowHandler::TurnHitMarkRandomly() {
    if (!hitMark) return;
    Vector3 e = hitMark->transform().localEulerAngles();
    e.z = static_cast<float>(engine::Random::Range(0, 360));
    hitMark->transform().SetLocalEulerAngles(e);
}

void ArrowHandler::Play(const SoundClip& clip) {
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(clip);
}

// The wait gives the player time to see the result. DeactivatePhysics runs again at its end for
// the arrow carried by a physics target, which still has its body.
void ArrowHandler::StartRestWait() {
    ++restWaitsStarted;
    Schedule(
        [this] {
            DeactivatePhysics();
            DeactivateSubPhysics();
            if (gameController) gameController->NextArrow();
        },
        kRestSeconds, "WaitThree");
}

// The guard goes off first so that it no longer moves the body. Clearing theRigidbody makes a
// second call skip the collider and the destroy.
void ArrowHandler::DeactivatePhysics() {
    Log::Info("ArrowHandler::DeactivatePhysics start");
    if (auto* guard = GetComponent<DontGoThroughThings>()) guard->SetEnabled(false);
    if (theRigidbody) {
        if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
        gameObject()->world().Destroy(theRigidbody.get());
    }
    theRigidbody.reset();
    Log::Info("ArrowHandler::DeactivatePhysics end");
}

void ArrowHandler::DeactivateSubPhysics() {
    engine::World& world = gameObject()->world();
    for (auto* c : gameObject()->GetComponentsInChildren<engine::Collider>(true))
        c->SetEnabled(false);
    for (auto* b : gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        world.Destroy(b);
}

// ---- ArrowSubsectionHandler ----

void ArrowSubsectionHandler::Awake() {
    if (engine::Transform* p = transform().parent())
        arrowHandler = p->gameObject()->GetComponent<ArrowHandler>();
    Deactivate();
}

void ArrowSubsectionHandler::OnCollisionEnter(const engine::Collision& collision) {
    if (arrowHandler && !arrowHandler->isCollisionOccured && collision.gameObject)
        arrowHandler->HandleCollision(collision.gameObject.get());
}

void ArrowSubsectionHandler::Deactivate() {
    // Covers the section's own body and the tip weight; either may be missing.
    for (engine::Rigidbody* b : {GetComponent<engine::Rigidbody>(), tipWeightRigidbody.get()})
        if (b) {
            b->useGravity = false;
            b->isKinematic = true;
        }
}

void ArrowSubsectionHandler::Activate() {
    engine::Transform* parent = transform().parent();
    // While the section still hangs under its arrow, its own body stays kinematic and only the tip
    // weight is freed. Once it has another parent, or none, its own body is freed too.
    const bool reparented =
        !arrowHandler || !parent || parent->gameObject() != arrowHandler->gameObject();
    if (reparented)
        if (auto* b = GetComponent<engine::Rigidbody>()) {
            b->useGravity = true;
            b->isKinematic = false;
        }
    if (tipWeightRigidbody) {
        tipWeightRigidbody->useGravity = true;
        tipWeightRigidbody->isKinematic = false;
    }
}

GameObject* ArrowSubsectionHandler::GetWeight() {
    engine::Transform* parent = transform().parent();
    if (!parent) return nullptr;
    if (engine::Transform* w = parent->Find("Weight")) return w->gameObject();
    if (engine::Transform* grand = parent->parent())
        if (engine::Transform* w = grand->Find("Weight")) return w->gameObject();
    return nullptr;
}

// ---- DontGoThroughThings ----

void DontGoThroughThings::Awake() {
    myRigidbody = GetComponent<engine::Rigidbody>();
    if (auto* c = GetComponent<engine::Collider>()) {
        const Vector3 e = c->bounds().extents;
        minimumExtent = std::min({e.x, e.y, e.z});
    }
    // The body is later set back by a little less than its smallest extent: with an extent of 0.05
    // and a skin of 0.1 this is 0.045.
    partialExtent = minimumExtent * (1 - skinWidth);
    sqrMinimumExtent = minimumExtent * minimumExtent;
    previousPosition = transform().position();
}

void DontGoThroughThings::OnEnable() {
    // Without this, a body moved while the guard was off would have that whole gap checked as one
    // step.
    previousPosition = transform().position();
}

void DontGoThroughThings::FixedUpdate() {
    if (!myRigidbody) return;
    const Vector3 position = myRigidbody->position();
    const Vector3 movement = position - previousPosition;
    const float sqr = glm::dot(movement, movement);
    // A step no longer than the smallest extent needs no ray. Squares are compared so that slow
    // steps skip the root, and the zero test protects the division when there is no collider and
    // the extent is 0.
    if (sqr > sqrMinimumExtent && sqr > 0) {
        const float length = std::sqrt(sqr);
        const Vector3 dir = movement / length;
        engine::RaycastHit hit;
        // On a hit the centre goes back to just before the surface, near enough for the collider
        // to overlap it and for the contact to be reported.
        if (engine::Physics::Raycast(previousPosition, dir, hit, length, layerMask))
            myRigidbody->SetPosition(hit.point - dir * partialExtent);
    }
    // Read again because the body may just have been moved; the next ray must start on the near
    // side of the surface.
    previousPosition = myRigidbody->position();
}

// ---- GroundHitHandler ----

void GroundHitHandler::OnCollisionEnter(const engine::Collision& collision) {
    for (const auto& contact : collision.contacts) {
        Debug2::DrawRay(contact.point, contact.normal, engine::Color::White(), 0, true);
        Log::Info(Str("GroundHitHandler::OnCollisionEnter ", engine::ToString(contact.point)));
    }
    GameObject* other = collision.gameObject.get();
    // Ignore is the class for arrow tags, so other objects make no splash. The empty test must
    // stay ahead of front() below.
    if (!splash || !other || collision.contacts.empty() ||
        ClassifyArrowContact(other->tag) != ArrowContact::Ignore)
        return;
    splash->transform().SetPosition(collision.contacts.front().point);
    if (auto* particles = splash->GetComponent<engine::ParticleSystem>()) {
        // Particles left from an earlier splash are removed so that the burst starts afresh at the
        // new point.
        particles->Clear();
        particles->Play();
    }
}

}  // namespace windshot
