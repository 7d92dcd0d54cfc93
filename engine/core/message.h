// The one optional argument of a message sent by operation name.
#pragma once

#include <string>
#include <variant>

namespace engine {

class Object;

using MessageArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

// Where in C++ a call by name was made, for the log line when nothing answers it. As a
// default argument, {__builtin_FILE(), __builtin_LINE()} is the caller's place (the fuzz
// build's clang has no std::source_location yet).
struct CallSite {
    const char* file = "";
    int line = 0;
};

}  // namespace engine
