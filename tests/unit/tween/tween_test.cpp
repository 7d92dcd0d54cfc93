/*
 * Checks the easing curves as plain functions, then whole tweens running in a World. The Ease
 * tests call Evaluate and the parsers directly, or set enum fields by name through reflection. The
 * TweenTest cases start tweens on a game object, step the clock with Run and then look at
 * transforms, recorded callbacks and the number of tweens left. Time moves only inside Run, so the
 * expected positions can be worked out by hand from the number of frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

// Goes through the whole enum by number, so a curve added below kEaseCount is covered without
// changing the test. Each name must also parse back to the same value.
TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseCount; ++i) {
        Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(EaseName(e));
        // The ends are compared exactly, with no tolerance: a tween has to land on its target and
        // not merely near it, even on curves built from powers or sines.
        EXPECT_EQ(Evaluate(e, 0), 0.0f);
        EXPECT_EQ(Evaluate(e, 1), 1.0f);
        // Progress outside 0..1 is clamped, never extrapolated.
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
        Ease parsed;
        // ASSERT, not EXPECT, because parsed has no value of its own and must not be read if
        // parsing fails.
        ASSERT_TRUE(ParseEase(EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
    }
}

TEST(Ease, MidPoints) {
    // The values follow from the usual formulas. easeInOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125,
    // and easeInOutQuint at 0.75 is 1 - 16 * 0.25^5 = 0.984375. The back and elastic rows lie
    // outside 0..1 on purpose: progress is clamped, but the result is not.
    struct Case {
        const char* name;
        float t;
        float expected;
    } cases[] = {
        {"linear", 0.3f, 0.3f},
        {"easeInQuad", 0.5f, 0.25f},
        {"easeOutQuad", 0.5f, 0.75f},
        {"easeInOutQuad", 0.25f, 0.125f},
        {"easeInCubic", 0.5f, 0.125f},
        {"easeOutCubic", 0.5f, 0.875f},
        {"easeInOutCubic", 0.25f, 0.0625f},
        {"easeInQuart", 0.5f, 0.0625f},
        {"easeOutQuart", 0.5f, 0.9375f},
        {"easeInQuint", 0.5f, 0.03125f},
        {"easeInOutQuint", 0.75f, 0.984375f},
        {"easeInSine", 0.5f, 0.2928932f},
        {"easeOutSine", 0.5f, 0.7071068f},
        {"easeInExpo", 0.5f, 0.03125f},
        {"easeOutExpo", 0.5f, 0.96875f},
        {"easeInCirc", 0.5f, 0.1339746f},
        {"easeOutCirc", 0.5f, 0.8660254f},
        {"easeInBack", 0.5f, -0.0876975f},
        {"easeOutBack", 0.5f, 1.0876975f},
        {"easeOutBounce", 0.5f, 0.765625f},
        {"easeInBounce", 0.5f, 0.234375f},
        {"easeOutElastic", 0.5f, 1.015625f},
        {"easeInElastic", 0.5f, -0.015625f},
    };
    for (const Case& c : cases) {
        Ease e;
        ASSERT_TRUE(ParseEase(c.name, e)) << c.name;
        EXPECT_NEAR(Evaluate(e, c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
    }
    // Every in-out curve is symmetric: half way through is half way there.
    for (int i = 0; i < kEaseCount; ++i) {
        // In-out curves are found by name, so this check does not depend on where they stand in
        // the enum.
        if (std::string(EaseName(static_cast<Ease>(i))).find("InOut") != std::string::npos) {
            EXPECT_NEAR(Evaluate(static_cast<Ease>(i), 0.5f), 0.5f, 1e-5f)
                << EaseName(static_cast<Ease>(i));
        }
    }
    // And each ease-out is the ease-in turned round.
    for (int i = 2; i < kEaseCount; i += 3) {
        // This loop does depend on enum order: from index 2 on, every third entry must be an
        // ease-in with its ease-out right after it. For the quadratic pair at t = 0.1, the
        // ease-out gives 0.19, which is 1 - 0.9 * 0.9.
        for (float t : {0.1f, 0.35f, 0.8f}) {
            EXPECT_NEAR(Evaluate(static_cast<Ease>(i + 1), t),
                        1 - Evaluate(static_cast<Ease>(i), 1 - t), 1e-5f)
                << EaseName(static_cast<Ease>(i + 1)) << " at " << t;
        }
    }
    // Parsing ignores case. Starting from Linear means the EaseOutExpo found at the end can only
    // have come from the parser.
    Ease unknown = Ease::Linear;
    EXPECT_FALSE(ParseEase("easeOutWobble", unknown));
    EXPECT_TRUE(ParseEase("EASEOUTEXPO", unknown));
    EXPECT_EQ(unknown, Ease::EaseOutExpo);
}

TEST(Ease, NamesReadAsFieldValues) {
    struct Eased : Component {
        Ease ease = Ease::EaseOutExpo;
        LoopType loop = LoopType::None;
    };
    // Ease and LoopType are registered before the fields that use them, as SetField has to turn
    // text into their values.
    RegisterTweenTypes();
    Class<Eased, Component>("TweenEased").Field("ease", &Eased::ease).Field("loop", &Eased::loop);
    World world;
    auto* e = world.CreateGameObject("e")->AddComponent<Eased>();
    std::string error;
    ASSERT_TRUE(SetField(*e, "ease", "easeInOutBack", error)) << error;
    ASSERT_TRUE(SetField(*e, "loop", "pingPong", error)) << error;
    EXPECT_EQ(e->ease, Ease::EaseInOutBack);
    EXPECT_EQ(e->loop, LoopType::PingPong);
    // An unknown name has to be reported as a failure to the caller, not accepted with some
    // default curve.
    EXPECT_FALSE(SetField(*e, "ease", "easeSideways", error));
}

// Records the named callbacks it gets.
class Listener : public Behaviour {
  public:
    std::vector<std::string> calls;
    std::vector<int> ints;
    // Takes a whole number on purpose, so that a float tween reporting here has to have its value
    // converted.
    void OnValue(int v) { ints.push_back(v); }
    void OnDone() { calls.push_back("done"); }
    void OnBegin() { calls.push_back("begin"); }
};

// Gives an object a colour without any renderer. The tween code cannot know this local class, so
// the registered field name "color" is what lets ColorTo find it.
class Tinted : public Component {
  public:
    Color color = Color::White();
};

// Supplies a new World with one object, Board, for each test.
class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        static std::once_flag once;
        // Types stay registered for the whole process while SetUp runs for each test, so the flag
        // keeps these registrations to one.
        std::call_once(once, [] {
            RegisterCoreTypes();
            Class<Listener, Behaviour>("TweenListener")
                .Method("OnValue", &Listener::OnValue)
                .Method("OnDone", &Listener::OnDone)
                .Method("OnBegin", &Listener::OnBegin);
            Class<Tinted, Component>("TweenTinted").Field("color", &Tinted::color);
        });
        object = world.CreateGameObject("Board");
    }
    // One frame is 0.1 s unless a test says otherwise, and the sums in the tests below rely on
    // that.
    void Run(int frames, double dt = 0.1) {
        for (int i = 0; i < frames; ++i)
            world.Frame(dt);
    }
    World world;
    GameObject* object = nullptr;
};

TEST_F(TweenTest, DefaultsAreEaseOutExpoNoDelayScaledClock) {
    Tween::MoveTo(object, {10, 0, 0}, 1.0f);
    // Half of the 1 s duration. easeOutExpo is 1 - 2^-5 = 0.96875 there, hence 9.6875 of the 10
    // units.
    Run(5);
    EXPECT_NEAR(object->transform().position().x, 10 * 0.96875f, 1e-3f);
    world.SetTimeScale(0.5f);
    Run(10);  // the second half takes twice as long at half speed
    EXPECT_NEAR(object->transform().position().x, 10.0f, 1e-5f);
    // A finished tween is dropped from its object, so the count returns to zero without a Stop.
    EXPECT_EQ(Tween::Count(object), 0u);
}

TEST_F(TweenTest, IgnoringTheTimeScaleRunsWhilePausedAndScaledOnesStandStill) {
    GameObject* scaled = world.CreateGameObject("Scaled");
    bool pausedDone = false, scaledDone = false;
    world.SetTimeScale(0);
    Tween::MoveTo(object, {0, 5, 0}, 0.5f).Ease("linear").IgnoreTimeScale().OnComplete([&] {
        pausedDone = true;
    });
    Tween::MoveTo(scaled, {0, 5, 0}, 0.5f).Ease("linear").OnComplete([&] { scaledDone = true; });
    // The delay runs on the scaled clock too; if it ran on real time, this tween would finish
    // during the pause and set scaledDone.
    Tween::Value(scaled, 0.0f, 1.0f, 0.1f).Delay(0.2f).OnComplete([&] { scaledDone = true; });
    Run(3);
    // 0.3 s of a 0.5 s linear move covers 3 of the 5 units, although the time scale is 0.
    EXPECT_NEAR(object->transform().position().y, 3.0f, 1e-4f);
    Run(3);
    EXPECT_TRUE(pausedDone);
    EXPECT_FLOAT_EQ(object->transform().position().y, 5.0f);
    EXPECT_FALSE(scaledDone);
    EXPECT_EQ(scaled->transform().position().y, 0.0f);
    world.SetTimeScale(1);
    Run(6);
    // Both scaled tweens set the same flag, so it shows only that one of them has finished; the
    // position below shows that the move did.
    EXPECT_TRUE(scaledDone);
    EXPECT_FLOAT_EQ(scaled->transform().position().y, 5.0f);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    int completions = 0, updates = 0;
    Tween::ScaleTo(object, {2, 2, 2}, 1.0f).OnComplete([&] { ++completions; });
    // A tween that destroys its own object from its update callback ends there too.
    GameObject* other = world.CreateGameObject("Other");
    Tween::Value(other, 0.0f, 1.0f, 1.0f).OnUpdate([&](const float&) {
        ++updates;
        world.Destroy(other);
    });
    auto* listener = world.CreateGameObject("Listener")->AddComponent<Listener>();
    // The callbacks go to a listener that stays alive, so its silence shows that the end of the
    // target is what stops them.
    Tween::Value(object, 0, 10, 0.5f).CallbacksTo(listener->gameObject()).OnComplete("OnDone");
    // After 0.2 s each remaining tween has begun and none is finished, since the shortest lasts
    // 0.5 s. Destroying the object now catches them midway.
    Run(2);
    world.Destroy(object);
    Run(20);
    EXPECT_EQ(completions, 0);
    // The object was destroyed inside its first update, so a second update would mean the tween
    // ran on without its target.
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(listener->calls.empty());
    // Counts over the whole world, as the destroyed objects can no longer be asked.
    EXPECT_EQ(world.GetSystem<TweenSystem>()->count(), 0u);
}

TEST_F(TweenTest, LoopAndPingPong) {
    std::vector<float> looped, bounced;
    int loopCycles = 0, pingCycles = 0;
    Tween::Value(object, 0.0f, 1.0f, 1.0f)
        .Ease(Ease::Linear)
        .Loop(LoopType::Loop)
        .OnUpdate([&](const float& v) { looped.push_back(v); })
        .OnComplete([&] { ++loopCycles; });
    LoopType pingPong;
    ASSERT_TRUE(ParseLoopType("pingpong", pingPong));
    // Two value tweens on one object run side by side. Two moves would not: the later one replaces
    // the earlier.
    Tween::Value(object, 0.0f, 1.0f, 1.0f)
        .Ease("linear")
        .Loop(pingPong)
        .OnUpdate([&](const float& v) { bounced.push_back(v); })
        .OnComplete([&] { ++pingCycles; });
    Run(25, 0.1);  // 2.5 seconds
    // There is one update per frame, so index n holds the value after (n + 1) * 0.1 s; index 14 is
    // therefore 1.5 s.
    ASSERT_EQ(looped.size(), 25u);
    EXPECT_NEAR(looped[2], 0.3f, 1e-4f);   // 0.3 s
    EXPECT_NEAR(looped[14], 0.5f, 1e-4f);  // 1.5 s: second round
    EXPECT_NEAR(bounced[14], 0.5f, 1e-4f);
    EXPECT_NEAR(bounced[16], 0.3f, 1e-4f);  // 1.7 s: on the way back
    EXPECT_NEAR(bounced[22], 0.3f, 1e-4f);  // 2.3 s: out again
    // OnComplete is called at the end of each round, here at 1 s and 2 s. For ping-pong each
    // single leg counts, not the journey there and back.
    EXPECT_EQ(loopCycles, 2);
    EXPECT_EQ(pingCycles, 2);
    EXPECT_EQ(Tween::Count(object), 2u);  // loops run until stopped
    Tween::Stop(object);
    Run(1);
    EXPECT_EQ(Tween::Count(object), 0u);
    // Stopping a loop does not count as completing it, so the number stays at 2.
    EXPECT_EQ(loopCycles, 2);
}

TEST_F(TweenTest, NamedCallbacksGoToTheObjectAsMessages) {
    auto* listener = object->AddComponent<Listener>();
    Tween::Value(object, 0, 120, 1.0f)
        .OnStart("OnBegin")
        .OnUpdate("OnValue")
        .OnComplete("OnDone")
        .Delay(0.2f);
    // A wrong name is reported only once, so the record of earlier reports is cleared to let this
    // one count as the first.
    ClearUnansweredCallLog();
    const std::uint64_t logStart = Log::LastSequence();
    // A wrong name does nothing but is said once, with the line that gave it.
    Tween::MoveBy(object, {1, 0, 0}, 0.3f).OnComplete("NoSuchOperation");
    // The number must be that of the very next line, because the log message names the line that
    // gave the callback. Putting anything between the two breaks the check.
    const int namedAt = __LINE__ + 1;
    Tween::Value(object, 0, 1, 0.1f).Loop(LoopType::Loop).OnComplete("NoSuchCallback");
    // 1.4 s covers the 0.2 s delay and the 1 s count. The 0.1 s loop meanwhile ends a round about
    // every frame, so many failed calls have to produce a single message.
    Run(14);
    int said = 0;
    for (const LogLine& l : Log::Since(logStart))
        if (l.text.find("NoSuchCallback") != std::string::npos) {
            ++said;
            EXPECT_NE(l.text.find("tween_test.cpp:" + std::to_string(namedAt)), std::string::npos)
                << l.text;
        }
    EXPECT_EQ(said, 1);
    ASSERT_FALSE(listener->ints.empty());
    EXPECT_EQ(listener->ints.back(), 120);
    EXPECT_TRUE(std::is_sorted(listener->ints.begin(), listener->ints.end()));
    // Compares the whole list, so a callback sent twice or in the wrong order fails as well.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"begin", "done"}));
    EXPECT_FLOAT_EQ(object->transform().position().x, 1.0f);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    std::vector<double> startedAt;
    Tween::MoveBy(object, {4, 0, 0}, 0.4f).Delay(0.25f).Ease("linear").OnStart([&] {
        startedAt.push_back(world.clock().time);
    });
    Run(2);
    EXPECT_TRUE(startedAt.empty());
    object->transform().SetPosition({10, 0, 0});  // moved while the tween waits
    Run(1);  // 0.3 s: the last 0.05 s of the frame already count
    ASSERT_EQ(startedAt.size(), 1u);
    // The delay ends at 0.25 s, which leaves 0.05 s of this frame: an eighth of the 0.4 s, or 0.5
    // of the 4 units, counted from the new position 10. Each full frame then adds 1 unit.
    EXPECT_NEAR(object->transform().position().x, 10.5f, 1e-4f);
    Run(1);
    EXPECT_NEAR(object->transform().position().x, 11.5f, 1e-4f);
    Run(5);
    // 10 + 4: had the start been read when the tween was made, the move would end at 4.
    EXPECT_FLOAT_EQ(object->transform().position().x, 14.0f);

    // A float tween may report to an operation that counts in whole numbers.
    auto* listener = object->AddComponent<Listener>();
    Tween::ValueTo(object, 0.0f, 100.0f, 0.5f).Ease("linear").OnUpdate("OnValue");
    Run(6);
    ASSERT_FALSE(listener->ints.empty());
    // The first frame is 0.1 s of 0.5 s, so it reports 20 of 100.
    EXPECT_EQ(listener->ints[0], 20);
    EXPECT_EQ(listener->ints.back(), 100);
}

TEST_F(TweenTest, HiddenObjectsJumpToTheEndOrWaitMidway) {
    // Hidden before the tween starts: it lands at once, callbacks included.
    bool done = false;
    object->SetActive(false);
    Tween::MoveTo(object, {0, -120, 0}, 3.5f)
        .Ease("easeOutElastic")
        .IgnoreTimeScale()
        .OnComplete([&] { done = true; });
    // A single 0.1 s frame has to complete a 3.5 s tween, because the object was inactive before
    // it started.
    Run(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(object->transform().position(), Vector3(0, -120, 0));

    // Hidden mid-way: it holds still and goes on when shown again.
    object->SetActive(true);
    Tween::MoveTo(object, {0, 0, 0}, 1.0f).Ease("linear");
    Run(5);
    object->SetActive(false);
    // One second hidden is more than the half second left, so the tween would be finished if its
    // time went on counting. It has to stay at -60, half of the way from -120 to 0.
    Run(10);
    EXPECT_NEAR(object->transform().position().y, -60.0f, 1e-3f);
    object->SetActive(true);
    Run(5);
    EXPECT_FLOAT_EQ(object->transform().position().y, 0.0f);
}

TEST_F(TweenTest, ANewTweenOfTheSameKindReplacesTheOld) {
    bool firstDone = false;
    Tween::MoveTo(object, {10, 0, 0}, 1.0f).OnComplete([&] { firstDone = true; });
    Run(2);
    Tween::MoveTo(object, {0, 0, 0}, 0.5f).Ease("linear");
    Tween::ScaleTo(object, {3, 3, 3}, 0.5f);  // another kind keeps running alongside
    // Checked before any frame runs: the old move is replaced as soon as the new one is made, not
    // at the next update.
    EXPECT_EQ(Tween::Count(object), 2u);
    Run(10);
    // The replaced tween never calls its OnComplete, so code waiting for that callback would wait
    // for good.
    EXPECT_FALSE(firstDone);
    EXPECT_FLOAT_EQ(object->transform().position().x, 0.0f);
    EXPECT_FLOAT_EQ(object->transform().localScale().x, 3.0f);
}

TEST_F(TweenTest, AxesLocalSpaceRotationPunchAndColour) {
    GameObject* parent = world.CreateGameObject("Parent");
    parent->transform().SetPosition({100, 0, 0});
    object->transform().SetParent(&parent->transform(), false);
    object->transform().SetLocalPosition({1, 2, 3});
    // With the parent at x = 100, mixing up local and world space would give a clearly wrong x; y
    // and z keep their 2 and 3 as only x is tweened.
    Tween::MoveTo(object, {5, 5, 5}, 0.2f).Local().OnlyAxes("x");
    Tween::RotateTo(object, {0, 350, 0}, 0.2f).Ease("linear");  // the short way: -10 degrees
    Run(1);
    EXPECT_NEAR(object->transform().localEulerAngles().y, 355.0f, 1e-3f);
    Run(2);
    EXPECT_EQ(object->transform().localPosition(), Vector3(5, 2, 3));

    GameObject* dialog = world.CreateGameObject("Dialog");
    dialog->transform().SetLocalScale({2, 2, 2});
    Tween::PunchScale(dialog, {0.3f, 0.3f, 0.3f}, 1.0f);
    // A punch ends where it began, so the final scale alone would also pass if nothing moved. The
    // largest distance from 2 seen on the way proves that it did.
    float widest = 0;
    for (int i = 0; i < 12; ++i) {
        Run(1);
        widest = std::max(widest, std::abs(dialog->transform().localScale().x - 2));
    }
    EXPECT_GT(widest, 0.1f);
    // Compared exactly: a leftover error would add up if the same dialog were punched again and
    // again.
    EXPECT_EQ(dialog->transform().localScale(), Vector3(2, 2, 2));

    auto* tint = dialog->AddComponent<Tinted>();
    tint->color = Color(1, 1, 1, 1);
    Tween::ColorTo(dialog, Color(0, 0, 0, 0), 1.0f).Ease("linear");
    Run(5);
    EXPECT_NEAR(tint->color.a, 0.5f, 1e-4f);
    // Takes the total to 1.1 s, past the end, so the colour must be exactly the target.
    Run(6);
    EXPECT_EQ(tint->color, Color(0, 0, 0, 0));
    // An object with no colour is refused with a log line, not a crash.
    EXPECT_FALSE(Tween::ColorTo(parent, Color::Red(), 1.0f).isRunning());
}

}  // namespace
