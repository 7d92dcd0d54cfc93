// The one optional argument of a message sent by operation name.
#pragma once

#include <string>
#include <variant>

namespace engine {

class Object;

using MessageArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

}  // namespace engine
