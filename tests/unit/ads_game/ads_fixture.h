// A world with the ad network installed, the ad controller's statics fresh and the deployment
// chosen per test; frames of 1/3 s so the game clock moves quickly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/admob_controller.h"
#include "engine/ads/ads.h"
#include "engine/core/world.h"
#include "engine/net/deployment.h"
#include "engine/prefs/prefs.h"

namespace windshot::testing {

class AdsFixture : public ::testing::Test {
  protected:
    static constexpr int kLatency = 2;

    void SetUp() override {
        engine::Prefs::DeleteAll();
        Configure([](engine::Deployment&) {});
        engine::InstallAds(world_);
        Step();  // the game clock is past 0, as it is by any screen's first frame
    }
    void TearDown() override {
        world_.Clear();
        AdMobController::ResetForTesting();
        engine::AdNetwork::ResetForTesting();
        engine::Deployment::Reset();
        engine::Prefs::DeleteAll();
    }

    // Fresh network and controller under a deployment the test adjusts.
    template <class F>
    void Configure(F adjust) {
        engine::Deployment d;
        d.ads.network.latencyFrames = kLatency;
        d.ads.network.closeAfterSeconds = 0;
        adjust(d);
        engine::Deployment::Set(d);
        engine::AdNetwork::ResetForTesting();
        AdMobController::ResetForTesting();
    }

    void Step() { world_.Frame(1.0 / 3.0); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }
    void Loads() { Steps(kLatency + 1); }
    // Game-clock seconds, in whole frames.
    void Advance(float seconds) { Steps(static_cast<int>(seconds * 3 + 0.5f)); }

    static const std::vector<engine::AdRequestRecord>& Requests() {
        return engine::AdNetwork::requests();
    }
    static std::size_t Count(engine::AdKind kind) {
        std::size_t n = 0;
        for (const auto& r : Requests())
            if (r.kind == kind) ++n;
        return n;
    }
    // Closes the open full-screen ad as the player would and lets its event arrive.
    void CloseAd() {
        ASSERT_TRUE(engine::AdNetwork::CloseFullScreen());
        Step();
    }

    engine::World world_;
};

}  // namespace windshot::testing
