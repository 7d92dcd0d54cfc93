// Aiming: the joystick's growing input limit, the yaw clamp, the random aim offset, the aim
// timer ring and the blinking warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/renderers.h"
#include "fixture.h"
#include "game/aiming.h"
#include "game/hud_text.h"

using namespace windshot;
using engine::GameObject;
using engine::Vector3;

namespace {

// The fixture gives a test one camera with the look component on it. The look tests call that
// component directly instead of running frames. The base SetUp goes first because world is used
// right after it.
class Aiming : public gameplay_test::GameplayWorld {
  protected:
    void SetUp() override {
        GameplayWorld::SetUp();
        camera = world->CreateGameObject("AimCamera");
        look = camera->AddComponent<MouseLookArrow>();
    }
    GameObject* camera = nullptr;
    MouseLookArrow* look = nullptr;
};

TEST_F(Aiming, HoldingTheStickGrowsTheLimitByAQuarterUpToFullAndRestResetsIt) {
    // The expected value is worked out apart from the component: 0.05 on the first frame, then a
    // quarter more per frame, capped at 1. Frame 14 has had 13 growth steps, 0.05 * 1.25^13 =
    // 0.91. Frame 15 would reach 1.14, so it is the first at full, and the checks below split
    // there.
    float expected = 0.05f;
    for (int frame = 1; frame <= 20; ++frame) {
        look->ApplyInput(1, 0);
        if (frame > 1) expected = std::min(expected * 1.25f, 1.0f);
        EXPECT_NEAR(look->currentXDisplacement, expected, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(look->lastAxisXInput, expected, 1e-5f) << "the input is limited";
        if (frame >= 15) {
            EXPECT_FLOAT_EQ(look->currentXDisplacement, 1.0f) << "frame " << frame;
        }
        if (frame == 14) {
            EXPECT_LT(look->currentXDisplacement, 1.0f);
        }
    }
    look->ApplyInput(0, 0);
    look->ApplyInput(1, 0);
    EXPECT_FLOAT_EQ(look->currentXDisplacement, 0.05f) << "one frame at rest starts over";
    // A second frame to the right lifts the limit to 0.0625 first, so the 0.05 after the reversal
    // can't be a value that simply stayed as it was.
    look->ApplyInput(1, 0);
    look->ApplyInput(-1, 0);
    EXPECT_FLOAT_EQ(look->currentXDisplacement, 0.05f) << "reversing starts over";
}

TEST_F(Aiming, YawStaysWithinSixtyDegreesWhateverTheInput) {
    look->sensitivityX = 15;
    for (float h : {1.0f, -1.0f}) {
        for (int i = 0; i < 200; ++i) {
            look->ApplyInput(h, 0.3f * h);
            float yaw = camera->transform().localEulerAngles().y;
            // The angle is read as 0 to 360, so a turn to the left comes back large: 300 becomes
            // -60 and can be compared with the limit.
            if (yaw > 180) yaw -= 360;
            EXPECT_LE(std::fabs(yaw), 60.0f + 1e-3f);
        }
        float yaw = camera->transform().localEulerAngles().y;
        if (yaw > 180) yaw -= 360;
        // Staying in range isn't enough, as a yaw that didn't move at all would pass too; the push
        // must end on the stop.
        EXPECT_NEAR(yaw, 60.0f * h, 1e-3f);
    }
}

TEST_F(Aiming, EachLookAtTargetAimsSlightlyDifferentlyWithinTheOffset) {
    GameObject* crosshair = world->CreateGameObject("Crosshair", &camera->transform());
    crosshair->transform().SetLocalPosition({0, 0, 10});
    look->crosshair = crosshair;
    GameObject* target = world->CreateGameObject("Target");
    target->transform().SetPosition({1, 1.5f, 20});
    std::set<float> xs;
    for (int i = 0; i < 8; ++i) {
        look->ApplyInput(1, 0);
        look->LookAtTarget(target);
        // What remains after subtracting the target is the random offset itself. It is bounded on
        // x, y and z separately, so the whole distance may exceed 0.2.
        const Vector3 p = crosshair->transform().position() - target->transform().position();
        EXPECT_LE(std::fabs(p.x), 0.2f + 1e-4f);
        EXPECT_LE(std::fabs(p.y), 0.2f + 1e-4f);
        EXPECT_LE(std::fabs(p.z), 0.2f + 1e-4f);
        xs.insert(p.x);
        EXPECT_FLOAT_EQ(look->currentXDisplacement, look->minDisplacement);
        EXPECT_FLOAT_EQ(look->lastAxisXInput, 0);
        // The camera looks straight at the crosshair.
        const Vector3 toCross = crosshair->transform().position() - camera->transform().position();
        EXPECT_GT(glm::dot(glm::normalize(toCross), camera->transform().forward()), 0.9999f);
    }
    EXPECT_GT(xs.size(), 4u);
}

TEST_F(Aiming, TimerCompletesAfterItsTimeAndStartsOverPast380Degrees) {
    GameObject* o = world->CreateGameObject("Timer");
    o->AddComponent<engine::MeshFilter>();
    o->AddComponent<engine::MeshRenderer>();
    auto* ring = o->AddComponent<RingMesh>();
    auto* timer = o->AddComponent<TimerCircle>();
    timer->circle = ring;
    timer->timeInSeconds = 30;
    timer->StartTimer();
    // At 360 degrees in 30 s the ring gains 1.2 degrees per step: 299 steps make 358.8, and the
    // 300th closes it.
    for (int i = 0; i < 299; ++i)
        timer->Advance(0.1f);
    EXPECT_FALSE(timer->IsComplete()) << timer->prog;
    timer->Advance(0.1f);
    EXPECT_TRUE(timer->IsComplete());
    EXPECT_NEAR(ring->endAngle, 360, 1e-2f);
    // 20 more degrees is 1.67 s: still complete just before, back to the start past 380.
    timer->Advance(1.6f);
    EXPECT_TRUE(timer->IsComplete());
    // The ring stood at 379.2 after the 1.6 s; this step would take it to 380.4, past the limit,
    // so it restarts.
    timer->Advance(0.1f);
    EXPECT_FALSE(timer->IsComplete());
    EXPECT_FLOAT_EQ(timer->prog, 0);
    timer->StopTimer();
    timer->Advance(5);
    EXPECT_FLOAT_EQ(timer->prog, 0) << "a stopped timer stays at 0";
}

TEST_F(Aiming, BlinkTogglesOneFewerTimesThanItsCountThenHides) {
    // The last count hides the object instead of toggling the label, so a count of 10 shows 9
    // toggles and a count of 1 shows none.
    struct Case {
        int count;
        int toggles;
    } cases[] = {{1, 0}, {2, 1}, {10, 9}};
    for (const Case& c : cases) {
        GameObject* o = world->CreateGameObject("Warning");
        auto* label = o->AddComponent<engine::TextLabel>();
        auto* blink = o->AddComponent<BlinkXTimes>();
        blink->numberOfTimesToBlink = c.count;
        blink->intervalInSeconds = 0.1f;
        blink->ShowThenBlink(0.5f);
        int toggles = 0;
        bool shown = label->enabled();
        for (int i = 0; i < 120 && o->activeSelf(); ++i) {
            Frame();
            if (o->activeSelf() && label->enabled() != shown) {
                ++toggles;
                shown = label->enabled();
            }
        }
        EXPECT_FALSE(o->activeSelf()) << "count " << c.count;
        EXPECT_EQ(toggles, c.toggles) << "count " << c.count;
        EXPECT_EQ(blink->numberOfTimesBlinked, c.count);
    }
}

}  // namespace

namespace {

class Hud : public gameplay_test::GameplayWorld {
  protected:
    // Screen size and safe area are static and outlive the world, so they are put back for the
    // tests that follow.
    void TearDown() override {
        engine::Screen::SetSize(1280, 720);
        engine::Screen::SetSafeArea({0, 0, 0, 0});
        GameplayWorld::TearDown();
    }
};

TEST_F(Hud, LabelsScaleWithTheScreenHeightAndSitInTheSafeArea) {
    GameObject* root = world->CreateGameObject("Hud");
    GameObject* text = world->CreateGameObject("Text", &root->transform());
    auto* label = text->AddComponent<engine::TextLabel>();
    label->position = {0.04f, 0.95f};
    label->pixelOffset = {72, 0};
    label->fontSize = 40;
    auto* layout = root->AddComponent<HudLayout>();
    // Sizes scale with the height over 720: 1080 gives 1.5, so 40 becomes 60 and 72 becomes 108.
    // The x position is taken inside the safe area and then expressed as a fraction of the whole
    // screen, (90 + 86.4) / 2340 = 0.075. The y stays at 0.95 because the safe area spans the full
    // height.
    struct Case {
        int w, h;
        engine::Rect safe;
        float x, size, offset;
    } cases[] = {
        {1280, 720, {0, 0, 1280, 720}, 0.04f, 40, 72},
        {2340, 1080, {90, 0, 2160, 1080}, (90 + 0.04f * 2160) / 2340, 60, 108},
    };
    for (const Case& c : cases) {
        engine::Screen::SetSize(c.w, c.h);
        engine::Screen::SetSafeArea(c.safe);
        Frame(2);
        EXPECT_NEAR(label->position.x, c.x, 1e-5f) << c.w;
        EXPECT_NEAR(label->position.y, 0.95f, 1e-5f) << c.w;
        EXPECT_FLOAT_EQ(label->fontSize, c.size) << c.w;
        EXPECT_FLOAT_EQ(label->pixelOffset.x, c.offset) << c.w;
    }
    (void)layout;
}

}  // namespace
