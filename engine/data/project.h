// The project file, assets/project.yaml: the declared tags and layers and the first scene.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/scene_file.h"

namespace engine {

struct ProjectSettings {
    std::string file;                                 // the file read, empty when there is none
    std::string firstScene;                           // the scene the game starts in
    SourceMark firstSceneMark;                        // where it is named
    std::vector<std::string> tags;                    // built-in ones included
    std::vector<std::pair<std::string, int>> layers;  // name -> 0..31, built-ins included
    std::vector<LoadError> errors;

    bool HasTag(std::string_view tag) const;
    int LayerFromName(std::string_view name) const;  // -1 when unknown
    std::string LayerName(int layer) const;          // "" when unnamed
};

// Reads a project file's text; a missing file gives the built-in tags and layers only.
ProjectSettings ParseProjectText(std::string_view text, const std::string& fileName);

// The project of the current asset folder, read once per folder.
const ProjectSettings& Project();
// Forgets the cached project (after the asset folder's files change).
void ReloadProject();

}  // namespace engine
