#include "app/modules.h"

#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/data/reflect.h"
#include "engine/data/scene_system.h"
#include "engine/joystick/joystick.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "src/gallery/gallery_types.h"
#include "src/game/spine_types.h"
#include "src/progress/util.h"

namespace windshot {

void RegisterAllTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterDataTypes();
    engine::RegisterAudioTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterTweenTypes();
    engine::RegisterAnimTypes();
    engine::RegisterJoystickTypes();
    engine::RegisterRenderTypes();
    RegisterGameSpineTypes();
    RegisterGalleryTypes();
}

InstalledModules::InstalledModules() = default;
InstalledModules::InstalledModules(InstalledModules&&) noexcept = default;
InstalledModules& InstalledModules::operator=(InstalledModules&&) noexcept = default;
InstalledModules::~InstalledModules() = default;

InstalledModules InstallModules(engine::World& world, bool headless) {
    InstalledModules m;
    engine::InstallSceneManager(world);
    engine::InstallPhysics(world);
    m.audio = engine::InstallAudio(world, headless);
    m.net = engine::InstallNet(world);
    engine::InstallTweens(world);
    engine::InstallAnimation(world);
    InstallUtilBackends();
    return m;
}

void UninstallModules(engine::World& world, InstalledModules& modules) {
    modules = {};
    engine::UninstallPhysics(world);
}

}  // namespace windshot
