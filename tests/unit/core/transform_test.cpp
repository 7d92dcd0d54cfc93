/*
 * Checks the rotation helpers, the transform hierarchy and rectangle clipping, mostly against
 * values worked out by hand. Angles are in degrees, given as pitch, yaw, roll about X, Y and Z,
 * with +Z as forward. Hand-worked poses are compared within a tolerance, while the kept world
 * matrix must equal a freshly multiplied one exactly. Tests that need objects build their own
 * World, so no pose carries over between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/math/math.h"

using namespace engine;

namespace {

// Compares plain components without wrapping angles, so 359.99 and 0 count as far apart. Expected
// angles must therefore be written in the form the code returns.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Math, EulerAnglesRoundTripInZeroTo360) {
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(350, 5, 0), Vector3(45, 270, 180),
                      Vector3(0, 359.5f, 0), Vector3(80, 100, 300)}) {
        ExpectNear(QuaternionToEuler(EulerToQuaternion(e)), e, 2e-2f);
    }
    // Negative input reads back in 0..360.
    ExpectNear(QuaternionToEuler(EulerToQuaternion({-10, -90, 0})), {350, 270, 0}, 2e-2f);
}

TEST(Math, EulerOrderIsRollThenPitchThenYaw) {
    // Yaw 90 turns forward (+Z) to +X; pitch 90 turns it to -Y (looking down).
    ExpectNear(EulerToQuaternion({0, 90, 0}) * vec::forward, vec::right);
    ExpectNear(EulerToQuaternion({90, 0, 0}) * vec::forward, vec::down);
    // Roll applies first, so with yaw 90 and roll 90, up (+Y) goes to -X then stays -Z... check:
    Quaternion q = EulerToQuaternion({0, 90, 90});
    // The right-hand factor applies first: roll takes up to -X, then yaw takes that to +Z. In the
    // opposite order yaw would leave up alone and roll would end at -X.
    Quaternion manual = AngleAxis(90, vec::up) * AngleAxis(90, vec::forward);
    ExpectNear(q * vec::up, manual * vec::up);
}

TEST(Math, LookAtGivesExpectedYawAndPitch) {
    World world;
    Transform& t = world.CreateGameObject("cam")->transform();
    t.SetPosition({0, 0, 0});
    t.LookAt(Vector3(10, 0, 10));
    ExpectNear(t.eulerAngles(), {0, 45, 0}, 1e-2f);
    // Looking down is positive pitch: 10 down over 10 forward gives 45. The next target is as far
    // up as it is to the left, so its pitch of -45 reads 315 and its yaw of -90 reads 270.
    t.LookAt(Vector3(0, -10, 10));
    ExpectNear(t.eulerAngles(), {45, 0, 0}, 1e-2f);
    t.LookAt(Vector3(-10, 10, 0));
    ExpectNear(t.eulerAngles(), {315, 270, 0}, 1e-2f);
    ExpectNear(t.forward(), Normalized(Vector3(-1, 1, 0)));
}

TEST(Transform, ParentingKeepsOrReplacesTheWorldPose) {
    World world;
    auto* parent = world.CreateGameObject("parent");
    auto* child = world.CreateGameObject("child");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    child->transform().SetPosition({10, 0, 5});

    child->transform().SetParent(&parent->transform(), true);
    ExpectNear(child->transform().position(), {10, 0, 5});
    // The child is 5 along world +Z from the parent. With the parent's yaw of 90 that is its own
    // -X, and its scale of 2 halves the distance: -2.5.
    ExpectNear(child->transform().localPosition(), {-2.5f, 0, 0});
    // Keeping the world pose means the local scale becomes 0.5, which the parent's 2 brings back
    // to 1.
    ExpectNear(child->transform().lossyScale(), {1, 1, 1});

    // With false the local pose stays and the world pose may jump, so detaching and attaching
    // again leaves the local position at -2.5.
    child->transform().SetParent(nullptr, false);
    child->transform().SetParent(&parent->transform(), false);
    ExpectNear(child->transform().localPosition(), {-2.5f, 0, 0});
    EXPECT_FALSE(parent->transform().SetParent(&child->transform()));  // no cycles

    // Point and direction transforms.
    ExpectNear(parent->transform().TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // A direction is only turned, so its length stays 1. A vector is scaled as well and comes out
    // 2 long, but unlike a point it does not get the parent's position of 10 added.
    ExpectNear(parent->transform().TransformDirection(vec::forward), vec::right);
    ExpectNear(parent->transform().TransformVector(vec::forward), {2, 0, 0});
}

// The world matrix is kept between asks; every change up the chain gives exactly the matrix
// made afresh from the local poses (the same products, bit for bit).
TEST(Transform, TheKeptWorldMatrixFollowsEveryChangeUpTheChain) {
    World world;
    auto* root = world.CreateGameObject("root");
    auto* mid = world.CreateGameObject("mid", &root->transform());
    auto* leaf = world.CreateGameObject("leaf", &mid->transform());
    auto* other = world.CreateGameObject("other");
    other->transform().SetPosition({0, 7, 0});
    mid->transform().SetLocalPosition({1, 2, 3});
    leaf->transform().SetLocalEulerAngles({0, 30, 0});
    auto fresh = [](const Transform& t) {
        Matrix4 m(1);
        std::vector<const Transform*> chain;
        // Walks from the transform up to its root and inserts at the front, so the product below
        // runs from the root down to the transform itself.
        for (const Transform* p = &t; p; p = p->parent())
            chain.insert(chain.begin(), p);
        for (const Transform* p : chain)
            m = m * (glm::translate(Matrix4(1), p->localPosition()) *
                     glm::mat4_cast(p->localRotation()) * glm::scale(Matrix4(1), p->localScale()));
        return m;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other: each starts from the poses and parents the one before it
    // left. After the leaf moves to its new parent, moving the old root must no longer affect it.
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"the root moved",
         [&] {
             root->transform().SetPosition({5, 0, 0});
         }},
        {"the middle turned",
         [&] {
             mid->transform().SetLocalEulerAngles({10, 0, 20});
         }},
        {"the root scaled",
         [&] {
             root->transform().SetLocalScale({2, 1, 1});
         }},
        {"the leaf re-parented", [&] { leaf->transform().SetParent(&other->transform(), false); }},
        {"its new parent moved",
         [&] {
             other->transform().SetPosition({0, 8, 0});
         }},
        {"the old chain moved",
         [&] {
             root->transform().SetPosition({6, 0, 0});
         }},
        {"the leaf detached", [&] { leaf->transform().SetParent(nullptr, false); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        (void)leaf->transform().localToWorldMatrix();  // kept from before the change
        s.change();
        // Equality has no tolerance here, so a stale matrix fails however small the change, and so
        // would the same factors multiplied in another grouping.
        EXPECT_EQ(leaf->transform().localToWorldMatrix(), fresh(leaf->transform()));
        EXPECT_EQ(mid->transform().localToWorldMatrix(), fresh(mid->transform()));
    }
    // A copy starts from the original's pose, not from what its new transform kept.
    GameObject* copy = world.Instantiate(*mid);
    EXPECT_EQ(copy->transform().localToWorldMatrix(), fresh(copy->transform()));
    EXPECT_EQ(copy->transform().position(), mid->transform().position());
}

TEST(Transform, RotateTranslateAndSiblings) {
    World world;
    auto* o = world.CreateGameObject("o");
    Transform& t = o->transform();
    t.Rotate({0, 90, 0});
    t.Translate({0, 0, 1});  // own frame: forward is now +X
    ExpectNear(t.position(), {1, 0, 0});
    t.Translate({0, 0, 1}, Space::World);
    ExpectNear(t.position(), {1, 0, 1});
    auto* a = world.CreateGameObject("a", &t);
    auto* b = world.CreateGameObject("b", &t);
    b->transform().SetSiblingIndex(0);
    EXPECT_EQ(t.GetChild(0), &b->transform());
    // Moving b to the front pushes a from index 0 to 1.
    EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
    EXPECT_EQ(a->transform().path(), "o/a");
}

TEST(Math, RectIntersectionClipsToBounds) {
    Rect screen{0, 0, 1, 1};
    // The first rectangle spans -0.25 to 1.25 across and is cut to 0..1; the second spans 0.5 to
    // 1.5 and keeps a width of 0.5.
    EXPECT_EQ(Rect(-0.25f, 0, 1.5f, 1).Intersect(screen), Rect(0, 0, 1, 1));
    EXPECT_EQ(Rect(0.5f, 0.5f, 1, 1).Intersect(screen), Rect(0.5f, 0.5f, 0.5f, 0.5f));
    // No overlap gives a width of 0, not the negative value that subtracting the edges (1 - 2)
    // would give.
    EXPECT_EQ(Rect(2, 2, 1, 1).Intersect(screen).width, 0);
}

}  // namespace
