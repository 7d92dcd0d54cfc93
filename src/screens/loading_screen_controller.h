// The pass-through loading scene. Callers set nextSceneName, then load "LoadingScene": it waits
// a few frames (and while an interstitial is up), then loads the destination in the background
// under a progress bar. The destination keeps its value between uses.
#pragma once

#include <memory>
#include <string>

#include "engine/data/scene_manager.h"
#include "menus/menu_decor.h"
#include "menus/menu_types.h"
#include "ui/screen_controller.h"

namespace windshot {

class LoadingScreenController : public ScreenController {
  public:
    static inline std::string nextSceneName = "GameScene1";

    int counter = 8;
    engine::Ref<ProgressBar> progressBar;
    std::shared_ptr<engine::AsyncOperation> async;

    // The camera fit of the screen base only: music and ads stay as they were.
    void Start() override;
    void Update() override;

    bool loadStarted() const { return async != nullptr; }
};

// The same pass-through for one fixed destination, "LevelSelectScene": four frames, no wait
// for ads, and the screen base's first-frame step (music, ads) runs.
class LoadingLevelSelectorScreenController : public ScreenController {
  public:
    static inline const std::string kDestination = "LevelSelectScene";

    int counter = 4;
    std::shared_ptr<engine::AsyncOperation> async;

    void Start() override;
    void Update() override;
    bool loadStarted() const { return async != nullptr; }
};

// Declares LoadingScreenController and its destination. Idempotent.
void RegisterLoadingScreenTypes();

}  // namespace windshot
