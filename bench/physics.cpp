// Physics costs: one step of a scene of static colliders and falling bodies, and raycasts.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

using namespace engine;

namespace {

// A grid of static boxes (a field of targets and props) and a rain of dynamic bodies.
void BuildScene(World& world, int statics, int dynamics) {
    GameObject* ground = world.CreateGameObject("ground");
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    for (int i = 0; i < statics; ++i) {
        GameObject* o = world.CreateGameObject("prop");
        o->transform().SetPosition({float(i % 32) * 3 - 48, 1, float(i / 32) * 3 - 48});
        o->AddComponent<BoxCollider>();
    }
    for (int i = 0; i < dynamics; ++i) {
        GameObject* o = world.CreateGameObject("body");
        o->transform().SetPosition({float(i % 8) * 1.5f, 4.0f + float(i / 8) * 1.2f, 60});
        if (i % 2)
            o->AddComponent<SphereCollider>();
        else
            o->AddComponent<BoxCollider>();
        o->AddComponent<Rigidbody>();
    }
}

// One frame of 0.02 s: exactly one physics step with contacts delivered.
void StepScene(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    InstallPhysics(world);
    BuildScene(world, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 50; ++i)
        world.Frame(0.02);  // bodies land and pile up first
    for (auto _ : state)
        world.Frame(0.02);
}
BENCHMARK(StepScene)
    ->Args({1000, 50})
    ->Args({1000, 200})
    ->Args({100, 50})
    ->Unit(benchmark::kMicrosecond);

void RaycastFirstHit(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    InstallPhysics(world);
    BuildScene(world, 1000, 50);
    world.Frame(0.02);
    int i = 0;
    for (auto _ : state) {
        float x = float(i++ % 97) - 48;
        benchmark::DoNotOptimize(
            Physics::Raycast(Vector3(x, 20, -60), Vector3(0.05f, -0.2f, 1), 500));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RaycastFirstHit);

void RaycastAllHits(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    InstallPhysics(world);
    BuildScene(world, 1000, 50);
    world.Frame(0.02);
    int i = 0;
    for (auto _ : state) {
        float z = float(i++ % 33) * 3 - 48;
        benchmark::DoNotOptimize(Physics::RaycastAll(Ray{{-60, 1, z}, {1, 0, 0}}, 200));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RaycastAllHits);

// Slow motion: 30 frames a second at time scale 0.35, bodies in flight (no gravity, so they
// keep flying), so most frames take no step and only draw the bodies between steps.
void SlowMotionFlight(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    InstallPhysics(world);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* o = world.CreateGameObject("arrow");
        o->transform().SetPosition({float(i % 20) * 2, float(i / 20) * 2, 0});
        o->AddComponent<SphereCollider>()->radius = 0.05f;
        auto* rb = o->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->velocity = {0, 0, 1};
        rb->interpolation =
            state.range(1) ? RigidbodyInterpolation::Interpolate : RigidbodyInterpolation::None;
    }
    world.SetTimeScale(0.35f);
    for (int i = 0; i < 10; ++i)
        world.Frame(1.0 / 30);
    for (auto _ : state)
        world.Frame(1.0 / 30);
    world.Clear();
    world.RemoveSystems();
}
BENCHMARK(SlowMotionFlight)->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
