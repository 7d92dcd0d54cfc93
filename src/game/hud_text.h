// Writing the text of a HUD object, whichever text component it carries.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_object.h"

namespace windshot {

// Sets the text of the object's TextLabel or TextMesh; false when it has neither.
bool SetObjectText(engine::GameObject* object, std::string_view text);
// The text shown by the object, or "" when it has no text component.
std::string GetObjectText(engine::GameObject* object);

}  // namespace windshot
