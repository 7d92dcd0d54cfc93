// Frame cost of the core loop: many live components, and Instantiate of a small tree.
#include <benchmark/benchmark.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Times two costs: World::Frame over 100, 1000 or 5000 objects that each rotate in Update, and a
// round of copying and destroying a root with ten children. Both benchmarks register Spinner and
// build their objects before the timed loop.
class Spinner : public Behaviour {
  public:
    float speed = 90;
    // The step is a fixed 0.016, not the frame's own delta: at speed 90 each call turns by 1.44
    // around y.
    void Update() override { transform().Rotate({0, speed * 0.016f, 0}); }
};

void Register() {
    Class<Spinner, Behaviour>("BenchSpinner").Field("speed", &Spinner::speed);
}

void FrameWithObjects(benchmark::State& state) {
    Log::SetEcho(false);
    Register();
    World world;
    for (int i = 0; i < state.range(0); ++i)
        world.CreateGameObject("o")->AddComponent<Spinner>();
    for (auto _ : state)
        world.Frame(1.0 / 30);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameWithObjects)->Arg(100)->Arg(1000)->Arg(5000);

void InstantiateTree(benchmark::State& state) {
    Log::SetEcho(false);
    Register();
    World world;
    GameObject* root = world.CreateGameObject("root");
    for (int i = 0; i < 10; ++i) {
        auto* c = world.CreateGameObject("child", &root->transform());
        c->AddComponent<Spinner>();
    }
    for (auto _ : state) {
        GameObject* copy = world.Instantiate(*root);
        world.Destroy(copy);
        // This zero-length frame is timed together with the copy and the destroy.
        world.Frame(0);
    }
}
BENCHMARK(InstantiateTree);

}  // namespace

BENCHMARK_MAIN();
