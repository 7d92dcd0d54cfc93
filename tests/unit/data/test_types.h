// Components, records and a fake asset kind that the data tests load from files, and a
// throw-away asset folder to write those files into.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_system.h"

namespace datatest {

using namespace engine;

// Gives data tests a world and an asset directory that each of them can fill with text files.
// DataTest owns both: its set-up registers the sample types and empties the event list, LoadScene
// writes a scene file and loads it at once, and Get then fetches components by object path. The
// asset path, project settings, type registrations and event list are process-wide, so the tests
// rely on AssetFolder and SetUp to start them afresh or to register them only once.
enum class Mood { Calm = 0, Angry = 1, Sleepy = 5 };

struct FakeClip {
    std::string file;
};

class Other : public Behaviour {
  public:
    int value = 0;
};

struct Note {
    std::string text;
    int count = 0;
    Ref<GameObject> target;
    // Compares text, count and target in turn, so two notes with the same words but different
    // targets are unequal.
    bool operator==(const Note&) const = default;
};

class Everything : public Behaviour {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Vector2 v2{0, 0};
    Vector3 v3{0, 0, 0};
    Vector4 v4{0, 0, 0, 0};
    Quaternion turn{1, 0, 0, 0};
    Color tint = Color::White();
    Rect area{0, 0, 0, 0};
    std::vector<int> numbers;
    // Fixed at three elements, unlike numbers, which can take any length.
    std::array<float, 3> triple{0, 0, 0};
    std::vector<std::string> words;
    Ref<GameObject> target;
    Ref<Other> other;
    std::vector<Ref<GameObject>> targets;
    Asset<FakeClip> clip;
    Asset<Prefab> spawn;
    Ref<GameObject> spawnTemplate;
    Note note;
    std::vector<Note> notes;
};

// Records every creation step so tests can check the order of a load.
inline std::vector<std::string>& Events() {
    // Built on first use, and shared by every source file that includes this header because the
    // function is inline.
    static std::vector<std::string> e;
    return e;
}

class Probe : public Behaviour {
  public:
    std::string label;
    // The label is read when the callback runs, so a probe labelled A records "A.Awake" only if
    // its fields were filled in before Awake.
    void Awake() override { Events().push_back(label + ".Awake"); }
    void OnEnable() override { Events().push_back(label + ".OnEnable"); }
    void Start() override { Events().push_back(label + ".Start"); }
    void OnDestroy() override { Events().push_back(label + ".OnDestroy"); }
};

// A notice sent later by operation name to the object with a tag.
struct Notice {
    std::string receiverTag;
    std::string functionName;
};

// Holds operation names the way buttons and dialogs do.
class Caller : public Behaviour {
  public:
    std::string onClick;
    std::vector<std::string> messages;
    Notice notice;
    // Not among the registered fields; it only shows how often Ping ran.
    int pings = 0;
    void Ping() { ++pings; }
};

// The pure virtual Act means no instance can be made, yet the type is registered by name like the
// others.
class Abstract : public Behaviour {
  public:
    virtual void Act() = 0;
};

inline void RegisterTestTypes() {
    static std::once_flag once;
    // SetUp calls this for every test, but registration is process-wide, so later calls return
    // without doing anything.
    std::call_once(once, [] {
        RegisterDataTypes();
        // Repeats the enum by hand, including the gap before 5, so a change to Mood has to be made
        // here too.
        Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}, {"Sleepy", 5}});
        Record<Note>("Note")
            .Field("text", &Note::text)
            .Field("count", &Note::count)
            .Field("target", &Note::target);
        Class<Other, Behaviour>("Other").Field("value", &Other::value);
        Class<Probe, Behaviour>("Probe").Field("label", &Probe::label);
        Class<Abstract, Behaviour>("Abstract");
        Record<Notice>("Notice")
            .Field("receiverTag", &Notice::receiverTag)
            .OperationField("functionName", &Notice::functionName);
        // notice is a plain field because the Notice record itself marks which of its strings is
        // an operation name.
        Class<Caller, Behaviour>("Caller")
            .OperationField("onClick", &Caller::onClick)
            .OperationField("messages", &Caller::messages)
            .Field("notice", &Caller::notice)
            .Method("Ping", &Caller::Ping);
        // A member added to Everything stays unregistered until it gets a line here.
        Class<Everything, Behaviour>("Everything")
            .Field("flag", &Everything::flag)
            .Field("count", &Everything::count)
            .Field("speed", &Everything::speed)
            .Field("label", &Everything::label)
            .Field("mood", &Everything::mood)
            .Field("v2", &Everything::v2)
            .Field("v3", &Everything::v3)
            .Field("v4", &Everything::v4)
            .Field("turn", &Everything::turn)
            .Field("tint", &Everything::tint)
            .Field("area", &Everything::area)
            .Field("numbers", &Everything::numbers)
            .Field("triple", &Everything::triple)
            .Field("words", &Everything::words)
            .Field("target", &Everything::target)
            .Field("other", &Everything::other)
            .Field("targets", &Everything::targets)
            .Field("clip", &Everything::clip)
            .Field("spawn", &Everything::spawn)
            .Field("spawnTemplate", &Everything::spawnTemplate)
            .Field("note", &Everything::note)
            .Field("notes", &Everything::notes);
        // Clips "exist" when their file is in the asset folder.
        RegisterAssetType<FakeClip>("FakeClip", [](const std::string& path, std::string& error) {
            if (Application::ResolveAsset(path).empty()) {
                error = "no such file";
                // Spelled out instead of nullptr because the lambda has no declared return type
                // and both returns must agree.
                return std::shared_ptr<FakeClip>();
            }
            // Keeps the path as it was asked for, not the resolved one, and never reads the file's
            // contents.
            return std::make_shared<FakeClip>(FakeClip{path});
        });
    });
}

// A fresh asset folder per test, with a project file declaring a tag and a layer.
class AssetFolder {
  public:
    AssetFolder() {
        static int counter = 0;
        // The process id keeps parallel runs apart and the counter keeps tests within a run apart:
        // process 4242 gets names ending in 4242-1, then 4242-2.
        root_ =
            std::filesystem::temp_directory_path() /
            ("windshot-data-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "prefabs");
        std::filesystem::create_directories(root_ / "sounds");
        Write("project.yaml", "firstScene: Main\ntags: [Target, Arrow]\nlayers: {Targets: 8}\n");
        Write("sounds/hit.wav", "not really a sound");
        // The project file is already written and the path is set before the reload, so the reload
        // can find this folder's settings.
        Application::SetAssetsPath(root_.string());
        Application::ClearAssetRoots();
        ReloadProject();
        ClearAssetCache();
    }
    ~AssetFolder() {
        // With an error code a failed removal is ignored; the throwing form would end the program
        // from inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ReloadProject();
        ClearAssetCache();
    }
    std::string Write(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps line ends exactly as given, and the temporary stream closes at the end
        // of the statement, so the file is complete before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the variable's presence counts, so even DATA_TEST_LOG=0 turns the echo on.
        Log::SetEcho(std::getenv("DATA_TEST_LOG") != nullptr);  // DATA_TEST_LOG=1 shows the log
        RegisterTestTypes();
        Events().clear();
    }
    // Loads text as scene `name` right away; fails the test on errors.
    std::vector<GameObject*> LoadScene(const std::string& name, const std::string& text) {
        assets.Write("scenes/" + name + ".yaml", text);
        std::vector<LoadError> errors;
        bool ok = InstallSceneManager(world).LoadSceneNow(name, &errors);
        // Each error fails the test by itself, even if the load returned true.
        for (auto& e : errors)
            ADD_FAILURE() << e.ToString();
        EXPECT_TRUE(ok);
        return world.rootObjects();
    }
    // A missing object fails the test and gives null; an object without the component gives null
    // with no failure, so callers check the result.
    template <class T>
    T* Get(const std::string& path) {
        GameObject* o = world.FindIncludingInactive(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Declared before world because members are destroyed in reverse: the world goes first, while
    // its asset folder still exists.
    AssetFolder assets;
    World world;
};

}  // namespace datatest
