// Rigid bodies, colliders, layers, raycasts, contacts and triggers.
//
// Components carry plain fields (scenes and automation set them); the PhysicsWorld system
// (physics_world.h) turns them into simulation bodies on the first physics step after they
// become live, and from then on compares the fields and transforms each step:
//   - a collider without a body is static and follows its transform (or a parent) when moved;
//   - a kinematic body follows its transform;
//   - a dynamic body drives its transform and writes velocity/angularVelocity back; between
//     steps its transform shows it on its way (Rigidbody::interpolation).
// Contacts and triggers are delivered after each step from a copied list (docs/physics.md).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

class Rigidbody;
class Rigidbody2D;
namespace detail {
struct ColliderProxy;
struct BodyProxy;
}  // namespace detail

enum class ForceMode {
    Force,           // continuous, mass-dependent (newtons)
    Acceleration,    // continuous, mass-independent
    Impulse,         // instant, mass-dependent
    VelocityChange,  // instant, mass-independent
};

// Bit flags; combine with |.
enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

// How a dynamic body's transform moves between physics steps. Interpolate: drawn (and read
// from Update on) between the last two steps' poses, a step behind the simulation, so it
// moves every frame in slow motion. None: jumps from step to step.
enum class RigidbodyInterpolation { None, Interpolate };

// Whether a query hits trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// ---- Colliders ----

class Collider : public Component {
  public:
    bool isTrigger = false;

    // The world-space box around the collider, from its fields and transform; valid whether
    // or not the collider is enabled or a physics world is installed.
    virtual Bounds bounds() const = 0;
    // The body this collider is part of: the nearest live Rigidbody on this object or an
    // ancestor; nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    detail::ColliderProxy* proxy_ = nullptr;  // owned by the physics world
};

class BoxCollider : public Collider {
  public:
    Vector3 center{0};
    Vector3 size{1};
    Bounds bounds() const override;
};

class SphereCollider : public Collider {
  public:
    Vector3 center{0};
    float radius = 0.5f;
    Bounds bounds() const override;
};

class CapsuleCollider : public Collider {
  public:
    Vector3 center{0};
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis of the length: 0 X, 1 Y, 2 Z
    Bounds bounds() const override;
};

// A triangle mesh in the object's local space. Convex: the hull of the vertices (usable on
// dynamic bodies). Not convex: an exact triangle mesh, for static colliders only; on a
// dynamic body it falls back to the hull.
class MeshCollider : public Collider {
  public:
    bool convex = false;
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    Bounds bounds() const override;
};

// ---- Rigid body ----

class Rigidbody final : public Component {
  public:
    float mass = 1;
    float drag = 0;  // linear damping per second: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    int constraints = kFreezeNone;  // RigidbodyConstraints flags
    // Current velocities (world space, angular in radians per second). Written back after
    // every step; setting them takes effect at the next step.
    Vector3 velocity{0};
    Vector3 angularVelocity{0};
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::Interpolate;

    // The simulation's own pose: that of the last step (or of the transform once code has
    // moved it). With interpolation the transform lags it by up to a step between steps;
    // during FixedUpdate and contact callbacks the two agree. Setting either teleports.
    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void MovePosition(const Vector3& p) { SetPosition(p); }
    void MoveRotation(const Quaternion& q) { SetRotation(q); }

    // Forces in world space, or in the body's own frame (Relative). Continuous modes act
    // over the next physics step; instant ones change the velocity at that step.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Zeroes both velocities and any force not yet applied.
    void ResetVelocities();

    void OnEnable() override;
    void OnDisable() override;

    // Accumulated until the next physics step, then cleared.
    struct Pending {
        Vector3 force{0}, acceleration{0}, impulse{0}, velocityChange{0};
        Vector3 torque{0}, angularAcceleration{0}, angularImpulse{0}, angularVelocityChange{0};
    };
    Pending pending_;
    detail::BodyProxy* proxy_ = nullptr;  // owned by the physics world
};

// ---- Flat 2D colliders ----
//
// They lie in the object's local XY plane. They serve sizes (UI layout), pointer picking,
// and 2D contacts, which are overlap tests in the world XY plane between 2D colliders where
// at least one belongs to a Rigidbody2D. There is no 2D collision response.

class Collider2D : public Component {
  public:
    bool isTrigger = false;
    Vector2 offset{0};

    virtual Bounds bounds() const = 0;
    Rigidbody2D* attachedRigidbody() const;
    // Where a world-space ray meets the collider's plane inside its shape.
    virtual bool RaycastFlat(const Ray& ray, float maxDistance, float& distance) const = 0;
    // True when the world point (its XY; z ignored) lies inside the shape.
    virtual bool OverlapPoint(const Vector2& worldPoint) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    bool registered_ = false;
};

class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1};
    Bounds bounds() const override;
    bool RaycastFlat(const Ray& ray, float maxDistance, float& distance) const override;
    bool OverlapPoint(const Vector2& worldPoint) const override;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;
    Bounds bounds() const override;
    bool RaycastFlat(const Ray& ray, float maxDistance, float& distance) const override;
    bool OverlapPoint(const Vector2& worldPoint) const override;
};

// A 2D body: moves by its velocity (and 2D gravity when not kinematic) each physics step.
// Its role is to make its colliders take part in 2D contacts.
class Rigidbody2D final : public Component {
  public:
    Vector2 velocity{0};
    float angularVelocity = 0;  // degrees per second about Z
    float gravityScale = 1;
    bool isKinematic = false;
    float mass = 1;

    void OnEnable() override;
    void OnDisable() override;
    bool registered_ = false;
};

// ---- Contacts ----

struct ContactPoint {
    Vector3 point{0};
    Vector3 normal{0};     // points from the other collider toward this one
    float separation = 0;  // negative when penetrating
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// What a component is told about the other side of a contact.
struct Collision {
    Ref<Collider> collider;      // the other collider
    Ref<Rigidbody> rigidbody;    // its body, if any
    Ref<GameObject> gameObject;  // the other collider's object
    std::vector<ContactPoint> contacts;
    // The other's velocity minus this one's, as they were before the step that touched.
    Vector3 relativeVelocity{0};

    Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
    int contactCount() const { return static_cast<int>(contacts.size()); }
    ContactPoint GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
};

struct ContactPoint2D {
    Vector2 point{0};
    Vector2 normal{0};
};

struct Collision2D {
    Ref<Collider2D> collider;       // the other collider
    Ref<Collider2D> otherCollider;  // this side's collider
    Ref<Rigidbody2D> rigidbody;     // the other's body, if any
    Ref<GameObject> gameObject;
    std::vector<ContactPoint2D> contacts;
    Vector2 relativeVelocity{0};
    Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

// ---- Queries and settings ----

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

namespace Physics {

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kAllLayers = -1;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// World gravity; may be changed at any time and applies from the next step.
Vector3 gravity();
void SetGravity(const Vector3& g);
// Gravity of 2D bodies (XY).
Vector2 gravity2D();
void SetGravity2D(const Vector2& g);

// Layers 0-31: whether colliders on layers a and b collide (and touch as triggers).
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
// Whether queries hit triggers when they say UseGlobal (default false).
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool hit);
// Gravity, layer matrix and trigger setting back to their defaults (tests).
void ResetSettings();

// First hit along the ray within maxDistance, against enabled colliders whose object's layer
// is in layerMask. Needs an installed PhysicsWorld in the current World; false otherwise.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
             float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(
    const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

}  // namespace Physics

// Registers every physics component with the reflection. Idempotent.
void RegisterPhysicsTypes();

}  // namespace engine
