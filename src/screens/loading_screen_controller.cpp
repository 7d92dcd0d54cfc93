#include "screens/loading_screen_controller.h"

#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "progress/util.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

namespace {
// A destination that is not there would hold the player on the loading screen for ever.
std::string ExistingOr(const std::string& destination, const char* who) {
    if (SceneManager::SceneExists(destination)) return destination;
    Log::Error(std::string(who) + " no scene \"" + destination + "\"; to the title");
    return "TitleScene";
}
}  // namespace

void LoadingScreenController::Start() {
    Log::Info("LoadingScreenController nextSceneName=" + nextSceneName);
    Util::FitAspectRatio(14, 10, MainCameraForCreation());
}

void LoadingScreenController::Update() {
    if (async) {
        if (ProgressBar* bar = progressBar.get()) bar->SetValue(async->progress());
        return;
    }
    if (IsInterstitialOpen()) return;
    --counter;
    // The frame before the switch is where a garbage-collected runtime would collect; memory
    // here goes back as the old scene's objects are destroyed.
    if (counter == 1) Log::Info("LoadingScreenController collecting");
    if (counter == 0) {
        std::string destination = ExistingOr(nextSceneName, "LoadingScreenController");
        Log::Info("LoadingScreenController loading " + destination);
        async = SceneManager::LoadSceneAsync(destination);
    }
}

void LoadingLevelSelectorScreenController::Start() {
    Log::Info("LoadingLevelSelectorScreenController");
    ScreenController::Start();
}

void LoadingLevelSelectorScreenController::Update() {
    if (async) return;
    if (--counter == 0)
        async = SceneManager::LoadSceneAsync(
            ExistingOr(kDestination, "LoadingLevelSelectorScreenController"));
}

void RegisterLoadingScreenTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::RegisterCoreTypes();
        // The screen base has a sound field: the audio types come first.
        RegisterGameAudioTypes();
        RegisterUiTypes();
        RegisterMenuDecorTypes();
        engine::Class<LoadingScreenController, ScreenController>("LoadingScreenController")
            .StaticField("nextSceneName", &LoadingScreenController::nextSceneName)
            .Field("counter", &LoadingScreenController::counter)
            .Field("progressBar", &LoadingScreenController::progressBar)
            .Method("loadStarted", &LoadingScreenController::loadStarted);
        engine::Class<LoadingLevelSelectorScreenController, ScreenController>(
            "LoadingLevelSelectorScreenController")
            .Field("counter", &LoadingLevelSelectorScreenController::counter)
            .Method("loadStarted", &LoadingLevelSelectorScreenController::loadStarted);
    });
}

}  // namespace windshot
