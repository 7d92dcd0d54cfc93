// Frame cost of tweens and clips: many looping tweens, many objects playing one clip.
#include <benchmark/benchmark.h>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

// Each benchmark fills a world with 100 or 1000 objects, gives each one a repeating motion, then
// times world.Frame at a fixed 1/30 s step. The tweens ping-pong and the clip loops, so the motion
// does not run out however many iterations the library chooses.
void LoopingTweens(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = world.CreateGameObject("o");
        Tween::MoveBy(o, {1, 0, 0}, 1.0f).Loop(LoopType::PingPong).Ease("easeInOutBack");
    }
    for (auto _ : state)
        world.Frame(1.0 / 30);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoopingTweens)->Arg(100)->Arg(1000);

void PlayingClips(benchmark::State& state) {
    Log::SetEcho(false);
    RegisterAnimTypes();
    std::string error;
    // Parsed once, before the timing, and added to every object. The last keys are at 1 s, so one
    // pass through the curves takes about 30 frames.
    auto clip = AnimationClip::Parse(R"(
wrap: loop
curves:
  - {property: localPosition, keys: [[0, [0, 0, 0]], [0.5, [0, 1, 0]], [1, [0, 0, 0]]]}
  - {property: localScale.x, interpolation: smooth, keys: [[0, 1], [1, 2]]}
)",
                                     "bench.yaml", error);
    World world;
    for (int i = 0; i < state.range(0); ++i) {
        auto* a = world.CreateGameObject("o")->AddComponent<Animation>();
        a->AddClip(clip, "Bob");
        a->Play("Bob");
    }
    for (auto _ : state)
        world.Frame(1.0 / 30);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlayingClips)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
