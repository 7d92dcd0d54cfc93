#include "app/modules.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/data/reflect.h"
#include "engine/data/scene_system.h"
#include "engine/net/web_request.h"
#include "engine/render/renderer.h"
#include "src/game/spine_types.h"
#include "src/progress/util.h"

namespace windshot {

void RegisterAllTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterDataTypes();
    engine::RegisterAudioTypes();
    engine::RegisterRenderTypes();
    RegisterGameSpineTypes();
}

InstalledModules::InstalledModules() = default;
InstalledModules::InstalledModules(InstalledModules&&) noexcept = default;
InstalledModules& InstalledModules::operator=(InstalledModules&&) noexcept = default;
InstalledModules::~InstalledModules() = default;

InstalledModules InstallModules(engine::World& world, bool headless) {
    InstalledModules m;
    engine::InstallSceneManager(world);
    m.audio = engine::InstallAudio(world, headless);
    m.net = engine::InstallNet(world);
    InstallUtilBackends();
    return m;
}

}  // namespace windshot
