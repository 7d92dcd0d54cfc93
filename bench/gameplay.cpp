// A whole level's frame in GameScene1, in its busiest level (10: a moving target, wind with its
// particles, the aim timer): game logic and physics headless, and the offscreen frame at
// 1280 x 720. A scripted player keeps shooting (press, hold a little over a second, release),
// so frames with an arrow in flight, in slow motion and at rest all count. Besides the mean,
// each run reports its 99th percentile ("p99_ms").
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/modules.h"
#include "bench/offscreen_window.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/joystick/joystick.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"
#include "engine/tween/tween.h"
#include "game/game_controller.h"
#include "progress/level_manager.h"

using namespace engine;

namespace {

constexpr int kBusiestLevel = 10;
constexpr int kShotCycle = 150;  // frames from one press to the next

void RegisterEverything() {
    Log::SetEcho(false);
    // The scene carries the level screen, its dialogs and the ad holders: every type the game has.
    windshot::RegisterAllTypes();
    Application::SetAssetsPath(WINDSHOT_ASSETS_DIR);
    Application::ClearAssetRoots();
    Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
    ReloadProject();
}

// Loads the scene, starts the busiest level and hands back its controller.
windshot::GameController* StartBusiestLevel(World& world) {
    InstallPhysics(world);
    InstallAnimation(world);
    InstallTweens(world);
    if (!InstallSceneManager(world).LoadSceneNow("GameScene1")) return nullptr;
    for (int i = 0; i < 3; ++i)
        world.Frame(1.0 / 30);
    auto* controller = windshot::GameController::Find();
    if (!controller) return nullptr;
    windshot::LevelManager::levelNo = kBusiestLevel;
    controller->StartLevel(kBusiestLevel);
    return controller;
}

// The scripted player's input for frame `i`: a press, a hold, a release.
void FeedPlayer(int i, windshot::GameController& controller) {
    Input::NewFrame();
    const int phase = i % kShotCycle;
    Input::FeedPointer({700, 260});
    if (phase == 0) Input::FeedMouseButton(0, true);
    if (phase == 36) Input::FeedMouseButton(0, false);
    // Three arrows a level; start it again when they are spent so the play goes on.
    if (phase == kShotCycle - 1 && controller.gameState == windshot::GameStates::gameOver)
        controller.RestartLevel();
}

void ReportPercentile(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] =
        ms[static_cast<std::size_t>(0.99 * static_cast<double>(ms.size() - 1))];
    state.counters["max_ms"] = ms.back();
}

void LevelFrameHeadless(benchmark::State& state) {
    RegisterEverything();
    Screen::SetSize(1280, 720);
    World world;
    InstallAudio(world, true);
    auto* controller = StartBusiestLevel(world);
    if (!controller) {
        state.SkipWithError("GameScene1 does not load");
        return;
    }
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        FeedPlayer(i++, *controller);
        const auto t0 = std::chrono::steady_clock::now();
        world.Frame(1.0 / 30);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    ReportPercentile(state, ms);
    world.Clear();
}
BENCHMARK(LevelFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void LevelFrameOffscreen(benchmark::State& state) {
    RegisterEverything();
    Log::SetEcho(false);
    auto window = bench::OpenOffscreenWindow(state);
    if (!window) return;
    World world;
    Renderer& renderer = InstallRenderer(world, window.get());
    renderer.presentEnabled = false;
    InstallAudio(world, true);
    auto* controller = StartBusiestLevel(world);
    if (!controller) {
        state.SkipWithError("GameScene1 does not load");
        return;
    }
    renderer.SetQuality(static_cast<QualitySetting>(state.range(0)));
    for (int i = 0; i < 3; ++i)
        world.Frame(1.0 / 30);  // uploads
    glFinish();
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        FeedPlayer(i++, *controller);
        const auto t0 = std::chrono::steady_clock::now();
        world.Frame(1.0 / 30);
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    ReportPercentile(state, ms);
    state.counters["drawCalls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
    state.counters["levelAtEnd"] = static_cast<double>(renderer.qualityLevel());
    world.Clear();
}
// The argument is the renderer's quality setting: Auto (the ladder steps down while frames are
// slow, as in the game; levelAtEnd 0 is Low) and High (the look at its best).
BENCHMARK(LevelFrameOffscreen)
    ->Arg(static_cast<int>(QualitySetting::Auto))
    ->Arg(static_cast<int>(QualitySetting::High))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
