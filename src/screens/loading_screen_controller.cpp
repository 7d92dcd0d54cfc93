/*
 * Registers LoadingScreenController for reflection, exposing its static nextSceneName by name; the
 * once_flag makes repeated calls do the registration a single time.
 */
#include "screens/loading_screen_controller.h"

#include <mutex>

#include "engine/core/reflect.h"

namespace windshot {

void RegisterLoadingScreenTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::RegisterCoreTypes();
        engine::Class<LoadingScreenController, engine::Behaviour>("LoadingScreenController")
            .StaticField("nextSceneName", &LoadingScreenController::nextSceneName);
    });
}

}  // namespace windshot
