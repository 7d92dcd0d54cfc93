// Frame time of the renderer offscreen (llvmpipe on CI): N lit objects under a shadowing sun,
// with or without torches (point lights) among them, and the sandbox scene, at a quality level.
// glFinish inside the frame keeps the GPU's work in the measurement. Counters: draws (shadow
// draws among them), triangles, culled objects and milliseconds per pass.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "app/asset_folders.h"
#include "app/modules.h"
#include "bench/offscreen_window.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"

using namespace engine;

namespace {

// The timed frames, then ten more with each pass timed (waiting for the GPU after each pass,
// so they are not part of the frame time): draws, triangles and milliseconds per pass.
void RunFrames(benchmark::State& state, World& world, Renderer& renderer) {
    // The first frames upload meshes and textures.
    for (int i = 0; i < 3; ++i)
        world.Frame(1.0 / 60);
    glFinish();
    for (auto _ : state) {
        world.Frame(1.0 / 60);
        glFinish();
    }
    const RenderStats s = renderer.stats();
    state.counters["draws"] = s.drawCalls;
    state.counters["shadowDraws"] = s.shadowDraws;
    state.counters["triangles"] = s.triangles;
    state.counters["culled"] = s.culled;
    renderer.measurePasses = true;
    RenderStats sum;
    constexpr int kMeasured = 10;
    for (int i = 0; i < kMeasured; ++i) {
        world.Frame(1.0 / 60);
        sum.shadowMs += renderer.stats().shadowMs;
        sum.sceneMs += renderer.stats().sceneMs;
        sum.postMs += renderer.stats().postMs;
        sum.screenMs += renderer.stats().screenMs;
    }
    renderer.measurePasses = false;
    state.counters["shadowMs"] = sum.shadowMs / kMeasured;
    state.counters["sceneMs"] = sum.sceneMs / kMeasured;
    state.counters["postMs"] = sum.postMs / kMeasured;
    state.counters["screenMs"] = sum.screenMs / kMeasured;
}

// state.range(2): the quality level (0 low, 1 medium, 2 high).
void SetLevel(Renderer& renderer, std::int64_t level) {
    renderer.SetQuality(level == 0   ? QualitySetting::Low
                        : level == 1 ? QualitySetting::Medium
                                     : QualitySetting::High);
}

void LitObjects(benchmark::State& state) {
    Log::SetEcho(false);
    auto window = bench::OpenOffscreenWindow(state);
    if (!window) return;
    World world;
    Renderer* renderer = &InstallRenderer(world, window.get());
    renderer->presentEnabled = false;
    auto* cam = world.CreateGameObject("Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 12, -40});
    cam->transform().SetEulerAngles({15, 0, 0});
    cam->AddComponent<Camera>();
    auto* sun = world.CreateGameObject("Sun");
    sun->transform().SetEulerAngles({45, 30, 0});
    sun->AddComponent<Light>();
    auto ground = Meshes::Plane(200, 200);
    auto* g = world.CreateGameObject("Ground");
    g->AddComponent<MeshFilter>()->SetMesh(ground);
    g->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Lit, Color(0.4f, 0.7f, 0.3f, 1)));
    auto box = Meshes::Box();
    auto sphere = Meshes::Sphere(0.5f, 16, 8);
    auto mat = Material::Make(ShaderKind::Lit, Color(0.8f, 0.5f, 0.3f, 1));
    int n = static_cast<int>(state.range(0));
    int side = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int i = 0; i < n; ++i) {
        auto* o = world.CreateGameObject("o");
        o->transform().SetPosition({(i % side - side / 2) * 1.5f, 0.5f, (i / side) * 1.5f});
        o->AddComponent<MeshFilter>()->SetMesh(i % 2 ? box : sphere);
        o->AddComponent<MeshRenderer>()->SetMaterial(mat);
    }
    int torches = static_cast<int>(state.range(1));
    for (int i = 0; i < torches; ++i) {
        auto* t = world.CreateGameObject("torch");
        t->transform().SetPosition(
            {(i % 4 - 1.5f) * side * 0.35f, 1.5f, (i / 4 + 0.5f) * side * 1.5f / 4});
        auto* l = t->AddComponent<Light>();
        l->type = LightType::Point;
        l->color = Color(1, 0.6f, 0.3f, 1);
        l->range = 6;
    }
    SetLevel(*renderer, state.range(2));
    RunFrames(state, world, *renderer);
    world.Clear();
}
BENCHMARK(LitObjects)
    ->Args({200, 0, 2})
    ->Args({200, 0, 0})
    ->Args({2000, 0, 2})
    ->Args({200, 16, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SandboxScene(benchmark::State& state) {
    Log::SetEcho(false);
    auto window = bench::OpenOffscreenWindow(state);
    if (!window) return;
    // Every type the scene names (sounds, the sandbox's bow and camera), and the assets the
    // game finds (the baked textures and generated sounds among them).
    windshot::RegisterAllTypes();
    if (std::string error; !windshot::UseAssetFolders(WINDSHOT_ASSETS_DIR, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    World world;
    Renderer* renderer = &InstallRenderer(world, window.get());
    renderer->presentEnabled = false;
    if (!InstallSceneManager(world).LoadSceneNow("Sandbox")) {
        state.SkipWithError("the sandbox scene does not load");
        return;
    }
    SetLevel(*renderer, state.range(0));
    RunFrames(state, world, *renderer);
    world.Clear();
}
BENCHMARK(SandboxScene)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
