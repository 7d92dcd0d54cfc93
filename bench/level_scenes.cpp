// Loading each of the seven level scenes as the game does: read, build, the creation and
// first-frame steps (the level started), and, with a picture, the first frame drawn (meshes
// and textures uploaded). Run it on two cores for a low-end device:
//   taskset -c 0,1 build/release/bench/bench_level_scenes
// Args: the scene's number, then 0 headless or 1 offscreen at 1280 x 720 (quality low, as
// the game settles on software GL). Each iteration starts from the previous scene in the
// world, so the old scene's teardown counts too, as it does in the game.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "app/asset_folders.h"
#include "app/modules.h"
#include "bench/offscreen_window.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "progress/level_manager.h"

using namespace engine;

namespace {

void LevelSceneLoad(benchmark::State& state) {
    Log::SetEcho(false);
    const int scene = static_cast<int>(state.range(0));
    const bool picture = state.range(1) != 0;
    std::unique_ptr<Window> window;
    if (picture && !(window = bench::OpenOffscreenWindow(state))) return;
    windshot::RegisterAllTypes();
    if (std::string error; !windshot::UseAssetFolders(WINDSHOT_ASSETS_DIR, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    World world;
    windshot::InstallModules(world, {.headless = true, .window = window.get()});
    if (auto* renderer = Renderer::Current()) {
        renderer->presentEnabled = false;
        renderer->SetQuality(QualitySetting::Low);
    }
    auto* manager = world.GetSystem<SceneManagerSystem>();
    const std::string name = "GameScene" + std::to_string(scene);
    // Another level scene first, so every timed load replaces one.
    const std::string other = scene == 1 ? "GameScene2" : "GameScene1";
    for (auto _ : state) {
        state.PauseTiming();
        manager->LoadSceneNow(other);
        world.Frame(1.0 / 30);
        if (picture) glFinish();
        state.ResumeTiming();
        windshot::LevelManager::levelNo = 10 * (scene - 1) + 1;
        if (!manager->LoadSceneNow(name)) {
            state.SkipWithError(("cannot load " + name).c_str());
            break;
        }
        world.Frame(1.0 / 30);  // creation steps and the first frame: the level starts
        world.Frame(1.0 / 30);
        if (picture) glFinish();
    }
    world.Clear();
    world.RemoveSystems();
}
BENCHMARK(LevelSceneLoad)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
