#include "app/modules.h"

#include "app/module_hooks.h"
#include "engine/ads/ads.h"
#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/gui/dev_widgets.h"
#include "engine/gui/gui_system.h"
#include "engine/joystick/joystick.h"
#include "engine/net/deployment.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "src/ads/admob_controller.h"
#include "src/ads/screen_ads.h"
#include "src/gallery/gallery_types.h"
#include "src/game/gameplay_types.h"
#include "src/game/spine_types.h"
#include "src/menus/menu_types.h"
#include "src/progress/util.h"
#include "src/sandbox/sandbox.h"
#include "src/screens/game_screen_controller.h"
#include "src/selectscreens/select_screens.h"
#include "src/services/game_services.h"
#include "src/ui/ui_types.h"
#include "src/worlds/world_select.h"

namespace windshot {

void RegisterAllTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterDataTypes();
    engine::RegisterAudioTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterTweenTypes();
    engine::RegisterAnimTypes();
    engine::RegisterJoystickTypes();
    engine::RegisterNetTypes();
    engine::RegisterRenderTypes();
    engine::RegisterAdsTypes();
    engine::RegisterGuiTypes();
    RegisterGameSpineTypes();
    RegisterAdsGameTypes();
    RegisterUiTypes();
    RegisterGameplayTypes();
    RegisterSandboxTypes();
    RegisterGalleryTypes();
    RegisterGameScreenTypes();
    RegisterWorldSelectTypes();
    RegisterSelectScreenTypes();
    RegisterGameServicesTypes();
    RegisterMenuTypes();
}

void InstallModules(engine::World& world, const ModuleOptions& options) {
    if (world.GetSystem<ModuleHooks>()) {
        engine::Log::Error("InstallModules: this world has its systems already");
        return;
    }
    InstallUtilBackends();
    // Screens ask for ads through the ad controller and its pacing rule.
    SetAdRouting(MakeScreenAdRouting());
    // The world destroys them from the bottom up: the hooks before the renderer they call, the
    // renderer before the systems whose components it draws.
    // A headless run moves by a fixed step and must repeat: its scene switches may not
    // depend on how fast a reading thread happens to be.
    engine::InstallSceneManager(world).waitForBackgroundLoads = options.headless;
    engine::InstallPhysics(world);
    engine::InstallAudio(world, options.headless);
    engine::InstallNet(world);
    engine::InstallAds(world);
    engine::InstallTweens(world);
    engine::InstallAnimation(world);
    engine::Renderer* renderer =
        options.renderer ? &engine::InstallRenderer(world, options.window) : nullptr;
    if (renderer) engine::InstallGui(world);
    world.AddSystem(std::make_unique<ModuleHooks>(world, renderer, options));
}

}  // namespace windshot
