// The physics components: fields, bounds, forces, and how they join the physics world.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <typeinfo>

#include "engine/core/reflect.h"
#include "engine/physics/internal.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

// The reflection's handle on the Physics statics.
struct PhysicsStatics {};

// Null when the component has no game object or FindPhysics finds no physics for its world. The
// OnEnable and OnDisable methods below test for that, so a component can go live without physics
// and is simply not added.
PhysicsWorld* PhysicsOf(const Component& c) {
    return c.gameObject() ? FindPhysics(c.gameObject()->world()) : nullptr;
}

// The world box of a local box (centre, half size) under the transform's full matrix.
Bounds BoxBounds(const Transform& t, const Vector3& center, const Vector3& half) {
    Matrix4 m = t.localToWorldMatrix();
    Bounds b;
    b.center = Vector3(m * Vector4(center, 1));
    // m[0], m[1] and m[2] are the matrix columns, the box's local axes in world space with scale
    // included. Summing absolute values takes the farthest corner on each world axis whatever the
    // signs. A box with half sizes 0.5 turned 45 degrees about Z gets x = 0.707 * 0.5 + 0.707 *
    // 0.5 = 0.707.
    for (int i = 0; i < 3; ++i)
        b.extents[i] =
            std::abs(m[0][i]) * half.x + std::abs(m[1][i]) * half.y + std::abs(m[2][i]) * half.z;
    return b;
}

Bounds SphereBounds(const Vector3& c, float r) {
    return {c, Vector3(r)};
}

void Merge(Bounds& b, const Bounds& o) {
    // Both boxes are axis-aligned, so taking in the two opposite corners takes in the whole of o.
    b.Encapsulate(o.min());
    b.Encapsulate(o.max());
}

}  // namespace

namespace detail {

std::uint64_t ChainHash(const Transform& t) {
    std::uint64_t h = 1469598103934665603ull;
    // Walks from the transform to the root. The address makes a new parent show up and the version
    // makes a move show up. Since addresses go in, a value means something only within the running
    // process.
    for (const Transform* p = &t; p; p = p->parent()) {
        h = (h ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull;
        h = (h ^ p->version()) * 1099511628211ull;
    }
    return h;
}

Shape2D MakeShape2D(const Collider2D& c) {
    const Transform& t = c.transform();
    Matrix4 m = t.localToWorldMatrix();
    Shape2D s;
    Vector3 center = Vector3(m * Vector4(c.offset, 0, 1));
    s.center = {center.x, center.y};
    // The local X and Y axes in the world XY plane. Dropping z foreshortens a tilted box: with a
    // width of 2 turned 60 degrees about Y, ax has length 0.5 and half.x becomes 2 * 0.5 * 0.5 =
    // 0.5.
    Vector2 ax{m[0][0], m[0][1]}, ay{m[1][0], m[1][1]};
    if (auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
        float lx = glm::length(ax), ly = glm::length(ay);
        // An axis shrinks to nothing at zero scale or when seen edge-on. The fallbacks avoid a
        // division by zero and keep the axes unit length, which the overlap tests rely on; the
        // half size still comes out as about zero.
        s.axisX = lx > 1e-9f ? ax / lx : Vector2(1, 0);
        s.axisY = ly > 1e-9f ? ay / ly : Vector2(-s.axisX.y, s.axisX.x);
        s.half = {std::abs(box->size.x) * 0.5f * lx, std::abs(box->size.y) * 0.5f * ly};
    } else if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        s.circle = true;
        // The larger of the X and Y scales sizes the radius, so the shape stays a circle under
        // uneven scale: radius 0.5 at scale (2, 3) gives 1.5.
        Vector3 scale = t.lossyScale();
        s.radius = std::abs(circle->radius) * MaxAbs(scale.x, scale.y);
    }
    return s;
}

// A point exactly on the edge counts as inside, for circles and boxes alike.
bool Contains2D(const Shape2D& s, const Vector2& p) {
    Vector2 d = p - s.center;
    if (s.circle) return glm::dot(d, d) <= s.radius * s.radius;
    return std::abs(glm::dot(d, s.axisX)) <= s.half.x && std::abs(glm::dot(d, s.axisY)) <= s.half.y;
}

namespace {
// Projection radius of a box onto a unit axis.
float Project(const Shape2D& b, const Vector2& axis) {
    // The axis must have unit length, or the result is not a distance and cannot be compared with
    // the gap between centres.
    return b.half.x * std::abs(glm::dot(b.axisX, axis)) +
           b.half.y * std::abs(glm::dot(b.axisY, axis));
}
Vector2 ClosestOnBox(const Shape2D& b, const Vector2& p) {
    Vector2 d = p - b.center;
    // The box axes are unit vectors, so each dot product is a distance along that axis. Clamping
    // leaves coordinates already within the half size as they are.
    float x = Clamp(glm::dot(d, b.axisX), -b.half.x, b.half.x);
    float y = Clamp(glm::dot(d, b.axisY), -b.half.y, b.half.y);
    return b.center + b.axisX * x + b.axisY * y;
}
Vector2 Unit(const Vector2& v, const Vector2& fallback) {
    float l = glm::length(v);
    // The fallback is returned as given, so callers pass one that already has unit length.
    return l > 1e-9f ? v / l : fallback;
}
}  // namespace

// Shapes that just touch count as overlapping. Read the normal only after a true result: the box
// test may have written it before a later axis finds a gap.
bool Overlap2D(const Shape2D& a, const Shape2D& b, Vector2& normal) {
    if (a.circle && b.circle) {
        Vector2 d = a.center - b.center;
        float r = a.radius + b.radius;
        // Squared lengths save a square root. Two circles of radius 0.5 with centres 1 apart give
        // 1 > 1, which is false, so they touch.
        if (glm::dot(d, d) > r * r) return false;
        normal = Unit(d, {0, 1});
        return true;
    }
    if (a.circle || b.circle) {
        const Shape2D& circle = a.circle ? a : b;
        const Shape2D& box = a.circle ? b : a;
        Vector2 q = ClosestOnBox(box, circle.center);
        Vector2 d = circle.center - q;
        if (glm::dot(d, d) > circle.radius * circle.radius) return false;
        // When the circle's centre lies inside the box, the closest point is the centre itself and
        // d is zero. The direction from the box's centre is used then, and straight up if the
        // centres coincide too.
        Vector2 n = Unit(d, Unit(circle.center - box.center, {0, 1}));  // from box toward circle
        // n points toward the circle, but the result must point from b toward a, so it is flipped
        // when the circle is b.
        normal = a.circle ? n : -n;
        return true;
    }
    // Separating axes of two boxes; the normal is the axis of least overlap.
    const Vector2 axes[4] = {a.axisX, a.axisY, b.axisX, b.axisY};
    Vector2 d = a.center - b.center;
    float best = 1e30f;
    for (const Vector2& axis : axes) {
        // For two unaligned-free unit boxes 0.8 apart along X, the X overlap is 0.5 + 0.5 - 0.8 =
        // 0.2 and the Y overlap is 1, so X supplies the normal.
        float overlap = Project(a, axis) + Project(b, axis) - std::abs(glm::dot(d, axis));
        // A gap on a single axis proves the boxes apart, so the remaining axes need no test.
        if (overlap < 0) return false;
        // The strict comparison keeps the first of equal overlaps, so a's axes win ties against
        // b's. The sign is then chosen to point toward a.
        if (overlap < best) {
            best = overlap;
            normal = glm::dot(d, axis) < 0 ? -axis : axis;
        }
    }
    return true;
}

}  // namespace detail

// ---- Collider ----

// Bodies are final, so comparing the exact type finds them (a dynamic_cast per component
// up the chain weighed on every step a collider moved).
Rigidbody* Collider::attachedRigidbody() const {
    // The collider's own object is searched first, then each ancestor. A body that is not active
    // and enabled is passed over without ending the search, so the collider can belong to a live
    // body higher up.
    for (Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (Component* comp = c.get(); typeid(*comp) == typeid(Rigidbody))
                if (auto* rb = static_cast<Rigidbody*>(comp); rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::OnEnable() {
    if (auto* p = PhysicsOf(*this)) p->Add(*this);
}
void Collider::OnDisable() {
    if (auto* p = PhysicsOf(*this)) p->Remove(*this);
}

Bounds BoxCollider::bounds() const {
    // A negative size is made positive, since BoxBounds needs half sizes that are not negative.
    return BoxBounds(transform(), center, glm::abs(size) * 0.5f);
}

Bounds SphereCollider::bounds() const {
    // The largest absolute scale component applies to the whole radius, so uneven scale still
    // gives a sphere: radius 0.5 at scale (1, 2, -3) becomes 1.5.
    const Transform& t = transform();
    return SphereBounds(t.TransformPoint(center),
                        std::abs(radius) * detail::MaxAbs(t.lossyScale()));
}

Bounds CapsuleCollider::bounds() const {
    const Transform& t = transform();
    Vector3 scale = t.lossyScale();
    // Clamping keeps an out-of-range direction from indexing past the three scale components.
    int axis = Clamp(direction, 0, 2);
    // The radius scales with the two axes across the length. For axis 1 the remainders pick 2 and
    // 0, that is Z and X.
    float r = std::abs(radius) * detail::MaxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    // Distance from the centre to each cap's centre. Height 2 and radius 0.5 at scale 1 give 2 *
    // 0.5 - 0.5 = 0.5, so the caps end at 1 either way. A height below the diameter gives 0, a
    // plain sphere.
    float halfLength = std::max(0.0f, std::abs(height) * std::abs(scale[axis]) * 0.5f - r);
    // Only the rotation is applied, because halfLength already includes the scale.
    Vector3 dir = t.rotation() * Vector3(axis == 0, axis == 1, axis == 2);
    Vector3 c = t.TransformPoint(center);
    Bounds b = SphereBounds(c + dir * halfLength, r);
    Merge(b, SphereBounds(c - dir * halfLength, r));
    return b;
}

Bounds MeshCollider::bounds() const {
    const Transform& t = transform();
    // Without vertices there is no first point to start from, so the result is a box of zero size
    // at the object's position.
    if (vertices.empty()) return {t.position(), Vector3(0)};
    // Starting at the first vertex keeps the object's origin out of the box unless the mesh
    // reaches it. Each call transforms all vertices, so the cost grows with the mesh.
    Bounds b{t.TransformPoint(vertices.front()), Vector3(0)};
    for (const Vector3& v : vertices)
        b.Encapsulate(t.TransformPoint(v));
    return b;
}

// ---- Rigidbody ----

Vector3 Rigidbody::position() const {
    Vector3 p;
    Quaternion q;
    // SimulationPose returns false when the transform already gives the right answer, and the
    // transform is read instead.
    return detail::SimulationPose(*this, p, q) ? p : transform().position();
}
Quaternion Rigidbody::rotation() const {
    Vector3 p;
    Quaternion q;
    return detail::SimulationPose(*this, p, q) ? q : transform().rotation();
}
void Rigidbody::SetPosition(const Vector3& p) {
    // The move goes through the transform, and the simulation pose then no longer overrides it, so
    // position() reports the new place.
    transform().SetPosition(p);
}
void Rigidbody::SetRotation(const Quaternion& q) {
    transform().SetRotation(q);
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    // Each mode has its own sum because mass and step length are not applied here. Calls add up:
    // two forces of 5 along X leave 10 pending, and velocity does not change yet.
    switch (mode) {
        case ForceMode::Force:
            pending_.force += f;
            break;
        case ForceMode::Acceleration:
            pending_.acceleration += f;
            break;
        case ForceMode::Impulse:
            pending_.impulse += f;
            break;
        case ForceMode::VelocityChange:
            pending_.velocityChange += f;
            break;
    }
}
void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) {
    // The vector is turned into world space at the time of the call, so rotating the body
    // afterwards does not redirect what is already pending.
    AddForce(transform().rotation() * f, mode);
}
void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    // The same bookkeeping as AddForce, with separate angular sums.
    switch (mode) {
        case ForceMode::Force:
            pending_.torque += t;
            break;
        case ForceMode::Acceleration:
            pending_.angularAcceleration += t;
            break;
        case ForceMode::Impulse:
            pending_.angularImpulse += t;
            break;
        case ForceMode::VelocityChange:
            pending_.angularVelocityChange += t;
            break;
    }
}
void Rigidbody::AddRelativeTorque(const Vector3& t, ForceMode mode) {
    AddTorque(transform().rotation() * t, mode);
}
void Rigidbody::ResetVelocities() {
    velocity = Vector3(0);
    angularVelocity = Vector3(0);
    // Clears the linear and angular sums of all modes, so forces added earlier in the frame cannot
    // set the body moving again.
    pending_ = {};
}

void Rigidbody::OnEnable() {
    if (auto* p = PhysicsOf(*this)) p->Add(*this);
}
void Rigidbody::OnDisable() {
    if (auto* p = PhysicsOf(*this)) p->Remove(*this);
}

// ---- 2D ----

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // The same upward search as for 3D colliders, but the exact type test matches only
    // Rigidbody2D, so a 3D Rigidbody never owns a 2D collider.
    for (Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (Component* comp = c.get(); typeid(*comp) == typeid(Rigidbody2D))
                if (auto* rb = static_cast<Rigidbody2D*>(comp); rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider2D::OnEnable() {
    if (auto* p = PhysicsOf(*this)) p->Add(*this);
}
void Collider2D::OnDisable() {
    if (auto* p = PhysicsOf(*this)) p->Remove(*this);
}
void Rigidbody2D::OnEnable() {
    if (auto* p = PhysicsOf(*this)) p->Add(*this);
}
void Rigidbody2D::OnDisable() {
    if (auto* p = PhysicsOf(*this)) p->Remove(*this);
}

namespace {
// Where a ray meets the object's local XY plane; the local point of the hit.
bool HitLocalPlane(const Transform& t, const Ray& ray, float maxDistance, float& distance,
                   Vector3& local) {
    Vector3 normal = t.TransformDirection(vec::forward);
    Plane plane(normal, t.position());
    float enter = 0;
    if (!plane.Raycast(ray, enter) || enter > maxDistance) return false;
    // Going back to local space lets callers compare the hit with their unscaled fields.
    Matrix4 inv = t.worldToLocalMatrix();
    local = Vector3(inv * Vector4(ray.GetPoint(enter), 1));
    // A zero scale leaves the matrix without an inverse, which can yield infinities or NaN; such a
    // hit is refused.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    distance = enter;
    return true;
}
}  // namespace

Bounds BoxCollider2D::bounds() const {
    // The half depth is zero, so the box is flat along local Z and gains world depth only when the
    // object is tilted.
    return BoxBounds(transform(), Vector3(offset, 0), Vector3(glm::abs(size) * 0.5f, 0));
}

bool BoxCollider2D::RaycastFlat(const Ray& ray, float maxDistance, float& distance) const {
    Vector3 local;
    // This sets distance for a hit anywhere on the plane, so it may be written even when the shape
    // test below returns false.
    if (!HitLocalPlane(transform(), ray, maxDistance, distance, local)) return false;
    return std::abs(local.x - offset.x) <= std::abs(size.x) * 0.5f &&
           std::abs(local.y - offset.y) <= std::abs(size.y) * 0.5f;
}

bool BoxCollider2D::OverlapPoint(const Vector2& p) const {
    // Tests the shape as projected onto the world XY plane, whereas RaycastFlat tests in the
    // object's own plane.
    return detail::Contains2D(detail::MakeShape2D(*this), p);
}

Bounds CircleCollider2D::bounds() const {
    const Transform& t = transform();
    Vector3 scale = t.lossyScale();
    float r = std::abs(radius) * detail::MaxAbs(scale.x, scale.y);
    Vector3 n = Normalized(t.TransformDirection(vec::forward));
    Bounds b;
    b.center = t.TransformPoint(Vector3(offset, 0));
    // Exact extents of a flat disc with unit normal n. Facing along Z it gives (r, r, 0); turned
    // 45 degrees about Y it gives about (0.707r, r, 0.707r). The max guards the root against a
    // slightly negative value when rounding pushes n[i] past 1.
    for (int i = 0; i < 3; ++i)
        b.extents[i] = r * std::sqrt(std::max(0.0f, 1 - n[i] * n[i]));
    return b;
}

bool CircleCollider2D::RaycastFlat(const Ray& ray, float maxDistance, float& distance) const {
    Vector3 local;
    if (!HitLocalPlane(transform(), ray, maxDistance, distance, local)) return false;
    Vector3 scale = transform().lossyScale();
    // The local offset is scaled back to world size per axis, because r uses the larger scale. At
    // scale (2, 1) with radius 0.5, r is 1, and the edge lies at local x 0.5 but local y 1, which
    // keeps the circle round in the world.
    Vector2 d = (Vector2(local) - offset) * Vector2(scale.x, scale.y);
    float r = std::abs(radius) * detail::MaxAbs(scale.x, scale.y);
    return glm::dot(d, d) <= r * r;
}

bool CircleCollider2D::OverlapPoint(const Vector2& p) const {
    return detail::Contains2D(detail::MakeShape2D(*this), p);
}

// ---- Reflection ----

void RegisterPhysicsTypes() {
    static std::once_flag once;
    // Later calls do nothing, and a thread that calls during the first registration waits until it
    // has finished.
    std::call_once(once, [] {
        // Comes first because the classes below name Component as their base.
        RegisterCoreTypes();
        // These numbers are written by hand and must follow the order of the enum's declaration;
        // reordering ForceMode means changing them too.
        Enum<ForceMode>("ForceMode",
                        {{"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}});
        Enum<RigidbodyInterpolation>("RigidbodyInterpolation", {{"None", 0}, {"Interpolate", 1}});
        Enum<QueryTriggerInteraction>("QueryTriggerInteraction",
                                      {{"UseGlobal", 0}, {"Ignore", 1}, {"Collide", 2}});
        // Base classes are registered before the ones derived from them, and shared fields such as
        // isTrigger are listed once, on the base.
        Class<Collider, Component>("Collider").Field("isTrigger", &Collider::isTrigger);
        Class<BoxCollider, Collider>("BoxCollider")
            .Field("center", &BoxCollider::center)
            .Field("size", &BoxCollider::size);
        Class<SphereCollider, Collider>("SphereCollider")
            .Field("center", &SphereCollider::center)
            .Field("radius", &SphereCollider::radius);
        Class<CapsuleCollider, Collider>("CapsuleCollider")
            .Field("center", &CapsuleCollider::center)
            .Field("radius", &CapsuleCollider::radius)
            .Field("height", &CapsuleCollider::height)
            .Field("direction", &CapsuleCollider::direction);
        Class<MeshCollider, Collider>("MeshCollider")
            .Field("convex", &MeshCollider::convex)
            .Field("vertices", &MeshCollider::vertices)
            .Field("indices", &MeshCollider::indices);
        Class<Rigidbody, Component>("Rigidbody")
            .Field("mass", &Rigidbody::mass)
            .Field("drag", &Rigidbody::drag)
            .Field("angularDrag", &Rigidbody::angularDrag)
            .Field("useGravity", &Rigidbody::useGravity)
            .Field("isKinematic", &Rigidbody::isKinematic)
            .Field("freezeRotation", &Rigidbody::freezeRotation)
            .Field("constraints", &Rigidbody::constraints)
            .Field("velocity", &Rigidbody::velocity)
            .Field("angularVelocity", &Rigidbody::angularVelocity)
            .Field("interpolation", &Rigidbody::interpolation)
            .Method("AddForce", &Rigidbody::AddForce)
            .Method("AddRelativeForce", &Rigidbody::AddRelativeForce)
            .Method("AddTorque", &Rigidbody::AddTorque)
            .Method("AddRelativeTorque", &Rigidbody::AddRelativeTorque)
            .Method("ResetVelocities", &Rigidbody::ResetVelocities)
            .Method("SetPosition", &Rigidbody::SetPosition)
            .Method("position", &Rigidbody::position);
        Class<Collider2D, Component>("Collider2D")
            .Field("isTrigger", &Collider2D::isTrigger)
            .Field("offset", &Collider2D::offset);
        Class<BoxCollider2D, Collider2D>("BoxCollider2D").Field("size", &BoxCollider2D::size);
        Class<CircleCollider2D, Collider2D>("CircleCollider2D")
            .Field("radius", &CircleCollider2D::radius);
        Class<Rigidbody2D, Component>("Rigidbody2D")
            .Field("velocity", &Rigidbody2D::velocity)
            .Field("angularVelocity", &Rigidbody2D::angularVelocity)
            .Field("gravityScale", &Rigidbody2D::gravityScale)
            .Field("isKinematic", &Rigidbody2D::isKinematic)
            .Field("mass", &Rigidbody2D::mass);
        // Physics is a namespace and cannot be a template argument, so the empty PhysicsStatics
        // struct stands for it here.
        Class<PhysicsStatics>("Physics")
            .StaticMethod("gravity", &Physics::gravity)
            .StaticMethod("SetGravity", &Physics::SetGravity)
            .StaticMethod("IgnoreLayerCollision", &Physics::IgnoreLayerCollision)
            .StaticMethod("GetIgnoreLayerCollision", &Physics::GetIgnoreLayerCollision);
    });
}

}  // namespace engine
