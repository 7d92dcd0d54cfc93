/*
 * Translates SDL events into calls on the Input feed functions, and puts SDL's clipboard, text
 * entry and controller rumble behind the engine's own hooks. HandleSdlEvent picks a handler by
 * event type, and the handler converts key codes or coordinates before feeding Input straight
 * away. Controllers and fingers need memory between events, so their records sit in one static
 * State reached through S(). Stick and d-pad events update a Pad record, then the axes are
 * recomputed from all pads together; pad buttons go through PressPadKey so that several pads can
 * share a key. Start brings up SDL's controller subsystem, and Stop closes the pads before
 * shutting it down.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {

// One controller's last known state. SDL reports changes one control at a time, so the rest has to
// be remembered to work out an axis or a release.
struct Pad {
    SDL_GameController* handle = nullptr;  // null for a device we never opened
    // Kept as reported, without the dead zone; FeedPadAxes applies that on each recompute.
    std::array<float, 2> stick{0, 0};      // left stick, -1..1, SDL orientation (y down)
    bool up = false, down = false, left = false, right = false;
    // Left, then right: whether the trigger currently counts as pressed. HandlePadAxis needs the
    // previous answer to choose its threshold.
    std::array<bool, 2> trigger{false, false};
    // Lets ClosePad release whatever is still down when a controller is unplugged in the middle of
    // a press.
    std::set<int> held;  // key codes this pad holds down
};

struct State {
    // Keyed by SDL's instance id, which button, axis and removal events carry; the device index in
    // an added event is a different number.
    std::map<SDL_JoystickID, Pad> pads;
    // Maps an SDL finger to its small game id. The touch device is part of the key, so equal
    // finger ids on two devices stay apart.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;
    // True only while Start's controller initialisation is in force, so that Stop gives back
    // exactly what Start took.
    bool started = false;
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
State& S() {
    static State s;
    return s;
}

// ---- Keyboard ----

KeyCode KeyFromTable(SDL_Keycode sym) {
    // Ranges are mapped by offset, so SDLK_KP_3 becomes Keypad1 + 2. This relies on both
    // numberings being consecutive within the range. SDL places keypad 0 after 9, which is why the
    // switch handles it separately.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sym - SDLK_KP_1));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    // SDL's codes for F13 and up do not follow on from F12, so they need a range of their own. F16
    // and later fall through to None.
    if (sym >= SDLK_F13 && sym <= SDLK_F15)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F13) + (sym - SDLK_F13));
    switch (sym) {
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS:
            return KeyCode::KeypadEquals;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDLK_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDLK_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_CLEAR:
            return KeyCode::Clear;
        case SDLK_PAUSE:
            return KeyCode::Pause;
        // Phones and TV boxes: the back key leaves, the remote's centre button confirms.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return KeyCode::Menu;
        case SDLK_SELECT:
            return KeyCode::Return;
        default:
            return KeyCode::None;
    }
}

// Keys without a game equivalent come back as None and are dropped here, so Input is not fed a
// None key from the keyboard.
void HandleKey(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;  // a held key is one press
    KeyCode key = SdlInput::KeyFromSdl(e.keysym.sym);
    if (key != KeyCode::None) Input::FeedKey(key, e.state == SDL_PRESSED);
}

// ---- Pointer ----

// Window coordinates (top-left origin, window units) to screen pixels from the bottom-left.
// The scale covers high-DPI windows, whose drawable has more pixels than the window has units.
Vector2 WindowToScreen(Uint32 windowId, float x, float y) {
    // The scale stays 1 when the window id is unknown or the window has no size, which also avoids
    // dividing by zero.
    float sx = 1, sy = 1;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0) {
            sx = static_cast<float>(Screen::width()) / static_cast<float>(w);
            sy = static_cast<float>(Screen::height()) / static_cast<float>(h);
        }
    }
    // Scale first, then flip y, because the height is in pixels. With an 800x600 window on a
    // 1600x1200 screen, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
    return {x * sx, static_cast<float>(Screen::height()) - y * sy};
}

// SDL counts left, middle, right, while the game counts left, right, middle, so subtracting one
// would swap the last two. Unknown buttons give -1.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

void HandleMouseButton(const SDL_MouseButtonEvent& e) {
    // Touches already count as button 0; SDL's copies of them would press it twice.
    if (e.which == SDL_TOUCH_MOUSEID) return;
    // The position goes in before the button, so that code reacting to the press sees where it
    // happened. An unknown button still moves the pointer.
    Input::FeedPointer(
        WindowToScreen(e.windowID, static_cast<float>(e.x), static_cast<float>(e.y)));
    int index = MouseButtonIndex(e.button);
    if (index < 0) return;
    bool down = e.state == SDL_PRESSED;
    Input::FeedMouseButton(index, down);
    // The same press is also fed as a key, Mouse0 plus the index, so GetKey sees mouse buttons
    // too: the right button is Mouse0 + 1.
    Input::FeedKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + index), down);
}

// Motion that SDL synthesises from a touch is skipped, since HandleFinger already reports that
// touch.
void HandleMouseMotion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    Input::FeedPointer(
        WindowToScreen(e.windowID, static_cast<float>(e.x), static_cast<float>(e.y)));
}

// SDL's finger ids are large and arbitrary; the game's are small, reused from 0 upwards.
int FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    // A known finger keeps its slot for the whole touch. A new one takes the lowest free number:
    // with slots 0 and 2 in use, it gets 1. Without `create`, an unknown finger yields -1 and
    // nothing is stored.
    auto& fingers = S().fingers;
    auto key = std::make_pair(touch, finger);
    if (auto it = fingers.find(key); it != fingers.end()) return it->second;
    if (!create) return -1;
    int slot = 0;
    while (std::any_of(fingers.begin(), fingers.end(),
                       [slot](const auto& f) { return f.second == slot; }))
        ++slot;
    fingers[key] = slot;
    return slot;
}

void HandleFinger(const SDL_TouchFingerEvent& e) {
    if (e.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of a mouse press
    // Finger positions are fractions of the window, top-left origin.
    Vector2 position{e.x * static_cast<float>(Screen::width()),
                     (1.0f - e.y) * static_cast<float>(Screen::height())};
    // Only a press may claim a slot. A move or lift from a finger whose press was not recorded is
    // ignored instead of starting a touch halfway.
    int slot = FingerSlot(e.touchId, e.fingerId, e.type == SDL_FINGERDOWN);
    if (slot < 0) return;
    switch (e.type) {
        case SDL_FINGERDOWN:
            Input::FeedTouch(slot, TouchPhase::Began, position);
            break;
        case SDL_FINGERMOTION:
            Input::FeedTouch(slot, TouchPhase::Moved, position);
            break;
        case SDL_FINGERUP:
            Input::FeedTouch(slot, TouchPhase::Ended, position);
            // Forgetting the finger frees its slot number for a later press; without this the ids
            // would keep climbing.
            S().fingers.erase({e.touchId, e.fingerId});
            break;
        default:
            break;
    }
}

// ---- Game controllers ----

float AxisFraction(Sint16 value) {
    // Sint16 reaches -32768, which divided by 32767 falls just below -1, hence the clamp.
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Radial dead zone, rescaled so that travel just past it starts from 0 rather than jumping.
std::array<float, 2> DeadZoned(const std::array<float, 2>& stick) {
    // The length of the whole stick vector is tested, not each axis, so the direction is kept. For
    // (0.3, 0.4) the length is 0.5, scaled to (0.5 - 0.25) / 0.75 = 0.333, giving about (0.2,
    // 0.267). The early return also keeps a zero length out of the division below.
    float magnitude = std::hypot(stick[0], stick[1]);
    if (magnitude < SdlInput::kStickDeadZone) return {0, 0};
    // Diagonals can be longer than 1: (1, 1) has length 1.41, is capped at 1 and comes out as
    // about (0.71, 0.71).
    float scaled =
        std::min(1.0f, (magnitude - SdlInput::kStickDeadZone) / (1.0f - SdlInput::kStickDeadZone));
    return {stick[0] * scaled / magnitude, stick[1] * scaled / magnitude};
}

// Compares by magnitude but returns the signed value; on a tie the first argument stays, so the
// earlier pad wins.
float Strongest(float a, float b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

// Every pad's stick and d-pad become one value per axis; the d-pad wins over its own stick.
void FeedPadAxes() {
    // Starting from 0 and visiting all pads means a centred pad cannot cancel one that is being
    // pushed, and with no pads left both axes are released.
    float horizontal = 0, vertical = 0;
    for (const auto& [id, pad] : S().pads) {
        std::array<float, 2> stick = DeadZoned(pad.stick);
        // Opposite directions held together cancel to 0, and the stick then decides the axis.
        float dx = static_cast<float>(pad.right) - static_cast<float>(pad.left);
        float dy = static_cast<float>(pad.up) - static_cast<float>(pad.down);
        horizontal = Strongest(horizontal, dx != 0 ? dx : stick[0]);
        vertical = Strongest(vertical, dy != 0 ? dy : -stick[1]);  // SDL's y grows downwards
    }
    Input::FeedStick("Horizontal", horizontal);
    Input::FeedStick("Vertical", vertical);
}

// Skips the asking pad, so it gives the same answer whether or not that pad has already dropped
// the key.
bool HeldByAnotherPad(SDL_JoystickID self, int key) {
    for (const auto& [id, pad] : S().pads)
        if (id != self && pad.held.count(key)) return true;
    return false;
}

// Input keeps one state per key, however many pads press it. If two pads hold A and one lets go,
// the key stays down until the other does too. A release for a key this pad was not holding feeds
// nothing.
void PressPadKey(SDL_JoystickID id, Pad& pad, KeyCode key, bool down) {
    int k = static_cast<int>(key);
    if (down) {
        pad.held.insert(k);
        Input::FeedKey(key, true);
    } else if (pad.held.erase(k) && !HeldByAnotherPad(id, k)) {
        Input::FeedKey(key, false);
    }
}

// The jump from 5 to 8 leaves 6 and 7 for the triggers, which SDL reports as axes and
// HandlePadAxis turns into keys. Buttons not listed give None.
KeyCode PadButtonKey(Uint8 button) {
    auto pad = [](int n) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + n);
    };
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return pad(0);
        case SDL_CONTROLLER_BUTTON_B:
            return pad(1);
        case SDL_CONTROLLER_BUTTON_X:
            return pad(2);
        case SDL_CONTROLLER_BUTTON_Y:
            return pad(3);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return pad(4);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return pad(5);
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return pad(8);
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return pad(9);
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::Menu;
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::Escape;
        default:
            return KeyCode::None;
    }
}

void HandlePadButton(const SDL_ControllerButtonEvent& e) {
    // Creates the record if this id is new, so its handle may be null; code that uses the handle
    // has to check it.
    Pad& pad = S().pads[e.which];
    bool down = e.state == SDL_PRESSED;
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad.up = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad.down = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad.left = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad.right = down;
            break;
        default:
            // Returns rather than breaking, because ordinary buttons do not affect the axes; only
            // the d-pad cases go on to FeedPadAxes.
            if (KeyCode key = PadButtonKey(e.button); key != KeyCode::None)
                PressPadKey(e.which, pad, key, down);
            return;
    }
    FeedPadAxes();
}

void HandlePadAxis(const SDL_ControllerAxisEvent& e) {
    Pad& pad = S().pads[e.which];
    float value = AxisFraction(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            pad.stick[0] = value;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            pad.stick[1] = value;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            // Triggers act as pad buttons 6 and 7, with some hysteresis against chatter.
            int side = e.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
            bool& pressed = pad.trigger[side];
            // A released trigger must pass 0.5 to press, and a pressed one must fall to 0.4 or
            // lower to release. A reading of 0.45 therefore leaves either state as it was.
            bool now = pressed ? value > 0.4f : value > 0.5f;
            if (now != pressed) {
                pressed = now;
                // Fed only on a change, since a trigger sends many axis events during one pull.
                PressPadKey(e.which, pad,
                            static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton6) + side),
                            now);
            }
            return;
        }
        default:
            return;
    }
    FeedPadAxes();
}

void ClosePad(SDL_JoystickID id) {
    auto it = S().pads.find(id);
    if (it == S().pads.end()) return;
    // The record leaves the map before anything is released, so that FeedPadAxes no longer counts
    // its stick and d-pad. The local copy keeps the held keys and the handle for the steps below.
    Pad pad = std::move(it->second);
    S().pads.erase(it);
    for (int key : pad.held)
        if (!HeldByAnotherPad(id, key)) Input::FeedKey(static_cast<KeyCode>(key), false);
    FeedPadAxes();
    // After SDL's controller subsystem has shut down, the handle must not be passed to SDL any
    // more, so it is simply dropped.
    if (pad.handle && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(pad.handle);
}

void HandlePadAdded(const SDL_ControllerDeviceEvent& e) {
    // For an added device, `which` is the device index, not the instance id.
    SDL_GameController* handle = SDL_GameControllerOpen(e.which);
    if (!handle) {
        Log::Warning(Str("SdlInput: cannot open controller ", e.which, ": ", SDL_GetError()));
        return;
    }
    // Later events name the controller by instance id, so the index is converted before the record
    // is stored.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    // The record may already exist, either because this controller was opened before or because an
    // event for its id came first.
    Pad& pad = S().pads[id];
    if (pad.handle == handle) {
        SDL_GameControllerClose(handle);  // opened twice; SDL counts opens
        return;
    }
    pad.handle = handle;
    const char* name = SDL_GameControllerName(handle);
    Log::Info(Str("SdlInput: controller connected: ", name ? name : "unnamed"));
}

void HandlePadRemoved(const SDL_ControllerDeviceEvent& e) {
    // For a removal `which` is the instance id, unlike in an added event. Ids without a record are
    // ignored.
    if (!S().pads.count(e.which)) return;
    Log::Info(Str("SdlInput: controller disconnected (", e.which, ")"));
    ClosePad(e.which);
}

// A joystick SDL has no mapping for never becomes a controller; say how to add one.
void HandleJoystickAdded(const SDL_JoyDeviceEvent& e) {
    // Joysticks with a mapping also produce a controller event, which HandlePadAdded deals with.
    if (SDL_IsGameController(e.which)) return;
    // Room for the 32 hex digits of the GUID and the terminating zero.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(e.which), guid, sizeof guid);
    const char* name = SDL_JoystickNameForIndex(e.which);
    Log::Info(Str("SdlInput: joystick without a controller mapping: ", name ? name : "unnamed",
                  " (", guid, "); add it to gamecontrollerdb.txt in the data folder"));
}

}  // namespace

// Joystick-added events only serve the hint about missing mappings; actual pad input comes from
// the controller events. Typing a character can produce both a key event and a text event, which
// feed separate parts of Input.
void HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        case SDL_TEXTINPUT:
            Input::FeedText(event.text.text);
            break;
        case SDL_MOUSEMOTION:
            HandleMouseMotion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(event.tfinger);
            break;
        case SDL_JOYDEVICEADDED:
            HandleJoystickAdded(event.jdevice);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            HandlePadAdded(event.cdevice);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            HandlePadRemoved(event.cdevice);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HandlePadButton(event.cbutton);
            break;
        case SDL_CONTROLLERAXISMOTION:
            HandlePadAxis(event.caxis);
            break;
        default:
            break;
    }
}

namespace SdlInput {

// Most codes pass straight through, so 'a' stays 97. Codes for capital letters are left out of
// that range and, having no entry in KeyFromTable, end as None.
KeyCode KeyFromSdl(std::int32_t sym) {
    // Printable keys, Backspace, Tab, Return, Escape and Delete share the game's numbers.
    // SDL reports letters in lower case whatever the shift state.
    bool ascii = (sym >= 32 && sym <= 126 && !(sym >= 'A' && sym <= 'Z')) ||
                 sym == SDLK_BACKSPACE || sym == SDLK_TAB || sym == SDLK_RETURN ||
                 sym == SDLK_ESCAPE || sym == SDLK_DELETE;
    if (ascii) return static_cast<KeyCode>(sym);
    return KeyFromTable(sym);
}

namespace {
// Replaces all four text entry hooks at once. The lambdas capture nothing, so they do not depend
// on the lifetime of any object here.
void UseSdlTextEntry() {
    Input::TextEntryBackend backend;
    backend.getClipboard = [] {
        std::string text;
        // SDL hands over an allocated string that the caller must free with SDL_free, so it is
        // copied first. A null result reads as empty text.
        if (char* c = SDL_GetClipboardText()) {
            text = c;
            SDL_free(c);
        }
        return text;
    };
    backend.setClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    backend.setTextEntry = [](bool wanted, const Rect& area) {
        if (!wanted) {
            SDL_StopTextInput();
            return;
        }
        // Where the field is, so an input method's candidates and the keyboard keep clear.
        SDL_Rect r{static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.width),
                   static_cast<int>(area.height)};
        // The rectangle is set before text input starts, so the keyboard or input method already
        // knows the field when it opens.
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    };
    backend.hasScreenKeyboard = [] { return SDL_HasScreenKeyboardSupport() == SDL_TRUE; };
    Input::SetTextEntryBackend(std::move(backend));
}
}  // namespace

bool Start() {
    // Text entry works with or without controllers.
    UseSdlTextEntry();
    // Text entry is installed before this point, so it remains in place when the function returns
    // false; the vibrator and mapping files are then skipped.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(Str("SdlInput: no game controller support: ", SDL_GetError()));
        return false;
    }
    S().started = true;
    // Device vibration is routed to the controllers, with both motors at 0.6, until Stop removes
    // the hook.
    Device::SetVibrator([](int ms) { return Rumble(0.6f, 0.6f, ms); });
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both lookups may lead to the same path; remembering the paths keeps a file from being loaded
    // and logged twice.
    std::set<std::string> tried;
    for (std::string path : {(fs::path(Application::dataPath()) / "gamecontrollerdb.txt").string(),
                             Application::ResolveAsset("gamecontrollerdb.txt")}) {
        // The insert comes last, so only files that exist are remembered. The error_code form of
        // exists reports failure as false instead of throwing.
        if (path.empty() || !fs::exists(path, ec) || !tried.insert(path).second) continue;
        int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
        if (added < 0)
            Log::Warning(Str("SdlInput: cannot read ", path, ": ", SDL_GetError()));
        else
            Log::Info(Str("SdlInput: ", added, " controller mappings from ", path));
    }
    return true;
}

void Stop() {
    // ClosePad erases from the map, which would invalidate the iterator of a loop over it, so the
    // ids are copied first.
    std::vector<SDL_JoystickID> ids;
    for (const auto& [id, pad] : S().pads)
        ids.push_back(id);
    for (SDL_JoystickID id : ids)
        ClosePad(id);
    // Runs after the pads are closed, because closing needs the subsystem alive. SDL counts
    // initialisations, so quitting without a successful Start could take the subsystem away from
    // another user.
    if (S().started && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    S().started = false;
    Device::SetVibrator({});
    // Empty functions bring back Input's built-in clipboard and text entry. This happens even when
    // Start found no controller support, since it had installed the hooks by then.
    Input::SetTextEntryBackend({});
}

// Counts records, including those created by a button or axis event for a device without a handle.
int controllerCount() {
    return static_cast<int>(S().pads.size());
}

bool Rumble(float lowFrequency, float highFrequency, int milliseconds) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
    auto strength = [](float f) {
        // Clamped before the cast, since a value outside Uint16 would not convert properly: 0.6
        // becomes 39321, and 1.5 becomes 65535.
        return static_cast<Uint16>(std::clamp(f, 0.0f, 1.0f) * 65535.0f);
    };
    bool any = false;
    // The loop does not stop at the first success, so all pads get the request. A negative
    // duration is sent as 0.
    for (const auto& [id, pad] : S().pads)
        if (pad.handle &&
            SDL_GameControllerRumble(pad.handle, strength(lowFrequency), strength(highFrequency),
                                     static_cast<Uint32>(std::max(0, milliseconds))) == 0)
            any = true;
    return any;
}

}  // namespace SdlInput
}  // namespace engine
