// The SDL input backend: turns SDL events into the game's input state (engine/input/input.h).
//
// The window's event loop hands every event to HandleSdlEvent. Keys arrive in the game's
// numbering, the pointer and touches in screen pixels from the bottom-left corner, and game
// controllers (hot-plugged) as the axes "Horizontal"/"Vertical" plus pad buttons:
//   A 330, B 331, X 332, Y 333, left/right shoulder 334/335, left/right trigger 336/337,
//   left/right stick click 338/339, Start -> Menu (319), Back -> Escape (27).
#pragma once

#include <cstdint>

#include "engine/input/key_codes.h"

union SDL_Event;

namespace engine {

// Feeds one SDL event to the input state. Events it has no use for are ignored.
void HandleSdlEvent(const SDL_Event& event);

namespace SdlInput {

// Stick travel below this fraction reads as 0, so worn sticks do not drift the aim.
inline constexpr float kStickDeadZone = 0.25f;

// Opens SDL's controller support and its mapping database, plus a "gamecontrollerdb.txt"
// from the data folder or the asset folders when there is one. Controllers already plugged
// in arrive as device-added events. False (with a log line) when SDL has no controller
// support here; keyboard, mouse and touch work regardless.
bool Start();
// Closes every controller and releases what they held. Safe after SDL_Quit.
void Stop();

// An SDL keycode in the game's numbering; KeyCode::None when the game has no such key.
KeyCode KeyFromSdl(std::int32_t sdlKeycode);

// Controllers currently open (devices whose events were seen and not yet removed).
int controllerCount();
// Rumbles every open controller that can; strengths 0..1. False when none could.
bool Rumble(float lowFrequency, float highFrequency, int milliseconds);

}  // namespace SdlInput
}  // namespace engine
