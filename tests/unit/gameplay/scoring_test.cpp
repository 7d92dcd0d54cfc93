// Target scoring: the score table by distance from the centre, ring triggers that raise a
// score and the ones that must not, what counts as an arrow, and the bull's-eye variant.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "fixture.h"
#include "game/arrow_handler.h"
#include "game/target_face.h"
#include "game/target_hit_handler.h"

using namespace windshot;
using engine::GameObject;
using engine::Vector3;

namespace {

// Accuracy is 1 - d / R, so the centre is 1 and the rim 0. The cases lie on both sides of several
// steps, such as 0.24 for 10 and 0.26 for 9. At the rim the score is 0, and beyond it negative.
TEST(ScoreTable, AccuracyThresholdsGiveTheDesignedScores) {
    struct Case {
        float distanceFraction;  // d / R
        int score;
    } cases[] = {
        {0.0f, 20}, {0.1f, 20}, {0.159f, 20}, {0.175f, 15}, {0.2f, 10}, {0.24f, 10}, {0.26f, 9},
        {0.5f, 6},  {0.51f, 6}, {0.9f, 2},    {0.99f, 1},   {1.0f, 0},  {1.2f, -2},  {2.0f, -12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreForAccuracy(1 - c.distanceFraction), c.score)
            << "d = " << c.distanceFraction << " R";
}

TEST(ScoreTable, PaintedRingsEndWhereTheScoreChanges) {
    // Just inside each zone's outer edge the score is the zone's, just outside the next one's.
    const int zoneScore[kScoringZones] = {20, 15, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int zone = 0; zone < kScoringZones; ++zone) {
        const float edge = ScoringZoneOuterRadius(zone);
        EXPECT_EQ(ScoreForAccuracy(1 - (edge - 0.002f)), zoneScore[zone]) << "zone " << zone;
        // The last zone has no neighbour in the table, so only its inner side is checked.
        if (zone + 1 < kScoringZones) {
            EXPECT_EQ(ScoreForAccuracy(1 - (edge + 0.002f)), zoneScore[zone + 1])
                << "zone " << zone;
        }
    }
}

// Builds a target and an arrow by hand, without a scene or flight, so that a test can choose the
// exact distance and call the hit methods in the order it wants.
class TargetScoring : public gameplay_test::GameplayWorld {
  protected:
    void SetUp() override {
        GameplayWorld::SetUp();
        target = world->CreateGameObject("Face");
        target->tag = "Target";
        GameObject* marker = world->CreateGameObject("BoundsMarker", &target->transform());
        marker->transform().SetLocalPosition({2, 0, 0});  // R = 2
        handler = target->AddComponent<TargetHitHandler>();
        // Called by hand, once the marker child is in place, so the handler is ready before any
        // frame has run.
        handler->Start();
        arrow = world->CreateGameObject("Arrow");
        arrow->tag = "Arrow";
        GameObject* mark = world->CreateGameObject("HitMark", &arrow->transform());
        // The mark sits 0.5 ahead of the arrow's origin, and PlaceMark sets the arrow back by the
        // same amount. For d = 1 the arrow is at z = -0.5 and the mark at (1, 0, 0); with R = 2
        // that is half the radius, a score of 6.
        mark->transform().SetLocalPosition({0, 0, 0.5f});
        arrowHandler = arrow->AddComponent<ArrowHandler>();
        // Switched off so that the arrow stays where the tests put it.
        arrowHandler->SetEnabled(false);
    }
    // Puts the arrow's hit mark at `d` from the centre, in the face's plane.
    void PlaceMark(float d) { arrow->transform().SetPosition({d, 0, -0.5f}); }
    // A ring here has no collider; tests hand it to OnSubTargetHit themselves.
    SubTargetHitHandler* Ring(int score) {
        GameObject* o =
            world->CreateGameObject("Ring" + std::to_string(score), &target->transform());
        auto* ring = o->AddComponent<SubTargetHitHandler>();
        ring->score = score;
        ring->Start();
        return ring;
    }
    GameObject* target = nullptr;
    TargetHitHandler* handler = nullptr;
    GameObject* arrow = nullptr;
    ArrowHandler* arrowHandler = nullptr;
};

TEST_F(TargetScoring, ScoreComesFromTheHitMarkAfterTheArrowSettles) {
    struct Case {
        float d;
        // Distances are in world units with R = 2, so 0.35 is 0.175 R and scores 15, and 2.4 is
        // 1.2 R and scores -2. That last case also shows that the settled score replaces the
        // provisional 1 even when it is lower.
        int score;
    } cases[] = {{0, 20}, {0.2f, 20}, {0.35f, 15}, {0.4f, 10}, {1.0f, 6}, {2.4f, -2}};
    for (const Case& c : cases) {
        // Clears the report count and the best score, so each case starts afresh on the same
        // handler.
        handler->StartNewArrow();
        PlaceMark(c.d);
        handler->OnArrowImpact(arrow, {c.d, 0, 0});
        EXPECT_EQ(handler->bestScore, 1) << "provisional score at impact, d = " << c.d;
        Frame();  // less than the settling time
        EXPECT_EQ(handler->reportsThisArrow, 0);
        // Settling is over by now: one frame after the impact was too early, four frames, about
        // 0.13 s, are enough.
        Frame(3);
        EXPECT_EQ(handler->reportsThisArrow, 1) << "d = " << c.d;
        EXPECT_EQ(handler->bestScore, c.score) << "d = " << c.d;
        EXPECT_NEAR(handler->lastImpactOffset.x, c.d, 1e-5f);
    }
}

TEST_F(TargetScoring, RingsRaiseAScoreButNeverLowerItOrRaiseItTo20) {
    struct Case {
        float d;
        int ringScore;
        int expected;
    } cases[] = {
        {1.0f, 8, 8},   // a geometric 6 is raised by ring 8
        {0.4f, 8, 10},  // a geometric 10 stays
        {1.0f, 20, 6},  // a ring of 20 never raises
        {1.0f, 5, 6},   // nor does a lower ring lower
    };
    for (const Case& c : cases) {
        handler->StartNewArrow();
        SubTargetHitHandler* ring = Ring(c.ringScore);
        PlaceMark(c.d);
        // The ring is reported before the face, yet the geometric score must still win when it is
        // higher.
        handler->OnSubTargetHit(ring, arrow);
        handler->OnArrowImpact(arrow, {c.d, 0, 0});
        Frame(4);
        EXPECT_EQ(handler->bestScore, c.expected) << "d " << c.d << " ring " << c.ringScore;
        EXPECT_EQ(handler->reportsThisArrow, 1) << "reports within the settling time are one";
        // Removes the ring and runs a frame, so that it is gone before the next case adds its own.
        world->Destroy(ring->gameObject());
        Frame();
    }
}

TEST_F(TargetScoring, OnlyArrowsCount) {
    GameObject* stone = world->CreateGameObject("Stone");
    stone->tag = "PropTarget";
    SubTargetHitHandler* ring = Ring(8);
    handler->OnSubTargetHit(ring, stone);
    Frame(4);
    EXPECT_EQ(handler->reportsThisArrow, 0);
    EXPECT_TRUE(handler->hitColliders.empty());
    // The value a handler holds before any arrow has scored, so the stone left no trace.
    EXPECT_EQ(handler->bestScore, -10);
}

TEST_F(TargetScoring, BullsEyeVariantScores20AtOnce) {
    GameObject* o = world->CreateGameObject("BullsEye");
    auto* bull = o->AddComponent<BullsEyeTargetHitHandler>();
    bull->StartNewArrow();
    // About 7 units from the centre, to show that distance plays no part: the hit is reported at
    // once, with no delayed CalculateScore pending.
    bull->OnArrowImpact(arrow, {5, 5, 0});
    EXPECT_EQ(bull->reportsThisArrow, 1);
    EXPECT_FALSE(bull->IsInvoking("CalculateScore")) << "no settling, no ring processing";
    GameObject* other = world->CreateGameObject("Stick");
    other->tag = "ArrowLike";  // contains "Arrow" but is not exactly it
    // Resets the count to 0, so the check below is about this hit and not the one before.
    bull->StartNewArrow();
    bull->OnArrowImpact(other, {0, 0, 0});
    EXPECT_EQ(bull->reportsThisArrow, 0);
}

TEST_F(TargetScoring, PhysicsTargetGoesBackWhereItStoodAndAFixedOneStays) {
    // The flag alone decides whether ResetPosition moves the target; initialPosition stays set for
    // the second half, where it must be ignored.
    handler->isDynamicTargetWithPhysic = true;
    handler->initialPosition = {1, 2, 3};
    target->transform().SetPosition({7, 0, 0});
    handler->ResetPosition();
    EXPECT_EQ(target->transform().position(), Vector3(1, 2, 3));
    handler->isDynamicTargetWithPhysic = false;
    target->transform().SetPosition({7, 0, 0});
    handler->ResetPosition();
    EXPECT_EQ(target->transform().position(), Vector3(7, 0, 0));
}

}  // namespace
