// How many protocol requests a session answers per second: replays and long end-to-end
// runs send thousands, so the per-line cost must stay small next to a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/automation/automation.h"
#include "engine/automation/probe.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Each benchmark gives one fixed JSON line to Answer, which builds a new Session and then times
// repeated calls of Automation::Handle on it. Filling the world stays outside the timing, while
// any state a request leaves behind carries over to the next one. The world holds 202 objects, 21
// of them with an InputProbe: every tenth of the 200 plain ones, and Bullseye under Board.
struct Session {
    Session() {
        Log::SetEcho(false);
        RegisterAutomationTypes();
        for (int i = 0; i < 200; ++i) {
            GameObject* o = world.CreateGameObject("Object" + std::to_string(i));
            if (i % 10 == 0) o->AddComponent<InputProbe>();
        }
        GameObject* board = world.CreateGameObject("Board");
        world.CreateGameObject("Bullseye", &board->transform())->AddComponent<InputProbe>();
    }
    // The body runs while both members still exist; automation is destroyed after it, and world
    // last.
    ~Session() { world.Clear(); }
    World world;
    // Must stay declared after world, which it is constructed from.
    Automation automation{world};
};

void Answer(benchmark::State& state, const std::string& line) {
    Session s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.automation.Handle(line));
    state.SetItemsProcessed(state.iterations());
}

void BM_GetField(benchmark::State& state) {
    Answer(
        state,
        R"({"cmd": "get", "path": "Board/Bullseye", "component": "InputProbe", "field": "updates"})");
}
BENCHMARK(BM_GetField);

void BM_SetTransform(benchmark::State& state) {
    Answer(
        state,
        R"({"cmd": "set", "path": "Board/Bullseye", "component": "Transform", "field": "position", "value": [1, 2, 3]})");
}
BENCHMARK(BM_SetTransform);

void BM_FindByComponent(benchmark::State& state) {
    Answer(state, R"({"cmd": "find", "component": "InputProbe"})");
}
BENCHMARK(BM_FindByComponent);

void BM_MalformedLine(benchmark::State& state) {
    // The JSON breaks off after a colon, so this times input that cannot be parsed.
    Answer(state, R"({"cmd": "get", "path": )");
}
BENCHMARK(BM_MalformedLine);

void BM_StepOneFrame(benchmark::State& state) {
    Answer(state, R"({"cmd": "step"})");
}
BENCHMARK(BM_StepOneFrame);

}  // namespace

BENCHMARK_MAIN();
