/*
 * Exercises clip and controller parsing, curve evaluation, playback by Animation and state changes
 * by Animator. Clips and controllers are mostly written as YAML text, parsed, attached to a
 * component and then advanced by running world frames, after which the tests read the transforms
 * and component fields they drive. Properties and event calls are found by registered names, so
 * the test types must be registered before a clip uses them. Frames last 0.1 s by default, which
 * makes the expected poses simple fractions of a clip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/anim/animation.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_file.h"

using namespace engine;

namespace {

// Gives clips a number and a colour to drive. Flash does nothing; it exists so that an event can
// name a declared operation that the object playing the clip does not have.
class Glow : public Component {
  public:
    float intensity = 0;
    Color color = Color::White();
    void Flash() {}
};

// Records the clip events it gets.
class Marks : public Component {
  public:
    // Kept in order of arrival, because the tests check the sequence as well as the counts.
    std::vector<std::string> calls;
    void Begin() { calls.push_back("begin"); }
    void Mark(int n) { calls.push_back("mark" + std::to_string(n)); }
    void Say(std::string text) { calls.push_back(text); }
};

// Registration is global while SetUp runs before each test, so call_once keeps the types from
// being registered again. Clips must use the names given here, such as AnimGlow, and not the C++
// class names.
void RegisterTestTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterAnimTypes();
        Class<Glow, Component>("AnimGlow")
            .Field("intensity", &Glow::intensity)
            .Field("color", &Glow::color)
            .Method("Flash", &Glow::Flash);
        Class<Marks, Component>("AnimMarks")
            .Method("Begin", &Marks::Begin)
            .Method("Mark", &Marks::Mark)
            .Method("Say", &Marks::Say);
    });
}

// The path is just a label for messages; no file is read. A parse error is reported with its text,
// and the caller still gets null.
std::shared_ptr<AnimationClip> ParseOrFail(const std::string& text) {
    std::string error;
    auto clip = AnimationClip::Parse(text, "anim/Test.yaml", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

TEST(AnimCurve, EvaluatesEachInterpolation) {
    struct Case {
        Interpolation interpolation;
        float time;
        float expected;
    } cases[] = {
        {Interpolation::Linear, -1, 6},   {Interpolation::Linear, 0.5f, 6},
        {Interpolation::Linear, 1.5f, 4}, {Interpolation::Linear, 2.5f, 1},
        {Interpolation::Linear, 9, 0},    {Interpolation::Step, 1.99f, 6},
        {Interpolation::Step, 2, 2},      {Interpolation::Smooth, 1.25f, 6 - 4 * 0.15625f},
    };
    // One value per key: 6 at time 1, 2 at time 2, 0 at time 3. Times outside the keys take the
    // nearest end value, so -1 gives 6 and 9 gives 0. Step holds 6 until exactly time 2. Smooth at
    // 1.25 is a quarter of the way, and 3 * 0.25^2 - 2 * 0.25^3 = 0.15625 of the drop from 6 to 2
    // gives 5.375.
    Curve c;
    c.times = {1, 2, 3};
    c.values = {6, 2, 0};
    for (const Case& k : cases) {
        c.interpolation = k.interpolation;
        // A value the curve cannot produce, so an Evaluate that writes nothing fails the check.
        float v = -100;
        c.Evaluate(k.time, &v);
        EXPECT_NEAR(v, k.expected, 1e-5f) << "at " << k.time;
    }
}

TEST(AnimCurve, WrapModes) {
    struct Case {
        WrapMode mode;
        float time, expected;
    } cases[] = {
        {WrapMode::Once, 2.5f, 2},        {WrapMode::ClampForever, -1, 0},
        {WrapMode::Loop, 2.5f, 0.5f},     {WrapMode::Loop, 4, 0},
        {WrapMode::PingPong, 2.5f, 1.5f}, {WrapMode::PingPong, 4.5f, 0.5f},
    };
    // The length is 2 in each case. Loop takes the remainder, so 4 lands on 0 and not on the end.
    // PingPong repeats after 4: 2.5 is on the way back at 4 - 2.5 = 1.5, and 4.5 is 0.5 into the
    // next round.
    for (const Case& k : cases)
        EXPECT_NEAR(WrapTime(k.time, 2, k.mode), k.expected, 1e-5f) << k.time;
    WrapMode m;
    // Mode names are matched without regard to case.
    EXPECT_TRUE(ParseWrapMode("PINGPONG", m));
    EXPECT_EQ(m, WrapMode::PingPong);
    EXPECT_FALSE(ParseWrapMode("bounce", m));
}

// Designers find mistakes by these messages, so the cases pin the place or the key phrase and
// leave the rest of the wording free. Key times must rise, and the keys of a curve must have the
// same number of values. An event's operation is checked while parsing: 2:21 is the line and
// column where "Nobdy" starts.
TEST(AnimClip, RefusesMistakesWithTheirPlace) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"curves:\n  - property: alpha\n    keys: [[1, 0], [0.5, 1]]\n", "Test.yaml:3:"},
        {"curves:\n  - property: localScale\n    keys: [[0, [1, 1, 1]], [1, 2]]\n", "same number"},
        {"curves:\n  - keys: [[0, 1]]\n", "needs a property"},
        {"wrap: sometimes\n", "wrap is"},
        {"speed: 2\n", "unknown clip key"},
        {"curves:\n  - property: x\n    keys: [[0, abc]]\n", "not \"abc\""},
        {"curves: [\n", "Test.yaml:"},
        {"events: [{time: 1}]\n", "needs a time and a call"},
        {"events:\n  - {time: 1, call: Nobdy}\n",
         "Test.yaml:2:21: no class declares an operation \"Nobdy\""},
    };
    for (const Case& k : cases) {
        std::string error;
        EXPECT_FALSE(AnimationClip::Parse(k.text, "anim/Test.yaml", error)) << k.text;
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

// A banner object with a child called Text that carries the Glow. Clips play on the banner and
// reach the child by its path.
class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stops the log from being printed; its lines can still be read back, as the event test
        // does.
        Log::SetEcho(false);
        RegisterTestTypes();
        root = world.CreateGameObject("Banner");
        child = world.CreateGameObject("Text", &root->transform());
        glow = child->AddComponent<Glow>();
    }
    void Run(int frames, double dt = 0.1) {
        for (int i = 0; i < frames; ++i)
            world.Frame(dt);
    }
    World world;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    Glow* glow = nullptr;
};

TEST_F(AnimTest, ClipDrivesChildPropertiesOverTime) {
    auto clip = ParseOrFail(R"(
name: Show
curves:
  - property: localPosition
    keys: [[0, [0, 0, 0]], [1, [10, 0, -2]]]
  - path: Text
    property: active
    keys: [[0, false], [0.5, true]]
  - path: Text
    property: color.a
    keys: [[0, 0], [1, 1]]
  - path: Text
    property: AnimGlow.intensity
    interpolation: step
    keys: [[0, 1], [0.7, 3]]
  - property: localEulerAngles.y
    keys: [[0, 0], [1, 90]]
)");
    ASSERT_TRUE(clip);
    // The clip gives no length, so it comes from the last key.
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    auto* anim = root->AddComponent<Animation>();
    // Leaves starting to the Play call below, so the 0.3 s are counted from there.
    anim->playAutomatically = false;
    anim->AddClip(clip);
    ASSERT_TRUE(anim->Play("Show"));
    Run(3);  // 0.3 s
    // At 0.3 of the way 0 to 10 gives 3 and alpha gives 0.3. The child is still inactive until
    // 0.5, yet its Glow is driven all the same.
    EXPECT_NEAR(root->transform().localPosition().x, 3, 1e-4f);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_NEAR(glow->color.a, 0.3f, 1e-4f);
    EXPECT_EQ(glow->intensity, 1);
    Run(5);  // 0.8 s
    EXPECT_TRUE(child->activeSelf());
    // The step curve switched to 3 at 0.7, with no values in between. The angle at 0.8 is 90 * 0.8
    // = 72.
    EXPECT_EQ(glow->intensity, 3);
    EXPECT_NEAR(root->transform().localEulerAngles().y, 72, 1e-3f);
    Run(5);  // past the end: the last pose stays and the clip stops
    EXPECT_EQ(root->transform().localPosition(), Vector3(10, 0, -2));
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FALSE(anim->Play("Missing"));
}

TEST_F(AnimTest, WrapModesAndTheRewindSampleDisablePattern) {
    // The clip takes z from 0 to -1 in one second, so z is minus the wrapped time.
    auto clip = ParseOrFail(
        "name: Pull\ncurves:\n  - property: localPosition.z\n    keys: [[0, 0], [1, -1]]\n");
    auto* anim = root->AddComponent<Animation>();
    anim->AddClip(clip);
    AnimationState* pull = anim->GetState("Pull");
    ASSERT_NE(pull, nullptr);

    pull->wrapMode = WrapMode::Loop;
    anim->Play("Pull");
    // 1.3 s wraps to 0.3.
    Run(13);
    EXPECT_TRUE(anim->IsPlaying("Pull"));
    EXPECT_NEAR(root->transform().localPosition().z, -0.3f, 1e-4f);
    // The state keeps its unwrapped time, so the new mode applies to 1.3 s and then to 1.7 s,
    // which folds back to 2 - 1.7 = 0.3.
    pull->wrapMode = WrapMode::PingPong;
    Run(4);  // 1.7 s: on the way back
    EXPECT_NEAR(root->transform().localPosition().z, -0.3f, 1e-4f);
    // At 2.7 s the pose is held at the end and the clip still counts as playing, unlike a clip
    // that ran once.
    pull->wrapMode = WrapMode::ClampForever;
    Run(10);
    EXPECT_TRUE(anim->IsPlaying("Pull"));
    EXPECT_NEAR(root->transform().localPosition().z, -1, 1e-4f);

    // The bow's reset: time 0, enabled, played, sampled, then disabled again.
    pull->time = 0;
    pull->enabled = true;
    anim->Play("Pull");
    // Writes the pose for time 0 at once, with no frame run. Disabling the state afterwards leaves
    // that pose in place, and the following frames do not change it.
    anim->Sample();
    pull->enabled = false;
    EXPECT_EQ(root->transform().localPosition().z, 0);
    EXPECT_FALSE(anim->isPlaying());
    Run(3);
    EXPECT_EQ(root->transform().localPosition().z, 0);
    ASSERT_TRUE(anim->SampleAt("Pull", 0.25f));  // a pose at a time, without playing
    EXPECT_NEAR(root->transform().localPosition().z, -0.25f, 1e-5f);
    EXPECT_FALSE(anim->isPlaying());

    // Speed and the time scale: a stopped clock stops the clip unless it ignores it.
    pull->wrapMode = WrapMode::Default;
    anim->Rewind();
    anim->Play("Pull");
    world.SetTimeScale(0);
    Run(3);
    // SampleAt left z at -0.25, so reading 0 shows that the rewound pose is applied even while the
    // clock stands still.
    EXPECT_EQ(root->transform().localPosition().z, 0);
    anim->ignoreTimeScale = true;
    pull->speed = 2;
    Run(2);
    // Two frames of 0.1 s at speed 2 make 0.4 s, although the time scale is still 0.
    EXPECT_NEAR(root->transform().localPosition().z, -0.4f, 1e-4f);
}

// A missing child, an unknown field and a single number for a three-part scale pass parsing and
// are skipped during playback. The good curve comes last, so it also shows that a skipped curve
// does not stop those after it.
TEST_F(AnimTest, MissingChildrenAndPropertiesAreSkipped) {
    auto clip = ParseOrFail(R"(
curves:
  - {path: Nowhere, property: localPosition.x, keys: [[0, 0], [1, 5]]}
  - {property: AnimGlow.nothing, keys: [[0, 0], [1, 5]]}
  - {property: localScale, keys: [[0, 1], [1, 2]]}
  - {property: localPosition.y, keys: [[0, 0], [1, 5]]}
)");
    auto* anim = root->AddComponent<Animation>();
    // The clip has no name of its own, so it is played by the name given here.
    anim->AddClip(clip, "Mixed");
    anim->Play("Mixed");
    Run(20);
    EXPECT_EQ(root->transform().localPosition(), Vector3(0, 5, 0));
    EXPECT_EQ(root->transform().localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimTest, ClipAssetsLoadFromTheAssetFolderAndPlayAutomatically) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("windshot_anim_" + std::to_string(::getpid()));
    fs::create_directories(dir / "anim");
    std::ofstream(dir / "anim" / "Bob.yaml")
        << "wrap: loop\ncurves:\n  - {property: localPosition.y, keys: [[0, 0], [2, 4]]}\n";
    // The asset folder is global, so the old one is kept and put back at the end. The cache is
    // cleared with each change, so that assets found under the other folder are not reused.
    std::string saved = Application::assetsPath();
    Application::SetAssetsPath(dir.string());
    ClearAssetCache();

    GameObject* target = world.CreateGameObject("Target");
    // Inactive while its clip is set, so automatic playing starts at SetActive(true), when the
    // clip is there.
    target->SetActive(false);
    auto* anim = static_cast<Animation*>(target->AddComponent("Animation"));
    ASSERT_NE(anim, nullptr);
    std::string error;
    // Setting the field from text loads the file. The failed set on the next line leaves this clip
    // in place, as Bob is what plays later.
    ASSERT_TRUE(SetField(*anim, "clip", "anim/Bob.yaml", error)) << error;
    EXPECT_FALSE(SetField(*anim, "clip", "anim/Missing.yaml", error));
    // Files only come from inside the asset folders.
    for (const char* outside :
         {"/etc/hostname", "../anim/Bob.yaml", "anim/../../x.yaml", "anim\\Bob.yaml"}) {
        // Both loaders refuse absolute paths, paths that climb out with "..", and backslashes,
        // even where a file of that name exists inside the folder.
        EXPECT_FALSE(AnimationClip::Load(outside, error)) << outside;
        EXPECT_FALSE(AnimatorController::Load(outside, error)) << outside;
    }
    target->SetActive(true);
    Run(5);
    // The file gives no name, so the clip is called after the file.
    EXPECT_TRUE(anim->IsPlaying("Bob"));
    EXPECT_NEAR(target->transform().localPosition().y, 1.0f, 1e-4f);
    // 2.5 s wraps to 0.5 in the two-second clip, which gives y = 1 again.
    Run(20);  // loops round
    EXPECT_NEAR(target->transform().localPosition().y, 1.0f, 1e-4f);

    // And from a scene file, as designers write them.
    std::ofstream(dir / "anim" / "Lock.controller.yaml")
        << "parameters: {locked: {type: bool, default: true}}\nstates: [Closed, {name: Open, clip: "
           "anim/Bob.yaml}]\n"
           "transitions: [{from: Closed, to: Open, when: '!locked'}]\n";
    // The icon's Animation holds the same clip but does not play by itself, so the movement in y
    // below comes from the Animator.
    SceneDocument doc = ParseSceneText(R"(
objects:
  - name: LockIcon
    components:
      Animator: {controller: anim/Lock.controller.yaml}
      Animation: {clips: [anim/Bob.yaml], playAutomatically: false, wrapMode: pingPong}
)",
                                       "scenes/Test.yaml");
    ASSERT_TRUE(doc.ok()) << doc.errors.front().ToString();
    BuildResult built = BuildDocument(world, doc);
    ASSERT_TRUE(built.ok()) << built.errors.front().ToString();
    GameObject* icon = built.roots.front();
    auto* lock = icon->GetComponent<Animator>();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(icon->GetComponent<Animation>()->wrapMode, WrapMode::PingPong);
    lock->SetBool("locked", false);
    // The first frame enters Open with its clip at time 0, and the second advances it by 0.1 s; at
    // 2 units a second that makes 0.2.
    Run(2);
    EXPECT_EQ(lock->currentState(), "Open");
    EXPECT_NEAR(icon->transform().localPosition().y, 0.2f, 1e-4f);

    Application::SetAssetsPath(saved);
    ClearAssetCache();
    fs::remove_all(dir);
}

TEST_F(AnimTest, EventsCallOperationsAsPlaybackPassesThem) {
    auto clip = ParseOrFail(R"(
name: Wave
length: 1
events:
  - {time: 1, call: Say, arg: end}
  - {time: 0, call: Begin}
  - {time: 0.5, call: Mark, arg: 7}
  - {time: 0.7, call: Flash}
)");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->events.size(), 4u);
    // A call that nothing answers is reported once, so the record is cleared in case an earlier
    // test already caused the report.
    ClearUnansweredCallLog();
    // Lines logged before this point are left out of the count at the end.
    const std::uint64_t logStart = Log::LastSequence();
    EXPECT_EQ(clip->events.front().operation, "Begin");  // kept in time order
    auto* marks = root->AddComponent<Marks>();
    auto* anim = root->AddComponent<Animation>();
    anim->AddClip(clip);
    anim->Play("Wave");
    // Runs past the end, so the events at exactly 0 and exactly 1 must both have been passed.
    Run(15);
    EXPECT_EQ(marks->calls, (std::vector<std::string>{"begin", "mark7", "end"}));

    // Looping: every cycle passes each event once, however the frames fall.
    marks->calls.clear();
    anim->GetState("Wave")->wrapMode = WrapMode::Loop;
    anim->Play("Wave");
    Run(24);  // 2.4 s
    auto count = [&](const std::string& c) {
        return std::count(marks->calls.begin(), marks->calls.end(), c);
    };
    // In 2.4 s playback passes 0, 1 and 2, which makes three begins. The middle falls at 0.5 and
    // 1.5, and the end at 1 and 2.
    EXPECT_EQ(count("begin"), 3);
    EXPECT_EQ(count("mark7"), 2);
    EXPECT_EQ(count("end"), 2);

    // Flash is declared, but not by anything on the banner: said once, with the clip's line,
    // however many times playback passes it.
    int said = 0;
    // Flash was passed at 0.7 in the first run and at 0.7 and 1.7 in the looped one, three times
    // for one line. The place 8:23 is where the name starts, counting the empty first line of the
    // raw string.
    for (const LogLine& l : Log::Since(logStart))
        if (l.text.find("\"Flash\"") != std::string::npos) {
            ++said;
            EXPECT_NE(l.text.find("anim/Test.yaml:8:23"), std::string::npos) << l.text;
        }
    EXPECT_EQ(said, 1);
}

// ---- Animator ----

constexpr const char* kLock = R"(
parameters:
  locked: {type: bool, default: true}
  Jump: trigger
  speed: float
  hops: int
start: Closed
states:
  - Closed
  - Open
  - name: Jumping
  - Running
transitions:
  - {from: Closed, to: Open, when: "!locked"}
  - {from: Open, to: Closed, when: locked}
  - {from: any, to: Jumping, when: Jump}
  - {from: Jumping, to: Running, when: ["speed > 0.5", "hops == 2"]}
  - {from: Running, to: Closed, when: "speed < 0.1"}
)";

std::shared_ptr<AnimatorController> Controller(const char* text) {
    std::string error;
    auto c = AnimatorController::Parse(text, "anim/Lock.controller.yaml", error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST_F(AnimTest, AnimatorFollowsParametersThroughItsTransitions) {
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(Controller(kLock));
    // The start state and the parameter's default are in force before a frame has run.
    EXPECT_TRUE(animator->IsInState("Closed"));
    EXPECT_TRUE(animator->GetBool("locked"));

    // Setting a parameter changes no state by itself; the transition is taken in the next frame.
    animator->SetBool("locked", false);
    Run(1);
    EXPECT_EQ(animator->currentState(), "Open");
    animator->SetBool("locked", true);
    Run(1);
    EXPECT_EQ(animator->currentState(), "Closed");

    // A trigger fires one transition and is used up by it.
    animator->SetTrigger("Jump");
    Run(1);
    EXPECT_EQ(animator->currentState(), "Jumping");
    EXPECT_FALSE(animator->GetBool("Jump"));
    Run(2);
    EXPECT_EQ(animator->currentState(), "Jumping");  // an any-state transition does not restart

    // Every condition of a transition must hold.
    animator->SetFloat("speed", 0.8f);
    // Speed alone is enough for one condition, but hops is still 0.
    Run(1);
    EXPECT_EQ(animator->currentState(), "Jumping");
    animator->SetInteger("hops", 2);
    Run(1);
    EXPECT_EQ(animator->currentState(), "Running");
    animator->SetFloat("speed", 0);
    // The state stays Closed afterwards because locked is still true.
    Run(1);
    EXPECT_EQ(animator->currentState(), "Closed");

    // A trigger set while nothing uses it waits for a state that does.
    animator->ResetTrigger("Jump");
    animator->SetBool("Jump", true);  // a trigger set as a bool
    Run(1);
    EXPECT_EQ(animator->currentState(), "Jumping");

    // Unknown names are logged, not fatal.
    animator->SetBool("missing", true);
    // An unknown flag reads as false.
    EXPECT_FALSE(animator->GetBool("missing"));
    EXPECT_FALSE(animator->Play("Nowhere"));
    // Play switches state at once, without a frame and without asking the transitions.
    EXPECT_TRUE(animator->Play("Open"));
    EXPECT_EQ(animator->currentState(), "Open");
}

TEST_F(AnimTest, AnimatorStatesPlayClipsAndExitTimesWait) {
    std::string error;
    auto pop =
        AnimationClip::Parse("curves:\n  - {property: localScale.x, keys: [[0, 0], [0.5, 1]]}\n",
                             "anim/Pop.yaml", error);
    ASSERT_TRUE(pop) << error;
    auto c = std::make_shared<AnimatorController>();
    c->parameters.push_back({"On", AnimatorParameterType::Trigger, 0});
    c->states.push_back({"Idle", nullptr, 1});
    c->states.push_back({"Showing", pop, 1});
    c->states.push_back({"Shown", nullptr, 1});
    c->defaultState = "Idle";
    // This transition waits for its trigger and has no exit time, marked by -1. The next one has
    // no condition and leaves when the clip has played once through.
    c->transitions.push_back({"Idle", "Showing", {{"On", AnimatorCondition::Op::If, 0}}, -1});
    c->transitions.push_back({"Showing", "Shown", {}, 1.0f});

    auto* animator = root->AddComponent<Animator>();
    animator->SetController(c);
    animator->SendMessage("SetTrigger", std::string("On"));  // by name, as scene content does
    Run(1);
    EXPECT_EQ(animator->currentState(), "Showing");
    // The frame that enters a state shows its clip at time 0; the time starts to run with the
    // frame after.
    EXPECT_EQ(root->transform().localScale().x, 0);
    Run(2);
    // 0.2 s into the 0.5 s clip gives 0.4.
    EXPECT_NEAR(root->transform().localScale().x, 0.4f, 1e-4f);
    Run(2);
    // At 0.4 s the exit time is not reached; the next frame brings 0.5 s and the change.
    EXPECT_EQ(animator->currentState(), "Showing");
    Run(1);
    EXPECT_EQ(animator->currentState(), "Shown");
    // The last pose was written before the state was left, and Shown has no clip to change it.
    EXPECT_EQ(root->transform().localScale().x, 1);
}

// A flag cannot be compared with a number, and a number cannot stand alone as a condition. A
// transition with neither a condition nor an exit time is refused. Clip files are loaded while
// parsing, so a missing one is reported at its place in the controller.
TEST(AnimController, RefusesMistakes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"states: []\n", "at least one state"},
        {"parameters: {a: number}\nstates: [A]\n", "bool, trigger, int or float"},
        {"states: [A]\ntransitions: [{from: A, to: B, when: x}]\n", "no state \"B\""},
        {"parameters: {x: bool}\nstates: [A, B]\ntransitions: [{from: A, to: B, when: y}]\n",
         "no parameter \"y\""},
        {"parameters: {x: bool}\nstates: [A, B]\ntransitions: [{from: A, to: B, when: x > 1}]\n",
         "is a flag"},
        {"parameters: {n: int}\nstates: [A, B]\ntransitions: [{from: A, to: B, when: n}]\n",
         "is a number"},
        {"states: [A, B]\ntransitions: [{from: A, to: B}]\n", "needs a condition"},
        {"states: [A, A]\n", "twice"},
        {"states: [{name: A, clip: anim/Nothing.yaml}]\n", "Lock.yaml:1:"},
    };
    for (const Case& k : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::Parse(k.text, "Lock.yaml", error)) << k.text;
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

}  // namespace
