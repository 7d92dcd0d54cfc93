// The longest frame of each scene change the menus make, with every system the game installs
// (the null renderer: drawing is the same before and after). A change's frames run from the
// request until three frames after the new scene is in, so the new scene's first-frame steps
// count. Arg 1 = 0: windowed (reading beside the frames); 1: headless (the frame of the switch
// waits for the reading). Reported time is that longest frame. Run on two cores:
//   taskset -c 0,1 build/release/bench/bench_scene_change
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/modules.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_manager.h"
#include "engine/data/scene_system.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "screens/loading_screen_controller.h"

using namespace engine;

namespace {

struct Change {
    const char* from;
    // Through the loading screen to `to`; empty: the first screen's own load of the title.
    const char* via;
    const char* to;
};

const Change kChanges[] = {
    {"StartScene", "", "TitleScene"},
    {"TitleScene", "LoadingScene", "GameScene1"},
    {"GameScene1", "LoadingScene", "TitleScene"},
    {"TitleScene", "LoadingScene", "Title"},
};

void SetUpProcess() {
    static bool done = false;
    if (done) return;
    done = true;
    Log::SetEcho(false);
    windshot::RegisterAllTypes();
    Application::SetAssetsPath(WINDSHOT_ASSETS_DIR);
    Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
    ReloadProject();
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea({0, 0, 1280, 720});
}

void SceneChange(benchmark::State& state) {
    SetUpProcess();
    const Change& c = kChanges[state.range(0)];
    const bool headless = state.range(1) != 0;
    state.SetLabel(std::string(c.from) + " > " + (c.via[0] ? std::string(c.via) + " > " : "") +
                   c.to + (headless ? " (headless)" : " (windowed)"));
    double worst = 0;
    int frames = 0;
    for (auto _ : state) {
        Prefs::DeleteAll();
        Prefs::SetString("GDPR_npa", "pa");  // no consent question in the way
        Prefs::SetInt("hasSeenTutorial_Controls", 1);
        auto world = std::make_unique<World>();
        windshot::ModuleOptions options;
        options.headless = true;
        windshot::InstallModules(*world, options);
        SceneManagerSystem& scenes = *world->GetSystem<SceneManagerSystem>();
        scenes.waitForBackgroundLoads = headless;
        scenes.LoadSceneNow(c.from);
        for (int i = 0; i < 3; ++i)
            world->Frame(1.0 / 30);
        if (c.via[0]) {
            windshot::LoadingScreenController::nextSceneName = c.to;
            SceneManager::LoadScene(c.via);
        }
        double longest = 0;
        int after = -1;
        int n = 0;
        for (; n < 600 && after < 3; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            world->Frame(1.0 / 30);
            auto t1 = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double>(t1 - t0).count());
            // Windowed frames are paced to 30 a second, as the runner paces them, so the
            // reading thread has the time between frames it has in the game.
            if (!headless) std::this_thread::sleep_until(t0 + std::chrono::milliseconds(33));
            if (after >= 0 || scenes.activeSceneName() == c.to) ++after;
        }
        frames = n;
        worst = std::max(worst, longest);
        state.SetIterationTime(longest);
        state.PauseTiming();
        world->Clear();
        world->RemoveSystems();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(SceneChange)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
