// Arrow flight: what a contact does by the other object's tag, one rest wait per decided
// flight, the flight time-out, and the follow camera's floor and leash.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "fixture.h"
#include "game/arrow_handler.h"
#include "game/camera_follow_arrow.h"
#include "game/game_controller.h"
#include "game/hud_text.h"

using namespace windshot;
using engine::GameObject;
using engine::Vector3;

namespace {

// The case of a tag matters: Target sticks, while target just stops the arrow. Untagged and the
// empty tag both end in Stop.
TEST(ArrowContact, TagsChooseWhatTheArrowDoes) {
    struct Case {
        const char* tag;
        ArrowContact contact;
    } cases[] = {
        {"Arrow", ArrowContact::Ignore},
        {"BrokenArrow", ArrowContact::Ignore},
        {"Target", ArrowContact::StickInTarget},
        {"target", ArrowContact::Stop},
        {"PhysicTarget", ArrowContact::CarriedByPhysicTarget},
        {"PropTarget", ArrowContact::StickInProp},
        {"Untagged", ArrowContact::Stop},
        {"", ArrowContact::Stop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyArrowContact(c.tag), c.contact) << c.tag;
}

// The fixture builds by hand the little that the handler needs: a controller with a shot in
// flight, a hidden banner for the points message and an arrow. Tests then call HandleCollision
// themselves, so what a contact does can be checked without a collider on the other object.
class ArrowFlight : public gameplay_test::GameplayWorld {
  protected:
    void SetUp() override {
        GameplayWorld::SetUp();
        GameObject* c = world->CreateGameObject("GameController");
        controller = c->AddComponent<GameController>();
        // Seven marks an entry that nothing has written: a time-out stores 0, so an entry that is
        // still 7 was left alone.
        controller->scores = {7, 7, 7};
        controller->currentArrowNumber = 1;
        // The controller moves on to the next arrow only while a shot is in flight, so the flag
        // must be up before a rest wait ends.
        controller->isShooting = true;
        banner = world->CreateGameObject("Banner");
        GameObject* text = world->CreateGameObject("Text", &banner->transform());
        text->AddComponent<engine::TextLabel>()->text = "";
        controller->waveMessageObject = banner;
        banner->SetActive(false);

        arrow = world->CreateGameObject("Arrow");
        arrow->tag = "Arrow";
        arrow->transform().SetPosition({0, 50, 0});
        auto* body = arrow->AddComponent<engine::Rigidbody>();
        body->mass = 20;
        auto* capsule = arrow->AddComponent<engine::CapsuleCollider>();
        capsule->radius = 0.02f;
        capsule->height = 0.1f;
        capsule->direction = 2;
        GameObject* mark = world->CreateGameObject("HitMark", &arrow->transform());
        (void)mark;
        arrow->AddComponent<DontGoThroughThings>();
        handler = arrow->AddComponent<ArrowHandler>();
        handler->initialVelocity = {0, 0, 0};
    }
    GameObject* Object(const char* name, const char* tag, GameObject* parent = nullptr) {
        GameObject* o = world->CreateGameObject(name, parent ? &parent->transform() : nullptr);
        o->tag = tag;
        return o;
    }
    std::string BannerText() { return GetObjectText(world->FindIncludingInactive("Banner/Text")); }

    GameController* controller = nullptr;
    GameObject* banner = nullptr;
    GameObject* arrow = nullptr;
    ArrowHandler* handler = nullptr;
};

TEST_F(ArrowFlight, ATargetHitSticksWithTheWholeTargetAndStartsOneRestWait) {
    GameObject* stand = Object("Stand", "Untagged");
    GameObject* face = Object("Face", "Target", stand);
    handler->ShootArrow(0, 0, 0);
    handler->HandleCollision(face);
    handler->HandleCollision(face);  // a second report of the same touch changes nothing
    EXPECT_TRUE(handler->isStuck);
    EXPECT_TRUE(handler->isCollisionOccured);
    // The parent is the stand, not the face that was hit, so the arrow goes along when the whole
    // target moves.
    EXPECT_EQ(arrow->transform().parent(), &stand->transform());
    EXPECT_EQ(handler->restWaitsStarted, 1);
    ASSERT_TRUE(handler->hitMark);
    EXPECT_TRUE(handler->hitMark->activeSelf());
    EXPECT_FALSE(handler->theRigidbody);
    // The arrow reports no score itself; half a second of game time later the next arrow.
    FrameSeconds(0.4f);
    EXPECT_EQ(controller->scores[0], 7);
    EXPECT_TRUE(controller->isShooting);
    // The two waits bracket the half second: at 0.4 s the shot is still on, at 0.6 s the next
    // arrow is up.
    FrameSeconds(0.2f);
    EXPECT_FALSE(controller->isShooting);
    EXPECT_EQ(controller->currentArrowNumber, 2);
}

TEST_F(ArrowFlight, OtherContactsByTag) {
    // An Untagged contact starts the rest wait but leaves the flight undecided and the arrow
    // unparented. PhysicTarget parents the arrow to the object itself, PropTarget to that object's
    // parent. With PhysicTarget the handler also keeps its body, made kinematic, whereas an arrow
    // stuck in a Target has none.
    struct Case {
        const char* tag;
        bool stuck, hitProp, decided, parentedToObject, parentedToParent, restWait;
    } cases[] = {
        {"Arrow", false, false, false, false, false, false},
        {"PhysicTarget", false, false, true, true, false, true},
        {"PropTarget", true, true, true, false, true, true},
        {"Untagged", false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Flags and parents stay on an arrow after a contact, so it can't serve twice. The first
        // case uses the world that gtest has already set up; the later ones rebuild it, which also
        // replaces controller, banner, arrow and handler.
        if (&c != &cases[0]) {  // a fresh world and arrow for each case
            TearDown();
            SetUp();
        }
        GameObject* holder = Object("Holder", "Untagged");
        GameObject* other = Object("Other", c.tag, holder);
        handler->ShootArrow(0, 0, 0);
        handler->HandleCollision(other);
        EXPECT_EQ(handler->isStuck, c.stuck) << c.tag;
        EXPECT_EQ(handler->hasHitProp, c.hitProp) << c.tag;
        EXPECT_EQ(handler->isCollisionOccured, c.decided) << c.tag;
        EXPECT_EQ(arrow->transform().parent() == &other->transform(), c.parentedToObject) << c.tag;
        EXPECT_EQ(arrow->transform().parent() == &holder->transform(), c.parentedToParent) << c.tag;
        EXPECT_EQ(handler->restWaitsStarted, c.restWait ? 1 : 0) << c.tag;
        EXPECT_FALSE(handler->hitMark->activeSelf()) << "only a target shows the mark; " << c.tag;
        if (std::string(c.tag) == "PhysicTarget") {
            ASSERT_TRUE(handler->theRigidbody);
            EXPECT_TRUE(handler->theRigidbody->isKinematic);
        }
    }
}

TEST_F(ArrowFlight, AGroundHitFollowedByATargetHitNeitherSticksNorScores) {
    GameObject* ground = Object("Ground", "Untagged");
    GameObject* face = Object("Face", "Target", Object("Stand", "Untagged"));
    handler->ShootArrow(0, 0, 0);
    handler->HandleCollision(ground);
    // The ground contact has started the one rest wait; the target contact after it must add
    // neither a second wait nor a parent.
    handler->HandleCollision(face);
    EXPECT_FALSE(handler->isStuck);
    EXPECT_EQ(arrow->transform().parent(), nullptr);
    EXPECT_EQ(handler->restWaitsStarted, 1);
    FrameSeconds(0.6f);
    EXPECT_EQ(controller->scores[0], 7) << "the entry keeps what it had";
    EXPECT_EQ(BannerText(), "") << "no points message";
    EXPECT_EQ(controller->currentArrowNumber, 2);
}

TEST_F(ArrowFlight, ContactsAfterTheLevelEndedAreIgnored) {
    controller->gameState = GameStates::gameOver;
    GameObject* face = Object("Face", "Target", Object("Stand", "Untagged"));
    handler->ShootArrow(0, 0, 0);
    handler->HandleCollision(face);
    EXPECT_FALSE(handler->isCollisionOccured);
    EXPECT_EQ(handler->restWaitsStarted, 0);
}

TEST_F(ArrowFlight, AnArrowThatTouchesNothingTimesOutWithZeroPoints) {
    engine::Physics::SetGravity({0, 0, 0});  // it floats: nothing to touch
    Frame(3);                                // the game clock has started, as in play
    // The limit is four seconds of unscaled time. At a scale of 0.35 that is 4 * 0.35 = 1.4 s of
    // game time, the clock that launch and flown are read from.
    engine::Time::SetTimeScale(0.35f);
    handler->ShootArrow(0, 0, 0);
    const float launch = engine::Time::time();
    ASSERT_TRUE(RunUntil([&] { return handler->isCollisionOccured; }, 400));
    const float flown = engine::Time::time() - launch;
    EXPECT_GT(flown, 4 * 0.35f);
    EXPECT_LT(flown, 4 * 0.35f + 0.05f);
    EXPECT_EQ(controller->scores[0], 0);
    EXPECT_EQ(BannerText(), "0 POINTS");
    EXPECT_EQ(handler->restWaitsStarted, 1);
    EXPECT_TRUE(RunUntil([&] { return controller->currentArrowNumber == 2; }, 200));
    // The rest wait follows a time-out too, so the next arrow comes about 1.4 + 0.5 = 1.9 s after
    // the launch; 0.02 s is allowed for frame steps.
    EXPECT_GE(engine::Time::time() - launch, flown + 0.5f - 0.02f);
}

TEST_F(ArrowFlight, AFlightStoppedAtASurfaceStopsDeadInsteadOfSliding) {
    engine::Physics::SetGravity({0, 0, 0});
    Frame(2);
    handler->ShootArrow(0, 0, 0);
    // What the engine leaves of a flight it stopped at a face: only speed across the heading.
    handler->theRigidbody->velocity = {12, 0, 0};
    const Vector3 at = arrow->transform().position();
    Frame(3);
    // Left alone, 12 units a second over three frames of a thirtieth would carry the arrow 1.2
    // units, far more than the 0.05 allowed below.
    EXPECT_LT(glm::length(handler->theRigidbody->velocity), 1e-3f);
    EXPECT_LT(engine::Distance(arrow->transform().position(), at), 0.05f);
    EXPECT_NEAR(arrow->transform().forward().z, 1, 1e-4f) << "the nose stays as it flew";
}

TEST_F(ArrowFlight, FollowCameraStaysAboveTwoAndWithinItsLeash) {
    GameObject* cam = world->CreateGameObject("Cam");
    cam->transform().SetPosition({0, 2, 0});
    auto* follow = cam->AddComponent<CameraFollowArrow>();
    follow->distance = 3;
    // The leash is measured from initialPosition, so the camera must be placed before its start is
    // recorded.
    follow->RecordStartPosition();
    GameObject* target = world->CreateGameObject("Flying");
    follow->target = target;
    follow->maxDistanceFromLaunchPoint = 12;
    // The target points all lie below the floor height of 2, and the last two are 30 and 80 away,
    // well past the leash of 12, so both limits are put to the test.
    struct Case {
        Vector3 at;
    } path[] = {{{0, 0.3f, 5}}, {{0, 0.1f, 9}}, {{0, -1, 12}}, {{0, 0.5f, 30}}, {{0, 0.5f, 80}}};
    for (const Case& c : path) {
        target->transform().SetPosition(c.at);
        // The limits are checked after every step of the one second spent on a point, since an
        // overshoot on the way could be gone by the end.
        for (int i = 0; i < 30; ++i) {
            follow->Follow(1.0f / 30);
            EXPECT_GE(cam->transform().position().y, 2 - 1e-4f);
            EXPECT_LE(engine::Distance(cam->transform().position(), follow->initialPosition),
                      12 + 1e-3f);
        }
    }
    // Without a target it stays where it is.
    const Vector3 before = cam->transform().position();
    follow->target.reset();
    follow->Follow(1.0f / 30);
    EXPECT_EQ(cam->transform().position(), before);
}

}  // namespace
