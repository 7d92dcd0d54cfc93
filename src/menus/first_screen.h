// The first scene the game opens: asks the consent question on a first start, counts a few
// frames once no answer is awaited, then loads the title in the background under a bar.
#pragma once

#include <memory>

#include "engine/data/scene_manager.h"
#include "menus/menu_decor.h"
#include "ui/screen_controller.h"

namespace windshot {

class FirstScreenController : public ScreenController {
  public:
    static inline const std::string kTitleSceneName = "TitleScene";

    int counter = 40;
    bool awaitingGDPRChoice = false;
    engine::Ref<ProgressBar> progressBar;
    engine::Ref<ProgressBar> progressImage;
    std::shared_ptr<engine::AsyncOperation> async;
    int afterLoadCountdown = 10;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Sent by name by the consent dialog when the player answers.
    void OnGDPRChanged(std::string choice) override;
    engine::Routine LoadNextScene();
    bool loadStarted() const { return async != nullptr; }
};

}  // namespace windshot
