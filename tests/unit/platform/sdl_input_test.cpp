/*
 * Feeds hand-built SDL events to HandleSdlEvent and checks what the static Input state reports
 * afterwards. The builders fill zeroed events with just the fields a case needs, and the fixture
 * resets Input and sets an 800 by 600 screen, so expected pixels can be worked out by hand. Press
 * and release edges last until Input::NewFrame, which tests call when an earlier edge must not
 * colour the next check. Two tests use SDL itself: one needs a window for its size, the other
 * sends a virtual controller through the real event queue.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/device.h"
#include "engine/platform/screen.h"

using namespace engine;

namespace {

// Only the keycode is filled in. The scancode and modifiers stay zero, so the key has to be
// recognised from keysym.sym alone.
SDL_Event Key(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    return e;
}

// The position is in window units with y counted down from the top, as SDL reports it. A `which`
// of 0 is an ordinary mouse, while SDL_TOUCH_MOUSEID marks a mouse event that SDL made up from a
// touch.
SDL_Event MouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL window ids start at 1, so the default 0 names no window and there is no window size to scale
// by; such coordinates count as screen pixels.
SDL_Event MouseMotion(int x, int y, Uint32 windowId = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 with y down, not as pixels. The
// fingers share one touch device, so fingerId alone tells them apart.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The fraction runs from -1 to 1 and the cast drops the remainder: 0.9 becomes 29490, and -1
// becomes -32767, one short of the Sint16 minimum. Larger fractions would not fit the type.
SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, float fraction) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(fraction * 32767);
    return e;
}

// In a removal event `which` is the joystick instance id, the same number that button and axis
// events carry, so it can be matched with what that pad pressed earlier.
SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

// Input, Screen and SdlInput keep static state that outlives a test, so each test has to begin
// from a reset and leave nothing held for the next one.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Input::Reset();
        Input::NewFrame();
        // The height of 600 is the number behind the expected y values: an event at y 500 must
        // read as 600 - 500 = 100.
        Screen::SetSize(800, 600);
        Screen::OverrideSize(0, 0);
    }
    void TearDown() override {
        // This runs after tests that never called Start as well, so Stop has to be harmless
        // without it.
        SdlInput::Stop();
        Input::Reset();
    }
    // Bypasses SDL's queue: the event is handled before Feed returns, so the next line can check
    // its effect.
    void Feed(const SDL_Event& e) { HandleSdlEvent(e); }
};

TEST_F(SdlInputTest, KeycodesMapToTheGameNumbering) {
    struct Case {
        SDL_Keycode sdl;
        int game;
    };
    // Character keys keep their ASCII codes, but SDL's other keycodes are scancodes with a high
    // bit set and need translation. The rows sit where the two orders differ: SDL puts keypad 0
    // after 9 while the game starts with it at 256, and SDL's F13 does not follow F12 although the
    // game numbers them 293 and 294. An offset over the whole range would fail there.
    const Case cases[] = {
        {SDLK_a, 97},
        {SDLK_p, 112},
        {SDLK_z, 122},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_RETURN, 13},
        {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},
        {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},
        {SDLK_DELETE, 127},
        {SDLK_COMMA, 44},
        {SDLK_KP_0, 256},
        {SDLK_KP_1, 257},
        {SDLK_KP_9, 265},
        {SDLK_KP_PERIOD, 266},
        {SDLK_KP_ENTER, 271},
        {SDLK_KP_EQUALS, 272},
        {SDLK_UP, 273},
        {SDLK_DOWN, 274},
        {SDLK_RIGHT, 275},
        {SDLK_LEFT, 276},
        {SDLK_INSERT, 277},
        {SDLK_HOME, 278},
        {SDLK_END, 279},
        {SDLK_PAGEUP, 280},
        {SDLK_PAGEDOWN, 281},
        {SDLK_F1, 282},
        {SDLK_F2, 283},
        {SDLK_F12, 293},
        {SDLK_F13, 294},
        {SDLK_F15, 296},
        {SDLK_NUMLOCKCLEAR, 300},
        {SDLK_RSHIFT, 303},
        {SDLK_LSHIFT, 304},
        {SDLK_LCTRL, 306},
        {SDLK_LALT, 308},
        {SDLK_PAUSE, 19},
        {SDLK_MENU, 319},
        {SDLK_APPLICATION, 319},
        // Phone and TV-remote keys.
        {SDLK_AC_BACK, 27},
        {SDLK_SELECT, 13},
        // Keys the game has no number for.
        {SDLK_VOLUMEUP, 0},
        {SDLK_AC_HOME, 0},
        {SDLK_PRINTSCREEN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(SdlInput::KeyFromSdl(c.sdl)), c.game) << SDL_GetKeyName(c.sdl);
}

TEST_F(SdlInputTest, KeyEventsPressAndReleaseAndRepeatsAreOnePress) {
    Feed(Key(SDLK_AC_BACK, true));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // Ends the frame of the first press. Without this, GetKeyDown would still be true from that
    // press and the check on the repeat would say nothing about it.
    Input::NewFrame();
    Feed(Key(SDLK_AC_BACK, true, /*repeat=*/true));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Feed(Key(SDLK_AC_BACK, false));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(SdlInputTest, MouseIsMeasuredFromTheBottomLeft) {
    // The top row gives 600 - 0 = 600, the full height and not 599.
    Feed(MouseMotion(10, 0));
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 600, 0));
    // A button event carries a position too, and it must move the pointer with no motion event
    // before it: 600 - 500 = 100.
    Feed(MouseButton(SDL_BUTTON_LEFT, true, 30, 500));
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 100, 0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetButton("Fire1"));
    // SDL numbers the right button 3, the game numbers it 1, so the index can't be had by
    // subtracting one.
    Feed(MouseButton(SDL_BUTTON_RIGHT, true, 30, 500));
    EXPECT_TRUE(Input::GetMouseButton(1));
    Feed(MouseButton(SDL_BUTTON_LEFT, false, 30, 500));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlInputTest, MouseCopiesOfTouchesAreIgnored) {
    // SDL also reports a touch as finger events, so taking this copy would count the touch twice.
    // The event is dropped whole: its position, which would read as (30, 100), must not reach the
    // pointer either.
    Feed(MouseButton(SDL_BUTTON_LEFT, true, 30, 500, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(0, 0, 0));
}

// A high-DPI window has more drawable pixels than window units; the pointer is in pixels.
TEST_F(SdlInputTest, HighDpiWindowCoordinatesScaleToScreenPixels) {
    // The dummy driver: windows without a display, and no window pops up on a desktop.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The driver is chosen during the init call, so the hint can go at once. Keeping the result in
    // `failed` lets the reset happen on the skip path as well.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (failed) GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 400, 300, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Screen::SetSize(800, 600);
    // Window 400 by 300 against screen 800 by 600 doubles both axes: x 100 becomes 200, y 50
    // becomes 100 and then 600 - 100 = 500. The window id is the event's only link to that size.
    Feed(MouseMotion(100, 50, SDL_GetWindowID(window)));
    EXPECT_EQ(Input::mousePosition(), Vector3(200, 500, 0));
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SdlInputTest, FingersBecomeTouchesWithSmallIdsInPixels) {
    // 0.25 of 800 is x 200; 0.25 of 600 is 150 from the top, so y is 450. The second finger at 1.0
    // is on the bottom edge, y 0.
    Feed(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f));
    Feed(Finger(SDL_FINGERDOWN, 42, 0.5f, 1.0f));
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(200, 450));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(400, 0));
    // No mouse event was fed: touches press mouse button 0 by themselves.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    Input::NewFrame();
    Feed(Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // From x 200 to 0.5 * 800 = 400 is a delta of 200, with y unchanged.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(200, 0));
    Feed(Finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
    // A lifted finger stays in the list as Ended until the next frame, so game code gets a chance
    // to see it.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // The freed id is given to the next finger.
    Input::NewFrame();
    Feed(Finger(SDL_FINGERDOWN, 77, 0.1f, 0.1f));
    ASSERT_EQ(Input::touchCount(), 2);
    // Index and id part ways here: finger 42 has moved up to index 0 but keeps id 1, and the new
    // finger sits at index 1 with the freed id 0.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
}

TEST_F(SdlInputTest, PadButtonsMapToPadKeysMenuAndEscape) {
    struct Case {
        SDL_GameControllerButton button;
        KeyCode key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, KeyCode::JoystickButton0},
        {SDL_CONTROLLER_BUTTON_B, KeyCode::JoystickButton1},
        {SDL_CONTROLLER_BUTTON_X, KeyCode::JoystickButton2},
        {SDL_CONTROLLER_BUTTON_Y, KeyCode::JoystickButton3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::JoystickButton4},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::JoystickButton5},
        {SDL_CONTROLLER_BUTTON_START, KeyCode::Menu},
        {SDL_CONTROLLER_BUTTON_BACK, KeyCode::Escape},
    };
    for (const Case& c : cases) {
        // No device-added event came for pad 3, so the handler has to accept a pad it first hears
        // of through a button.
        Feed(PadButton(3, c.button, true));
        EXPECT_TRUE(Input::GetKeyDown(c.key)) << static_cast<int>(c.key);
        Feed(PadButton(3, c.button, false));
        EXPECT_FALSE(Input::GetKey(c.key)) << static_cast<int>(c.key);
    }
    Feed(PadButton(3, SDL_CONTROLLER_BUTTON_B, true));
    EXPECT_TRUE(Input::GetButton("BButton"));
    // Triggers are axes that act as a button with two thresholds: 0.9 presses, 0.45 keeps it
    // pressed, 0.1 releases. A single threshold would make the key flicker around that point.
    Feed(PadAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f));
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton7));
    Feed(PadAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.45f));  // inside the hysteresis
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton7));
    Feed(PadAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.1f));
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton7));
}

TEST_F(SdlInputTest, StickHasADeadZoneAndUpIsPositive) {
    struct Case {
        float x, y;  // SDL orientation: y down
        float horizontal, vertical;
    };
    const float d = SdlInput::kStickDeadZone;
    // Travel beyond the dead zone d is stretched back to the full range as (v - d) / (1 - d). For
    // the last row, if d were 0.2, v is 0.6 and (0.6 - 0.2) / 0.8 = 0.5. Without the stretch the
    // output would jump from 0 to d at the edge.
    const Case cases[] = {
        {0.1f, -0.1f, 0, 0},        // resting drift
        {d * 0.9f, 0, 0, 0},        // just inside the dead zone
        {1, 0, 1, 0},               // full right
        {-1, 0, -1, 0},             // full left
        {0, -1, 0, 1},              // pushed up
        {0, 1, 0, -1},              // pulled down
        {(1 + d) / 2, 0, 0.5f, 0},  // halfway through the live travel
    };
    // Each row sets both axes, so nothing carries over from the row before it. The 1e-3 tolerance
    // covers the rounding to Sint16 steps.
    for (const Case& c : cases) {
        Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, c.x));
        Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTY, c.y));
        EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), c.horizontal, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(Input::GetAxisRaw("Vertical"), c.vertical, 1e-3) << c.x << "," << c.y;
    }
    // The right stick does not steer.
    Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 0));
    Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTY, 0));
    // The left stick was centred first, as the last row left it half pushed; a nonzero result now
    // could come only from the right stick.
    Feed(PadAxis(1, SDL_CONTROLLER_AXIS_RIGHTX, 1));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

TEST_F(SdlInputTest, DpadIsPlusOrMinusOneAndWinsOverItsStick) {
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_UP, true));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    // The stick is overruled while the d-pad is held, but its value must be remembered: releasing
    // the d-pad below brings it back with no new axis event. It reads somewhat under 0.8 because
    // of the dead zone, hence the loose 0.5 bound.
    Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 0.8f));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
    EXPECT_GT(Input::GetAxisRaw("Horizontal"), 0.5f);
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_UP, false));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0);
}

TEST_F(SdlInputTest, DisconnectReleasesOnlyWhatThatPadHeld) {
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_A, true));
    Feed(PadButton(1, SDL_CONTROLLER_BUTTON_START, true));
    Feed(PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, -1));
    // Both pads now hold the same key, so what is held has to be tracked per pad; a plain on/off
    // flag would drop the key when pad 1 leaves.
    Feed(PadButton(2, SDL_CONTROLLER_BUTTON_A, true));
    Feed(PadButton(2, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
    EXPECT_EQ(SdlInput::controllerCount(), 2);
    // Clears the edges from the presses, so the key-up seen below belongs to the removal.
    Input::NewFrame();

    Feed(PadRemoved(1));
    EXPECT_EQ(SdlInput::controllerCount(), 1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Menu));
    EXPECT_FALSE(Input::GetKey(KeyCode::Menu));
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton0));  // pad 2 still holds A
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
    // Pad 1 supplied the horizontal axis and pad 2's d-pad the vertical one, so only the first
    // returns to 0.
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1);

    Feed(PadRemoved(2));
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0);
    EXPECT_FALSE(Input::anyKey());
}

// A real hot-plug through SDL's virtual controller: added, pressed, rumbled, removed.
int rumbles = 0;
// SDL takes a plain function pointer, so the count lives outside the test. Returning 0 tells SDL
// that the rumble worked.
int CountRumble(void*, Uint16, Uint16) {
    return ++rumbles, 0;
}

TEST_F(SdlInputTest, VirtualControllerHotPlugsAndRumbles) {
    if (!SdlInput::Start()) GTEST_SKIP() << "no SDL controller support here";
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    desc.Rumble = CountRumble;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // Setting virtual buttons needs an open handle, so the test opens its own, apart from the one
    // the input code uses.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // Setting a virtual button only stores its state; the update calls turn it into queued events,
    // which the loop then drains. Changes go unseen by Input until this runs.
    auto pump = [&] {
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            HandleSdlEvent(e);
    };
    pump();
    ASSERT_EQ(SdlInput::controllerCount(), 1);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton0));

    // Zeroed right before the call, so any earlier callback does not count.
    rumbles = 0;
    Device::Vibrate();
    EXPECT_EQ(rumbles, 1);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(SdlInput::controllerCount(), 0);
    // A was never released on the virtual pad, so the key can only have been let go by the
    // removal.
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0));
}

TEST_F(SdlInputTest, VibrateWithoutAControllerOnlyLogs) {
    // Marks the log position, so lines written before the call are left out of the count.
    std::uint64_t before = Log::LastSequence();
    Device::Vibrate();
    auto lines = Log::Since(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Device::Vibrate"), std::string::npos);
}

}  // namespace
