// Switching scenes by name, in the frame and in the background; what survives a switch;
// bad files refused as a whole.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/application.h"
#include "test_types.h"

using namespace datatest;

namespace {

const char* kFirst = R"(objects:
  - name: Keep
    components:
      Probe: {label: first}
)";

const char* kSecond = R"(objects:
  - name: A
    components:
      Probe: {label: a}
      Everything: {target: {ref: Music}}   # a survivor of the last scene
  - name: B
    components:
      Probe: {label: b}
)";

class SceneManagerTest : public DataTest {
  protected:
    SceneManagerSystem& manager() { return InstallSceneManager(world); }
    void Frame() { world.Frame(1.0 / 30); }
    std::size_t Count(const std::string& event) {
        return static_cast<std::size_t>(std::count(Events().begin(), Events().end(), event));
    }
};

TEST_F(SceneManagerTest, LoadSceneSwitchesAtTheFrameBoundaryAndKeepsSurvivors) {
    LoadScene("First", kFirst);
    assets.Write("scenes/Second.yaml", kSecond);
    GameObject* survivor = world.CreateGameObject("Music");
    world.DontDestroyOnLoad(survivor);
    Frame();
    Events().clear();

    ASSERT_TRUE(SceneManager::LoadScene("Second"));
    EXPECT_EQ(SceneManager::activeSceneName(), "First");  // nothing changes before the boundary
    EXPECT_NE(world.Find("Keep"), nullptr);
    Frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "Second");
    EXPECT_EQ(world.Find("Keep"), nullptr);
    EXPECT_EQ(world.Find("Music"), survivor);
    ASSERT_NE(world.Find("A"), nullptr);
    EXPECT_EQ(Get<Everything>("A")->target.get(), survivor);
    // The old scene goes first; every creation step of the new one runs before its enables,
    // and the first-frame steps wait for the next frame.
    EXPECT_EQ(Events(), (std::vector<std::string>{"first.OnDestroy", "a.Awake", "b.Awake",
                                                  "a.OnEnable", "b.OnEnable"}));
    Frame();
    EXPECT_EQ(Count("a.Start"), 1u);
    EXPECT_EQ(Count("b.Start"), 1u);

    // Loading the same scene again replaces it: one copy, not two.
    ASSERT_TRUE(SceneManager::LoadScene("Second"));
    Frame();
    int copies = 0;
    for (GameObject* r : world.rootObjects())
        copies += r->name == "A";
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(world.Find("Music"), survivor);
}

TEST_F(SceneManagerTest, UnknownOrBrokenSceneLeavesTheCurrentOne) {
    LoadScene("First", kFirst);
    assets.Write("scenes/Broken.yaml", "objects:\n  - name: X\n    components:\n      Nope: {}\n");
    EXPECT_FALSE(SceneManager::SceneExists("Missing"));
    EXPECT_TRUE(SceneManager::SceneExists("Broken"));
    EXPECT_FALSE(SceneManager::SceneExists("../scenes/First"));
    EXPECT_FALSE(SceneManager::LoadScene("Missing"));
    EXPECT_TRUE(SceneManager::LoadScene("Broken"));  // known; its errors show at the boundary
    Frame();
    Frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "First");
    EXPECT_NE(world.Find("Keep"), nullptr);
    EXPECT_EQ(world.Find("X"), nullptr);
}

TEST_F(SceneManagerTest, BackgroundLoadReportsProgressAndActivatesOnce) {
    LoadScene("First", kFirst);
    // Big enough that reading takes a while, so progress has steps to show.
    std::string big = "objects:\n";
    for (int i = 0; i < 3000; ++i)
        big += "  - name: Item" + std::to_string(i) + "\n    transform: {position: [" +
               std::to_string(i) + ", 0, 0]}\n";
    big += "  - name: Last\n    components:\n      Probe: {label: last}\n";
    assets.Write("scenes/Big.yaml", big);
    Frame();
    Events().clear();

    auto op = SceneManager::LoadSceneAsync("Big");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    std::vector<float> seen;
    // Held back, the load stops at 0.9 and the old scene stays.
    for (int i = 0; i < 20000 && op->progress() < 0.9f; ++i) {
        seen.push_back(op->progress());
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // However long reading takes, nothing switches while activation is held back.
    for (int i = 0; i < 50; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seen.push_back(op->progress());
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(world.Find("Keep"), nullptr);
    EXPECT_EQ(SceneManager::activeSceneName(), "First");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0f);

    // Released, it switches at a frame boundary; done and progress 1 come with the switch.
    op->allowSceneActivation = true;
    for (int i = 0; i < 20000 && !op->isDone(); ++i) {
        EXPECT_FLOAT_EQ(op->progress(), 0.9f);
        EXPECT_EQ(SceneManager::activeSceneName(), "First");
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::activeSceneName(), "Big");
    EXPECT_EQ(world.Find("Keep"), nullptr);
    EXPECT_NE(world.Find("Item2999"), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Count("last.Awake"), 1u);
    EXPECT_EQ(Count("last.Start"), 1u);

    // An unknown name is done at once and changes nothing.
    auto none = SceneManager::LoadSceneAsync("Missing");
    EXPECT_TRUE(none->isDone());
    Frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "Big");
}

TEST_F(SceneManagerTest, OperationNamesAreCheckedAtLoad) {
    LoadScene("Main", R"(objects:
  - name: Button
    components:
      Caller:
        onClick: Ping
        messages: [Ping, Caller.Ping]
        notice: {receiverTag: Target, functionName: Ping}
)");
    auto* c = Get<Caller>("Button");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->onClick, "Ping");
    EXPECT_EQ(c->messages, (std::vector<std::string>{"Ping", "Caller.Ping"}));
    EXPECT_EQ(c->notice.functionName, "Ping");
    EXPECT_TRUE(IsDeclaredOperation("Ping"));
    EXPECT_FALSE(IsDeclaredOperation("Pnig"));
    EXPECT_FALSE(IsDeclaredOperation("Other.Ping"));  // declared, but not by that class
}

// Every kind of bad input: one clear error with file, line and column; nothing is built
// and the current scene stays.
TEST_F(SceneManagerTest, BadInputFailsTheWholeLoadWithOneClearError) {
    // Balanced brackets in a quoted string and a comment do not count; the error points at
    // the bracket the deep nesting starts from.
    const std::string kDeepBrackets = "objects:\n  - name: \"[[[\" # {{{\n    tag: [a, [b], " +
                                      std::string(300, '[') + std::string(300, ']') + "]\n";
    std::string kDeepBlock = "objects:\n  - name: A\n    tag:\n";
    for (int level = 0; level < 1200; ++level)
        kDeepBlock += std::string(6 + 2 * level, ' ') + "- a:\n";
    struct Case {
        const char* what;
        const char* scene;
        const char* prefab;  // written as prefabs/Loop.yaml when given
        const char* error;   // the first error, exactly
    };
    const Case cases[] = {
        {"malformed yaml", "objects:\n  - name: [A\n", nullptr,
         "Bad.yaml:3:1: end of sequence flow not found"},
        {"unknown component", "objects:\n  - name: A\n    components:\n      Nope: {}\n", nullptr,
         "Bad.yaml:4:7: unknown component \"Nope\""},
        {"unknown field", "objects:\n  - name: A\n    components:\n      Other: {valu: 1}\n",
         nullptr, "Bad.yaml:4:15: Other has no field \"valu\""},
        {"wrong kind", "objects:\n  - name: A\n    components:\n      Other: {value: lots}\n",
         nullptr, "Bad.yaml:4:22: Other.value: expected a whole number, not a string"},
        {"dangling reference",
         "objects:\n  - name: A\n    components:\n      Everything: {target: {ref: Nobody}}\n",
         nullptr, "Bad.yaml:4:28: Everything.target: no object with id or path \"Nobody\""},
        {"missing asset",
         "objects:\n  - name: A\n    components:\n      Everything: {clip: sounds/none.wav}\n",
         nullptr,
         "Bad.yaml:4:26: Everything.clip: missing asset \"sounds/none.wav\" (no such file)"},
        {"asset outside the folder",
         "objects:\n  - name: A\n    components:\n      Everything: {clip: ../x.wav}\n", nullptr,
         "Bad.yaml:4:26: Everything.clip: \"../x.wav\" is not a path under the asset folder"},
        {"prefab that includes itself", "objects:\n  - prefab: Loop\n",
         "name: Loop\nchildren:\n  - prefab: Loop\n",
         "Loop.yaml:3:13: prefab \"Loop\" includes itself (Loop > Loop)"},
        {"misspelt operation",
         "objects:\n  - name: A\n    components:\n      Caller: {onClick: Pnig}\n", nullptr,
         "Bad.yaml:4:25: Caller.onClick: no class declares an operation \"Pnig\""},
        {"misspelt operation in a record",
         "objects:\n  - name: A\n    components:\n      Caller:\n        notice: {functionName: "
         "Pnig}\n",
         nullptr,
         "Bad.yaml:5:17: Caller.notice: functionName: no class declares an operation \"Pnig\""},
        {"object inside itself through an alias", "objects:\n  - &b {name: X, children: [*b]}\n",
         nullptr, "Bad.yaml:2:5: an object contains itself (through an alias)"},
        {"alias bomb (ten to the eighth objects)",
         "objects:\n  - &a {name: A}\n  - &b {name: B, children: [*a, *a, *a, *a, *a, *a, *a, *a, "
         "*a, *a]}\n"
         "  - &c {name: C, children: [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]}\n"
         "  - &d {name: D, children: [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]}\n"
         "  - &e {name: E, children: [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]}\n"
         "  - &f {name: F, children: [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]}\n"
         "  - &g {name: G, children: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]}\n"
         "  - &h {name: H, children: [*g, *g, *g, *g, *g, *g, *g, *g, *g, *g]}\n",
         nullptr, "Bad.yaml:1:1: more than 200000 objects (aliases repeating too much?)"},
        {"brackets nested past the limit", kDeepBrackets.c_str(), nullptr,
         "Bad.yaml:3:10: brackets nested more than 200 deep, from this one on"},
        {"block nesting past the reader's limit", kDeepBlock.c_str(), nullptr,
         "Bad.yaml:3:5: nested too deeply for the YAML reader, from this line on"},
        {"undeclared tag", "objects:\n  - name: A\n    tag: Enemy\n", nullptr,
         "Bad.yaml:3:10: tag \"Enemy\" is not declared in project.yaml"},
        {"unknown object key", "objects:\n  - name: A\n    colour: red\n", nullptr,
         "Bad.yaml:3:5: unknown key \"colour\" (an object has name, id, tag, layer, active, "
         "transform, components, children, prefab, overrides)"},
    };
    LoadScene("Good", kFirst);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assets.Write("scenes/Bad.yaml", c.scene);
        if (c.prefab) assets.Write("prefabs/Loop.yaml", c.prefab);
        std::size_t before = world.objectCount();
        std::vector<LoadError> errors;
        EXPECT_FALSE(manager().LoadSceneNow("Bad", &errors));
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back().ToString());
        std::string first = errors[0].ToString();
        // Errors name the file by its path; compare from its file name on.
        std::size_t name = first.rfind('/', first.find(".yaml:"));
        EXPECT_EQ(first.substr(name + 1), c.error);
        Frame();
        EXPECT_EQ(world.objectCount(), before);
        EXPECT_EQ(SceneManager::activeSceneName(), "Good");
        EXPECT_NE(world.Find("Keep"), nullptr);
    }
}

// A file past the size limit is refused unread, scene or prefab, with its size and the limit.
TEST_F(SceneManagerTest, OversizedFilesAreRefusedBeforeParsing) {
    // Valid YAML all the way: only the size is wrong.
    std::string huge = "objects:\n" + std::string(Application::kMaxDataFileBytes, ' ') + "\n";
    assets.Write("scenes/Huge.yaml", huge);
    assets.Write("prefabs/Huge.yaml", "name: HH\n" + huge.substr(9));
    assets.Write("scenes/UsesHuge.yaml", "objects:\n  - prefab: Huge\n");
    for (const char* scene : {"Huge", "UsesHuge"}) {
        SCOPED_TRACE(scene);
        std::vector<LoadError> errors;
        EXPECT_FALSE(manager().LoadSceneNow(scene, &errors));
        ASSERT_EQ(errors.size(), 1u);
        const std::string& message = errors[0].message;
        EXPECT_NE(message.find("Huge.yaml is " + std::to_string(huge.size())), std::string::npos)
            << message;
        EXPECT_NE(message.find(" bytes, over the limit of 4194304 bytes"), std::string::npos)
            << message;
    }
}

}  // namespace

TEST_F(SceneManagerTest, WaitingForBackgroundLoadsSwitchesInTheFrameOfTheRequest) {
    LoadScene("First", kFirst);
    std::string big = "objects:\n";
    for (int i = 0; i < 4000; ++i)
        big += "  - name: Item" + std::to_string(i) + "\n    transform: {position: [" +
               std::to_string(i) + ", 0, 0]}\n";
    assets.Write("scenes/Big.yaml", big);
    assets.Write("scenes/Small.yaml", kFirst);
    manager().waitForBackgroundLoads = true;
    Frame();
    // Back and forth: however long each read takes, the switch comes in the very next frame.
    for (const char* name : {"Big", "Small", "Big"}) {
        auto op = SceneManager::LoadSceneAsync(name);
        EXPECT_FALSE(op->isDone());
        Frame();
        EXPECT_TRUE(op->isDone()) << name;
        EXPECT_EQ(SceneManager::activeSceneName(), name);
    }
    // A load held back is still held back: waiting is only for loads allowed to switch.
    auto held = SceneManager::LoadSceneAsync("Small");
    held->allowSceneActivation = false;
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(held->isDone());
    EXPECT_EQ(SceneManager::activeSceneName(), "Big");
    held->allowSceneActivation = true;
    Frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "Small");
}
