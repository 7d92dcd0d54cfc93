/*
 * Feeds hand-written key, stick, touch and mouse events straight into the static Input class and
 * reads them back through its queries, with no world or window. A fed event can be read at once,
 * and NewFrame ends the frame, dropping edges and finished touches while held state stays. That
 * state outlives a test, so the fixture resets it first.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        Input::NewFrame();
    }
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndShortTapsAreNotLost) {
    Input::FeedKey(KeyCode::Return, true);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_TRUE(Input::GetKey(KeyCode::Return));
    // NewFrame drops the down edge but leaves the key held, so GetKeyDown turns false while GetKey
    // stays true until the release is fed.
    Input::NewFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_TRUE(Input::GetKey(KeyCode::Return));
    Input::FeedKey(KeyCode::Return, false);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Return));
    Input::NewFrame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Return));

    // Down and up between two frames: both edges are seen in that frame.
    Input::FeedKey(KeyCode::Escape, true);
    Input::FeedKey(KeyCode::Escape, false);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(InputTest, AxesTakeTheStrongestSource) {
    struct Case {
        KeyCode key;
        float stick;
        float joystick;
        const char* axis;
        float expected;
    };
    // The source furthest from zero wins and keeps its sign: stick 0.3 against joystick -0.8 gives
    // -0.8, not the sum -0.5.
    const Case cases[] = {
        {KeyCode::None, 0, 0, "Horizontal", 0},
        {KeyCode::RightArrow, 0, 0, "Horizontal", 1},
        {KeyCode::A, 0, 0, "Horizontal", -1},
        {KeyCode::W, 0, 0, "Vertical", 1},
        {KeyCode::None, -0.5f, 0, "Vertical", -0.5f},
        {KeyCode::None, 0.3f, -0.8f, "Horizontal", -0.8f},
        {KeyCode::None, 0, 2.0f, "Horizontal", 1},  // clamped
    };
    for (const Case& c : cases) {
        // Without this a key from an earlier row stays down: RightArrow would still pull against A
        // in the next row.
        Input::Reset();
        if (c.key != KeyCode::None) Input::FeedKey(c.key, true);
        Input::FeedStick(c.axis, c.stick);
        Input::SetVirtualAxis(c.axis, c.joystick);
        EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), c.expected) << c.axis;
    }
    Input::Reset();
    Input::SetVirtualAxis("Horizontal", 0.5f);
    Input::SetVirtualAxis("Horizontal", 0);  // 0 releases
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(InputTest, TouchPhasesAndTouchAsPrimaryButton) {
    Input::FeedTouch(7, TouchPhase::Began, {100, 50});
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // A lone finger also acts as mouse button 0, Fire1 and the mouse position, so code written for
    // the mouse works by touch.
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 50, 0));
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::FeedTouch(7, TouchPhase::Moved, {110, 60});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the Began position: (110, 60) - (100, 50).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 10));
    Input::NewFrame();
    Input::FeedTouch(7, TouchPhase::Ended, {110, 60});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));
    // An ended touch stays listed for the frame of its release, so readers can see the Ended
    // phase, and goes with the next NewFrame.
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetButton("Fire1"));
}

TEST_F(InputTest, NamedButtons) {
    Input::FeedKey(KeyCode::JoystickButton1, true);
    EXPECT_TRUE(Input::GetButtonDown("BButton"));
    EXPECT_FALSE(Input::GetButton("Fire1"));
    Input::FeedMouseButton(0, true);
    Input::FeedPointer({640, 10});
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_EQ(Input::mousePosition(), Vector3(640, 10, 0));
    EXPECT_FALSE(Input::GetButton("NoSuchButton"));
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(9999)));  // out of range reads as up
}

}  // namespace
