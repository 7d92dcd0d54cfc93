// Backend-neutral input state. A backend (SDL, or the scripted one used by tests and
// automation) feeds events through the Feed functions; components read with the queries.
//
// Edges are per frame: NewFrame() starts a frame, and a key that went down and up within
// one frame reads as both down and up in that frame, so short taps are never lost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/key_codes.h"
#include "engine/math/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0};       // pixels from the bottom-left corner
    Vector2 deltaPosition{0};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

namespace Input {

// ---- Queries ----
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
bool anyKey();
bool anyKeyDown();

// "Horizontal" and "Vertical": arrows, WASD, sticks, d-pads and values set by the
// on-screen joystick, in -1..1; the input with the largest magnitude wins.
float GetAxis(std::string_view name);
float GetAxisRaw(std::string_view name);

// "Fire1": the primary mouse button or a touch. "BButton": pad button 1.
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
bool GetButtonUp(std::string_view name);

// Mouse buttons 0-2; a touch counts as button 0 when the mouse is not pressed.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
// The pointer in pixels from the bottom-left corner (the first touch while one is down).
Vector3 mousePosition();

int touchCount();
Touch GetTouch(int index);

// ---- Text entry ----
// Text typed this frame (UTF-8), in the order it came; empty when nothing was typed.
const std::string& inputString();
// The clipboard's text. Without a backend the process keeps a clipboard of its own.
std::string clipboardText();
void SetClipboardText(const std::string& text);
// A text field being edited asks for text entry while it is edited and gives it back when it is
// not (calls act on a change, and the first one always). Where the platform has an on-screen
// keyboard, it shows exactly while text entry is wanted. `area`: the field, in pixels from the
// top-left.
void SetTextEntryWanted(bool wanted, const Rect& area = {});
bool textEntryWanted();
// True where text is typed on an on-screen keyboard (it covers part of the screen).
bool hasScreenKeyboard();
// What a backend does for text entry; an empty function keeps the built-in behaviour.
struct TextEntryBackend {
    std::function<std::string()> getClipboard;
    std::function<void(const std::string&)> setClipboard;
    std::function<void(bool wanted, const Rect& area)> setTextEntry;
    std::function<bool()> hasScreenKeyboard;
};
void SetTextEntryBackend(TextEntryBackend backend);

// ---- Feeding (backends) ----
// Typed text (UTF-8) for this frame.
void FeedText(std::string_view utf8);
// Starts a new input frame: edges of the last frame are forgotten.
void NewFrame();
void FeedKey(KeyCode key, bool down);
void FeedMouseButton(int button, bool down);
void FeedPointer(const Vector2& position);
// A touch by id; Ended removes it after the frame.
void FeedTouch(int id, TouchPhase phase, const Vector2& position);
// A controller stick or d-pad value for a named axis (0 releases it).
void FeedStick(std::string_view axis, float value);
// A value set from code (the on-screen joystick, automation); held until changed, 0 releases.
void SetVirtualAxis(std::string_view axis, float value);
float GetVirtualAxis(std::string_view axis);
// Forget everything (tests, focus loss).
void Reset();

}  // namespace Input
}  // namespace engine
