/*
 * Advances a World by fixed frame times and checks how far its clocks, fixed steps, delayed calls
 * and routines have moved. A test schedules work on a counter component, runs frames, then reads
 * the counts, so the expected numbers follow from 1/30 s frames multiplied by the time scale. The
 * last test needs no World: it checks the random generator, whose shared state is set by Seed.
 */
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class Counter : public Behaviour {
  public:
    int ticks = 0;
    int fixed = 0;
    void Tick() { ++ticks; }
    void FixedUpdate() override { ++fixed; }
};

class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // Invoke finds its target by the string "Tick", so the method has to be registered under
        // that name before a test schedules it.
        Class<Counter, Behaviour>("Counter").Method("Tick", &Counter::Tick);
        counter = world.CreateGameObject("c")->AddComponent<Counter>();
    }
    void Run(int frames, double dt = 1.0 / 30) {
        for (int i = 0; i < frames; ++i)
            world.Frame(dt);
    }
    World world;
    Counter* counter = nullptr;
};

TEST_F(TimeTest, PhysicsStepsAccumulateWithTheTimeScale) {
    struct Case {
        float scale;
        int frames;
        int expectedSteps;
    };
    // 1/30 s per frame: at scale 1, 30 frames owe 1 s = 50 steps; at 0.35, 17.5 steps; at 0, none.
    for (Case c : {Case{1.0f, 30, 50}, Case{0.35f, 30, 17}, Case{0.0f, 30, 0}}) {
        // A new World for every case starts the clock and the owed fixed time at zero, so one
        // scale's leftover half step cannot reach the next.
        World w;
        auto* k = w.CreateGameObject("k")->AddComponent<Counter>();
        w.SetTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i)
            w.Frame(1.0 / 30);
        EXPECT_EQ(k->fixed, c.expectedSteps) << "scale " << c.scale;
        EXPECT_NEAR(w.clock().time, c.frames / 30.0 * c.scale, 1e-6);
        EXPECT_NEAR(w.clock().realtimeSinceStartup, c.frames / 30.0, 1e-6);
    }
}

TEST_F(TimeTest, InvokeRunsOnTheScaledClockAndStandsStillAtZero) {
    counter->Invoke("Tick", 1.0f);
    EXPECT_TRUE(counter->IsInvoking("Tick"));
    world.SetTimeScale(0);
    Run(100);
    EXPECT_EQ(counter->ticks, 0);
    world.SetTimeScale(0.35f);
    Run(85);  // 85/30 * 0.35 = 0.99 s
    EXPECT_EQ(counter->ticks, 0);
    // Two more frames bring the scaled clock to 87 / 30 * 0.35 = 1.015 s, just past the delay of 1
    // s.
    Run(2);
    EXPECT_EQ(counter->ticks, 1);
    EXPECT_FALSE(counter->IsInvoking());
}

TEST_F(TimeTest, RepeatingInvokeAndCancel) {
    counter->InvokeRepeating("Tick", 0.1f, 0.5f);
    Run(30);  // 1 s: at 0.1, 0.6
    EXPECT_EQ(counter->ticks, 2);
    // The next call is due at 1.1 s. Without the cancel, the 60 frames below would add four more,
    // at 1.1, 1.6, 2.1 and 2.6 s.
    counter->CancelInvoke("Tick");
    Run(60);
    EXPECT_EQ(counter->ticks, 2);
    counter->Invoke("NoSuchOperation", 0);  // logged, nothing scheduled
    EXPECT_FALSE(counter->IsInvoking());
}

TEST_F(TimeTest, ScheduledCallsAndRoutinesStopWhenTheObjectIsDeactivated) {
    counter->Invoke("Tick", 0.1f);
    int steps = 0;
    // The lambda stays in a named local because a coroutine reaches its captures through the
    // closure object, which must still exist at every resume.
    auto routine = [&]() -> Routine {
        while (true) {
            co_await NextFrame();
            ++steps;
        }
    };
    counter->StartRoutine(routine());
    // One frame is 0.033 s: enough to resume the routine once, too short for the call due at 0.1
    // s, so both are still pending when the object goes inactive.
    Run(1);
    counter->gameObject()->SetActive(false);
    counter->gameObject()->SetActive(true);
    Run(10);
    EXPECT_EQ(counter->ticks, 0);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(TimeTest, RoutineWaitsOnScaledAndRealClocks) {
    std::vector<std::string> log;
    auto scaled = [&]() -> Routine {
        co_await WaitForSeconds(1.0f);
        log.push_back("scaled");
    };
    auto real = [&]() -> Routine {
        co_await WaitForRealSeconds(1.0f);
        log.push_back("real");
    };
    world.SetTimeScale(0);
    counter->StartRoutine(scaled());
    counter->StartRoutine(real());
    Run(31);
    EXPECT_EQ(log, (std::vector<std::string>{"real"}));
    world.SetTimeScale(0.35f);
    Run(90);  // 3 s real = 1.05 s scaled
    EXPECT_EQ(log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(TimeTest, RoutineRunsToFirstWaitAtOnceAndAwaitsChildren) {
    std::vector<int> order;
    bool flag = false;
    auto child = [&]() -> Routine {
        order.push_back(2);
        co_await WaitUntil([&] { return flag; });
        order.push_back(4);
    };
    auto parent = [&]() -> Routine {
        order.push_back(1);
        co_await child();
        order.push_back(5);
    };
    auto handle = counter->StartRoutine(parent());
    order.push_back(3);
    Run(5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    flag = true;
    // One frame is enough for the whole chain: the child sees the flag and finishes, and the
    // waiting parent goes on in the same frame.
    Run(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(handle.expired());
}

TEST_F(TimeTest, StopRoutineAndDestroyedOwner) {
    int n = 0;
    auto loop = [&]() -> Routine {
        while (true) {
            ++n;
            co_await NextFrame();
        }
    };
    auto h = counter->StartRoutine(loop());
    Run(3);
    // One pass runs inside StartRoutine and three more in the frames, which makes 4. The second
    // start below adds its first pass before the owner is destroyed, hence 5.
    EXPECT_EQ(n, 4);
    counter->StopRoutine(h);
    Run(3);
    EXPECT_EQ(n, 4);
    counter->StartRoutine(loop());
    world.Destroy(counter->gameObject());
    Run(3);
    EXPECT_EQ(n, 5);
}

TEST(Random, RangesAndSeeding) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::Range(0, 10));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 10), first[i]);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);  // the upper bound is excluded
        sawLow |= v == 3;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawLow);
    // An empty range gives back its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
