#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_file.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/picking.h"

using namespace engine;

namespace {

// Shared by all listeners in the order the hooks arrive. SetUp empties it, and tests whose cases
// reuse object names empty it again, or the counts would add up.
std::vector<std::string> gLog;

// Counts exact matches of a whole entry, so object names within a test must differ for the counts
// to mean one pair.
int Count(const std::string& entry) {
    return static_cast<int>(std::count(gLog.begin(), gLog.end(), entry));
}

// Writes every contact and pointer hook it gets as "self:Hook:other".
class Listener : public Component {
  public:
    // Pointer hooks have no partner and pass null, which gives entries such as "box:Down:?".
    void Note(const char* hook, const GameObject* other) {
        gLog.push_back(name() + ":" + hook + ":" + (other ? other->name : "?"));
    }
    // Besides the log entry, keeps the first contact's normal and the relative speed for tests to
    // read. Without contact points the previous normal stays.
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter", c.gameObject.get());
        if (!c.contacts.empty()) lastNormal = c.contacts.front().normal;
        impact = glm::length(c.relativeVelocity);
    }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c.gameObject.get()); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.gameObject.get()); }
    void OnTriggerEnter(Collider& c) override { Note("TriggerEnter", c.gameObject()); }
    void OnTriggerStay(Collider& c) override { Note("TriggerStay", c.gameObject()); }
    void OnTriggerExit(Collider& c) override { Note("TriggerExit", c.gameObject()); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        Note("CollisionEnter2D", c.gameObject.get());
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        Note("CollisionExit2D", c.gameObject.get());
    }
    void OnTriggerEnter2D(Collider2D& c) override { Note("TriggerEnter2D", c.gameObject()); }
    void OnTriggerStay2D(Collider2D& c) override { Note("TriggerStay2D", c.gameObject()); }
    void OnTriggerExit2D(Collider2D& c) override { Note("TriggerExit2D", c.gameObject()); }
    void OnPointerDown() override { Note("Down", nullptr); }
    void OnPointerDrag() override { Note("Drag", nullptr); }
    void OnPointerUp() override { Note("Up", nullptr); }
    void OnPointerUpAsButton() override { Note("Click", nullptr); }
    void OnPointerEnter() override { Note("Enter", nullptr); }
    void OnPointerExit() override { Note("Exit", nullptr); }
    Vector3 lastNormal{0};
    float impact = 0;
};

// Owns the world and brings global state to a known start. The helpers return the component a test
// is most likely to set up further.
class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The resets come before InstallPhysics, so the new system starts from default settings
        // and no input left by an earlier test.
        Log::SetEcho(false);
        Physics::ResetSettings();
        Physics::SetPickRaysProvider(nullptr);
        Input::Reset();
        InstallPhysics(world);
        gLog.clear();
    }
    void TearDown() override {
        // Objects are cleared while the physics system is still installed, and only then are the
        // systems removed.
        world.Clear();
        world.RemoveSystems();
        Physics::SetPickRaysProvider(nullptr);
        Input::Reset();
    }

    GameObject* Make(const std::string& name, const Vector3& position,
                     Transform* parent = nullptr) {
        GameObject* o = world.CreateGameObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }
    // No Rigidbody is added, so the box is static unless the caller adds one.
    BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size,
                     Transform* parent = nullptr) {
        auto* c = Make(name, position, parent)->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }
    // The collider keeps its default radius of 0.5, which is why a ball comes to rest at y = 1 on
    // a floor whose top is at 0.5.
    Rigidbody* Ball(const std::string& name, const Vector3& position) {
        GameObject* o = Make(name, position);
        o->AddComponent<SphereCollider>();
        return o->AddComponent<Rigidbody>();
    }
    // Input moves to a new frame before the world does. At time scale 1 each frame is one physics
    // step, so 50 frames are one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::NewFrame();
            world.Frame(0.02);
        }
    }

    World world;
};

// ---- Queries ----

TEST_F(PhysicsTest, RaycastHonoursLayersMasksAndTriggers) {
    // Along +z from the origin: an ignore-raycast box, a trigger, a solid box, one on layer 10.
    Box("ignored", {0, 0, 2}, Vector3(1))->gameObject()->SetLayer(Physics::kIgnoreRaycastLayer);
    // Unit boxes put the near faces at z = 1.5, 2.5, 4.5 and 7.5; the expected distances follow
    // from these.
    Box("trigger", {0, 0, 3}, Vector3(1))->isTrigger = true;
    Box("wall", {0, 0, 5}, Vector3(1));
    Box("layer10", {0, 0, 8}, Vector3(1))->gameObject()->SetLayer(10);
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    using Q = QueryTriggerInteraction;
    struct Case {
        const char* what;
        int mask;
        Q triggers;
        bool globalTriggers;
        float maxDistance;
        const char* expected;  // nullptr: no hit
    };
    // Each row changes one thing at a time. An explicit Ignore or Collide beats the global trigger
    // setting, and UseGlobal follows it. In the "too short" row the ray ends at 4.4, just before
    // the wall's face at 4.5.
    const Case cases[] = {
        {"defaults skip triggers and ignore-raycast", Physics::kDefaultRaycastLayers, Q::UseGlobal,
         false, 100, "wall"},
        {"triggers asked for", Physics::kDefaultRaycastLayers, Q::Collide, false, 100, "trigger"},
        {"global trigger setting", Physics::kDefaultRaycastLayers, Q::UseGlobal, true, 100,
         "trigger"},
        {"ignore overrides the global setting", Physics::kDefaultRaycastLayers, Q::Ignore, true,
         100, "wall"},
        {"every layer", Physics::kAllLayers, Q::Ignore, false, 100, "ignored"},
        {"layer 10 only", 1 << 10, Q::Collide, false, 100, "layer10"},
        {"too short", Physics::kDefaultRaycastLayers, Q::UseGlobal, false, 4.4f, nullptr},
        {"empty mask", 0, Q::Collide, false, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Physics::SetQueriesHitTriggers(c.globalTriggers);
        RaycastHit hit;
        bool got = Physics::Raycast(ray, hit, c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr);
        // The overload without a hit result must agree with the one that fills it.
        EXPECT_EQ(Physics::Raycast(ray.origin, ray.direction, c.maxDistance, c.mask, c.triggers),
                  got);
        if (!got) continue;
        EXPECT_EQ(hit.gameObject()->name, c.expected);
        // The ray starts at z = 0, so the distance to a unit box is its centre minus 0.5, and the
        // hit point's z equals the distance. The normal looks back at the ray.
        EXPECT_NEAR(hit.distance, hit.transform()->position().z - 0.5f, 1e-3f);
        EXPECT_NEAR(hit.point.z, hit.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
    Physics::SetQueriesHitTriggers(false);

    // Hits come back nearest first, and triggers and the ignore-raycast layer are included only
    // because they are asked for.
    std::vector<RaycastHit> all = Physics::RaycastAll(ray, 100, Physics::kAllLayers, Q::Collide);
    std::vector<std::string> names;
    for (auto& h : all)
        names.push_back(h.gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"ignored", "trigger", "wall", "layer10"}));
    // With default arguments the trigger and the ignore-raycast box drop out again.
    all = Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject()->name, "wall");
    EXPECT_EQ(all[1].gameObject()->name, "layer10");
}

TEST_F(PhysicsTest, CollidersFollowTheirTransformAndParents) {
    struct Case {
        const char* what;
        bool body;
    };
    for (const Case c : {Case{"static", false}, Case{"kinematic", true}}) {
        SCOPED_TRACE(c.what);
        GameObject* carrier = Make("carrier", {0, 0, 0});
        BoxCollider* box = Box("box", {0, 0, 0}, Vector3(1), &carrier->transform());
        if (c.body) box->gameObject()->AddComponent<Rigidbody>()->isKinematic = true;
        // Lets the simulation take in the objects at their first place, so the move below really
        // is a change.
        Frames(2);
        // Casts straight down from y = 10, which hits the unit box when x is within 0.5 of its
        // centre.
        auto hitsAt = [](float x) {
            return Physics::Raycast(Vector3(x, 10, 0), Vector3(0, -1, 0));
        };
        EXPECT_TRUE(hitsAt(0));
        carrier->transform().SetPosition({5, 0, 0});  // only the parent moves
        EXPECT_TRUE(hitsAt(5)) << "queries see a move made since the last step";
        EXPECT_FALSE(hitsAt(0));
        // The steps that follow must keep the new place, not write the old pose back to the
        // transform.
        Frames(3);
        EXPECT_TRUE(hitsAt(5));
        EXPECT_NEAR(box->transform().position().x, 5, 1e-5f);
        world.Clear();
    }
}

// ---- Simulation ----

TEST_F(PhysicsTest, FallingBodyLandsRestsAndReportsEachPhaseOnce) {
    Box("ground", {0, 0, 0}, {20, 1, 20})->gameObject()->AddComponent<Listener>();
    Rigidbody* ball = Ball("ball", {0, 3, 0});
    auto* listener = ball->gameObject()->AddComponent<Listener>();
    // Three seconds. More than 100 Stay entries below mean that the ball landed within the first
    // 50 frames and that resting contact is reported on every step, even when nothing moves any
    // more.
    Frames(150);
    EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.03f);
    EXPECT_LT(glm::length(ball->velocity), 0.05f);
    EXPECT_EQ(Count("ball:CollisionEnter:ground"), 1);
    EXPECT_EQ(Count("ground:CollisionEnter:ball"), 1);
    EXPECT_GT(Count("ball:CollisionStay:ground"), 100);
    EXPECT_EQ(Count("ball:CollisionExit:ground"), 0);
    EXPECT_NEAR(listener->lastNormal.y, 1, 1e-3f)
        << "normals point from the other toward this side";

    ball->transform().SetPosition({0, 10, 0});  // lifted by code: a teleport
    ball->velocity = Vector3(0);
    // The exit is found by the simulation, not by the move itself, so some steps have to run
    // first.
    Frames(3);
    EXPECT_EQ(Count("ball:CollisionExit:ground"), 1);
    EXPECT_EQ(Count("ground:CollisionExit:ball"), 1);
    EXPECT_LT(ball->transform().position().y, 10);
}

TEST_F(PhysicsTest, EveryShapeRestsWhereItsSizeSays) {
    enum class Shape { Sphere, Box, OffsetBox, LyingCapsule, ConvexCube, ScaledSphere };
    struct Case {
        const char* what;
        Shape shape;
        float restY;  // of the body's origin, on a floor whose top is at y = 0.5
    };
    // The expected height is the floor's top, 0.5, plus the distance from the body's origin down
    // to its lowest point. The raised box has its bottom at the origin, so nothing is added. The
    // capsule lies on its side and adds its radius of 0.25. The sphere scaled by 2 has a radius of
    // 1, which gives 1.5.
    const Case cases[] = {
        {"sphere", Shape::Sphere, 1.0f},
        {"box", Shape::Box, 1.0f},
        {"box with its centre raised", Shape::OffsetBox, 0.5f},
        {"capsule along x", Shape::LyingCapsule, 0.75f},
        {"convex hull of a cube", Shape::ConvexCube, 1.0f},
        {"sphere scaled by 2", Shape::ScaledSphere, 1.5f},
    };
    const std::vector<Vector3> cube = {
        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
        {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    // Each shape is tried on both floors, as box and triangle mesh contacts are worked out
    // differently.
    for (bool meshFloor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (meshFloor ? " on a triangle mesh" : " on a box"));
            if (meshFloor) {
                auto* mesh = Make("floor", {0, 0, 0})->AddComponent<MeshCollider>();
                mesh->vertices = {
                    {-10, 0.5f, -10}, {10, 0.5f, -10}, {10, 0.5f, 10}, {-10, 0.5f, 10}};
                // Both triangles are wound so that their right-hand normal points up, toward the
                // falling body.
                mesh->indices = {0, 2, 1, 0, 3, 2};
            } else {
                Box("floor", {0, 0, 0}, {20, 1, 20});
            }
            GameObject* o = Make("body", {0, 3, 0});
            switch (c.shape) {
                case Shape::Sphere:
                    o->AddComponent<SphereCollider>();
                    break;
                case Shape::Box:
                    o->AddComponent<BoxCollider>();
                    break;
                case Shape::OffsetBox:
                    o->AddComponent<BoxCollider>()->center = {0, 0.5f, 0};
                    break;
                case Shape::LyingCapsule: {
                    auto* cap = o->AddComponent<CapsuleCollider>();
                    cap->radius = 0.25f;
                    // Axis 0 is x, so the capsule lies flat; along y it would stand and rest
                    // higher.
                    cap->direction = 0;
                    break;
                }
                case Shape::ConvexCube: {
                    auto* hull = o->AddComponent<MeshCollider>();
                    // A hull is built from the points alone, so this mesh needs no indices.
                    hull->convex = true;
                    hull->vertices = cube;
                    break;
                }
                case Shape::ScaledSphere:
                    o->transform().SetLocalScale(Vector3(2));
                    o->AddComponent<SphereCollider>();
                    break;
            }
            auto* rb = o->AddComponent<Rigidbody>();
            // Without rotation nothing can tip or roll, and the height depends only on the shape.
            rb->freezeRotation = true;
            Frames(100);
            EXPECT_NEAR(o->transform().position().y, c.restY, 0.03f);
            world.Clear();
        }
    }
}

TEST_F(PhysicsTest, NothingMovesAtTimeScaleZero) {
    Rigidbody* ball = Ball("ball", {0, 3, 0});
    world.SetTimeScale(0);
    Frames(20);
    // Exact equality, because no step at all may run. The frames after it show that the body
    // starts again once time does.
    EXPECT_EQ(ball->transform().position().y, 3);
    world.SetTimeScale(1);
    Frames(5);
    EXPECT_LT(ball->transform().position().y, 3);
}

TEST_F(PhysicsTest, TriggerReportsEnterStayExitOncePerPair) {
    // The zone covers z from 4.5 to 5.5 and the ball's radius is 0.5, so they overlap while its
    // centre goes from 4 to 6. At 5 units/s that is 0.4 s, about 20 steps of Stay. By the end the
    // ball is near z = 15, well outside.
    Box("zone", {0, 0, 5}, {4, 4, 1})->isTrigger = true;
    Rigidbody* ball = Ball("ball", {0, 0, 0});
    ball->gameObject()->AddComponent<Listener>();
    // Gravity would pull the ball out of the zone's height before it got there.
    ball->useGravity = false;
    ball->velocity = {0, 0, 5};  // through the zone in about half a second
    Frames(150);
    EXPECT_EQ(Count("ball:TriggerEnter:zone"), 1);
    EXPECT_GT(Count("ball:TriggerStay:zone"), 5);
    EXPECT_EQ(Count("ball:TriggerExit:zone"), 1);
    EXPECT_EQ(Count("ball:CollisionEnter:zone"), 0);
    EXPECT_NEAR(ball->velocity.z, 5, 1e-3f) << "triggers do not block";
}

TEST_F(PhysicsTest, LayerMatrixStopsContacts) {
    Box("ground", {0, 0, 0}, {20, 1, 20})->gameObject()->SetLayer(8);
    Rigidbody* ball = Ball("ball", {0, 2, 0});
    ball->gameObject()->SetLayer(9);
    Physics::IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped: the rule holds for the pair, not for an order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Frames(60);
    EXPECT_LT(ball->transform().position().y, -1) << "fell through the ignored layer";
}

TEST_F(PhysicsTest, KinematicSwitchFreezesAndReleasesTheBody) {
    GameObject* carrier = Make("carrier", {0, 0, 0});
    GameObject* ballObject = Make("ball", {0, 10, 0}, &carrier->transform());
    ballObject->AddComponent<SphereCollider>();
    auto* rb = ballObject->AddComponent<Rigidbody>();
    Frames(10);
    EXPECT_LT(rb->velocity.y, -1);

    rb->isKinematic = true;
    // One step lets the switch take effect before the height is noted; from then on the height
    // must not change by a single bit.
    Frames(1);
    const float held = ballObject->transform().position().y;
    // Only the parent moves. A kinematic body follows it, so both the transform and the collider
    // end up at x = 4.
    carrier->transform().SetPosition({4, 0, 0});
    Frames(20);
    EXPECT_EQ(ballObject->transform().position().y, held);
    EXPECT_TRUE(Physics::Raycast(Vector3(4, 20, 0), Vector3(0, -1, 0)));

    // The released body must fall from where the parent carried it, not from where it was when it
    // was frozen. The zero velocity takes away any speed from before.
    rb->isKinematic = false;
    rb->velocity = Vector3(0);
    Frames(10);
    EXPECT_LT(ballObject->transform().position().y, held - 0.1f);
    EXPECT_NEAR(ballObject->transform().position().x, 4, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        const char* what;
        ForceMode mode;
        bool relative;
        Vector3 expected;  // velocity after one step
    };
    // Mass 2, no gravity, one 0.02 s step; the body is turned so its own +z is world +x.
    const Case cases[] = {
        {"force", ForceMode::Force, false, {0, 0, 10 / 2.0f * 0.02f}},
        {"acceleration", ForceMode::Acceleration, false, {0, 0, 10 * 0.02f}},
        {"impulse", ForceMode::Impulse, false, {0, 0, 10 / 2.0f}},
        {"velocity change", ForceMode::VelocityChange, false, {0, 0, 10}},
        {"own frame", ForceMode::VelocityChange, true, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* rb = Ball("body", {0, 0, 0});
        rb->mass = 2;
        rb->useGravity = false;
        // This turn maps the body's +z onto world +x. In the rows that are not relative the
        // velocity must still come out along z, which shows that AddForce ignores the body's
        // rotation.
        rb->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
        Frames(1);
        if (c.relative)
            rb->AddRelativeForce({0, 0, 10}, c.mode);
        else
            rb->AddForce({0, 0, 10}, c.mode);
        // One step gives 10 / 2 * 0.02 = 0.1 for a force and 10 * 0.02 = 0.2 for an acceleration.
        // An impulse is divided by the mass, giving 5, and a velocity change is taken as it is,
        // 10.
        Frames(1);
        EXPECT_NEAR(rb->velocity.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(rb->velocity.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(rb->velocity.z, c.expected.z, 1e-4f);
        // A second step with no new force: the speed must stay, so forces are used up by the step
        // that applies them.
        Frames(1);
        EXPECT_NEAR(glm::length(rb->velocity), glm::length(c.expected), 1e-4f) << "applied once";
        world.Clear();
    }
}

// Pushes along its own forward every physics step.
class Thruster : public Component {
  public:
    float force = 2;
    // The force lasts for one step, so it has to be added again in each. The object needs a
    // Rigidbody beside this component.
    void FixedUpdate() override { GetComponent<Rigidbody>()->AddRelativeForce({0, 0, force}); }
};

TEST_F(PhysicsTest, ConstantForceInOwnFrameFollowsTheExpectedPath) {
    Rigidbody* rb = Ball("rocket", {0, 0, 0});
    rb->useGravity = false;
    // No damping of the spin; the y and z checks below then show that the push itself does not
    // turn the body off its line.
    rb->angularDrag = 0;
    rb->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    rb->gameObject()->AddComponent<Thruster>();
    const Vector3 start = rb->transform().position();
    Frames(50);
    // a = 2 along world +x for one second: x = a t^2 / 2 = 1; stepping adds a t dt / 2.
    Vector3 moved = rb->transform().position() - start;
    // The stepping error is 2 * 1 * 0.02 / 2 = 0.02, so the body ends near 1.02, inside the
    // tolerance.
    EXPECT_NEAR(moved.x, 1.0f, 0.03f);
    EXPECT_NEAR(moved.y, 0, 1e-4f);
    EXPECT_NEAR(moved.z, 0, 1e-4f);
    EXPECT_NEAR(rb->velocity.x, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, SmallFastBodyDoesNotTunnelThroughThinBoard) {
    enum class Shape { Box, Sphere, ChildBox };
    struct Case {
        const char* what;
        Shape shape;
        Vector3 velocity;
    };
    // 300 units/s is 6 units per step, 300 times the board's thickness.
    const Case cases[] = {
        {"thin box", Shape::Box, {0, 0, 300}},
        {"small sphere", Shape::Sphere, {0, 0, 300}},
        {"collider on a child, slanting", Shape::ChildBox, {0, -20, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        // The board fills z from 9.99 to 10.01. Moving 6 units per step, the arrow's steps would
        // end at 6 and then 12, so a check of end positions alone would never see the board.
        Box("board", {0, 0, 10}, {2, 2, 0.02f});
        GameObject* arrow = Make("arrow", {0, 0, 0});
        auto* listener = arrow->AddComponent<Listener>();
        switch (c.shape) {
            case Shape::Box:
                arrow->AddComponent<BoxCollider>()->size = {0.04f, 0.04f, 0.6f};
                break;
            case Shape::Sphere:
                arrow->AddComponent<SphereCollider>()->radius = 0.02f;
                break;
            case Shape::ChildBox: {
                // The collider sits on a child, but the contact must arrive at the object that
                // holds the body, where the listener is. The shaft's front is 0.1 ahead of the
                // arrow's origin.
                GameObject* shaft = Make("shaft", {0, 0, -0.2f}, &arrow->transform());
                shaft->AddComponent<BoxCollider>()->size = {0.04f, 0.04f, 0.6f};
                break;
            }
        }
        auto* rb = arrow->AddComponent<Rigidbody>();
        rb->mass = 0.05f;
        rb->useGravity = false;
        rb->velocity = c.velocity;
        Frames(25);
        // The arrow must stop with its origin less than one unit before the board; the shapes
        // reach at most 0.3 ahead of it.
        EXPECT_LT(arrow->transform().position().z, 10.0f);
        EXPECT_GT(arrow->transform().position().z, 9.0f);
        EXPECT_EQ(Count("arrow:CollisionEnter:board"), 1);
        // The reported speed must be the one before the collision is resolved, about 300, not what
        // remains after it.
        EXPECT_NEAR(listener->impact, glm::length(c.velocity), 1)
            << "the contact tells the impact speed";
        world.Clear();
    }
}

TEST_F(PhysicsTest, FastBodyPassingThroughThinTriggerIsReported) {
    // The steps end at z = 6 and 12 while the ring lies at 10, so both enter and exit have to come
    // from checking the path between them.
    Box("ring", {0, 0, 10}, {2, 2, 0.05f})->isTrigger = true;
    Rigidbody* arrow = Ball("arrow", {0, 0, 0});
    arrow->GetComponent<SphereCollider>()->radius = 0.02f;
    arrow->gameObject()->AddComponent<Listener>();
    arrow->useGravity = false;
    arrow->velocity = {0, 0, 300};  // never overlaps the ring at the end of a step
    Frames(10);
    EXPECT_EQ(Count("arrow:TriggerEnter:ring"), 1);
    EXPECT_EQ(Count("arrow:TriggerExit:ring"), 1);
    EXPECT_GT(arrow->transform().position().z, 20) << "triggers do not stop it";
}

TEST_F(PhysicsTest, SameSceneGivesTheSameResult) {
    // Builds and runs the scene in a world of its own, so the second run can inherit nothing from
    // the first one's objects.
    auto run = [](std::vector<Vector3>& out) {
        World w;
        InstallPhysics(w);
        GameObject* g = w.CreateGameObject("ground");
        g->AddComponent<BoxCollider>()->size = {20, 1, 20};
        std::vector<Transform*> crates;
        for (int i = 0; i < 12; ++i) {
            GameObject* o = w.CreateGameObject("crate");
            // The offsets make an uneven tower that has many contacts at once: crate 5 starts at x
            // = 0.6, y = 7, z = 0.2.
            o->transform().SetPosition({0.3f * (i % 3), 1.5f + i * 1.1f, 0.2f * (i % 2)});
            o->AddComponent<BoxCollider>();
            o->AddComponent<Rigidbody>();
            crates.push_back(&o->transform());
        }
        for (int i = 0; i < 200; ++i)
            w.Frame(0.02);
        // Positions are read in creation order, so entry i is the same crate in both runs.
        for (Transform* t : crates)
            out.push_back(t->position());
        w.Clear();
    };
    std::vector<Vector3> a, b;
    run(a);
    run(b);
    // Compared without a tolerance: the results must agree to the last bit, even after 200 steps
    // of contacts.
    EXPECT_EQ(a, b);
}

// ---- Changes from inside contact callbacks ----

enum class Act {
    DestroySelf,
    DestroyOther,
    DestroyOwnBody,
    DisableOwnCollider,
    DeactivateOther,
    ReparentUnderOther
};

// Makes one chosen change at the moment of contact, while physics is still handing out the events
// of that step.
class Saboteur : public Component {
  public:
    Act act = Act::DestroySelf;
    void OnCollisionEnter(const Collision& c) override {
        GameObject* other = c.gameObject.get();
        World& w = gameObject()->world();
        switch (act) {
            case Act::DestroySelf:
                w.Destroy(gameObject());
                break;
            case Act::DestroyOther:
                w.Destroy(other);
                break;
            case Act::DestroyOwnBody:
                w.Destroy(GetComponent<Rigidbody>());
                break;
            case Act::DisableOwnCollider:
                // Expects a sphere collider on its own object, which Ball provides.
                GetComponent<SphereCollider>()->SetEnabled(false);
                break;
            case Act::DeactivateOther:
                other->SetActive(false);
                break;
            case Act::ReparentUnderOther:
                transform().SetParent(&other->transform());
                break;
        }
    }
};

TEST_F(PhysicsTest, ChangingAnythingInsideAContactCallbackIsSafe) {
    struct Case {
        const char* what;
        Act act;
        bool groundSurvives;
    };
    // The last field tells whether the other ball still has a floor; it is false for the two
    // changes that remove the ground.
    const Case cases[] = {
        {"destroy own object", Act::DestroySelf, true},
        {"destroy the other object", Act::DestroyOther, false},
        {"destroy own body", Act::DestroyOwnBody, true},
        {"disable own collider", Act::DisableOwnCollider, true},
        {"deactivate the other object", Act::DeactivateOther, false},
        {"re-parent under the other", Act::ReparentUnderOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        Box("ground", {0, 0, 0}, {20, 1, 20})->gameObject()->AddComponent<Listener>();
        // Both land in the same step, so the other ball's events are still in the list.
        Rigidbody* a = Ball("a", {-2, 2, 0});
        // The saboteur is added before the listener, so the object also has a second component
        // waiting for the same contact.
        a->gameObject()->AddComponent<Saboteur>()->act = c.act;
        a->gameObject()->AddComponent<Listener>();
        Rigidbody* b = Ball("b", {2, 2, 0});
        b->gameObject()->AddComponent<Listener>();
        // A checked handle: it tells whether the object still exists before its position is read.
        Ref<GameObject> bRef(b->gameObject());
        Frames(100);
        ASSERT_TRUE(bRef);
        // The ball that changed nothing must behave as if alone: it lands once and rests at 1, or
        // falls on if the floor is gone.
        if (c.groundSurvives) {
            EXPECT_NEAR(bRef->transform().position().y, 1.0f, 0.05f);
            EXPECT_EQ(Count("b:CollisionEnter:ground"), 1);
        } else {
            EXPECT_LT(bRef->transform().position().y, 0.0f) << "nothing left to land on";
        }
        world.Clear();
    }
}

// ---- 2D ----

TEST_F(PhysicsTest, FlatCollidersReportTriggerAndContactPhases) {
    // The same scene runs with a trigger and with a solid collider; only the names of the expected
    // hooks change.
    for (bool trigger : {true, false}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        gLog.clear();
        GameObject* zone = Make("zone", {0, 0, 0});
        auto* box = zone->AddComponent<BoxCollider2D>();
        box->size = {1, 4};
        box->isTrigger = trigger;
        zone->AddComponent<Listener>();
        GameObject* puck = Make("puck", {-3, 0, 0});
        puck->AddComponent<CircleCollider2D>()->radius = 0.25f;
        auto* rb = puck->AddComponent<Rigidbody2D>();
        rb->gravityScale = 0;
        // The puck starts at x = -3 with a radius of 0.25, and the zone's edge is at -0.5. At 10
        // units/s it gets there after 2.25 units, in about 12 of the 60 frames.
        rb->velocity = {10, 0};
        puck->AddComponent<Listener>();
        Frames(60);
        const std::string enter = trigger ? "TriggerEnter2D" : "CollisionEnter2D";
        const std::string exit = trigger ? "TriggerExit2D" : "CollisionExit2D";
        EXPECT_EQ(Count("puck:" + enter + ":zone"), 1);
        EXPECT_EQ(Count("zone:" + enter + ":puck"), 1);
        EXPECT_EQ(Count("puck:" + exit + ":zone"), 1);
        // Stay is expected for the trigger and must be absent for the solid box, hence the
        // comparison with the flag.
        EXPECT_EQ(Count("puck:TriggerStay2D:zone") > 0, trigger);
        world.Clear();
    }
}

TEST(FlatColliderTest, BoundsAndPointsFollowTheTransform) {
    // No physics is installed here: bounds and point tests must work from the transform alone.
    World w;
    GameObject* o = w.CreateGameObject("panel");
    o->transform().SetPosition({10, 5, 0});
    o->transform().SetLocalScale({2, 2, 1});
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = {3, 1};
    box->offset = {1, 0};
    // The scale of 2 applies to both the offset and the size: the centre is 10 + 1 * 2 = 12 and
    // the half width 3 * 2 / 2 = 3. The box covers x from 9 to 15 and y from 4 to 6, so 14.9 is
    // inside and 15.1 is not.
    Bounds b = box->bounds();
    EXPECT_NEAR(b.center.x, 12, 1e-5f);
    EXPECT_NEAR(b.extents.x, 3, 1e-5f);
    EXPECT_NEAR(b.extents.y, 1, 1e-5f);
    EXPECT_TRUE(box->OverlapPoint({14.9f, 5.9f}));
    EXPECT_FALSE(box->OverlapPoint({15.1f, 5}));
    w.Clear();
}

// ---- Pointer picking ----

class PickingTest : public PhysicsTest {
  protected:
    // An orthographic camera looking along +z: 100 pixels per unit.
    static std::optional<Ray> Straight(Vector2 screen) {
        // Pixel 150 becomes x = 1.5. The ray starts at z = -50, in front of everything these tests
        // place.
        return Ray{{screen.x / 100, screen.y / 100, -50}, {0, 0, 1}};
    }
    // Takes a place in world units and feeds it as pixels. Without a button value the button stays
    // as it was, which is how a drag goes on over several calls. The parameter hides the fixture's
    // world, hence the this pointer.
    void Pointer(Vector2 world, std::optional<bool> button = std::nullopt) {
        Input::NewFrame();
        Input::FeedPointer(world * 100.0f);
        if (button) Input::FeedMouseButton(0, *button);
        this->world.Frame(0.02);
    }
};

TEST_F(PickingTest, PressDragReleaseOnBoxAndFlatCollider) {
    Physics::SetPickRayProvider(Straight);
    Box("box", {0, 0, 0}, Vector3(1))->gameObject()->AddComponent<Listener>();
    GameObject* flat = Make("flat", {3, 0, 0});
    flat->AddComponent<BoxCollider2D>();
    flat->AddComponent<Listener>();
    for (const char* target : {"box", "flat"}) {
        SCOPED_TRACE(target);
        const Vector2 at = std::string(target) == "box" ? Vector2(0, 0) : Vector2(3, 0);
        const std::string n = target;
        gLog.clear();
        // Starts off the target, so the next move is a real entry.
        Pointer({-5, 0});
        Pointer(at);
        Pointer(at, true);
        Pointer(at + Vector2(0.1f, 0));
        Pointer({-5, 0});  // dragged off: the press still belongs to it
        Pointer({-5, 0}, false);
        // Moving onto the target gives Enter, pressing Down and the small move Drag. Leaving gives
        // Exit, but the drag goes on, and the release away from the target gives Up without Click.
        EXPECT_EQ(gLog, (std::vector<std::string>{n + ":Enter:?", n + ":Down:?", n + ":Drag:?",
                                                  n + ":Exit:?", n + ":Drag:?", n + ":Up:?"}));
        // Now pointer and press arrive in one frame: Enter must still come before Down, and a
        // release over the target adds Click after Up.
        gLog.clear();
        Pointer(at, true);
        Pointer(at, false);
        EXPECT_EQ(gLog, (std::vector<std::string>{n + ":Enter:?", n + ":Down:?", n + ":Up:?",
                                                  n + ":Click:?"}));
        // Leaves the target so that the next one starts with nothing under the pointer; the Exit
        // this logs is cleared at the top of the loop.
        Pointer({-5, 0});
    }
}

TEST_F(PickingTest, TopmostCameraWinsAndTouchesPickToo) {
    // The interface camera looks at a panel far away from the scene; the scene camera at a box.
    GameObject* button = Make("button", {100, 0, 0});
    button->AddComponent<BoxCollider2D>()->size = {1, 1};
    button->AddComponent<Listener>();
    Box("box", {0, 0, 0}, Vector3(4))->gameObject()->AddComponent<Listener>();
    // Returns one ray per camera, topmost first. The first is moved by 100 units to look at the
    // button, the second looks at the box, and both start from the same pixel.
    Physics::SetPickRaysProvider([](Vector2 s) {
        Vector2 p = s / 100.0f;
        return std::vector<PickRay>{{Ray{{p.x + 100, p.y, -50}, {0, 0, 1}}},
                                    {Ray{{p.x, p.y, -50}, {0, 0, 1}}}};
    });
    // Both rays would hit something here; the first one wins and the box must not hear of the
    // press.
    Pointer({0, 0}, true);
    Pointer({0, 0}, false);
    EXPECT_EQ(Count("button:Click:?"), 1);
    EXPECT_EQ(Count("box:Down:?"), 0);
    // At 1.5 the pointer is outside the button's half width of 0.5 but inside the box's 2, so the
    // pick falls through to the second ray.
    Pointer({1.5f, 0}, true);  // off the button, still on the box
    Pointer({1.5f, 0}, false);
    EXPECT_EQ(Count("box:Click:?"), 1);

    gLog.clear();
    Input::NewFrame();
    // Pixel 150 is the same place, x = 1.5, so the touch also misses the button. Unlike the mouse,
    // a lifted finger leaves nothing hovering, and the sequence ends with Exit.
    Input::FeedTouch(7, TouchPhase::Began, {150, 0});
    world.Frame(0.02);
    Input::NewFrame();
    Input::FeedTouch(7, TouchPhase::Ended, {150, 0});
    world.Frame(0.02);
    EXPECT_EQ(gLog, (std::vector<std::string>{"box:Enter:?", "box:Down:?", "box:Up:?",
                                              "box:Click:?", "box:Exit:?"}));
}

// A pointer held still over a still scene is not cast again frame after frame; whatever
// could change its answer (a collider moving or growing across its ray, one switched off,
// the pointer or the camera moving, a press) casts again, and the hooks come as before.
TEST_F(PickingTest, AStillPointerCastsAgainOnlyWhenItsAnswerMayHaveChanged) {
    Physics::SetPickRayProvider(Straight);
    PhysicsWorld& physics = *FindPhysics(world);
    BoxCollider* mover = Box("mover", {5, 0, 0}, Vector3(1));
    mover->gameObject()->AddComponent<Listener>();
    BoxCollider* far = Box("far", {20, 0, 0}, Vector3(1));
    GameObject* panel = Make("panel", {0, 3, 0});
    auto* flat = panel->AddComponent<BoxCollider2D>();
    panel->AddComponent<Listener>();
    Pointer({0, 0});
    int casts = physics.pickCasts();
    EXPECT_GE(casts, 1);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool casts;
        std::vector<std::string> hooks;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}, false, {}},
        {"a box moving far from the ray",
         [&] {
             far->transform().SetPosition({25, 1, 0});
         },
         false,
         {}},
        {"a box moving under the pointer",
         [&] {
             mover->transform().SetPosition({0, 0, 0});
         },
         true,
         {"mover:Enter:?"}},
        {"nothing again", [] {}, false, {}},
        {"the box moving away",
         [&] {
             mover->transform().SetPosition({5, 0, 0});
         },
         true,
         {"mover:Exit:?"}},
        {"a flat collider growing under the pointer",
         [&] {
             flat->size = {1, 8};
         },
         true,
         {"panel:Enter:?"}},
        {"the flat collider switched off",
         [&] { flat->SetEnabled(false); },
         true,
         {"panel:Exit:?"}},
        {"the camera moving",
         [&] {
             Physics::SetPickRayProvider([](Vector2 s) -> std::optional<Ray> {
                 return Ray{{s.x / 100 + 5, s.y / 100, -50}, {0, 0, 1}};
             });
         },
         true,
         {"mover:Enter:?"}},
        {"a press", [] { Input::FeedMouseButton(0, true); }, true, {"mover:Down:?"}},
        {"held still", [] {}, false, {"mover:Drag:?"}},
        {"the pointer moving",
         [] {
             Input::FeedPointer({300, 0});
         },
         true,
         {"mover:Exit:?", "mover:Drag:?"}},
    };
    Input::FeedPointer({0, 0});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        gLog.clear();
        Input::NewFrame();
        s.change();
        world.Frame(0.02);
        EXPECT_EQ(physics.pickCasts() > casts, s.casts);
        EXPECT_EQ(gLog, s.hooks);
        casts = physics.pickCasts();
    }
}

// With an interface camera over the scene, a moving scene camera casts only its own ray: the
// interface ray's answer (nothing there) still holds until something moves across it.
TEST_F(PickingTest, OnlyTheRaysThatMayMeetSomethingNewAreCastAgain) {
    float sway = 0;
    Physics::SetPickRaysProvider([&sway](Vector2 s) {
        Vector2 p = s / 100.0f;
        return std::vector<PickRay>{{Ray{{p.x + 100, p.y, -50}, {0, 0, 1}}},
                                    {Ray{{p.x + sway, p.y, -50}, {0, 0, 1}}}};
    });
    PhysicsWorld& physics = *FindPhysics(world);
    Box("box", {3, 0, 0}, Vector3(1))->gameObject()->AddComponent<Listener>();
    GameObject* button = Make("button", {100, 5, 0});
    button->AddComponent<BoxCollider2D>();
    button->AddComponent<Listener>();
    Pointer({0, 0});
    EXPECT_EQ(physics.pickCasts(), 2);  // both rays, neither meets anything
    sway = 1;
    Frames(1);
    EXPECT_EQ(physics.pickCasts(), 3);
    sway = 3;
    Frames(1);
    EXPECT_EQ(physics.pickCasts(), 4);
    EXPECT_EQ(gLog, (std::vector<std::string>{"box:Enter:?"}));
    button->transform().SetPosition({100, 0, 0});  // under the interface ray: it decides
    Frames(1);
    EXPECT_EQ(physics.pickCasts(), 5);
    EXPECT_EQ(gLog, (std::vector<std::string>{"box:Enter:?", "box:Exit:?", "button:Enter:?"}));
}

// ---- Scene files ----

// ---- Interpolation between steps ----

// Notes, during FixedUpdate, whether the transform holds the simulation's own pose.
class StepWatcher : public Component {
  public:
    void FixedUpdate() override {
        ++steps;
        auto* rb = gameObject()->GetComponent<Rigidbody>();
        // Compared exactly. A transform still holding the drawn, interpolated pose would differ
        // from the body's.
        if (rb->position() != transform().position()) ++mismatches;
    }
    int steps = 0, mismatches = 0;
};

// The arrow's slow motion: 30 frames a second at time scale 0.35 owe a step about every 1.7
// frames. The interpolated body moves every frame; its twin without interpolation stutters;
// both simulate the same path to the bit.
TEST_F(PhysicsTest, SlowMotionFlightIsDrawnEveryFrameAndSimulatedExactly) {
    // The two bodies start 50 units apart along x, so they never touch and differ only in how they
    // are drawn.
    Rigidbody* smooth = Ball("Smooth", {0, 10, 0});
    Rigidbody* steps = Ball("Steps", {50, 10, 0});
    steps->interpolation = RigidbodyInterpolation::None;
    auto* watcher = smooth->gameObject()->AddComponent<StepWatcher>();
    for (Rigidbody* rb : {smooth, steps}) {
        rb->GetComponent<SphereCollider>()->radius = 0.05f;
        rb->velocity = {0, 5, 30};
    }
    // Each frame advances 0.35 / 30 s, about 0.0117, against a step of 0.02.
    world.SetTimeScale(0.35f);
    while (watcher->steps == 0)
        world.Frame(1.0 / 30);  // bodies built and a first step taken
    Vector3 lastDrawn = smooth->transform().position();
    Vector3 lastExact = smooth->position();
    int stutters = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Input::NewFrame();
        world.Frame(1.0 / 30);
        Vector3 drawn = smooth->transform().position();
        Vector3 exact = smooth->position();
        Vector3 twin = steps->transform().position();
        // Strictly greater: the drawn body must move on in each frame, including those in which no
        // step ran.
        EXPECT_GT(drawn.z, lastDrawn.z) << "frame " << frame;
        // The simulation is untouched by drawing: the same as the twin's, which is exact.
        EXPECT_EQ(exact.y, twin.y) << "frame " << frame;
        EXPECT_EQ(exact.z, twin.z) << "frame " << frame;
        EXPECT_EQ(steps->position(), twin);
        // Drawn within the last step: behind the simulation by less than one step's travel.
        EXPECT_LE(drawn.z, exact.z);
        // At 30 units/s one step covers 0.6 units, the furthest that drawing may lag behind.
        EXPECT_GE(drawn.z, exact.z - 30 * 0.02f - 1e-3f);
        // Counts the frames in which no step ran. Sixty frames are 0.7 s, or about 35 steps, which
        // leaves around 25 frames without one.
        if (exact.z == lastExact.z) ++stutters;
        lastDrawn = drawn;
        lastExact = exact;
    }
    EXPECT_GT(stutters, 15);  // without interpolation a third of the frames would not move
    // Makes the next check mean something: no mismatches would prove nothing if FixedUpdate had
    // hardly run.
    EXPECT_GT(watcher->steps, 30);
    EXPECT_EQ(watcher->mismatches, 0);  // FixedUpdate reads the exact pose
}

// Turns a flying body to face its flight every frame, as an arrow does, between steps.
class FaceTheFlight : public Component {
  public:
    void Update() override {
        auto* rb = gameObject()->GetComponent<Rigidbody>();
        if (glm::length(rb->velocity) > 0)
            transform().LookAt(transform().position() + rb->velocity);
    }
};

// Turning an interpolated body in Update (where it is drawn a fraction of a step behind) must
// not pull it back there: it flies the same path as a twin nobody turns.
TEST_F(PhysicsTest, TurningADrawnBodyKeepsItsFlight) {
    Rigidbody* turned = Ball("Turned", {0, 10, 0});
    Rigidbody* twin = Ball("Twin", {50, 10, 0});
    turned->gameObject()->AddComponent<FaceTheFlight>();
    for (Rigidbody* rb : {turned, twin}) {
        rb->GetComponent<SphereCollider>()->radius = 0.05f;
        rb->velocity = {0, 5, 30};
    }
    world.SetTimeScale(0.35f);
    for (int frame = 0; frame < 90; ++frame) {
        Input::NewFrame();
        world.Frame(1.0 / 30);
    }
    EXPECT_GT(twin->position().z, 10);
    EXPECT_NEAR(turned->position().z, twin->position().z, 1e-3f);
    EXPECT_NEAR(turned->position().y, twin->position().y, 1e-3f);
    // And it does face its flight.
    Vector3 v = glm::normalize(turned->velocity);
    EXPECT_GT(glm::dot(turned->transform().forward(), v), 0.99f);
}

// Setting a flying body's position (from the transform or the body, with or without a
// query in between) puts it there at once: no frame draws it between the old place and the
// new one. A body that stops simulating is left where it really was, not a step behind.
TEST_F(PhysicsTest, TeleportsAndStopsAreNotDrawnBetweenSteps) {
    enum class Change { TransformMove, BodyMoveThenQuery, BecomeKinematic, DisableBody };
    const std::pair<Change, const char*> cases[] = {{Change::TransformMove, "transform move"},
                                                    {Change::BodyMoveThenQuery, "body move, query"},
                                                    {Change::BecomeKinematic, "kinematic"},
                                                    {Change::DisableBody, "body disabled"}};
    world.SetTimeScale(0.35f);
    for (auto [change, label] : cases) {
        SCOPED_TRACE(label);
        Rigidbody* rb = Ball("Flier", {0, 10, 0});
        rb->useGravity = false;
        rb->velocity = {0, 0, 30};
        Frames(1);
        // Run until the drawn pose is between steps, behind the simulation.
        for (int i = 0; i < 6 && rb->transform().position() == rb->position(); ++i)
            world.Frame(1.0 / 30);
        // Drawn and simulated poses must differ at this point, or the cases below could not tell
        // which of them was kept.
        ASSERT_LT(rb->transform().position().z, rb->position().z);
        const Vector3 target(0, 40, -200);
        // The simulated pose, taken before the change; the stopped body must end up here, not at
        // its drawn place.
        const Vector3 stopped = rb->position();
        switch (change) {
            case Change::TransformMove:
                rb->transform().SetPosition(target);
                break;
            case Change::BodyMoveThenQuery:
                rb->SetPosition(target);
                // The hit does not matter. The query makes physics take in pending moves outside a
                // step, which must not bring the old pose back.
                Physics::Raycast(Vector3(0, 100, 0), Vector3(0, -1, 0), 1);
                break;
            case Change::BecomeKinematic:
                rb->isKinematic = true;
                break;
            case Change::DisableBody:
                rb->SetEnabled(false);
                break;
        }
        bool teleport = change == Change::TransformMove || change == Change::BodyMoveThenQuery;
        for (int frame = 0; frame < 6; ++frame) {
            world.Frame(1.0 / 30);
            Vector3 drawn = rb->transform().position();
            if (teleport) {
                // With gravity off, y stays at exactly 40. Blending with the old place would give
                // something between 10 and 40.
                EXPECT_EQ(drawn.y, 40) << "frame " << frame;
                EXPECT_GE(drawn.z, -200) << "frame " << frame;
                // Six frames are 0.07 s, so at most 4 steps run, which is 2.4 units of travel.
                // Anything above that would be a pose blended with the old z.
                EXPECT_LT(drawn.z, -200 + 30 * 0.02f * 4) << "frame " << frame;
            } else {
                // Exact on each frame, the first included: the body neither jumps back to its
                // drawn pose nor drifts.
                EXPECT_EQ(drawn, stopped) << "frame " << frame;
            }
        }
        world.Destroy(rb->gameObject());
        // Runs a frame after the removal, so the old body is gone before the next case builds its
        // own.
        Frames(1);
    }
}

TEST_F(PhysicsTest, SceneFilesSetPhysicsFields) {
    // Comes before parsing and building, which find the components and their fields by name.
    RegisterPhysicsTypes();
    SceneDocument doc = ParseSceneText(R"(
objects:
  - name: Crate
    layer: 10
    transform: {position: [0, 2, 0]}
    components:
      Rigidbody: {mass: 3, useGravity: false, isKinematic: true, constraints: 112, interpolation: None}
      BoxCollider: {size: [2, 1, 1], center: [0, 0.5, 0], isTrigger: true}
  - name: Label
    components:
      BoxCollider2D: {size: [4, 1], offset: [0, 1]}
      CapsuleCollider: {radius: 0.2, height: 3, direction: 2, enabled: false}
)",
                                       "test.yaml");
    ASSERT_TRUE(doc.ok()) << doc.errors.front().message;
    BuildResult built = BuildDocument(world, doc);
    ASSERT_TRUE(built.ok());
    GameObject* crate = world.Find("Crate");
    auto* rb = crate->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 3);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->isKinematic);
    // The file gives the constraints as a number, 112, and it must equal the named constant.
    EXPECT_EQ(rb->constraints, kFreezeRotation);
    EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::None);
    Bounds b = crate->GetComponent<BoxCollider>()->bounds();
    // The crate stands at y = 2 and its box is raised by 0.5; a width of 2 gives a half extent of
    // 1.
    EXPECT_NEAR(b.center.y, 2.5f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 1, 1e-5f);
    // No frame has run since loading, so the query itself must take in the new collider. The crate
    // is a trigger on layer 10, so both the mask and Collide are needed to hit it.
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 10, 0), Vector3(0, -1, 0), 100, 1 << 10,
                                 QueryTriggerInteraction::Collide));
    // A copy keeps its body and collider, and takes part on its own.
    GameObject* copy = world.Instantiate(*crate, {20, 2, 0}, Quaternion(1, 0, 0, 0));
    ASSERT_NE(copy->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Rigidbody>()->mass, 3);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(20, 10, 0), Vector3(0, -1, 0), hit, 100, 1 << 10,
                                 QueryTriggerInteraction::Collide));
    // The copy stands at x = 20, away from the original, so this hit shows that it has a collider
    // of its own with the same layer and trigger flag.
    EXPECT_EQ(hit.gameObject(), copy);
    // Automation drives bodies and settings through the registered operations.
    rb->isKinematic = false;
    Value result;
    std::string error;
    // Arguments come as plain values: a list for the vector and a name for the force mode. A
    // velocity change ignores the mass of 3, so one step later the speed along z is 4.
    ASSERT_TRUE(
        CallMethod(*rb, "AddForce", {Value::array({0, 0, 4}), "VelocityChange"}, result, error))
        << error;
    ASSERT_TRUE(CallStatic("Physics.SetGravity", {Value::array({0, 0, 0})}, result, error))
        << error;
    EXPECT_EQ(Physics::gravity(), Vector3(0));
    Frames(1);
    EXPECT_NEAR(rb->velocity.z, 4, 1e-4f);
    GameObject* label = world.Find("Label");
    EXPECT_EQ(label->GetComponent<BoxCollider2D>()->size, Vector2(4, 1));
    auto* capsule = label->GetComponent<CapsuleCollider>();
    EXPECT_EQ(capsule->direction, 2);
    // The enabled flag is read from the file beside the collider's own fields.
    EXPECT_FALSE(capsule->enabled());
}

}  // namespace
