// Cost of loading a scene of N objects: reading the YAML, building the objects, and the
// whole switch through the scene manager (what a level load waits for).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_system.h"

using namespace engine;

namespace {

class Marker : public Behaviour {
  public:
    int points = 0;
    float speed = 0;
    Vector3 offset{0, 0, 0};
    Color tint = Color::White();
    Ref<GameObject> next;
};

void Register() {
    Log::SetEcho(false);
    RegisterDataTypes();
    Class<Marker, Behaviour>("BenchMarker")
        .Field("points", &Marker::points)
        .Field("speed", &Marker::speed)
        .Field("offset", &Marker::offset)
        .Field("tint", &Marker::tint)
        .Field("next", &Marker::next);
}

// Objects with a transform, one component of five fields, a child, and a reference to
// the next object by id.
std::string SceneText(int n) {
    std::string s = "objects:\n";
    for (int i = 0; i < n; ++i) {
        std::string id = std::to_string(i);
        s += "  - name: Target " + id + "\n    id: t" + id + "\n    transform: {position: [" + id +
             ", 1.5, 30], rotation: [0, 90, 0]}\n"
             "    components:\n      BenchMarker:\n        points: 10\n        speed: 2.5\n"
             "        offset: [0, 1, 0]\n        tint: \"#FF8000\"\n        next: {ref: t" +
             std::to_string((i + 1) % n) + "}\n    children:\n      - name: Face\n";
    }
    return s;
}

void ParseScene(benchmark::State& state) {
    Register();
    std::string text = SceneText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SceneDocument doc = ParseSceneText(text, "bench.yaml");
        benchmark::DoNotOptimize(doc.roots.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ParseScene)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BuildScene(benchmark::State& state) {
    Register();
    SceneDocument doc = ParseSceneText(SceneText(static_cast<int>(state.range(0))), "bench.yaml");
    World world;
    for (auto _ : state) {
        BuildResult built = BuildDocument(world, doc);
        state.PauseTiming();
        world.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BuildScene)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Read from disk, build, replace the previous copy, run the creation steps.
void LoadSceneByName(benchmark::State& state) {
    Register();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("windshot-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Level.yaml") << SceneText(static_cast<int>(state.range(0)));
    Application::SetAssetsPath(dir.string());
    ReloadProject();
    World world;
    SceneManagerSystem& manager = InstallSceneManager(world);
    for (auto _ : state) {
        manager.LoadSceneNow("Level");
        state.PauseTiming();
        world.Frame(1.0 / 30);  // the replaced copy is freed outside the timing
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    world.Clear();
    fs::remove_all(dir);
}
BENCHMARK(LoadSceneByName)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Refusing hostile input: an alias bomb (ten to the eighth objects as written) and a file of
// nothing but brackets. Both must fail in moments, not build anything.
void RefuseAliasBomb(benchmark::State& state) {
    Register();
    std::string text = "objects:\n  - &a {name: A}\n";
    for (char c = 'b'; c <= 'i'; ++c) {
        std::string prev(1, static_cast<char>(c - 1)), list;
        for (int i = 0; i < 10; ++i)
            list += (i ? ", *" : "*") + prev;
        text += std::string("  - &") + c + " {name: " + c + ", children: [" + list + "]}\n";
    }
    for (auto _ : state) {
        SceneDocument doc = ParseSceneText(text, "bomb.yaml");
        if (doc.ok()) state.SkipWithError("the alias bomb loaded");
    }
}
BENCHMARK(RefuseAliasBomb)->Unit(benchmark::kMillisecond);

void RefuseDeepBrackets(benchmark::State& state) {
    Register();
    std::string text =
        "objects:\n  - " + std::string(static_cast<std::size_t>(state.range(0)), '[');
    for (auto _ : state) {
        SceneDocument doc = ParseSceneText(text, "brackets.yaml");
        if (doc.ok()) state.SkipWithError("the brackets loaded");
    }
}
BENCHMARK(RefuseDeepBrackets)->Arg((4 << 20) - 64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
