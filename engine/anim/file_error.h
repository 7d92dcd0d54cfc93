// Reading clip and controller files: a mistake is thrown with its place in the file and
// caught once at the top of the reader (engine-internal).
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>

namespace engine::anim {

struct FileError {
    std::string message;  // "file:line:col: message"
};

[[noreturn]] inline void Fail(const std::string& file, const YAML::Node& at, const std::string& message) {
    const YAML::Mark m = at.Mark();
    throw FileError{file + ":" + std::to_string(m.line + 1) + ":" + std::to_string(m.column + 1) +
                    ": " + message};
}

}  // namespace engine::anim
