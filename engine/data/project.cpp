/*
 * Turns the project file's YAML into tag and layer lists that start from the built-in entries, and
 * caches the result for the current asset folder. The parser gathers mistakes inside the settings
 * it returns, so one bad entry leaves the others usable. Project() finds the file, reads it and
 * parses it while holding the mutex that guards the cache. ReloadProject only marks that cache
 * stale, and the next Project() call does the reading.
 */
#include "engine/data/project.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/application.h"
#include "engine/data/yaml_util.h"

namespace engine {

namespace {
const char* const kBuiltinTags[] = {"Untagged", "MainCamera", "Player",    "GameController",
                                    "Respawn",  "Finish",     "EditorOnly"};
// Numbers are written out because they are not consecutive: 3 has no name here, so LayerName(3)
// gives "" until a project names it.
const std::pair<const char*, int> kBuiltinLayers[] = {
    {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
}  // namespace

bool ProjectSettings::HasTag(std::string_view tag) const {
    for (const std::string& t : tags)
        if (t == tag) return true;
    return false;
}

int ProjectSettings::LayerFromName(std::string_view name) const {
    for (auto& [n, l] : layers)
        if (n == name) return l;
    return -1;
}

std::string ProjectSettings::LayerName(int layer) const {
    for (auto& [n, l] : layers)
        if (l == layer) return n;
    return {};
}

ProjectSettings ParseProjectText(std::string_view text, const std::string& fileName) {
    ProjectSettings p;
    p.file = fileName;
    for (const char* t : kBuiltinTags)
        p.tags.emplace_back(t);
    for (auto& [n, l] : kBuiltinLayers)
        p.layers.emplace_back(n, l);
    auto error = [&](const YAML::Node& n, std::string msg) {
        p.errors.push_back({yaml::MarkOf(n, fileName), std::move(msg)});
    };
    YAML::Node root;
    if (!yaml::LoadDocument(text, fileName, p.errors, root)) return p;
    // An empty document is no mistake: the built-in tags and layers added above are the result.
    if (root.IsNull()) return p;
    if (!root.IsMap()) {
        error(root, "the project file is a map of firstScene, tags and layers");
        return p;
    }
    yaml::CheckDuplicateKeys(root, fileName, p.errors);
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
        const YAML::Node v = it->second;  // a copy: `it->` hands out a temporary
        if (key == "firstScene") {
            if (!v.IsScalar()) {
                error(v, "firstScene is a scene name");
            } else {
                p.firstScene = v.Scalar();
                p.firstSceneMark = yaml::MarkOf(v, fileName);
            }
        } else if (key == "tags") {
            if (!v.IsSequence()) {
                error(v, "tags is a list of names");
                continue;
            }
            for (const YAML::Node& t : v) {
                // A name already in the list, built-in or repeated in the file, is skipped without
                // an error, so each tag is held once.
                if (!t.IsScalar() || t.Scalar().empty())
                    error(t, "a tag is a name");
                else if (!p.HasTag(t.Scalar()))
                    p.tags.push_back(t.Scalar());
            }
        } else if (key == "layers") {
            if (!v.IsMap()) {
                error(v, "layers is a map of name: number (0 to 31)");
                continue;
            }
            yaml::CheckDuplicateKeys(v, fileName, p.errors);
            for (auto l = v.begin(); l != v.end(); ++l) {
                // A list or map leaves n without a number, so it fails the integer test below and
                // gets the same message as a number out of range.
                Value n = l->second.IsScalar() ? yaml::ValueReader::Scalar(l->second) : Value();
                if (!l->first.IsScalar() || !n.is_number_integer() || n.get<std::int64_t>() < 0 ||
                    n.get<std::int64_t>() > 31) {
                    error(l->second, "a layer is name: number, the number 0 to 31");
                    continue;
                }
                int number = n.get<int>();
                std::string name = l->first.Scalar();
                // Names and numbers both stay unique, and the later entry wins. "Ground: 4"
                // removes the built-in Water, while "Water: 6" moves Water from 4 to 6.
                std::erase_if(p.layers,
                              [&](auto& e) { return e.first == name || e.second == number; });
                p.layers.emplace_back(name, number);
            }
        } else {
            error(it->first,
                  "unknown key \"" + key + "\" (the project file has firstScene, tags, layers)");
        }
    }
    return p;
}

namespace {
std::mutex gProjectMutex;
std::string gProjectFolder;
bool gProjectRead = false;
ProjectSettings gProject;
}  // namespace

// Returns a reference to the one cached object, whose contents are replaced on the first call
// after a folder change or ReloadProject.
const ProjectSettings& Project() {
    std::lock_guard lock(gProjectMutex);
    const std::string& folder = Application::assetsPath();
    if (gProjectRead && gProjectFolder == folder) return gProject;
    // Set before the file is looked for, so a missing or unreadable file is cached too and not
    // tried again on every call.
    gProjectRead = true;
    gProjectFolder = folder;
    std::string path = Application::ResolveAsset("project.yaml");
    if (path.empty()) {
        gProject = ParseProjectText("", "");
        return gProject;
    }
    std::string text, error;
    if (!Application::ReadDataFile(path, text, error)) {
        // The built-ins stay usable when reading fails; the reason is added as an error at 1:1,
        // since no text was parsed to point into.
        gProject = ParseProjectText("", path);
        gProject.errors.push_back({{path, 1, 1}, error});
        return gProject;
    }
    gProject = ParseProjectText(text, path);
    return gProject;
}

void ReloadProject() {
    std::lock_guard lock(gProjectMutex);
    gProjectRead = false;
}

}  // namespace engine
