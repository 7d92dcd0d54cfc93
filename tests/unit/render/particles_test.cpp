// Particle emission and lifetimes on the game clock.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/renderers.h"

using namespace engine;

namespace {

// Each row works out as rate times the shorter of run time and lifetime, plus the bursts passed:
// 20 a second with a 0.5 s lifetime holds 10 however long it runs, and a burst of 5 at time 0 in a
// 1 s loop fires at 0, 1 and 2 within 2.5 s, giving 15.
TEST(Particles, EmissionBurstsAndLifetimes) {
    struct Case {
        const char* what;
        float rate;
        std::vector<ParticleBurst> bursts;
        float lifetime;
        bool looping;
        float duration;
        float seconds;
        int expected;
    };
    const Case cases[] = {
        {"rate alone", 20, {}, 10, true, 5, 1.0f, 20},
        {"lifetime caps the count", 20, {}, 0.5f, true, 5, 2.0f, 10},
        {"burst at the start", 0, {{0, 15}}, 10, false, 1, 0.5f, 15},
        {"later burst not yet", 0, {{1, 15}}, 10, false, 2, 0.5f, 0},
        {"bursts repeat each loop", 0, {{0, 5}}, 10, true, 1, 2.5f, 15},
        {"one-shot stops emitting", 10, {}, 10, false, 1, 3.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        auto* ps = world.CreateGameObject("Fx")->AddComponent<ParticleSystem>();
        ps->rateOverTime = c.rate;
        ps->bursts = c.bursts;
        ps->startLifetime = c.lifetime;
        ps->looping = c.looping;
        ps->duration = c.duration;
        // Stop, Clear and Play restart the system, so the count starts from zero with this row's
        // settings.
        ps->Stop();
        ps->Clear();
        ps->Play();
        ps->Simulate(c.seconds);
        EXPECT_NEAR(ps->particleCount(), c.expected, 1);
    }
}

TEST(Particles, StopEmittingLetsLiveParticlesFinishAndPauseFreezes) {
    World world;
    auto* ps = world.CreateGameObject("Fx")->AddComponent<ParticleSystem>();
    ps->rateOverTime = 30;
    ps->startLifetime = 1;
    ps->Simulate(0.5f);
    // About 15 are out by now, the oldest 0.5 s old. Five more seconds would outlast the 1 s
    // lifetime, so an unchanged count shows that Pause stops ageing as well as emission.
    int live = ps->particleCount();
    EXPECT_GT(live, 10);
    ps->Pause();
    ps->Simulate(5);
    EXPECT_EQ(ps->particleCount(), live);
    ps->Play();
    ps->SetEmissionEnabled(false);
    ps->Simulate(0.2f);
    EXPECT_LE(ps->particleCount(), live);
    EXPECT_GT(ps->particleCount(), 0);
    // The youngest particle is already 0.2 s old, so another second takes it past its lifetime.
    // The system still counts as playing with nothing left to show.
    ps->Simulate(1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isAlive());
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST(Particles, GravityPullsTheCloudDown) {
    World world;
    auto* go = world.CreateGameObject("Fx");
    go->transform().SetEulerAngles({-90, 0, 0});  // emit upward
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = 5;
    ps->startLifetime = 10;
    ps->shapeAngle = 0;
    ps->Clear();
    ps->Emit(20);
    ps->Simulate(0.3f);
    float risingY = ps->bounds().center.y;
    EXPECT_GT(risingY, 1.0f);
    // Set after the particles were emitted, so it has to act on those already in flight.
    ps->gravityModifier = 1;
    ps->Simulate(2.0f);
    EXPECT_LT(ps->bounds().center.y, 0.0f);  // 5 m/s up is spent in half a second
}

}  // namespace
