// A scripted player for the game scenes, over the automation protocol: plays the level in
// play with its three arrows, aiming well (at the centre, correcting from where each arrow
// landed) or wide of the target, and helpers to read and press what the level screen shows.
#pragma once

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {

// Sends a request and expects ok (the test fails otherwise); the answer.
Json AskOk(GameProcess& game, const Json& request);
void StepFrames(GameProcess& game, int frames);
// A field of a component of the object at `path`.
Json FieldOf(GameProcess& game, const std::string& path, const std::string& component,
             const std::string& field);
Json StaticOf(GameProcess& game, const std::string& name);
// Whether the object at `path` is active in the hierarchy (false when there is none).
bool IsActive(GameProcess& game, const std::string& path);
// Marks level 1's one-time controls page as seen, so a scripted play is not paused by it.
void SkipTutorial(GameProcess& game);

enum class Aim { Good, Wide };
// Shoots the level in play's three arrows and waits for the results; the arrows' scores.
std::vector<int> PlayLevel(GameProcess& game, Aim aim);
// Steps until the results show their buttons; false if they never do.
bool WaitForResultsButtons(GameProcess& game);

}  // namespace e2e
