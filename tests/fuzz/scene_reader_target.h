// The scene reader under fuzzing: text is read as a scene and as a prefab, and whatever
// reads cleanly is built in a throw-away world. Shared by the libFuzzer target and the
// unit test that replays the corpus, so both exercise the same path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_system.h"

namespace fuzzing {

enum class Shade { Light = 0, Dark = 3 };

struct Pair {
    std::string key;
    int count = 0;
    engine::Ref<engine::GameObject> target;
};

// One field of each kind, so the field readers see fuzzed values too.
class Everything : public engine::Behaviour {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Shade shade = Shade::Light;
    engine::Vector2 v2{0, 0};
    engine::Vector3 v3{0, 0, 0};
    engine::Vector4 v4{0, 0, 0, 0};
    engine::Quaternion turn{1, 0, 0, 0};
    engine::Color tint = engine::Color::White();
    engine::Rect area{0, 0, 0, 0};
    std::vector<int> numbers;
    std::array<float, 3> triple{0, 0, 0};
    engine::Ref<engine::GameObject> target;
    engine::Ref<Everything> peer;
    std::vector<engine::Ref<engine::GameObject>> targets;
    engine::Asset<engine::Prefab> spawn;
    Pair pair;
    std::vector<Pair> pairs;
    std::string callback;
    void Poke() {}
};

inline void Prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace engine;
        Log::SetEcho(false);
        RegisterDataTypes();
        Enum<Shade>("FuzzShade", {{"Light", 0}, {"Dark", 3}});
        Record<Pair>("FuzzPair")
            .Field("key", &Pair::key)
            .Field("count", &Pair::count)
            .Field("target", &Pair::target);
        Class<Everything, Behaviour>("FuzzEverything")
            .Field("flag", &Everything::flag)
            .Field("count", &Everything::count)
            .Field("speed", &Everything::speed)
            .Field("label", &Everything::label)
            .Field("shade", &Everything::shade)
            .Field("v2", &Everything::v2)
            .Field("v3", &Everything::v3)
            .Field("v4", &Everything::v4)
            .Field("turn", &Everything::turn)
            .Field("tint", &Everything::tint)
            .Field("area", &Everything::area)
            .Field("numbers", &Everything::numbers)
            .Field("triple", &Everything::triple)
            .Field("target", &Everything::target)
            .Field("peer", &Everything::peer)
            .Field("targets", &Everything::targets)
            .Field("spawn", &Everything::spawn)
            .Field("pair", &Everything::pair)
            .Field("pairs", &Everything::pairs)
            .OperationField("callback", &Everything::callback)
            .Method("Poke", &Everything::Poke);
    });
}

// True when the text built cleanly as a scene or as a prefab.
inline bool FeedSceneReader(const std::uint8_t* data, std::size_t size) {
    using namespace engine;
    Prepare();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // No files behind prefab names: instances of other prefabs are plain errors.
    ParseOptions options;
    options.findAsset = [](const std::string&) { return std::string(); };
    World world;
    bool any = false;
    for (const SceneDocument& doc : {ParseSceneText(text, "fuzz.yaml", options),
                                     ParsePrefabText(text, "fuzz.yaml", options)}) {
        BuildResult built = BuildDocument(world, doc);
        for (const LoadError& e : built.errors)
            (void)e.ToString();
        if (built.ok() && !built.roots.empty()) {
            any = true;
            (void)WriteSceneText(built.roots);
        }
    }
    world.Clear();
    return any;
}

}  // namespace fuzzing
