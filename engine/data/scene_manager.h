// Scenes by name: assets/scenes/NAME.yaml under the asset folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

// A background load: progress runs 0..0.9 while loading and is 1 once done. With
// allowSceneActivation false the load stops at 0.9 until it is set true.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    virtual float progress() const = 0;
    virtual bool isDone() const = 0;
    bool allowSceneActivation = true;
};

namespace SceneManager {

// Switches to the scene at the end of this frame: objects not marked to survive are
// destroyed, and every creation step of the new scene runs before any first-frame step.
// An unknown name is logged and the current scene stays. False when the name is unknown.
bool LoadScene(std::string_view name);
// Parses off the frame loop; the switch happens on a later frame, at a frame boundary.
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
// The current scene's name ("" before the first load).
const std::string& activeSceneName();
bool SceneExists(std::string_view name);

}  // namespace SceneManager

namespace Resources {

// The template (assets/prefabs/NAME.yaml) as an inactive, hidden object tree kept for copying;
// nullptr (logged) when missing or broken.
GameObject* LoadPrefab(std::string_view name);
// A live copy of the template at the root, or nullptr.
GameObject* InstantiatePrefab(std::string_view name);

}  // namespace Resources
}  // namespace engine
