// yaml-cpp helpers shared by the project and scene readers (engine-internal).
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"
#include "engine/data/scene_file.h"

namespace engine::yaml {

// Brackets ([ ] and { }) deeper than this are refused before parsing; each level costs the
// YAML reader a token and a stack frame, and no scene or data file comes near it.
constexpr int kMaxFlowDepth = 200;

// Parses a scene, prefab or data file's text into `root`. False (with errors) for text over
// the data-file size limit, brackets nested deeper than kMaxFlowDepth (reported where the
// nesting begins) or bad YAML.
bool LoadDocument(std::string_view text, const std::string& file, std::vector<LoadError>& errors,
                  YAML::Node& root);
// Where brackets first nest deeper than `limit`: the offset of the outermost bracket of that
// nesting, or npos. Quoted text and comments do not count.
std::size_t FindDeepNesting(std::string_view text, int limit);

// A node's 1-based position; nodes without one (a missing value) take `fallback`.
SourceMark MarkOf(const YAML::Node& node, const std::string& file, const SourceMark& fallback = {});
SourceMark MarkOf(const YAML::Mark& mark, const std::string& file);

// Converts YAML to a value: quoted scalars stay strings, plain ones become null, bools,
// whole numbers or numbers when they read as such. Duplicate keys, non-scalar keys and
// documents too deep or too large (alias bombs) are errors.
class ValueReader {
  public:
    ValueReader(std::string file, std::vector<LoadError>& errors)
        : file_(std::move(file)), errors_(errors) {}
    Value Read(const YAML::Node& node, int depth = 0);
    // A plain scalar's value as above; strings otherwise.
    static Value Scalar(const YAML::Node& node);

  private:
    std::string file_;
    std::vector<LoadError>& errors_;
    std::size_t budget_ = 1'000'000;
};

// True when the map has the key twice; reports it.
bool CheckDuplicateKeys(const YAML::Node& map, const std::string& file,
                        std::vector<LoadError>& errors);

}  // namespace engine::yaml
