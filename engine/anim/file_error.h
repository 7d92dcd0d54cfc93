// Reading clip and controller files: a mistake is thrown with its place in the file and
// caught once at the top of the reader (engine-internal).
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>

#include "engine/data/scene_file.h"
#include "engine/data/yaml_util.h"

namespace engine::anim {

struct FileError {
    LoadError error;
};

[[noreturn]] inline void Fail(const std::string& file, const YAML::Node& at,
                              const std::string& message) {
    throw FileError{{yaml::MarkOf(at, file), message}};
}

}  // namespace engine::anim
