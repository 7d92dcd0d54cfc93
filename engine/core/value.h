// The dynamic value that scene files, the automation protocol and reflection exchange:
// null, bool, number, string, list or map. JSON-shaped, so it is nlohmann::json.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {
using Value = nlohmann::json;
}
