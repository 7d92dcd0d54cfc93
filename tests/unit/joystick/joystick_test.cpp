#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/joystick/joystick.h"
#include "engine/platform/screen.h"

using namespace engine;

namespace {

class Recorder : public JoystickPainter {
  public:
    std::vector<JoystickView> views;
    void Paint(const JoystickView& v) override { views.push_back(v); }
};

// A joystick at (200, 300) on an 800 x 600 screen, travel 100 px, dead zone 0.1.
class JoystickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Input::Reset();
        Screen::SetSize(800, 600);
        canvas = world.CreateGameObject("JoystickCanvas");
        stick = world.CreateGameObject("Joystick", &canvas->transform())->AddComponent<Joystick>();
        stick->anchor = {0.25f, 0.5f};
        stick->radius = 100;
        stick->deadZone = 0.1f;
        Frame();
    }
    void TearDown() override {
        SetJoystickPainter(nullptr);
        Input::Reset();
    }
    // One frame; `feed` scripts the input of that frame.
    template <class F>
    void Frame(F feed) {
        Input::NewFrame();
        feed();
        world.Frame(1.0 / 30);
    }
    void Frame() {
        Frame([] {});
    }
    static Vector2 Axes() {
        return {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
    }

    World world;
    GameObject* canvas = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, TouchDragMapsToAxesWithDeadZoneAndReleaseReturnsToZero) {
    struct Case {
        Vector2 drag;  // from the centre, pixels
        Vector2 expected;
    } cases[] = {
        {{5, -5}, {0, 0}},         // inside the dead zone
        {{55, 0}, {0.5f, 0}},      // (0.55 - 0.1) / 0.9
        {{0, -100}, {0, -1}},      // full travel
        {{300, 0}, {1, 0}},        // past the edge: clamped to the radius
        {{60, 80}, {0.6f, 0.8f}},  // on the edge, slanted
    };
    const Vector2 c{200, 300};
    Frame([&] { Input::FeedTouch(3, TouchPhase::Began, c + Vector2(2, 0)); });
    EXPECT_TRUE(stick->isHeld());
    for (const Case& k : cases) {
        Frame([&] { Input::FeedTouch(3, TouchPhase::Moved, c + k.drag); });
        EXPECT_NEAR(Axes().x, k.expected.x, 1e-4f) << k.drag.x << "," << k.drag.y;
        EXPECT_NEAR(Axes().y, k.expected.y, 1e-4f) << k.drag.x << "," << k.drag.y;
        EXPECT_LE(glm::length(stick->thumbOffset()), 100.0f + 1e-3f);
    }
    Frame([&] { Input::FeedTouch(3, TouchPhase::Ended, c); });
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(Axes(), Vector2(0, 0));
    EXPECT_EQ(stick->thumbOffset(), Vector2(0, 0));
}

TEST_F(JoystickTest, OnlyPressesNearTheBaseTakeTheStick) {
    // Far from the stick (touch-area scale 1.6: 160 px): nothing.
    Frame([] { Input::FeedTouch(1, TouchPhase::Began, {600, 300}); });
    Frame([] { Input::FeedTouch(1, TouchPhase::Moved, {250, 300}); });
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(Axes(), Vector2(0, 0));
    Frame([] { Input::FeedTouch(1, TouchPhase::Ended, {250, 300}); });

    // The mouse works the same way.
    Frame([] {
        Input::FeedPointer({340, 300});
        Input::FeedMouseButton(0, true);
    });
    EXPECT_TRUE(stick->isHeld());
    EXPECT_NEAR(Axes().x, 1, 1e-4f);
    Frame([] { Input::FeedPointer({200, 400}); });
    EXPECT_NEAR(Axes().y, 1, 1e-4f);
    EXPECT_NEAR(Axes().x, 0, 1e-4f);

    // Hiding the canvas lets go.
    canvas->SetActive(false);
    Frame();
    EXPECT_EQ(Axes(), Vector2(0, 0));
    Frame([] { Input::FeedMouseButton(0, false); });
    canvas->SetActive(true);
    Frame();
    EXPECT_FALSE(stick->isHeld());
}

TEST_F(JoystickTest, TouchPadSteersTheStick) {
    auto* pad = world.CreateGameObject("TouchPad", &canvas->transform())->AddComponent<TouchPad>();
    pad->area = {0.5f, 0, 0.5f, 1};  // the right half of the screen
    Frame([] { Input::FeedTouch(7, TouchPhase::Began, {600, 300}); });
    EXPECT_TRUE(pad->isDragging());
    Frame([] { Input::FeedTouch(7, TouchPhase::Moved, {600, 200}); });
    EXPECT_NEAR(Axes().y, -1, 1e-4f);
    Frame([] { Input::FeedTouch(7, TouchPhase::Moved, {655, 300}); });
    EXPECT_NEAR(Axes().x, 0.5f, 1e-4f);
    EXPECT_NEAR(Axes().y, 0, 1e-4f);
    Frame([] { Input::FeedTouch(7, TouchPhase::Ended, {655, 300}); });
    EXPECT_FALSE(pad->isDragging());
    EXPECT_EQ(Axes(), Vector2(0, 0));

    // By the drag delta: a finger that stops reads 0.
    pad->useDelta = true;
    pad->deltaScale = 2;
    Frame([] { Input::FeedTouch(8, TouchPhase::Began, {600, 300}); });
    Frame([] { Input::FeedTouch(8, TouchPhase::Moved, {640, 300}); });
    EXPECT_EQ(pad->dragDelta(), Vector2(40, 0));
    EXPECT_NEAR(Axes().x, (0.8f - 0.1f) / 0.9f, 1e-4f);
    Frame();
    EXPECT_EQ(Axes(), Vector2(0, 0));
}

TEST_F(JoystickTest, BaseSitsInsideTheSafeArea) {
    EXPECT_EQ(stick->center(), Vector2(200, 300));
    Screen::SetSafeArea({100, 20, 600, 560});  // a notch on each side
    stick->offset = {0, 10};
    EXPECT_EQ(stick->center(), Vector2(250, 310));
    Screen::SetSafeArea({});
}

TEST_F(JoystickTest, ManualDragShowsTheThumbWithoutFeedingTheAxes) {
    Recorder painter;
    SetJoystickPainter(&painter);
    stick->ManualDrag({50, 0});
    Frame();  // the drag was asked for outside the frame: it has lapsed by the time it draws
    ASSERT_FALSE(painter.views.empty());
    EXPECT_EQ(painter.views.back().thumb, Vector2(200, 300));

    class Aim : public Behaviour {
      public:
        Joystick* stick = nullptr;
        void Update() override { stick->ManualDrag({0, 400}); }
    };
    world.CreateGameObject("Aim")->AddComponent<Aim>()->stick = stick;
    Frame();
    const JoystickView& v = painter.views.back();
    EXPECT_EQ(v.center, Vector2(200, 300));
    EXPECT_EQ(v.thumb, Vector2(200, 400));  // clamped to the radius
    EXPECT_TRUE(v.held);
    EXPECT_EQ(Axes(), Vector2(0, 0));

    // A real drag wins over the manual one.
    Frame([] { Input::FeedTouch(2, TouchPhase::Began, {260, 300}); });
    EXPECT_EQ(painter.views.back().thumb, Vector2(260, 300));
}

}  // namespace
