// Cost of a one-shot through the sound-effect pool when every player is busy (the worst walk
// of the cursor), and of firing a game event with many subscribers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/sound_fx_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/game_event_manager.h"
#include "game/spine_types.h"

using namespace windshot;

namespace {

void OneShotWithAFullPool(benchmark::State& state) {
    engine::Log::SetEcho(false);
    // The level is set through a static call and so outlasts this function, which is why Info is
    // put back at the end.
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    RegisterGameSpineTypes();
    engine::World world;
    engine::InstallAudio(world, true);
    world.BeginCreation();
    auto* fx = world.CreateGameObject("SoundFxManager")->AddComponent<SoundFxManager>();
    world.EndCreation();
    std::vector<short> samples(44100, 100);
    engine::Asset<engine::AudioClip> clip{
        engine::AudioClip::FromSamples("shot", 1, 44100, std::move(samples)), "shot"};
    // These loops start before the timed section and occupy players, so Arg(0) measures an idle
    // pool and Arg(31) a crowded one.
    for (int i = 0; i < state.range(0); ++i)
        fx->Loop(clip);
    for (auto _ : state)
        fx->Play(clip);
    state.SetItemsProcessed(state.iterations());
    world.Clear();
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
}
BENCHMARK(OneShotWithAFullPool)->Arg(0)->Arg(31);

void TriggerWithSubscribers(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::World world;
    GameEventManager::ResetForTesting();
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        engine::GameObject* o = world.CreateGameObject("listener");
        GameEventManager::GamePause.Add(GameEvent::Of(o, "count", [&] { ++calls; }));
    }
    for (auto _ : state)
        GameEventManager::TriggerGamePause();
    benchmark::DoNotOptimize(calls);
    // An item is one handler call, not one trigger: with Arg(256) each iteration counts 256 items,
    // which makes the rates of the three sizes comparable per subscriber.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // GamePause is static while the handlers capture the local calls by reference, so the
    // subscriptions must not outlive this function.
    GameEventManager::ResetForTesting();
}
BENCHMARK(TriggerWithSubscribers)->Arg(1)->Arg(16)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
