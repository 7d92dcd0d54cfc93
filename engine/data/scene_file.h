// Scene and prefab files (YAML, see docs/content.md): reading them into a plain document,
// and building a document's objects in a world.
//
// Reading touches no engine object, so it may run on a worker thread; building runs on the
// main thread. A build either creates every object of the document or none.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/value.h"
#include "engine/math/math.h"

namespace engine {

class GameObject;
class Transform;
class World;

// Where something was written: file and 1-based line and column.
struct SourceMark {
    std::string file;
    int line = 0;
    int column = 0;
};

struct LoadError {
    SourceMark mark;
    std::string message;
    // "file:line:col: message"
    std::string ToString() const;
};
// A problem with a file as a whole (it cannot be read, it is too large): placed at 1:1.
std::vector<LoadError> FileProblem(const std::string& file, const std::string& message);

// ---- The plain document ----

struct FieldDesc {
    std::string name;
    Value value;
    SourceMark keyMark;
    SourceMark valueMark;
    int scope = 0;  // where references in the value are looked up
};

struct ComponentDesc {
    std::string type;
    SourceMark mark;
    std::optional<bool> enabled;
    std::vector<FieldDesc> fields;
};

struct ObjectDesc {
    std::string name = "GameObject";
    SourceMark mark;
    std::optional<std::string> tag;
    SourceMark tagMark;
    Value layer;  // null, a layer name or a number
    SourceMark layerMark;
    bool active = true;
    Vector3 position{0, 0, 0};
    Vector3 rotation{0, 0, 0};  // Euler degrees
    Vector3 scale{1, 1, 1};
    // Local ids given to this object, each in the scope of the file that gave it.
    std::vector<std::pair<int, std::string>> ids;
    SourceMark idMark;
    // Paths written in a scope start at its files' root objects, by the names given here.
    std::vector<std::pair<int, std::string>> pathRoots;
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

struct SceneDocument {
    std::string file;
    int scope = 0;  // the file's own scope
    std::vector<ObjectDesc> roots;
    std::vector<LoadError> errors;
    bool ok() const { return errors.empty(); }
};

struct ParseOptions {
    // Finds a file under the asset folders ("prefabs/Bow.yaml"); empty when missing.
    // Default: Application::ResolveAsset.
    std::function<std::string(const std::string&)> findAsset;
    // Reports reading progress, 0..1 (called on the reading thread).
    std::function<void(float)> progress;
};

// A scene: a map with an `objects:` list.
SceneDocument ParseSceneText(std::string_view text, const std::string& fileName,
                             const ParseOptions& options = {});
SceneDocument ParseSceneFile(const std::string& path, const ParseOptions& options = {});
// A prefab: one object at the top level. Its document has exactly one root.
SceneDocument ParsePrefabText(std::string_view text, const std::string& fileName,
                              const ParseOptions& options = {});
SceneDocument ParsePrefabFile(const std::string& path, const ParseOptions& options = {});

// ---- Building ----

struct BuildResult {
    std::vector<GameObject*> roots;
    std::vector<LoadError> errors;
    bool ok() const { return errors.empty(); }
};

// Creates the document's objects (under `parent`, or at the root) with their components
// and field values. The objects are created together: wrap the call in the world's
// BeginCreation/EndCreation to delay their creation steps further. On any error every
// object made is destroyed before it got a creation step, and `roots` is empty.
BuildResult BuildDocument(World& world, const SceneDocument& doc, Transform* parent = nullptr);

// ---- Writing ----

// The objects (with their children) in the scene format; references to objects among
// them are written as local ids, others as world paths. Default values are left out.
std::string WriteSceneText(const std::vector<GameObject*>& roots);

}  // namespace engine
