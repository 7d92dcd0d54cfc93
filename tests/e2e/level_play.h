// A scripted player for the game scenes, over the automation protocol: plays the level in
// play with its three arrows, aiming well (at the centre, correcting from where each arrow
// landed) or wide of the target, and helpers to read and press what the level screen shows.
#pragma once

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {

constexpr int kHoldFrames = 35;  // a little over the one second a draw must last

// A field of the level's GameController.
Json Controller(GameProcess& game, const std::string& field);
// Presses, holds and releases the pointer in the lower half of the screen, away from the stick.
void Shoot(GameProcess& game);
// Steps until the controller is ready for the next arrow (or the level is over).
void WaitForNextArrow(GameProcess& game, int arrowNumber);
// Marks level 1's one-time controls page as seen, so a scripted play is not paused by it.
void SkipTutorial(GameProcess& game);

enum class Aim { Good, Wide };
// Shoots the level in play's three arrows and waits for the results; the arrows' scores.
std::vector<int> PlayLevel(GameProcess& game, Aim aim);
// Steps until the results show their buttons; false if they never do.
bool WaitForResultsButtons(GameProcess& game);

}  // namespace e2e
