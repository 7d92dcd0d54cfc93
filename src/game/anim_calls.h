// The few animation calls the game makes, in their own unit: the animation and texture
// headers both declare a WrapMode, so one file cannot include both.
#pragma once

#include <string>

#include "engine/core/game_object.h"

namespace windshot {

// The object's default clip from its start.
bool RewindAndPlayDefault(engine::GameObject* object);
bool PlayDefault(engine::GameObject* object);
// A named clip from its start.
bool PlayClipFromStart(engine::GameObject* object, const std::string& clip);
// Shows the clip's first pose and leaves it stopped.
bool ResetClipToStart(engine::GameObject* object, const std::string& clip);

}  // namespace windshot
