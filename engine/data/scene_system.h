// The scene manager as a part of the frame, prefab assets, and the asset check.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_manager.h"

namespace engine {

// Switches scenes at frame boundaries. A switch asked for during a frame is built in the
// frame's last systems step (so a broken scene changes nothing), the old scene's objects
// are destroyed in the frame's destroy step, and the new scene's creation steps run in
// EndFrame; the first-frame steps come in the next frame.
class SceneManagerSystem final : public System {
  public:
    explicit SceneManagerSystem(World& world);
    ~SceneManagerSystem() override;

    int order() const override { return 1 << 20; }  // after every other system
    void PostLateUpdate() override;
    void EndFrame() override;

    bool LoadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Loads at once, outside the frame loop (start-up, tools, tests). False (logged, and
    // the errors given back) when the scene is unknown or broken; the current scene stays.
    bool LoadSceneNow(std::string_view name, std::vector<LoadError>* errors = nullptr);
    const std::string& activeSceneName() const { return active_; }
    World& world() const { return world_; }

    // When set, a background load whose switch is allowed is waited for in the frame's
    // switch step instead of being looked at again next frame, so the frame a switch happens
    // in does not depend on how fast the reading thread is. Headless runs (a fixed step,
    // repeatable) set it; windowed runs keep reading beside the frames.
    bool waitForBackgroundLoads = false;

    class Load;

  private:
    bool Switch(const std::string& name, SceneDocument doc, std::vector<LoadError>* errors);

    World& world_;
    std::string active_;
    std::string pendingSync_;
    std::vector<std::shared_ptr<Load>> async_;
    bool committing_ = false;
    std::string committingName_;
    std::shared_ptr<Load> committingLoad_;
};

// Adds the scene manager to the world (once; later calls return the same one).
SceneManagerSystem& InstallSceneManager(World& world);

// The file of scene NAME (scenes/NAME.yaml under the asset folders), or "".
std::string ScenePath(std::string_view name);

// A prefab as an asset field (`Asset<Prefab>`, written "prefabs/Arrow.yaml").
class Prefab {
  public:
    explicit Prefab(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // The template kept for copying (see Resources::LoadPrefab).
    GameObject* root() const;
    GameObject* Instantiate(Transform* parent = nullptr) const;
    GameObject* Instantiate(const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr) const;

  private:
    std::string name_;
};

// The prefab name when `object` is a template kept by Resources::LoadPrefab, else "".
std::string PrefabTemplateName(const GameObject& object);

// Registers the data module's asset kinds (prefabs). Idempotent.
void RegisterDataTypes();

// Reads the project file and builds every scene and prefab of the asset folder in `world`
// (destroying them again before any creation step), then reads every data file of the
// folders modules declared (record_file.h); every problem found, in file order per file.
std::vector<LoadError> CheckAssets(World& world);
// `windshot --check-assets`: checks the asset folder in a world of its own, prints one
// "file:line:col: message" line per problem and returns the exit code (1 on any problem).
int RunAssetCheck(std::ostream& out);

}  // namespace engine
