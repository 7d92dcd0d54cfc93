// The physics world on Bullet: building bodies from components, stepping, contacts, queries.
//
// Every collider that is static, or a trigger, gets a collision object of its own. The
// solid colliders of a rigid body are the children of one compound shape on a btRigidBody,
// so a body moves as one piece; contacts name the child through the manifold point's index.
// Containers are vectors in registration order, never keyed by address, so that the same
// scene and input give the same insertion order and the same simulation on every run.
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/internal.h"
#include "engine/physics/picking.h"

namespace engine {

// ---- Global settings ----

namespace {

// Process-wide settings shared by all physics worlds. Row `collides[a]` holds one bit per layer,
// and bit b set means that layers a and b collide. The constructor sets all bits, so by default
// every layer meets every other.
struct Settings {
    Vector3 gravity{0, -9.81f, 0};
    Vector2 gravity2D{0, -9.81f};
    std::uint32_t collides[32];
    // Starts at 1 while Impl::matrixVersion starts at 0, so the first Sync of a new world sees a
    // difference and merely records the version. Later differences make that world re-add its
    // objects.
    std::uint64_t matrixVersion = 1;
    bool queriesHitTriggers = false;
    Settings() { std::fill(std::begin(collides), std::end(collides), 0xffffffffu); }
};
// A function-local static is built on first use, so settings may be read or changed from another
// file's static initialiser without depending on initialisation order.
Settings& S() {
    static Settings s;
    return s;
}

btVector3 Bt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Bullet's quaternion constructor takes x, y, z, w, while the engine's takes w first, as the
// reverse conversion below shows. Swapping the order would still compile and give wrong rotations.
btQuaternion Bt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion Glm(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
btTransform Pose(const Vector3& p, const Quaternion& q) {
    return btTransform(Bt(q), Bt(p));
}

// Masking with 31 keeps the index and the shift in range, so layer 33 would read as layer 1. One
// lookup is enough for a pair because IgnoreLayerCollision writes both directions.
bool Collides(int a, int b) {
    return (S().collides[a & 31] >> (b & 31)) & 1u;
}

// Puts the slot in the upper half and the generation in the lower, so keys sort by slot first:
// slot 3, generation 2 gives 0x0000000300000002. Contact maps use these keys instead of addresses,
// which keeps the order of events repeatable between runs.
std::uint64_t Key(ObjectId id) {
    return (std::uint64_t(id.slot) << 32) | id.generation;
}

}  // namespace

namespace Physics {
Vector3 gravity() {
    return S().gravity;
}
void SetGravity(const Vector3& g) {
    S().gravity = g;
}
Vector2 gravity2D() {
    return S().gravity2D;
}
void SetGravity2D(const Vector2& g) {
    S().gravity2D = g;
}
// Changes the pair in both rows: ignoring layers 8 and 9 clears bit 9 of row 8 and bit 8 of row 9.
// A layer outside 0 to 31 makes the whole call do nothing.
void IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto set = [&](int x, int y) {
        if (ignore)
            S().collides[x] &= ~(1u << y);
        else
            S().collides[x] |= 1u << y;
    };
    set(a, b);
    set(b, a);
    // Live worlds compare this number in Sync. Without the bump, pairs that already overlap would
    // keep the answer they got from the old matrix.
    ++S().matrixVersion;
}
// A layer outside 0 to 31 reports false, matching the setter, which refuses to store anything for
// it.
bool GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !Collides(a, b);
}
bool queriesHitTriggers() {
    return S().queriesHitTriggers;
}
void SetQueriesHitTriggers(bool hit) {
    S().queriesHitTriggers = hit;
}
// The version is carried over and raised instead of returning to its default of 1. A world that
// had last seen version 1 would otherwise take the reset matrix for the one it already applied.
void ResetSettings() {
    std::uint64_t version = S().matrixVersion;
    S() = Settings();
    S().matrixVersion = version + 1;
}
}  // namespace Physics

// ---- Proxies ----

namespace detail {

// None is what MakeKey leaves for a collider class it does not recognise. BuildShape then produces
// no shape, and the collider gets no presence in the simulation.
enum class ShapeType { None, Box, Sphere, Capsule, Mesh };

// Everything that, when it changes, means the collider's shape or placement must be rebuilt.
struct ShapeKey {
    ShapeType type = ShapeType::None;
    Vector3 center{0}, size{0};
    float radius = 0, height = 0;
    int direction = 0;
    bool convex = false;
    std::uint64_t meshHash = 0;
    Vector3 scale{1};
    // Filled by MakeKey only for solid parts of a body. Static colliders and triggers leave it at
    // zero and get their place from the world transform in PoseOwnObject and BuildOwnObject.
    Vector3 localPosition{0};  // relative to the body, for compound children
    Quaternion localRotation{1, 0, 0, 0};
    bool trigger = false;
    int layer = 0;
    // Compares the fields exactly, floats included, with no tolerance. The values in the key must
    // therefore come out bit-identical when nothing has changed, or the shape would be rebuilt for
    // rounding noise.
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderProxy {
    Collider* collider = nullptr;
    ShapeType kind = ShapeType::None;  // the collider's class, found once
    ObjectId id;
    std::size_t index = 0;  // in Impl::colliders
    Rigidbody* attached = nullptr;
    BodyProxy* body = nullptr;  // the compound it is a child of, if any
    int childIndex = -1;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionObject> object;  // own object: static or trigger
    ShapeKey key;
    bool built = false;
    std::uint64_t chainHash = 0;
    std::uint64_t attachGeneration = 0;
    int layer = 0;
    // The mesh collider's geometry its hash was last taken of: a moving mesh collider is
    // compared (cheap) instead of hashed again at every step.
    mutable std::vector<Vector3> hashedVertices;
    mutable std::vector<int> hashedIndices;
    mutable std::uint64_t meshHash = 0;
};

struct BodyProxy {
    Rigidbody* rb = nullptr;
    ObjectId id;
    std::size_t index = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without colliders still falls
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> children;
    bool dirty = true;
    bool kinematic = false;
    int layer = 0;
    float appliedMass = -1;
    std::uint64_t writtenHash = 0;
    Vector3 writtenVelocity{0}, writtenAngular{0};
    Vector3 preVelocity{0};
    // Continuous collision: a sphere of this radius is swept along any step that moves the
    // body further than the threshold (0: never).
    float ccdRadius = 0, ccdThreshold = 0;
    btVector3 preStepOrigin{0, 0, 0};
    btVector3 impactVelocity{0, 0, 0};
    bool hasImpact = false;
    // Pose before the last step (or where a teleport put it), drawn from toward the current.
    btTransform previousPose = btTransform::getIdentity();
    bool drawnBetween = false;  // the transform holds a pose between the two
    Vector3 drawnPosition{0};   // where it was drawn, as the transform read it back
};

}  // namespace detail

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::ShapeKey;
using detail::ShapeType;

namespace {

// Stored as the Bullet user index and tells which proxy type the user pointer refers to. It must
// be set together with the pointer, since Resolve and the filters cast on the strength of it.
enum UserKind { kOwnCollider = 1, kBody = 2 };

// One touching pair, kept from step to step. The sides are Refs, so if a collider is destroyed
// meanwhile the Ref comes back empty and the exit is skipped.
struct PairState {
    Ref<Collider> a, b;
    bool trigger = false;
};

struct Pair2DState {
    Ref<Collider2D> a, b;
    bool trigger = false;
};

enum class Phase { Enter, Stay, Exit };

// A self-contained copy of one contact, so hooks can run after the simulation has finished and may
// change the world freely. Trigger events and exits carry no contact points.
struct ContactEvent {
    Phase phase;
    bool trigger;
    Ref<Collider> a, b;
    std::vector<ContactPoint> contacts;  // as seen from a
    Vector3 velocityA{0}, velocityB{0};
};

struct ContactEvent2D {
    Phase phase;
    bool trigger;
    Ref<Collider2D> a, b;
    Vector2 normal{0};  // from b toward a
    Vector2 point{0};
    Vector2 velocityA{0}, velocityB{0};
};

// Folds the bytes into h one after another, so their order matters. Passing an earlier result as h
// chains buffers into one hash, as MakeKey does with vertices and indices. With n of 0 it returns
// h unchanged and does not touch data.
std::uint64_t HashBytes(const void* data, std::size_t n, std::uint64_t h) {
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Bullet's default pools hold 4,096 contact manifolds and pair algorithms (4.4 MB, every
// page touched at start); a level has a few dozen pairs at once, and Bullet allocates past a
// full pool on its own.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    explicit Impl(World& w)
        : world(w), dispatcher(&config), dynamics(&dispatcher, &broadphase, &solver, &config) {
        // Bullet then refreshes bounding boxes during a step only for active objects. Static
        // colliders are kept asleep, so code that moves an object by hand has to call
        // updateSingleAabb itself.
        dynamics.setForceUpdateAllAabbs(false);
        dynamics.getPairCache()->setOverlapFilterCallback(&filter);
        dynamics.setGravity(btVector3(0, 0, 0));  // each body gets its own gravity
        // Overlap is undone by moving bodies apart, never by giving them speed, so a body
        // resting on (or caught at) a surface does not creep off it.
        dynamics.getSolverInfo().m_splitImpulse = true;
        // With the threshold at 0, any real penetration, however shallow, is corrected by the
        // separate push instead of through the body's velocity.
        dynamics.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    }

    World& world;
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;
    Filter filter;

    // Both lists hold unique_ptrs so that proxies keep their addresses. A removal moves the last
    // entry into the gap, so the order depends only on the sequence of adds and removes and stays
    // repeatable.
    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<Collider2D*> colliders2D;
    std::vector<Rigidbody2D*> bodies2D;
    std::uint64_t attachGeneration = 1;  // bumped when the set of live bodies changes
    std::uint64_t matrixVersion = 0;
    bool synced = false;  // queries may use the simulation as it is
    // Pairs reported as touching after the last step, keyed with the smaller id first. Comparing
    // them with the new set is what separates Enter, Stay and Exit.
    std::map<std::pair<std::uint64_t, std::uint64_t>, PairState> pairs;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Pair2DState> pairs2D;

    // What one ray of a pick met: the nearest 3D collider and the nearest flat one.
    struct RayAnswer {
        bool known = false;  // cast (rays after the one that decided are not)
        GameObject* solid = nullptr;
        float solidDistance = 0;
        Collider2D* flat = nullptr;
        float flatDistance = 0;
    };
    struct Pointer {
        Ref<GameObject> hover, pressed;
        // The last pick: its rays and what each met, against which build of the world, and
        // how much of the motion log it had seen. `hover` holds what it hit.
        bool picked = false;
        std::vector<PickRay> pickedRays;
        std::vector<RayAnswer> answers;
        std::uint64_t pickedStructure = 0;
        std::uint64_t pickedSeen = 0;
    };
    std::map<int, Pointer> pointers;

    // Picking casts only when something could have changed the answer: the pointer moved or
    // pressed, its rays changed (a camera moved), colliders came, went or were rebuilt
    // (`pickStructure`), or something moved across a pointer's rays. Motion is found by
    // comparing each collision object's pose and box, and each flat collider's transform and
    // shape, with what the last look saw; the boxes swept since (old and new place) go into a
    // log that each pointer reads from where it last looked.
    struct Watched3D {
        const btCollisionObject* object = nullptr;
        btTransform pose;
        btVector3 aabbMin, aabbMax;    // the shape's box at that pose
        btVector3 broadMin, broadMax;  // the broadphase's box
    };
    struct Watched2D {
        const Collider2D* collider = nullptr;
        const Vector2* size = nullptr;  // a box's
        const float* radius = nullptr;  // a circle's
        std::uint64_t chain = 0;
        int layer = 0;
        Vector2 offset{0}, sizeSeen{0};
        float radiusSeen = 0;
        Vector3 min{0}, max{0};
    };
    struct SweptBox {
        Vector3 min, max;
    };
    std::uint64_t pickStructure = 1;  // bumped when objects or shapes come, go or are rebuilt
    std::uint64_t watchedStructure = 0;
    std::vector<Watched3D> watched3D;
    std::vector<Watched2D> watched2D;
    std::vector<SweptBox> swept;  // the motion log
    std::uint64_t sweptBase = 0;  // the log position of swept[0]
    int pickCasts = 0;
    void WatchForPicks();
    bool AnswerStillHolds(const Pointer& p, std::size_t i, const PickRay& ray) const;

    // Triggers a fast body passed right through within the last step (collider, trigger).
    std::vector<std::pair<ColliderProxy*, ColliderProxy*>> crossed;

    // ---- Registration ----
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void DetachFromWorld(ColliderProxy& p);
    void DestroyBody(BodyProxy& b);

    // ---- Sync ----
    void Sync(float dt, bool step);
    ShapeKey MakeKey(const ColliderProxy& p) const;
    void BuildShape(ColliderProxy& p);
    void BuildOwnObject(ColliderProxy& p);
    void PoseOwnObject(ColliderProxy& p);
    void BuildBody(BodyProxy& b);
    void PushBodyState(BodyProxy& b, float dt, bool step);
    void ReaddAll();

    // ---- Interpolation ----
    void SettleDrawnPose(BodyProxy& b);
    void DrawBetweenSteps(float fraction);

    // ---- After the step ----
    void WriteBack(float dt);
    void SweepFastBodies();
    void NoteCrossedTriggers(BodyProxy& b, const btVector3& from, const btTransform& to);
    void CollectContacts(std::vector<ContactEvent>& events);
    void Step2D(float dt, std::vector<ContactEvent2D>& events);
    void Dispatch(const std::vector<ContactEvent>& events,
                  const std::vector<ContactEvent2D>& events2D);

    // Turns a Bullet object and a child index into the collider behind it. An object of its own
    // ignores the index. For a body with three children, index 2 gives the third, while -1 or 7
    // falls back to the first. A body without children, or an object without a known tag, gives
    // nullptr.
    ColliderProxy* Resolve(const btCollisionObject* o, int childIndex) const {
        if (!o) return nullptr;
        if (o->getUserIndex() == kOwnCollider)
            return static_cast<ColliderProxy*>(o->getUserPointer());
        if (o->getUserIndex() == kBody) {
            auto* b = static_cast<BodyProxy*>(o->getUserPointer());
            if (b->children.empty()) return nullptr;
            if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size()))
                childIndex = 0;
            return b->children[static_cast<std::size_t>(childIndex)];
        }
        return nullptr;
    }

    // ---- Picking ----
    // Along the rays in order, the first that meets anything decides; a ray whose answer
    // still holds is not cast again unless `fresh`.
    GameObject* Pick(Pointer& p, const std::vector<PickRay>& rays, bool fresh);
    void ProcessPointer(int id, const Vector2& pos, bool down, bool held, bool up, bool transient);
};

// Bullet asks this when two bounding boxes begin to overlap, and the answer holds for as long as
// the pair exists. A changed layer matrix therefore needs ReaddAll to be asked again.
bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                         btBroadphaseProxy* p1) const {
    struct Side {
        int layer = 0;
        const Rigidbody* actor = nullptr;
        bool dynamic = false, trigger = false, empty = false;
    };
    // Reduces both kinds of object to the same facts. The actor is the Rigidbody behind the
    // object, or null for a static collider. Objects that are not own colliders are read as
    // bodies, since these are the two kinds this world adds.
    auto describe = [](btBroadphaseProxy* p) {
        Side s;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o->getUserIndex() == kOwnCollider) {
            auto* c = static_cast<ColliderProxy*>(o->getUserPointer());
            s.layer = c->layer;
            s.actor = c->attached;
            s.trigger = c->key.trigger;
            s.dynamic = false;
        } else {
            auto* b = static_cast<BodyProxy*>(o->getUserPointer());
            s.layer = b->layer;
            s.actor = b->rb;
            s.dynamic = !b->kinematic;
            // Such a body uses the placeholder sphere, which exists to give it mass and inertia
            // and must not touch anything.
            s.empty = b->children.empty();
        }
        return s;
    };
    Side a = describe(p0), b = describe(p1);
    if (a.empty || b.empty) return false;
    if (!a.actor && !b.actor) return false;           // static against static
    if (a.actor && a.actor == b.actor) return false;  // parts of one body
    // This drops kinematic against kinematic and kinematic against static, where neither side can
    // be pushed. A trigger on either side keeps the pair, because its overlap still has to be
    // reported.
    if (!a.dynamic && !b.dynamic && !a.trigger && !b.trigger) return false;  // nothing would happen
    return Collides(a.layer, b.layer);
}

// ---- Registration ----

void PhysicsWorld::Impl::AddCollider(Collider& c) {
    ++pickStructure;
    if (c.proxy_) return;
    auto p = std::make_unique<ColliderProxy>();
    p->collider = &c;
    if (dynamic_cast<const BoxCollider*>(&c))
        p->kind = ShapeType::Box;
    else if (dynamic_cast<const SphereCollider*>(&c))
        p->kind = ShapeType::Sphere;
    else if (dynamic_cast<const CapsuleCollider*>(&c))
        p->kind = ShapeType::Capsule;
    else if (dynamic_cast<const MeshCollider*>(&c))
        p->kind = ShapeType::Mesh;
    p->id = c.id();
    p->index = colliders.size();
    c.proxy_ = p.get();
    colliders.push_back(std::move(p));
    synced = false;
}

void PhysicsWorld::Impl::DetachFromWorld(ColliderProxy& p) {
    ++pickStructure;
    if (p.object) {
        dynamics.removeCollisionObject(p.object.get());
        p.object.reset();
    }
    if (p.body) {
        p.body->dirty = true;
        std::erase(p.body->children, &p);
        p.body = nullptr;
        p.childIndex = -1;
    }
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
    ++pickStructure;
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    DetachFromWorld(*p);
    c.proxy_ = nullptr;
    std::size_t i = p->index;
    if (i + 1 != colliders.size()) {
        colliders[i] = std::move(colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();  // frees the shape after the objects using it are gone
    synced = false;
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    ++pickStructure;
    if (rb.proxy_) return;
    auto b = std::make_unique<BodyProxy>();
    b->rb = &rb;
    b->id = rb.id();
    b->index = bodies.size();
    rb.proxy_ = b.get();
    bodies.push_back(std::move(b));
    ++attachGeneration;
    synced = false;
}

void PhysicsWorld::Impl::DestroyBody(BodyProxy& b) {
    ++pickStructure;
    if (b.body) dynamics.removeRigidBody(b.body.get());
    b.body.reset();
    b.compound.reset();
    for (ColliderProxy* c : b.children) {
        c->body = nullptr;
        c->childIndex = -1;
        c->built = false;  // rebuilt as whatever it is now
    }
    b.children.clear();
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    ++pickStructure;
    BodyProxy* b = rb.proxy_;
    if (!b) return;
    SettleDrawnPose(*b);  // a body that stops simulating is left where it really was
    DestroyBody(*b);
    rb.proxy_ = nullptr;
    for (auto& c : colliders)
        if (c->attached == &rb) {
            c->attached = nullptr;
            c->built = false;
            if (c->object) {
                dynamics.removeCollisionObject(c->object.get());
                c->object.reset();
            }
        }
    std::size_t i = b->index;
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    ++attachGeneration;
    synced = false;
}

// ---- Shapes ----

ShapeKey PhysicsWorld::Impl::MakeKey(const ColliderProxy& p) const {
    const Collider& c = *p.collider;
    const Transform& t = c.transform();
    ShapeKey k;
    k.scale = t.lossyScale();
    k.trigger = c.isTrigger;
    k.layer = c.gameObject()->layer();
    if (p.kind == ShapeType::Box) {
        const auto* box = static_cast<const BoxCollider*>(&c);
        k.type = ShapeType::Box;
        k.center = box->center;
        k.size = box->size;
    } else if (p.kind == ShapeType::Sphere) {
        const auto* sphere = static_cast<const SphereCollider*>(&c);
        k.type = ShapeType::Sphere;
        k.center = sphere->center;
        k.radius = sphere->radius;
    } else if (p.kind == ShapeType::Capsule) {
        const auto* capsule = static_cast<const CapsuleCollider*>(&c);
        k.type = ShapeType::Capsule;
        k.center = capsule->center;
        k.radius = capsule->radius;
        k.height = capsule->height;
        k.direction = Clamp(capsule->direction, 0, 2);
    } else if (p.kind == ShapeType::Mesh) {
        const auto* mesh = static_cast<const MeshCollider*>(&c);
        k.type = ShapeType::Mesh;
        k.convex = mesh->convex || (p.attached && !c.isTrigger && !p.attached->isKinematic) ||
                   (p.attached && c.isTrigger);
        if (p.meshHash == 0 || mesh->vertices != p.hashedVertices ||
            mesh->indices != p.hashedIndices) {
            std::uint64_t h = 1469598103934665603ull;
            h = HashBytes(mesh->vertices.data(), mesh->vertices.size() * sizeof(Vector3), h);
            h = HashBytes(mesh->indices.data(), mesh->indices.size() * sizeof(int), h);
            p.hashedVertices = mesh->vertices;
            p.hashedIndices = mesh->indices;
            p.meshHash = h;
        }
        k.meshHash = p.meshHash;
    }
    if (p.attached && !c.isTrigger) {
        // Placement inside the body's compound.
        // Composed from the local poses up to the body, not from world poses, so that the
        // key stays bit-identical while the body moves and the compound is not rebuilt.
        const Transform& bt = p.attached->transform();
        Vector3 pos = k.center;
        Quaternion rot(1, 0, 0, 0);
        for (const Transform* x = &t; x && x != &bt; x = x->parent()) {
            pos = x->localPosition() + x->localRotation() * (x->localScale() * pos);
            rot = x->localRotation() * rot;
        }
        k.localPosition = pos * bt.lossyScale();
        k.localRotation = rot;
    }
    return k;
}

void PhysicsWorld::Impl::BuildShape(ColliderProxy& p) {
    ++pickStructure;
    const ShapeKey& k = p.key;
    p.shape.reset();
    p.mesh.reset();
    Vector3 s = glm::abs(k.scale);
    switch (k.type) {
        case ShapeType::Box: {
            Vector3 half = glm::max(glm::abs(k.size) * s * 0.5f, Vector3(0.0005f));
            auto box = std::make_unique<btBoxShape>(Bt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(0.04f, minHalf * 0.25f));  // thin boards keep their thickness
            p.shape = std::move(box);
            break;
        }
        case ShapeType::Sphere:
            p.shape = std::make_unique<btSphereShape>(
                std::max(std::abs(k.radius) * detail::MaxAbs(s), 1e-4f));
            break;
        case ShapeType::Capsule: {
            int a = k.direction;
            float r = std::max(std::abs(k.radius) * detail::MaxAbs(s[(a + 1) % 3], s[(a + 2) % 3]),
                               1e-4f);
            float cylinder = std::max(0.0f, std::abs(k.height) * s[a] - 2 * r);
            if (a == 0)
                p.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (a == 2)
                p.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                p.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            break;
        }
        case ShapeType::Mesh: {
            auto* mc = static_cast<const MeshCollider*>(p.collider);
            if (mc->vertices.empty()) break;
            if (k.convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vector3& v : mc->vertices)
                    hull->addPoint(Bt(v * k.scale), false);
                hull->recalcLocalAabb();
                hull->setMargin(0.01f);
                p.shape = std::move(hull);
            } else {
                auto mesh = std::make_unique<btTriangleMesh>();
                const auto& idx = mc->indices;
                const int n = static_cast<int>(mc->vertices.size());
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
                    if (idx[i] < 0 || idx[i] >= n || idx[i + 1] < 0 || idx[i + 1] >= n ||
                        idx[i + 2] < 0 || idx[i + 2] >= n)
                        continue;
                    mesh->addTriangle(Bt(mc->vertices[idx[i]] * k.scale),
                                      Bt(mc->vertices[idx[i + 1]] * k.scale),
                                      Bt(mc->vertices[idx[i + 2]] * k.scale));
                }
                if (mesh->getNumTriangles() == 0) break;
                p.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                p.mesh = std::move(mesh);
            }
            break;
        }
        case ShapeType::None:
            break;
    }
}

// Moves an existing own object without rebuilding it. The shape is centred on its own origin, so
// the collider's centre enters through the world position.
void PhysicsWorld::Impl::PoseOwnObject(ColliderProxy& p) {
    const Transform& t = p.collider->transform();
    p.object->setWorldTransform(Pose(t.TransformPoint(p.key.center), t.rotation()));
    // With both poses equal Bullet sees no motion from the old place to the new. The box update
    // after it is needed because a sleeping static object gets none during the step.
    p.object->setInterpolationWorldTransform(p.object->getWorldTransform());
    dynamics.updateSingleAabb(p.object.get());
}

void PhysicsWorld::Impl::BuildOwnObject(ColliderProxy& p) {
    ++pickStructure;
    if (p.object) {
        dynamics.removeCollisionObject(p.object.get());
        p.object.reset();
    }
    if (!p.shape) return;
    p.object = std::make_unique<btCollisionObject>();
    p.object->setCollisionShape(p.shape.get());
    p.object->setUserPointer(&p);
    p.object->setUserIndex(kOwnCollider);
    int flags = p.key.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    // A trigger that is part of a body is moved every step, so it is kinematic (active);
    // anything else here is static.
    flags |=
        p.attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    p.object->setCollisionFlags(flags);
    p.object->setFriction(0.6f);
    const Transform& t = p.collider->transform();
    p.object->setWorldTransform(Pose(t.TransformPoint(p.key.center), t.rotation()));
    p.object->setInterpolationWorldTransform(p.object->getWorldTransform());
    dynamics.addCollisionObject(p.object.get(), -1, -1);
    if (p.attached)
        p.object->forceActivationState(DISABLE_DEACTIVATION);
    else
        p.object->forceActivationState(
            ISLAND_SLEEPING);  // keeps static boxes out of per-step updates
}

void PhysicsWorld::Impl::BuildBody(BodyProxy& b) {
    ++pickStructure;
    Rigidbody& rb = *b.rb;
    SettleDrawnPose(b);  // rebuilt where the simulation had it, not where it was drawn
    if (b.body) dynamics.removeRigidBody(b.body.get());
    b.body.reset();
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderProxy* c = b.children[i];
        c->childIndex = static_cast<int>(i);
        b.compound->addChildShape(Pose(c->key.localPosition, c->key.localRotation), c->shape.get());
    }
    b.kinematic = rb.isKinematic;
    b.layer = rb.gameObject()->layer();
    float mass = b.kinematic ? 0.0f : std::max(rb.mass, 1e-6f);
    btCollisionShape* shape = b.compound.get();
    if (b.children.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.5f);
        shape = b.placeholder.get();
    }
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    const Transform& t = rb.transform();
    info.m_startWorldTransform = Pose(t.position(), t.rotation());
    b.body = std::make_unique<btRigidBody>(info);
    b.previousPose = info.m_startWorldTransform;
    b.drawnBetween = false;
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBody);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.kinematic)
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    // Continuous collision: a body that moves more than half its smallest extent in a step
    // is swept, so small fast bodies cannot pass through thin colliders.
    if (!b.kinematic && !b.children.empty()) {
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        float minExt = std::max(1e-3f, std::min({ext.x(), ext.y(), ext.z()}));
        // Bullet sweeps only convex shapes, never a compound, so the sweep is done here.
        b.ccdThreshold = minExt * 0.5f;
        b.ccdRadius = minExt * 0.8f;
    } else {
        b.ccdThreshold = b.ccdRadius = 0;
    }
    dynamics.addRigidBody(b.body.get(), -1, -1);
    if (!b.kinematic) {
        b.body->setLinearVelocity(Bt(rb.velocity));
        b.body->setAngularVelocity(Bt(rb.angularVelocity));
    }
    b.writtenVelocity = rb.velocity;
    b.writtenAngular = rb.angularVelocity;
    b.writtenHash = detail::ChainHash(t);
    b.appliedMass = rb.mass;
    b.dirty = false;
}

// Carries what changed on the component into Bullet: pose first, then mass, constraints, gravity
// and velocities. Queries call it with `step` false, which stops before the accumulated forces so
// that these stay pending until a real step.
void PhysicsWorld::Impl::PushBodyState(BodyProxy& b, float dt, bool step) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const Transform& t = rb.transform();
    // A kinematic body takes its pose from the transform on each sync. Forces do not act on it, so
    // pending ones are dropped instead of bursting out when it later becomes dynamic.
    if (b.kinematic) {
        // The interpolation pose keeps the last step's, so Bullet derives the velocity with
        // which a moving kinematic body pushes others.
        body.setWorldTransform(Pose(t.position(), t.rotation()));
        dynamics.updateSingleAabb(&body);
        rb.pending_ = {};
        return;
    }
    std::uint64_t h = detail::ChainHash(t);
    if (h != b.writtenHash) {  // moved by code: teleport
        body.setWorldTransform(Pose(t.position(), t.rotation()));
        body.setInterpolationWorldTransform(body.getWorldTransform());
        dynamics.updateSingleAabb(&body);
        b.writtenHash = h;
        b.previousPose = body.getWorldTransform();  // a teleport is not drawn as a flight
        b.drawnBetween = false;
    }
    if (rb.mass != b.appliedMass && b.compound && !b.children.empty()) {
        float mass = std::max(rb.mass, 1e-6f);
        btVector3 inertia;
        b.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        // Bullet caches the inverse inertia in world space. It is refreshed here because the
        // angular impulse below already uses it in this same call.
        body.updateInertiaTensor();
        b.appliedMass = rb.mass;
    }
    // A factor of 0 blocks an axis and 1 leaves it free: kFreezePositionY gives a linear factor of
    // (1, 0, 1). freezeRotation adds the three rotation bits to this local copy, so the
    // component's own flags stay as they were set.
    int cons = rb.constraints;
    body.setLinearFactor(btVector3(cons & kFreezePositionX ? 0 : 1, cons & kFreezePositionY ? 0 : 1,
                                   cons & kFreezePositionZ ? 0 : 1));
    if (rb.freezeRotation) cons |= kFreezeRotation;
    body.setAngularFactor(btVector3(cons & kFreezeRotationX ? 0 : 1,
                                    cons & kFreezeRotationY ? 0 : 1,
                                    cons & kFreezeRotationZ ? 0 : 1));
    body.setGravity(rb.useGravity ? Bt(S().gravity) : btVector3(0, 0, 0));
    // The comparison is exact because WriteBack stores the same value in the field and in its
    // copy. A difference therefore means that code assigned a velocity, and only then is Bullet's
    // value replaced.
    if (rb.velocity != b.writtenVelocity) body.setLinearVelocity(Bt(rb.velocity));
    if (rb.angularVelocity != b.writtenAngular) body.setAngularVelocity(Bt(rb.angularVelocity));
    b.writtenVelocity = rb.velocity;
    b.writtenAngular = rb.angularVelocity;
    if (!step) return;
    const Rigidbody::Pending& f = rb.pending_;
    float invMass = body.getInvMass();
    btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
    // Instant and per-mass terms become one change of velocity. At mass 2 an impulse of 4 adds 2,
    // and an acceleration of 10 over a step of 0.02 adds 0.2. The factor removes frozen axes,
    // which setLinearVelocity would not do by itself.
    btVector3 v = body.getLinearVelocity() +
                  Bt(f.velocityChange + f.impulse * invMass + f.acceleration * dt) * lf;
    body.setLinearVelocity(v);
    // Same for rotation, except that an angular impulse goes through the inverse inertia tensor,
    // so the result depends on the body's shape and current orientation.
    btVector3 w =
        body.getAngularVelocity() + (Bt(f.angularVelocityChange + f.angularAcceleration * dt) +
                                     body.getInvInertiaTensorWorld() * Bt(f.angularImpulse)) *
                                        af;
    body.setAngularVelocity(w);
    // Force and torque are handed to Bullet, which divides by mass or inertia, integrates them
    // over the step and clears them afterwards. The pending record can therefore be emptied
    // straight away.
    body.applyCentralForce(Bt(f.force));
    body.applyTorque(Bt(f.torque));
    rb.pending_ = {};
    // Taken after the instant changes, so a contact reports the speed the body really had on
    // entering the step. If the last sweep stopped the body, the speed of that impact is used once
    // instead.
    b.preVelocity = b.hasImpact ? Glm(b.impactVelocity) : Glm(body.getLinearVelocity());
    b.hasImpact = false;
}

void PhysicsWorld::Impl::ReaddAll() {
    ++pickStructure;
    // The pair filter is consulted only when a pair first appears; re-adding every object
    // makes a changed layer matrix apply to pairs that already overlap.
    for (auto& c : colliders)
        if (c->object) {
            dynamics.removeCollisionObject(c->object.get());
            dynamics.addCollisionObject(c->object.get(), -1, -1);
            c->object->forceActivationState(c->attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        }
    for (auto& b : bodies)
        if (b->body) {
            dynamics.removeRigidBody(b->body.get());
            dynamics.addRigidBody(b->body.get(), -1, -1);
            b->body->forceActivationState(DISABLE_DEACTIVATION);
        }
}

// Brings Bullet into line with the components, before a step or a query. Colliders go first since
// they decide which bodies are dirty; bodies are rebuilt and updated next; a changed layer matrix
// is applied last, when the objects exist. With `step` false no pending force is used up.
void PhysicsWorld::Impl::Sync(float dt, bool step) {
    // Bodies whose kind or layer changed are rebuilt.
    for (auto& b : bodies)
        if (b->body &&
            (b->rb->isKinematic != b->kinematic || b->rb->gameObject()->layer() != b->layer))
            b->dirty = true;

    for (auto& up : colliders) {
        ColliderProxy& p = *up;
        const Transform& t = p.collider->transform();
        std::uint64_t h = detail::ChainHash(t);
        bool moved = h != p.chainHash;
        // The shortcut for a collider that stands still: same transform chain, same set of bodies,
        // same trigger flag and layer, and no rebuild due for its body.
        if (!moved && p.built && p.attachGeneration == attachGeneration &&
            !p.collider->isTrigger == !p.key.trigger &&
            p.collider->gameObject()->layer() == p.layer && !(p.body && p.body->dirty))
            continue;
        p.chainHash = h;
        Rigidbody* attached = p.collider->attachedRigidbody();
        if (attached && !attached->proxy_) attached = nullptr;  // not registered here
        p.attachGeneration = attachGeneration;
        ShapeKey key = MakeKey(p);
        // Solid parts join the body's compound, while a trigger keeps an object of its own even
        // when a body carries it.
        BodyProxy* wantBody = attached && !p.collider->isTrigger ? attached->proxy_ : nullptr;
        bool shapeChanged = !p.built || !(key == p.key) || attached != p.attached;
        bool placementChanged =
            wantBody != p.body || (!wantBody && !p.object && p.shape == nullptr);
        if (shapeChanged || placementChanged) {
            DetachFromWorld(p);
            p.attached = attached;
            p.key = key;
            p.layer = key.layer;
            BuildShape(p);
            p.built = true;
            if (wantBody) {
                if (p.shape) {
                    p.body = wantBody;
                    // The shape just built is not in the compound yet. The body loop below
                    // collects the children and rebuilds it within this same sync.
                    wantBody->dirty = true;
                }
            } else {
                BuildOwnObject(p);
            }
        } else if (p.object && moved) {
            PoseOwnObject(p);
        }
    }

    for (auto& b : bodies) {
        if (b->dirty || !b->body) {
            // Children in registration order, so the compound is the same on every run.
            b->children.clear();
            for (auto& c : colliders)
                if (c->body == b.get()) b->children.push_back(c.get());
            BuildBody(*b);
        }
        PushBodyState(*b, dt, step);
    }

    // At the first sync the world holds version 0 and its objects have just been added under the
    // current matrix, so the version is noted and nothing is re-added.
    if (S().matrixVersion != matrixVersion) {
        if (matrixVersion != 0) ReaddAll();
        matrixVersion = S().matrixVersion;
    }
    synced = true;
}

// ---- After the step ----

namespace {
// The nearest solid collider a moving sphere meets, skipping its own body, triggers and
// layers it does not collide with, and surfaces it is leaving.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self = nullptr;
    int layer = 0;
    btVector3 motion;
    SweepCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), motion(to - from) {}
    // Decides what can stop a fast body. The swept body, its own colliders, triggers, ignored
    // layers and bodies without colliders are passed over before Bullet does the exact test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        if (o->getUserIndex() == kOwnCollider) {
            auto* c = static_cast<ColliderProxy*>(o->getUserPointer());
            return !c->key.trigger && Collides(layer, c->layer) &&
                   !(c->attached && c->attached->proxy_ && c->attached->proxy_->body.get() == self);
        }
        if (o->getUserIndex() == kBody) {
            auto* b = static_cast<BodyProxy*>(o->getUserPointer());
            return !b->children.empty() && Collides(layer, b->layer);
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        // A normal pointing along the motion belongs to a surface the body is leaving or sliding
        // past. Returning the current closest fraction leaves the search range as it was, so the
        // hit is ignored.
        if (n.dot(motion) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

// A small body that moved through something within one step is put back where it first
// touched it; the next step's contacts then stop it as if it had been caught in time.
void PhysicsWorld::Impl::SweepFastBodies() {
    // Runs between Bullet's step and WriteBack, so the corrected pose and velocity are what the
    // components receive. Kinematic bodies and bodies without colliders have radius 0 and are
    // skipped.
    for (auto& b : bodies) {
        if (!b->body || b->kinematic || b->ccdRadius <= 0) continue;
        btTransform to = b->body->getWorldTransform();
        btVector3 from = b->preStepOrigin;
        // At speed 50 and a step of 0.02 a body covers 1 unit; a ball with a threshold of 0.05 is
        // swept then, while at speed 2 it covers 0.04 and is not.
        if ((to.getOrigin() - from).length() <= b->ccdThreshold) continue;
        btSphereShape sphere(b->ccdRadius);
        SweepCallback cb(from, to.getOrigin());
        cb.self = b->body.get();
        cb.layer = b->layer;
        // The end rotation is used for both poses, so the sweep covers the straight path and not
        // the turning during the step.
        dynamics.convexSweepTest(&sphere, btTransform(to.getRotation(), from), to, cb);
        if (!cb.hasHit()) {
            NoteCrossedTriggers(*b, from, to);
            continue;
        }
        // The sphere sits at the body's origin; back off by how far the shape reaches ahead
        // of it, so that the front of a long body touches the surface instead of entering it.
        btVector3 motion = to.getOrigin() - from;
        float length = motion.length();
        btVector3 dir = motion / length;
        btVector3 lo, hi;
        b->compound->getAabb(btTransform::getIdentity(), lo, hi);
        // The transposed rotation is the inverse one and brings the direction into the body's
        // frame, where the compound's box lies along the axes.
        btVector3 local = to.getBasis().transpose() * dir;
        btVector3 mid = (lo + hi) * 0.5f, ext = (hi - lo) * 0.5f;
        // Distance from the origin to the front of the box along the motion. A box with half
        // extents (0.1, 0.1, 1) moving along Z reaches 1. Its sweep radius is 0.08, so it is held
        // back by 0.92: a hit at half of a path of 4 gives 2 - 0.92 + 0.002 = 1.082.
        float reach = local.dot(mid) + std::abs(local.x()) * ext.x() +
                      std::abs(local.y()) * ext.y() + std::abs(local.z()) * ext.z();
        // A hair of overlap so that the next step's narrow phase certainly reports the touch.
        const float overlap = std::min(0.002f, b->ccdRadius * 0.5f);
        // Clamped at 0 so that a long body starting close to the surface stays where it was
        // instead of being pushed backwards.
        float travel = std::max(0.0f, cb.m_closestHitFraction * length -
                                          std::max(0.0f, reach - b->ccdRadius) + overlap);
        to.setOrigin(from + dir * travel);
        // Caught at the surface, the body loses the speed it had into it (no bounce); the
        // contact reported next step still tells the speed of the impact.
        btVector3 v = b->body->getLinearVelocity();
        btVector3 n = cb.m_hitNormalWorld.normalized();
        b->impactVelocity = v;
        b->hasImpact = true;
        // Only the part of the velocity going into the surface is removed. For v = (3, -10, 0) and
        // n = (0, 1, 0) the dot product is -10 and (3, 0, 0) remains, so the body can still slide.
        if (v.dot(n) < 0) b->body->setLinearVelocity(v - n * v.dot(n));
        b->body->setWorldTransform(to);
        b->body->setInterpolationWorldTransform(to);
        dynamics.updateSingleAabb(b->body.get());
        // `to` is now the shortened end pose, so triggers behind the surface that stopped the body
        // are not counted as crossed.
        NoteCrossedTriggers(*b, from, to);
    }
}

namespace {
// Every trigger a moving sphere meets.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
    int layer = 0;
    std::vector<ColliderProxy*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() != kOwnCollider) return false;
        auto* c = static_cast<ColliderProxy*>(o->getUserPointer());
        return c->key.trigger && Collides(layer, c->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        auto* c = static_cast<ColliderProxy*>(r.m_hitCollisionObject->getUserPointer());
        // One trigger may be reported more than once, for instance by several triangles of a mesh,
        // so duplicates are dropped here.
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 1;  // keep looking: every trigger along the way counts
    }
};
}  // namespace

// Remembers triggers on the path of a fast body, since the contact test at the end of the step may
// miss them. The body's first child stands for the whole body in the events, and triggers carried
// by the same body are left out.
void PhysicsWorld::Impl::NoteCrossedTriggers(BodyProxy& b, const btVector3& from,
                                             const btTransform& to) {
    if (b.children.empty()) return;
    btSphereShape sphere(b.ccdRadius);
    TriggerSweep cb;
    cb.layer = b.layer;
    dynamics.convexSweepTest(&sphere, btTransform(to.getRotation(), from), to, cb);
    for (ColliderProxy* t : cb.found)
        if (t->attached != b.rb) crossed.emplace_back(b.children.front(), t);
}

// Applies drag and copies pose and velocities from Bullet to the components of dynamic bodies. The
// written* copies are refreshed along with them, so the next sync does not mistake these writes
// for changes made by game code.
void PhysicsWorld::Impl::WriteBack(float dt) {
    for (auto& b : bodies) {
        if (!b->body || b->kinematic) continue;
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        // With drag 1 and a step of 0.02 the factor is 1 / 1.02, about 0.98. This form stays above
        // zero however large the drag, so it cannot reverse the motion; negative drag counts as
        // none.
        btVector3 v = body.getLinearVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.drag) * dt));
        btVector3 w =
            body.getAngularVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * dt));
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        const btTransform& tr = body.getWorldTransform();
        Transform& t = rb.transform();
        t.SetPositionAndRotation(Glm(tr.getOrigin()), Glm(tr.getRotation()));
        b->writtenHash = detail::ChainHash(t);
        rb.velocity = Glm(v);
        rb.angularVelocity = Glm(w);
        b->writtenVelocity = rb.velocity;
        b->writtenAngular = rb.angularVelocity;
    }
}

// ---- Interpolation ----

namespace {
// Whether a transform drawn between steps is still at the place it was drawn (code may have
// turned it since).
bool DrawnPlaceKept(const BodyProxy& b, const Vector3& now) {
    const float tolerance = 1e-5f * std::max(1.0f, glm::length(b.drawnPosition));
    return glm::length(now - b.drawnPosition) <= tolerance;
}
}  // namespace

// Puts the simulation pose back into a transform that shows a pose between steps, unless
// code has moved the transform since (the next sync then teleports the body there).
void PhysicsWorld::Impl::SettleDrawnPose(BodyProxy& b) {
    if (!b.drawnBetween) return;
    b.drawnBetween = false;
    if (!b.body) return;
    Transform& t = b.rb->transform();
    const btTransform& tr = b.body->getWorldTransform();
    if (detail::ChainHash(t) != b.writtenHash) {
        // Code changed the drawn transform. A new place is a teleport (the next push moves the
        // body there); a turn alone (an arrow kept facing its flight) is taken where the
        // simulation has the body, not where it was drawn a fraction of a step behind.
        if (!DrawnPlaceKept(b, t.position())) return;
        btTransform pose(Bt(t.rotation()), tr.getOrigin());
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.previousPose.setRotation(pose.getRotation());
        dynamics.updateSingleAabb(b.body.get());
        t.SetPositionAndRotation(Glm(pose.getOrigin()), t.rotation());
        b.writtenHash = detail::ChainHash(t);
        return;
    }
    t.SetPositionAndRotation(Glm(tr.getOrigin()), Glm(tr.getRotation()));
    b.writtenHash = detail::ChainHash(t);
}

// Shows each interpolated dynamic body `fraction` of the way from its pose before the last
// step to its pose after it. The simulation is not touched, so it stays deterministic.
void PhysicsWorld::Impl::DrawBetweenSteps(float fraction) {
    for (auto& b : bodies) {
        if (!b->body || b->kinematic) continue;
        Rigidbody& rb = *b->rb;
        if (rb.isKinematic || rb.interpolation != RigidbodyInterpolation::Interpolate) continue;
        Transform& t = rb.transform();
        if (detail::ChainHash(t) != b->writtenHash) continue;  // moved by code: teleports next
        const btTransform& to = b->body->getWorldTransform();
        const btTransform& from = b->previousPose;
        if (from == to && !b->drawnBetween) continue;  // at rest: nothing to draw
        btVector3 origin = from.getOrigin().lerp(to.getOrigin(), fraction);
        btQuaternion rotation = from.getRotation().slerp(to.getRotation(), fraction);
        t.SetPositionAndRotation(Glm(origin), Glm(rotation));
        b->writtenHash = detail::ChainHash(t);
        b->drawnBetween = true;
        b->drawnPosition = t.position();
    }
}

bool detail::SimulationPose(const Rigidbody& rb, Vector3& position, Quaternion& rotation) {
    const BodyProxy* b = rb.proxy_;
    if (!b || !b->body || b->kinematic || !b->drawnBetween) return false;
    const btTransform& tr = b->body->getWorldTransform();
    if (detail::ChainHash(rb.transform()) != b->writtenHash) {
        // Turned by code since it was drawn: still where the simulation has it, facing anew.
        if (!DrawnPlaceKept(*b, rb.transform().position())) return false;
        position = Glm(tr.getOrigin());
        rotation = rb.transform().rotation();
        return true;
    }
    position = Glm(tr.getOrigin());
    rotation = Glm(tr.getRotation());
    return true;
}

// Gathers Bullet's contact points by collider pair, compares the pairs with the last step and
// appends the events. It also replaces `pairs`, so it must run once per step, after the sweep has
// filled `crossed`.
void PhysicsWorld::Impl::CollectContacts(std::vector<ContactEvent>& events) {
    struct Touch {
        ColliderProxy *a = nullptr, *b = nullptr;
        float minDistance = 1e30f;
        std::vector<ContactPoint> points;  // as seen from a
    };
    // Ordered by id key, so events come out in the same order on each run. Several manifolds of
    // one pair merge into a single entry.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Touch> now;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* c0 = Resolve(m->getBody0(), pt.m_index0);
            ColliderProxy* c1 = Resolve(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            std::uint64_t k0 = Key(c0->id), k1 = Key(c1->id);
            // The collider with the smaller key becomes side a: for keys 7 and 3 the sides are
            // exchanged. Points, normals and stored pairs all rely on this order, so the normal is
            // negated along with it.
            bool swap = k1 < k0;
            auto key = swap ? std::make_pair(k1, k0) : std::make_pair(k0, k1);
            Touch& touch = now[key];
            touch.a = swap ? c1 : c0;
            touch.b = swap ? c0 : c1;
            touch.minDistance = std::min(touch.minDistance, float(pt.getDistance()));
            ContactPoint cp;
            cp.point = Glm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // The normal on B points from B toward A: "from the other toward this" for A.
            Vector3 normal = Glm(pt.m_normalWorldOnB);
            cp.normal = swap ? -normal : normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = touch.a->collider;
            cp.otherCollider = touch.b->collider;
            touch.points.push_back(cp);
        }
    }
    // Speed on entering the step, or zero for a collider without a body.
    auto velocityOf = [](ColliderProxy* c) {
        return c->attached && c->attached->proxy_ ? c->attached->proxy_->preVelocity : Vector3(0);
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, PairState> next;
    for (auto& [key, touch] : now) {
        // A trigger pair counts when either side belongs to a body. A solid pair needs a dynamic
        // body on at least one side, so kinematic and static parts alone raise nothing.
        bool trigger = touch.a->key.trigger || touch.b->key.trigger;
        bool wanted = trigger ? (touch.a->attached || touch.b->attached)
                              : ((touch.a->attached && !touch.a->attached->isKinematic) ||
                                 (touch.b->attached && !touch.b->attached->isKinematic));
        if (!wanted) continue;
        auto old = pairs.find(key);
        // A pair whose trigger setting has changed counts as new. The distance limit depends on
        // this: at a gap of 0.005 a known pair stays (limit 0.01), while a new one is not yet
        // reported (limit 0.001).
        bool was = old != pairs.end() && old->second.trigger == trigger;
        // Enter on touching; stay until clearly apart, so resting contacts do not flicker.
        if (touch.minDistance > (was ? 0.01f : 0.001f)) continue;
        next[key] = {touch.a->collider, touch.b->collider, trigger};
        ContactEvent e{was ? Phase::Stay : Phase::Enter,
                       trigger,
                       touch.a->collider,
                       touch.b->collider,
                       trigger ? std::vector<ContactPoint>{} : std::move(touch.points),
                       velocityOf(touch.a),
                       velocityOf(touch.b)};
        events.push_back(std::move(e));
    }
    // What was touching and is not in the new set has ended. If either collider has been
    // destroyed, its Ref is empty and no exit is raised for the pair.
    for (auto& [key, state] : pairs)
        if (!next.count(key) && state.a && state.b)
            events.push_back(
                {Phase::Exit, state.trigger, state.a, state.b, {}, Vector3(0), Vector3(0)});
    // A trigger passed through between two steps, touching it at neither: enter and exit now.
    std::set<std::pair<std::uint64_t, std::uint64_t>> told;
    // Pairs with contact points now, or already touching after the last step, are handled above,
    // so they are skipped here. `told` allows one enter and exit per pair. The raw proxy pointers
    // are still valid because no hook has run since they were noted.
    for (auto [c, t] : crossed) {
        std::uint64_t kc = Key(c->id), kt = Key(t->id);
        auto key = kc < kt ? std::make_pair(kc, kt) : std::make_pair(kt, kc);
        if (now.count(key) || pairs.count(key) || !told.insert(key).second) continue;
        ColliderProxy* a = kc < kt ? c : t;
        ColliderProxy* b = kc < kt ? t : c;
        events.push_back(
            {Phase::Enter, true, a->collider, b->collider, {}, Vector3(0), Vector3(0)});
        events.push_back({Phase::Exit, true, a->collider, b->collider, {}, Vector3(0), Vector3(0)});
    }
    crossed.clear();
    pairs = std::move(next);
}

void PhysicsWorld::Impl::Step2D(float dt, std::vector<ContactEvent2D>& events) {
    for (Rigidbody2D* rb : bodies2D) {
        if (!rb->isKinematic) rb->velocity += S().gravity2D * rb->gravityScale * dt;
        if (rb->velocity != Vector2(0))
            rb->transform().Translate(Vector3(rb->velocity * dt, 0), Space::World);
        if (rb->angularVelocity != 0)
            rb->transform().Rotate(Vector3(0, 0, 1), rb->angularVelocity * dt, Space::World);
    }
    struct Item {
        Collider2D* c;
        Rigidbody2D* rb;
        detail::Shape2D shape;
    };
    std::vector<Item> items;
    bool anyBody = false;
    // Without a live 2D body there are no 2D contacts: the colliders (often a screen's
    // buttons) are not even looked at.
    if (!bodies2D.empty())
        for (Collider2D* c : colliders2D) {
            Rigidbody2D* rb = c->attachedRigidbody();
            anyBody = anyBody || rb;
            items.push_back({c, rb, {}});
        }
    std::map<std::pair<std::uint64_t, std::uint64_t>, Pair2DState> next;
    if (anyBody) {
        for (Item& it : items)
            it.shape = detail::MakeShape2D(*it.c);
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                Item *a = &items[i], *b = &items[j];
                if (!a->rb && !b->rb) continue;
                if (a->rb && a->rb == b->rb) continue;
                if (!Collides(a->c->gameObject()->layer(), b->c->gameObject()->layer())) continue;
                Vector2 normal;
                if (!detail::Overlap2D(a->shape, b->shape, normal)) continue;
                std::uint64_t ka = Key(a->c->id()), kb = Key(b->c->id());
                if (kb < ka) {
                    std::swap(a, b);
                    std::swap(ka, kb);
                    normal = -normal;
                }
                auto key = std::make_pair(ka, kb);
                bool trigger = a->c->isTrigger || b->c->isTrigger;
                auto old = pairs2D.find(key);
                bool was = old != pairs2D.end() && old->second.trigger == trigger;
                next[key] = {a->c, b->c, trigger};
                if (was && !trigger) continue;  // there is no 2D collision-stay hook
                events.push_back({was ? Phase::Stay : Phase::Enter, trigger, a->c, b->c, normal,
                                  (a->shape.center + b->shape.center) * 0.5f,
                                  a->rb ? a->rb->velocity : Vector2(0),
                                  b->rb ? b->rb->velocity : Vector2(0)});
            }
        }
    }
    for (auto& [key, state] : pairs2D)
        if (!next.count(key) && state.a && state.b)
            events.push_back({Phase::Exit, state.trigger, state.a, state.b, {}, {}, {}, {}});
    pairs2D = std::move(next);
}

namespace {

// Calls `hook` on every component of the collider's object and, when the body sits on
// another object, on that one's too. Each receiver is checked again just before its call:
// an earlier hook may have destroyed or deactivated anything.
template <class C, class F>
void DeliverTo(C* collider, GameObject* bodyObject, const char* name, const F& hook) {
    std::vector<GameObject*> objects{collider->gameObject()};
    if (bodyObject && bodyObject != objects.front()) objects.push_back(bodyObject);
    std::vector<Ref<GameObject>> refs(objects.begin(), objects.end());
    for (auto& ref : refs) {
        GameObject* go = ref.get();
        if (!go || go->isDestroyPending() || !go->activeInHierarchy()) continue;
        // The component list is copied as Refs first, because a hook may add or remove components
        // and upset a loop over the live list.
        std::vector<Ref<Component>> receivers;
        for (auto& c : go->components())
            receivers.emplace_back(c.get());
        for (auto& r : receivers) {
            Component* c = r.get();
            // Tests whether the object is active, not whether the component is enabled, so a
            // disabled component still gets contact hooks. Pointer hooks in SendPointer are
            // stricter.
            if (!c || c->isDestroyPending() || !c->gameObject()->activeInHierarchy()) continue;
            World::SafeCall(*c, name, [&] { hook(*c); });
        }
    }
}

}  // namespace

void PhysicsWorld::Impl::Dispatch(const std::vector<ContactEvent>& events,
                                  const std::vector<ContactEvent2D>& events2D) {
    // Each event is told twice, once from either side, with `self` and `other` exchanged. The Refs
    // and the attached body are read anew for each side, because hooks of the first side may have
    // destroyed or changed them.
    for (const ContactEvent& e : events) {
        // Either side may be gone by now (destroyed by an earlier callback of this list).
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break;
            Rigidbody* selfBody = self->attachedRigidbody();
            GameObject* bodyObject = selfBody ? selfBody->gameObject() : nullptr;
            if (e.trigger) {
                const char* name = e.phase == Phase::Enter  ? "OnTriggerEnter"
                                   : e.phase == Phase::Stay ? "OnTriggerStay"
                                                            : "OnTriggerExit";
                // Rechecked for each receiver, since one receiver's hook can destroy the other
                // collider before the next one is called.
                Ref<Collider> otherRef(other);
                DeliverTo(self, bodyObject, name, [&](Component& c) {
                    if (Collider* o = otherRef.get()) {
                        if (e.phase == Phase::Enter)
                            c.OnTriggerEnter(*o);
                        else if (e.phase == Phase::Stay)
                            c.OnTriggerStay(*o);
                        else
                            c.OnTriggerExit(*o);
                    }
                });
            } else {
                Collision col;
                col.collider = other;
                col.rigidbody = other->attachedRigidbody();
                col.gameObject = other->gameObject();
                // The other side's velocity minus this side's. If a falls at (0, -5, 0) onto a
                // resting b, then a is told (0, 5, 0) and b is told (0, -5, 0).
                col.relativeVelocity =
                    side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
                col.contacts = e.contacts;
                // The points were recorded as seen from a, so for side b the normals are turned
                // and the two colliders swapped in this copy; the event itself stays unchanged.
                if (side == 1)
                    for (ContactPoint& cp : col.contacts) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
                const char* name = e.phase == Phase::Enter  ? "OnCollisionEnter"
                                   : e.phase == Phase::Stay ? "OnCollisionStay"
                                                            : "OnCollisionExit";
                DeliverTo(self, bodyObject, name, [&](Component& c) {
                    if (e.phase == Phase::Enter)
                        c.OnCollisionEnter(col);
                    else if (e.phase == Phase::Stay)
                        c.OnCollisionStay(col);
                    else
                        c.OnCollisionExit(col);
                });
            }
        }
    }
    for (const ContactEvent2D& e : events2D) {
        for (int side = 0; side < 2; ++side) {
            Collider2D* self = side == 0 ? e.a.get() : e.b.get();
            Collider2D* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break;
            Rigidbody2D* selfBody = self->attachedRigidbody();
            GameObject* bodyObject = selfBody ? selfBody->gameObject() : nullptr;
            if (e.trigger) {
                const char* name = e.phase == Phase::Enter  ? "OnTriggerEnter2D"
                                   : e.phase == Phase::Stay ? "OnTriggerStay2D"
                                                            : "OnTriggerExit2D";
                Ref<Collider2D> otherRef(other);
                DeliverTo(self, bodyObject, name, [&](Component& c) {
                    if (Collider2D* o = otherRef.get()) {
                        if (e.phase == Phase::Enter)
                            c.OnTriggerEnter2D(*o);
                        else if (e.phase == Phase::Stay)
                            c.OnTriggerStay2D(*o);
                        else
                            c.OnTriggerExit2D(*o);
                    }
                });
            } else {
                Collision2D col;
                col.collider = other;
                col.otherCollider = self;
                col.rigidbody = other->attachedRigidbody();
                col.gameObject = other->gameObject();
                col.relativeVelocity =
                    side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
                // A 2D contact carries a single point, the midpoint between the two shape centres,
                // with the normal turned for side b. An exit has none.
                if (e.phase != Phase::Exit)
                    col.contacts.push_back({e.point, side == 0 ? e.normal : -e.normal});
                // Two names are enough because Step2D does not emit a stay event for solid 2D
                // pairs.
                const char* name =
                    e.phase == Phase::Exit ? "OnCollisionExit2D" : "OnCollisionEnter2D";
                DeliverTo(self, bodyObject, name, [&](Component& c) {
                    if (e.phase == Phase::Exit)
                        c.OnCollisionExit2D(col);
                    else
                        c.OnCollisionEnter2D(col);
                });
            }
        }
    }
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(world)) {}

// Takes the objects out of Bullet while the dynamics world still exists. The cleared proxy_ and
// registered_ marks let the components be added to another world later, since Add returns early
// when they are set.
PhysicsWorld::~PhysicsWorld() {
    // Components outlive the simulation objects: forget every link to them.
    for (auto& c : impl_->colliders) {
        if (c->object) impl_->dynamics.removeCollisionObject(c->object.get());
        c->object.reset();
        c->collider->proxy_ = nullptr;
    }
    for (auto& b : impl_->bodies) {
        if (b->body) impl_->dynamics.removeRigidBody(b->body.get());
        b->body.reset();
        b->rb->proxy_ = nullptr;
    }
    for (Collider2D* c : impl_->colliders2D)
        c->registered_ = false;
    for (Rigidbody2D* rb : impl_->bodies2D)
        rb->registered_ = false;
}

void PhysicsWorld::Add(Collider& c) {
    impl_->AddCollider(c);
}
void PhysicsWorld::Remove(Collider& c) {
    impl_->RemoveCollider(c);
}
void PhysicsWorld::Add(Rigidbody& rb) {
    impl_->AddBody(rb);
}
void PhysicsWorld::Remove(Rigidbody& rb) {
    impl_->RemoveBody(rb);
}
void PhysicsWorld::Add(Collider2D& c) {
    if (c.registered_) return;
    c.registered_ = true;
    impl_->colliders2D.push_back(&c);
    ++impl_->pickStructure;
}
void PhysicsWorld::Remove(Collider2D& c) {
    if (!c.registered_) return;
    c.registered_ = false;
    std::erase(impl_->colliders2D, &c);
    ++impl_->pickStructure;
}
void PhysicsWorld::Add(Rigidbody2D& rb) {
    if (rb.registered_) return;
    rb.registered_ = true;
    impl_->bodies2D.push_back(&rb);
}
void PhysicsWorld::Remove(Rigidbody2D& rb) {
    if (!rb.registered_) return;
    rb.registered_ = false;
    std::erase(impl_->bodies2D, &rb);
}

// Finds which of the four registered kinds the component is and ignores others. If it was already
// removed on being disabled, Remove finds no proxy or mark and returns.
void PhysicsWorld::OnComponentDestroyed(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c))
        Remove(*col);
    else if (auto* rb = dynamic_cast<Rigidbody*>(&c))
        Remove(*rb);
    else if (auto* c2 = dynamic_cast<Collider2D*>(&c))
        Remove(*c2);
    else if (auto* rb2 = dynamic_cast<Rigidbody2D*>(&c))
        Remove(*rb2);
}

// Has to run before the fixed steps of a frame. Otherwise code that moves an object relative to
// its transform would start from the drawn pose, which lags, and the change would teleport the
// body there.
void PhysicsWorld::BeginFrame() {
    impl_->synced = false;
    // FixedUpdate and the steps see the simulation's own poses.
    for (auto& b : impl_->bodies)
        impl_->SettleDrawnPose(*b);
}

// One step in a fixed order: sync, simulate, sweep, write back, collect, and call hooks last.
// Hooks therefore see the transforms after the step, and may add or destroy components because no
// Bullet data is being walked any more.
void PhysicsWorld::FixedStep(float dt) {
    Impl& m = *impl_;
    m.Sync(dt, true);
    for (auto& b : m.bodies)
        if (b->body) {
            // Recorded after the sync, so a teleport is part of the starting pose and is neither
            // swept nor drawn as motion.
            b->preStepOrigin = b->body->getWorldTransform().getOrigin();
            b->previousPose = b->body->getWorldTransform();
        }
    // With 0 substeps Bullet advances by exactly dt in one go and does not collect time on its
    // own, leaving the pacing to the caller.
    m.dynamics.stepSimulation(dt, 0);
    m.SweepFastBodies();
    m.WriteBack(dt);
    std::vector<ContactEvent> events;
    std::vector<ContactEvent2D> events2D;
    m.CollectContacts(events);
    m.Step2D(dt, events2D);
    m.synced = false;
    m.Dispatch(events, events2D);
    m.synced = false;  // callbacks may have moved anything
}

namespace {

// Gathers the hits of a ray. For a body the check has two stages: the body as a whole is let
// through, and each child hit is then judged by its own layer and trigger flag.
struct RayCollector : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    int mask = -1;
    bool triggers = false;
    bool firstOnly = false;
    struct Hit {
        float fraction;
        Vector3 normal;
        ColliderProxy* collider;
    };
    std::vector<Hit> hits;

    bool Accepts(const ColliderProxy* c) const {
        if (!c) return false;
        if (c->key.trigger && !triggers) return false;
        return (mask >> (c->layer & 31)) & 1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kOwnCollider)
            return Accepts(static_cast<ColliderProxy*>(o->getUserPointer()));
        if (o->getUserIndex() == kBody)
            return !static_cast<BodyProxy*>(o->getUserPointer())->children.empty();
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        int child = -1;
        // For a compound Bullet reports the index of the child in m_triangleIndex. An object of
        // its own does not need it, as it stands for one collider.
        if (r.m_collisionObject->getUserIndex() == kBody && r.m_localShapeInfo)
            child = r.m_localShapeInfo->m_triangleIndex;
        ColliderProxy* c = impl->Resolve(r.m_collisionObject, child);
        // Returning the unchanged fraction skips a rejected hit without cutting the ray short, so
        // something behind it can still be found.
        if (!Accepts(c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        hits.push_back({float(r.m_hitFraction), Normalized(Glm(n)), c});
        // Shrinking the fraction lets Bullet pass over what lies further away. When every hit is
        // wanted, it stays at its start value and the whole ray is searched.
        if (firstOnly && r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
    }
};

}  // namespace

// Appends hits to `out` without clearing it and returns whether there were any. Bodies are tested
// at their simulation pose, which can differ from the drawn one between steps.
bool PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out, bool firstOnly) {
    Impl& m = *impl_;
    // Scripts may have moved anything since the last query; a sync that finds nothing
    // changed only compares transform versions.
    m.Sync(world_.clock().fixedDeltaTime, false);
    Vector3 dir = Normalized(ray.direction);
    // Written as !(maxDistance > 0) so that NaN is turned away along with zero and negative
    // distances.
    if (dir == Vector3(0) || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, 1e5f);  // far enough for any scene, near enough for floats
    btVector3 from = Bt(ray.origin), to = Bt(ray.origin + dir * length);
    RayCollector cb;
    cb.impl = &m;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    cb.firstOnly = firstOnly;
    m.dynamics.rayTest(from, to, cb);
    if (cb.hits.empty()) return false;
    // Bullet reports hits in its own search order, so they are sorted by distance; the stable sort
    // keeps equal ones in the order found. Even with firstOnly several may have been collected
    // before the nearest, hence the resize.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RayCollector::Hit& a, const RayCollector::Hit& b) {
                         return a.fraction < b.fraction;
                     });
    if (firstOnly) cb.hits.resize(1);
    for (auto& h : cb.hits) {
        RaycastHit hit;
        // The fraction refers to the shortened ray: 0.25 of a length of 100 is a distance of 25.
        hit.distance = h.fraction * length;
        hit.point = ray.origin + dir * hit.distance;
        hit.normal = h.normal;
        hit.collider = h.collider->collider;
        hit.rigidbody = h.collider->attached;
        out.push_back(hit);
    }
    return true;
}

// Finds the nearest 2D collider hit. The best distance so far is passed on as the limit, and at
// equal distance the one registered first stays. `distance` is written only when something was
// hit.
Collider2D* PhysicsWorld::RaycastFlat(const Ray& ray, float maxDistance, int layerMask,
                                      float& distance) {
    Collider2D* best = nullptr;
    float bestDistance = maxDistance;
    Ray r{ray.origin, Normalized(ray.direction)};
    for (Collider2D* c : impl_->colliders2D) {
        if (!((layerMask >> (c->gameObject()->layer() & 31)) & 1)) continue;
        float d = 0;
        if (c->RaycastFlat(r, bestDistance, d) && (!best || d < bestDistance)) {
            best = c;
            bestDistance = d;
        }
    }
    if (best) distance = bestDistance;
    return best;
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies)
        n += b->body != nullptr;
    return n;
}
int PhysicsWorld::colliderObjectCount() const {
    return impl_->dynamics.getNumCollisionObjects();
}
int PhysicsWorld::pickCasts() const {
    return impl_->pickCasts;
}

// ---- Picking ----

GameObject* PhysicsWorld::Impl::Pick(Pointer& p, const std::vector<PickRay>& rays, bool fresh) {
    PhysicsWorld* self = FindPhysics(world);
    std::vector<RayAnswer> answers(rays.size());
    GameObject* hit = nullptr;
    for (std::size_t i = 0; i < rays.size() && !hit; ++i) {
        const PickRay& pr = rays[i];
        RayAnswer& a = answers[i];
        if (!fresh && AnswerStillHolds(p, i, pr)) {
            a = p.answers[i];
        } else {
            ++pickCasts;
            a.known = true;
            std::vector<RaycastHit> hits;
            // Pointer picking hits triggers too: an invisible trigger panel may be a button.
            if (self->RaycastAll(pr.ray, pr.maxDistance, pr.layerMask, true, hits, true)) {
                a.solid = hits.front().gameObject();
                a.solidDistance = hits.front().distance;
            }
            a.flat = self->RaycastFlat(pr.ray, pr.maxDistance, pr.layerMask, a.flatDistance);
        }
        if (a.flat && (!a.solid || a.flatDistance <= a.solidDistance))
            hit = a.flat->gameObject();
        else if (a.solid)
            hit = a.solid;
    }
    p.answers = std::move(answers);
    return hit;
}

namespace {

// Where a flat collider can be hit, as a world box: RaycastFlat's rectangle (a circle's
// square, its radius measured as RaycastFlat does) carried by the transform's matrix.
void FlatBox(const PhysicsWorld::Impl::Watched2D& w, Vector3& min, Vector3& max) {
    const Transform& t = w.collider->transform();
    Vector2 half = w.size ? glm::abs(w.sizeSeen) * 0.5f : Vector2(0);
    if (w.radius) {
        Vector3 scale = t.lossyScale();
        float r = std::abs(w.radiusSeen) * detail::MaxAbs(scale.x, scale.y);
        half = {r / std::abs(scale.x), r / std::abs(scale.y)};
    }
    Matrix4 m = t.localToWorldMatrix();
    // A skewed matrix (a rotated child of an unevenly scaled parent) tilts the rectangle off
    // the plane RaycastFlat meets: such a collider counts as everywhere.
    Vector3 x(m[0]), y(m[1]), z(m[2]);
    auto skewed = [](const Vector3& a, const Vector3& b) {
        return std::abs(glm::dot(a, b)) > 1e-4f * glm::length(a) * glm::length(b);
    };
    if (skewed(x, y) || skewed(y, z) || skewed(x, z)) {
        min = Vector3(-INFINITY);
        max = Vector3(INFINITY);
        return;
    }
    Vector3 center(m * Vector4(w.offset, 0, 1)), extents;
    for (int i = 0; i < 3; ++i)
        extents[i] = std::abs(m[0][i]) * half.x + std::abs(m[1][i]) * half.y;
    min = center - extents;
    max = center + extents;
}

// True when the ray, within its length, may touch the box (grown a little for rounding).
bool RayMeetsBox(const PickRay& pr, Vector3 min, Vector3 max) {
    Vector3 dir = Normalized(pr.ray.direction);
    // An odd ray (no direction, no length, not finite) counts any move as one across it.
    if (dir == Vector3(0) || !(pr.maxDistance > 0)) return true;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(min[i]) || !std::isfinite(max[i]) || !std::isfinite(dir[i]) ||
            !std::isfinite(pr.ray.origin[i]))
            return true;
    Vector3 grow = Vector3(1e-3f) + (glm::abs(min) + glm::abs(max)) * 1e-4f;
    min -= grow;
    max += grow;
    float t0 = 0, t1 = pr.maxDistance;
    for (int i = 0; i < 3; ++i) {
        const float o = pr.ray.origin[i];
        if (dir[i] == 0) {
            if (o < min[i] || o > max[i]) return false;
            continue;
        }
        float a = (min[i] - o) / dir[i], b = (max[i] - o) / dir[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

bool SameRay(const PickRay& a, const PickRay& b) {
    return a.ray.origin == b.ray.origin && a.ray.direction == b.ray.direction &&
           a.maxDistance == b.maxDistance && a.layerMask == b.layerMask;
}

}  // namespace

void PhysicsWorld::Impl::WatchForPicks() {
    const btCollisionObjectArray& objects = dynamics.getCollisionObjectArray();
    bool rebuilt = watchedStructure != pickStructure ||
                   watched3D.size() != static_cast<std::size_t>(objects.size()) ||
                   watched2D.size() != colliders2D.size();
    for (std::size_t i = 0; !rebuilt && i < watched3D.size(); ++i)
        rebuilt = watched3D[i].object != objects[static_cast<int>(i)];
    for (std::size_t i = 0; !rebuilt && i < watched2D.size(); ++i)
        rebuilt = watched2D[i].collider != colliders2D[i];
    if (rebuilt) {
        // Every pointer casts again; the log starts over.
        ++pickStructure;
        watchedStructure = pickStructure;
        sweptBase += swept.size();
        swept.clear();
        watched3D.clear();
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionObject* o = objects[i];
            Watched3D w;
            w.object = o;
            w.pose = o->getWorldTransform();
            o->getCollisionShape()->getAabb(w.pose, w.aabbMin, w.aabbMax);
            if (const btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
                w.broadMin = proxy->m_aabbMin;
                w.broadMax = proxy->m_aabbMax;
            }
            watched3D.push_back(w);
        }
        watched2D.clear();
        for (Collider2D* c : colliders2D) {
            Watched2D w;
            w.collider = c;
            if (auto* box = dynamic_cast<const BoxCollider2D*>(c)) w.size = &box->size;
            if (auto* circle = dynamic_cast<const CircleCollider2D*>(c)) w.radius = &circle->radius;
            w.chain = detail::ChainHash(c->transform());
            w.layer = c->gameObject()->layer();
            w.offset = c->offset;
            if (w.size) w.sizeSeen = *w.size;
            if (w.radius) w.radiusSeen = *w.radius;
            FlatBox(w, w.min, w.max);
            watched2D.push_back(w);
        }
        return;
    }
    auto note = [&](const Vector3& oldMin, const Vector3& oldMax, const Vector3& newMin,
                    const Vector3& newMax) {
        SweptBox b{glm::min(oldMin, newMin), glm::max(oldMax, newMax)};
        for (const Vector3& v : {oldMin, oldMax, newMin, newMax})
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                b = {Vector3(-INFINITY), Vector3(INFINITY)};
        swept.push_back(b);
    };
    // A changed pose or broadphase box counts as a move. A hit needs the ray to meet the shape
    // where it is, so the shape's box at its old and its new pose bounds what the move can
    // change, however up to date the broadphase's boxes were.
    for (Watched3D& w : watched3D) {
        const btTransform& pose = w.object->getWorldTransform();
        const btBroadphaseProxy* proxy = w.object->getBroadphaseHandle();
        bool boxSame = !proxy || (proxy->m_aabbMin == w.broadMin && proxy->m_aabbMax == w.broadMax);
        if (pose == w.pose && boxSame) continue;
        btVector3 lo, hi;
        w.object->getCollisionShape()->getAabb(pose, lo, hi);
        note(Glm(w.aabbMin), Glm(w.aabbMax), Glm(lo), Glm(hi));
        w.pose = pose;
        w.aabbMin = lo;
        w.aabbMax = hi;
        if (proxy) {
            w.broadMin = proxy->m_aabbMin;
            w.broadMax = proxy->m_aabbMax;
        }
    }
    for (Watched2D& w : watched2D) {
        const Collider2D& c = *w.collider;
        std::uint64_t chain = detail::ChainHash(c.transform());
        int layer = c.gameObject()->layer();
        bool same = chain == w.chain && layer == w.layer && c.offset == w.offset &&
                    (!w.size || *w.size == w.sizeSeen) &&
                    (!w.radius || *w.radius == w.radiusSeen) && (w.size || w.radius);
        if (same) continue;
        w.chain = chain;
        w.layer = layer;
        w.offset = c.offset;
        if (w.size) w.sizeSeen = *w.size;
        if (w.radius) w.radiusSeen = *w.radius;
        Vector3 lo, hi;
        FlatBox(w, lo, hi);
        if (!w.size && !w.radius) lo = hi = Vector3(INFINITY);  // a shape not known here
        note(w.min, w.max, lo, hi);
        w.min = lo;
        w.max = hi;
    }
}

bool PhysicsWorld::Impl::AnswerStillHolds(const Pointer& p, std::size_t i,
                                          const PickRay& ray) const {
    if (!p.picked || i >= p.answers.size() || !p.answers[i].known || !SameRay(p.pickedRays[i], ray))
        return false;
    if (p.pickedStructure != pickStructure || p.pickedSeen < sweptBase) return false;
    for (std::size_t k = p.pickedSeen - sweptBase; k < swept.size(); ++k)
        if (RayMeetsBox(ray, swept[k].min, swept[k].max)) return false;
    return true;
}

namespace {
template <class F>
void SendPointer(GameObject* go, const char* name, const F& hook) {
    if (!go || go->isDestroyPending() || !go->activeInHierarchy()) return;
    std::vector<Ref<Component>> receivers;
    for (auto& c : go->components())
        receivers.emplace_back(c.get());
    for (auto& r : receivers) {
        Component* c = r.get();
        // Checked just before each call, because an earlier hook may have disabled or destroyed
        // the receiver. Unlike contact hooks, pointer hooks skip disabled components.
        if (!c || !c->isActiveAndEnabled() || c->isDestroyPending()) continue;
        World::SafeCall(*c, name, [&] { hook(*c); });
    }
}
}  // namespace

void PhysicsWorld::Impl::ProcessPointer(int id, const Vector2& pos, bool down, bool held, bool up,
                                        bool transient) {
    std::vector<PickRay> rays;
    if (const auto& provider = FindPhysics(world)->pickRaysProvider()) rays = provider(pos);
    if (!rays.empty()) {
        Sync(world.clock().fixedDeltaTime, false);  // as a cast would: scripts move things
        WatchForPicks();
    }
    Pointer& p = pointers[id];
    GameObject* hit = Pick(p, rays, down || up);
    Ref<GameObject> hitRef(hit);
    p.picked = true;
    p.pickedRays = std::move(rays);
    p.pickedStructure = pickStructure;
    p.pickedSeen = sweptBase + swept.size();
    if (p.hover.get() != hit) {
        Ref<GameObject> old = p.hover;
        p.hover = hitRef;
        SendPointer(old.get(), "OnPointerExit", [](Component& c) { c.OnPointerExit(); });
        SendPointer(hitRef.get(), "OnPointerEnter", [](Component& c) { c.OnPointerEnter(); });
    }
    if (down) {
        pointers[id].pressed = hitRef;
        SendPointer(hitRef.get(), "OnPointerDown", [](Component& c) { c.OnPointerDown(); });
    } else if (held) {
        SendPointer(pointers[id].pressed.get(), "OnPointerDrag",
                    [](Component& c) { c.OnPointerDrag(); });
    }
    if (up) {
        Ref<GameObject> pressed = pointers[id].pressed;
        pointers[id].pressed.reset();
        SendPointer(pressed.get(), "OnPointerUp", [](Component& c) { c.OnPointerUp(); });
        if (pressed && pressed.get() == hitRef.get())
            SendPointer(pressed.get(), "OnPointerUpAsButton",
                        [](Component& c) { c.OnPointerUpAsButton(); });
    }
    if (transient && (up || !held)) {
        Ref<GameObject> hover = pointers[id].hover;
        pointers.erase(id);
        SendPointer(hover.get(), "OnPointerExit", [](Component& c) { c.OnPointerExit(); });
    }
}

}  // namespace engine

// ---- Installation and the static queries ----

namespace engine {

// Returns the existing system if there is one. Otherwise it creates it and registers what was
// enabled earlier, since those components became live with no physics world to register with.
PhysicsWorld& InstallPhysics(World& world) {
    if (auto* existing = world.GetSystem<PhysicsWorld>()) return *existing;
    PhysicsWorld& pw = *world.AddSystem(std::make_unique<PhysicsWorld>(world));
    for (Collider* c : world.FindObjectsOfType<Collider>())
        if (c->isActiveAndEnabled()) pw.Add(*c);
    for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled()) pw.Add(*rb);
    for (Collider2D* c : world.FindObjectsOfType<Collider2D>())
        if (c->isActiveAndEnabled()) pw.Add(*c);
    for (Rigidbody2D* rb : world.FindObjectsOfType<Rigidbody2D>())
        if (rb->isActiveAndEnabled()) pw.Add(*rb);
    return pw;
}

PhysicsWorld* FindPhysics(World& world) {
    return world.GetSystem<PhysicsWorld>();
}

namespace Physics {

namespace {
// Null when there is no current world or it has no physics, which is why the static queries below
// report no hit instead of failing.
PhysicsWorld* Current() {
    return World::HasCurrent() ? FindPhysics(World::Current()) : nullptr;
}
bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers());
}
}  // namespace

// `hit` is written only on success, so after a miss it still holds what the caller had put there.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
             QueryTriggerInteraction triggers) {
    PhysicsWorld* pw = Current();
    if (!pw) return false;
    std::vector<RaycastHit> hits;
    if (!pw->RaycastAll(ray, maxDistance, layerMask, HitsTriggers(triggers), hits, true))
        return false;
    hit = hits.front();
    return true;
}

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             int layerMask, QueryTriggerInteraction triggers) {
    return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask, triggers);
}

bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
             QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                   QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    if (PhysicsWorld* pw = Current())
        pw->RaycastAll(ray, maxDistance, layerMask, HitsTriggers(triggers), hits, false);
    return hits;
}

// Adapts a provider of one optional ray to the list form: no ray becomes an empty list. A null
// provider is passed on as null, because wrapping it would give a callable that looks valid and
// throws when called.
void SetPickRayProvider(PickRayProvider provider) {
    if (!provider) {
        SetPickRaysProvider(nullptr);
        return;
    }
    SetPickRaysProvider([single = std::move(provider)](Vector2 screen) {
        std::vector<PickRay> rays;
        if (std::optional<Ray> r = single(screen)) rays.push_back({*r});
        return rays;
    });
}
// Applies to the current world's physics, so it must be called after InstallPhysics; without a
// physics world the provider is dropped.
void SetPickRaysProvider(PickRaysProvider provider) {
    if (PhysicsWorld* pw = Current()) pw->SetPickRaysProvider(std::move(provider));
}
bool hasPickRayProvider() {
    PhysicsWorld* pw = Current();
    return pw && pw->pickRaysProvider();
}

}  // namespace Physics

}  // namespace engine

namespace engine {

// The mouse is pointer -1; touches are their finger ids. While any touch is down the mouse
// is left alone, since the input state reports the first touch as mouse button 0 too.
void PhysicsWorld::PreUpdate() {
    Impl& m = *impl_;
    m.DrawBetweenSteps(world_.clock().fixedStepFraction);
    if (!pickRays_) {
        ++m.pickStructure;  // unwatched meanwhile: the next picks cast afresh
        return;
    }
    // The motion log keeps what the pointer that looked longest ago has not seen.
    std::uint64_t oldest = m.sweptBase + m.swept.size();
    for (const auto& [id, p] : m.pointers)
        if (p.picked && p.pickedSeen >= m.sweptBase) oldest = std::min(oldest, p.pickedSeen);
    if (oldest > m.sweptBase) {
        std::size_t drop = std::min<std::uint64_t>(oldest - m.sweptBase, m.swept.size());
        m.swept.erase(m.swept.begin(), m.swept.begin() + static_cast<std::ptrdiff_t>(drop));
        m.sweptBase += drop;
    }
    if (m.swept.size() > 4096) ++m.pickStructure;  // a pointer left long unread
    const int touches = Input::touchCount();
    if (touches == 0) {
        Vector3 p = Input::mousePosition();
        m.ProcessPointer(-1, Vector2(p.x, p.y), Input::GetMouseButtonDown(0),
                         Input::GetMouseButton(0), Input::GetMouseButtonUp(0), false);
        return;
    }
    for (int i = 0; i < touches; ++i) {
        Touch t = Input::GetTouch(i);
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        m.ProcessPointer(t.fingerId, t.position, t.phase == TouchPhase::Began, !ended, ended, true);
    }
}

}  // namespace engine
