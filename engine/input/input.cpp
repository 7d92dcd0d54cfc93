/*
 * Keeps the current state of keys, mouse, touches, sticks and typed text, and answers the game's
 * queries from it. The Feed functions write events into one shared State, and the Get functions
 * read it without changing it. Presses and releases are stored as the number of the frame they
 * happened in, so NewFrame ends every "down" and "up" just by advancing the counter. It has to run
 * before a frame's events are fed, or those edges go stale before they are read. Clipboard and
 * text entry live in a separate object that goes through a replaceable backend.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace engine::Input {
namespace {

// The frame stamps start at -1, which never equals the counter since that starts at 0 and only
// grows. A press and release fed within one frame leave held false but both stamps current, so a
// quick tap still shows up as down and as up.
struct KeyState {
    bool held = false;
    std::int64_t downFrame = -1;
    std::int64_t upFrame = -1;
};

struct State {
    std::int64_t frame = 0;
    std::array<KeyState, kMaxKeyCode> keys{};
    std::array<KeyState, 3> mouse{};
    Vector2 pointer{0};
    std::vector<Touch> touches;
    std::vector<int> updatedThisFrame;
    // The transparent comparator lets a string_view be looked up without building a std::string. A
    // missing entry means 0.
    std::map<std::string, float, std::less<>> sticks;
    std::map<std::string, float, std::less<>> virtualAxes;
    // Touch 0 acting as mouse button 0.
    KeyState touchAsMouse;
    std::string typed;
};

// Kept apart from the per-frame state: Reset forgets input, not the clipboard or the
// platform's services.
struct TextEntry {
    TextEntryBackend backend;
    std::string clipboard;
    bool wanted = false;
    bool known = false;  // the backend has been told
};
TextEntry& T() {
    static TextEntry t;
    return t;
}

State& S() {
    static State s;
    return s;
}

// Only a change of state is stamped. A repeated "down" for a held key is ignored, so key repeat
// does not make GetKeyDown true again.
void Press(KeyState& k, bool down) {
    State& s = S();
    if (down && !k.held) {
        k.held = true;
        k.downFrame = s.frame;
    } else if (!down && k.held) {
        k.held = false;
        k.upFrame = s.frame;
    }
}

// Code 0 is rejected along with anything outside the array, so slot 0 is never pressed.
bool ValidKey(KeyCode key) {
    int k = static_cast<int>(key);
    return k > 0 && k < kMaxKeyCode;
}

// An invalid key reads as a shared state that is never held and whose stamps match no frame, so
// callers need no range check.
const KeyState& Key(KeyCode key) {
    static const KeyState none;
    return ValidKey(key) ? S().keys[static_cast<int>(key)] : none;
}

// Opposite keys held together cancel to 0, while two keys for the same direction still count as 1.
float KeyAxis(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
    float v = 0;
    if (GetKey(neg1) || GetKey(neg2)) v -= 1;
    if (GetKey(pos1) || GetKey(pos2)) v += 1;
    return v;
}

// Compares by magnitude and keeps the sign; on a tie the first argument wins.
float Strongest(float a, float b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

bool TouchHeld() {
    return S().touchAsMouse.held;
}

}  // namespace

bool GetKey(KeyCode key) {
    return Key(key).held;
}
bool GetKeyDown(KeyCode key) {
    return Key(key).downFrame == S().frame;
}
bool GetKeyUp(KeyCode key) {
    return Key(key).upFrame == S().frame;
}

bool anyKey() {
    for (const KeyState& k : S().keys)
        if (k.held) return true;
    return GetMouseButton(0) || GetMouseButton(1);
}

bool anyKeyDown() {
    for (const KeyState& k : S().keys)
        if (k.downFrame == S().frame) return true;
    return GetMouseButtonDown(0) || GetMouseButtonDown(1);
}

float GetAxisRaw(std::string_view name) {
    State& s = S();
    float v = 0;
    if (name == "Horizontal")
        v = KeyAxis(KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
    else if (name == "Vertical")
        v = KeyAxis(KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W);
    // The source pushed furthest wins, and sources are not summed: no key, a stick at 0.3 and a
    // virtual axis at -0.8 give -0.8. Names other than the two above have no keys but still work
    // through these maps.
    if (auto it = s.sticks.find(name); it != s.sticks.end()) v = Strongest(v, it->second);
    if (auto it = s.virtualAxes.find(name); it != s.virtualAxes.end()) v = Strongest(v, it->second);
    return std::clamp(v, -1.0f, 1.0f);
}

// No smoothing: the aiming code applies its own acceleration, and raw values keep
// scripted runs exact.
float GetAxis(std::string_view name) {
    return GetAxisRaw(name);
}

bool GetButton(std::string_view name) {
    if (name == "Fire1") return GetMouseButton(0) || GetKey(KeyCode::LeftControl);
    if (name == "BButton") return GetKey(KeyCode::JoystickButton1);
    if (name == "Submit") return GetKey(KeyCode::Return) || GetKey(KeyCode::JoystickButton0);
    if (name == "Cancel") return GetKey(KeyCode::Escape) || GetKey(KeyCode::JoystickButton1);
    return false;
}

bool GetButtonDown(std::string_view name) {
    if (name == "Fire1") return GetMouseButtonDown(0) || GetKeyDown(KeyCode::LeftControl);
    if (name == "BButton") return GetKeyDown(KeyCode::JoystickButton1);
    if (name == "Submit")
        return GetKeyDown(KeyCode::Return) || GetKeyDown(KeyCode::JoystickButton0);
    if (name == "Cancel")
        return GetKeyDown(KeyCode::Escape) || GetKeyDown(KeyCode::JoystickButton1);
    return false;
}

bool GetButtonUp(std::string_view name) {
    if (name == "Fire1") return GetMouseButtonUp(0) || GetKeyUp(KeyCode::LeftControl);
    if (name == "BButton") return GetKeyUp(KeyCode::JoystickButton1);
    if (name == "Submit") return GetKeyUp(KeyCode::Return) || GetKeyUp(KeyCode::JoystickButton0);
    if (name == "Cancel") return GetKeyUp(KeyCode::Escape) || GetKeyUp(KeyCode::JoystickButton1);
    return false;
}

bool GetMouseButton(int b) {
    if (b < 0 || b > 2) return false;
    return S().mouse[b].held || (b == 0 && TouchHeld());
}
bool GetMouseButtonDown(int b) {
    if (b < 0 || b > 2) return false;
    return S().mouse[b].downFrame == S().frame ||
           (b == 0 && S().touchAsMouse.downFrame == S().frame);
}
bool GetMouseButtonUp(int b) {
    if (b < 0 || b > 2) return false;
    return S().mouse[b].upFrame == S().frame || (b == 0 && S().touchAsMouse.upFrame == S().frame);
}

Vector3 mousePosition() {
    State& s = S();
    // A held left mouse button takes precedence over touches. A touch that ended this frame is
    // still in the list, so the release position can be read along with the button's up edge.
    if (!s.mouse[0].held && !s.touches.empty()) return {s.touches.front().position, 0};
    return {s.pointer, 0};
}

int touchCount() {
    return static_cast<int>(S().touches.size());
}

Touch GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[index];
}

void NewFrame() {
    State& s = S();
    ++s.frame;
    s.typed.clear();
    // Finished touches are dropped here and not when they end, so the game sees the Ended or
    // Canceled phase for the rest of that frame.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // A finger that sends no event this frame must read as still, so phase and movement start
    // afresh.
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
}

void FeedKey(KeyCode key, bool down) {
    if (ValidKey(key)) Press(S().keys[static_cast<int>(key)], down);
}

void FeedMouseButton(int button, bool down) {
    if (button >= 0 && button <= 2) Press(S().mouse[button], down);
}

void FeedPointer(const Vector2& position) {
    S().pointer = position;
}

void FeedTouch(int id, TouchPhase phase, const Vector2& position) {
    State& s = S();
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [id](const Touch& t) { return t.fingerId == id; });
    if (it == s.touches.end()) {
        // The end of an unknown finger, such as one forgotten by Reset, must not create a touch.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) return;
        s.touches.push_back({id, position, {0, 0}, TouchPhase::Began});
        // Only a finger landing on an empty list presses the emulated button; further fingers
        // leave it as it is.
        if (s.touches.size() == 1) Press(s.touchAsMouse, true);
        return;
    }
    // Movement adds up over the frame's events: x going from 10 to 13 and then 18 gives a delta of
    // 8.
    it->deltaPosition += position - it->position;
    it->position = position;
    // A touch that began this frame stays Began even if it also moved.
    if (it->phase != TouchPhase::Began || phase == TouchPhase::Ended ||
        phase == TouchPhase::Canceled)
        it->phase = phase;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
        // This touch already carries its final phase, so it does not count itself. With two
        // fingers down, lifting one keeps the button held, and lifting the second releases it.
        bool anyOther = std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& t) {
            return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        });
        if (!anyOther) Press(s.touchAsMouse, false);
    }
}

void FeedStick(std::string_view axis, float value) {
    auto& m = S().sticks;
    // Zero removes the entry, which reads the same as a stored 0.
    if (value == 0) {
        if (auto it = m.find(axis); it != m.end()) m.erase(it);
    } else {
        m[std::string(axis)] = std::clamp(value, -1.0f, 1.0f);
    }
}

void SetVirtualAxis(std::string_view axis, float value) {
    auto& m = S().virtualAxes;
    if (value == 0) {
        if (auto it = m.find(axis); it != m.end()) m.erase(it);
    } else {
        m[std::string(axis)] = std::clamp(value, -1.0f, 1.0f);
    }
}

float GetVirtualAxis(std::string_view axis) {
    auto& m = S().virtualAxes;
    auto it = m.find(axis);
    return it == m.end() ? 0.0f : it->second;
}

const std::string& inputString() {
    return S().typed;
}

// Appends, so several text events in one frame are kept in order until NewFrame clears them.
void FeedText(std::string_view utf8) {
    S().typed.append(utf8);
}

// Without a backend clipboard, copy and paste still work inside the program through the local
// string.
std::string clipboardText() {
    if (T().backend.getClipboard) return T().backend.getClipboard();
    return T().clipboard;
}

void SetClipboardText(const std::string& text) {
    if (T().backend.setClipboard)
        T().backend.setClipboard(text);
    else
        T().clipboard = text;
}

void SetTextEntryWanted(bool wanted, const Rect& area) {
    // The first call always reaches the backend: the window may have started text entry (and
    // a phone's keyboard with it) before any field existed.
    if (T().known && wanted == T().wanted) return;
    T().known = true;
    T().wanted = wanted;
    if (T().backend.setTextEntry) T().backend.setTextEntry(wanted, area);
}

bool textEntryWanted() {
    return T().wanted;
}

bool hasScreenKeyboard() {
    return T().backend.hasScreenKeyboard && T().backend.hasScreenKeyboard();
}

void SetTextEntryBackend(TextEntryBackend backend) {
    T().backend = std::move(backend);
    // The new backend has been told nothing yet, so the next SetTextEntryWanted reaches it even if
    // the wanted state is unchanged.
    T().known = false;
}

// Held keys are forgotten without an up edge, since their stamps return to -1. The frame counter
// is carried over so that it never runs backwards.
void Reset() {
    std::int64_t frame = S().frame;
    S() = State{};
    S().frame = frame;
}

}  // namespace engine::Input
