/*
 * Checks when an interstitial may come up, by setting the game clock and the real-time clock by
 * hand and asking through the routing. A case first lets an ad load, then sets the clocks, then
 * asks; loading runs frames, which would move clocks set earlier. The routing writes the time of a
 * show into the float passed to it, so the cases check that value along with the answer. The later
 * cases reach the same rule through the showcase's keys and through screens with an installed
 * routing.
 */
#include <gtest/gtest.h>

#include "ads/ad_routing.h"
#include "ads/ad_showcase.h"
#include "ads/admob_controller.h"
#include "ads/screen_ads.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "unit/ads_game/ads_fixture.h"

using namespace engine;
using windshot::AdMobController;
namespace Routing = windshot::ScreenAdRouting;

namespace {

class Pacing : public windshot::testing::AdsFixture {
  protected:
    // An interstitial loaded, as a screen's first frame leaves it.
    void Prepare() {
        Routing::SetupAds();
        Loads();
        ASSERT_TRUE(AdMobController::IsFullscreenLoaded());
    }
    // Puts both clocks where a case wants them.
    void SetClocks(double gameClock, double realSinceStartup) {
        // Written straight into the world's clock, so the next frame moves on from these values.
        // Asking before another frame runs keeps the recorded time exact.
        world_.clock().time = gameClock;
        world_.clock().realtimeSinceStartup = realSinceStartup;
    }
    // Asks as a screen would; true when an interstitial came up (closed again at once).
    bool Ask(bool forced = false) {
        // The answer must agree with what the network really has open. An ad that came up is
        // closed again, so the next ask does not meet an open one.
        bool asked = Routing::ShowInterstitial(last, forced);
        bool shown = AdNetwork::isFullScreenOpen();
        EXPECT_EQ(asked, shown);
        if (shown) CloseAd();
        return shown;
    }
    float last = 0;  // the screens' shared last-display time
};

TEST_F(Pacing, TheRuleTable) {
    struct Case {
        const char* name;
        double real;  // seconds of real time since start-up
        double game;  // game clock now
        float last;   // last display time
        bool forced;
        bool shown;
    };
    // An unforced ask needs 300 s of real time and 240 s of game clock since the last show. In the
    // first row 299 - 0 passes the delay, so the refusal comes from real time; 600 - 360 = 240 is
    // just enough and 599 - 360 = 239 is not. In the last row the game clock has gained 100 s,
    // whatever real time says.
    const Case cases[] = {
        {"first 300 s of real time", 299, 299, 0, false, false},
        {"first 300 s, forced", 10, 10, 0, true, true},
        {"grace over, 240 s since the last", 301, 600, 360, false, true},
        {"239 s since the last", 700, 599, 360, false, false},
        {"forced seconds after one", 700, 365, 360, true, true},
        {"a long pause: real time runs, the game clock does not", 900, 400, 300, false, false},
    };
    for (const Case& c : cases) {
        // Resets the network and controller, so an ad left loaded by a refused row does not reach
        // the next one.
        Configure([](Deployment&) {});
        Prepare();
        SetClocks(c.game, c.real);
        last = c.last;
        EXPECT_EQ(Ask(c.forced), c.shown) << c.name;
        EXPECT_FLOAT_EQ(last, c.shown ? static_cast<float>(c.game) : c.last) << c.name;
    }
}

TEST_F(Pacing, TimePausedCountsForTheGracePeriodButNotForTheDelay) {
    Prepare();
    SetClocks(250, 250);
    ASSERT_TRUE(Ask(true));  // forced at game time 250
    // A second ad is loaded before the pause, so the refusal below can come from pacing alone.
    Routing::SetupAds();
    Loads();
    // Paused for 300 s of real time: the game clock stands still.
    world_.SetTimeScale(0);
    for (int i = 0; i < 300; ++i)
        world_.Frame(1.0);
    EXPECT_GE(Time::realtimeSinceStartup(), 300);
    EXPECT_FALSE(Ask());
    world_.SetTimeScale(1);
    // Measured from the recorded show on the game clock, which stood still during the pause.
    while (Time::time() - last < Routing::delayPerInterstitial)
        Step();
    EXPECT_TRUE(Ask());
}

TEST_F(Pacing, ARewardedAdPushesTheNextInterstitialBack) {
    Configure([](Deployment& d) { d.ads.androidRewardedId = "ca-app-pub-1/2"; });
    Prepare();
    SetClocks(1000, 1000);
    ASSERT_TRUE(Routing::IsRewardAdAvailable());
    // Writes the same time as an interstitial does, so 1239 is 239 s later and refused, while 1240
    // is allowed.
    Routing::ShowRewardAd(last);
    EXPECT_FLOAT_EQ(last, 1000);
    CloseAd();
    SetClocks(1239, 1239);
    EXPECT_FALSE(Ask());
    SetClocks(1240, 1240);
    EXPECT_TRUE(Ask());
}

TEST_F(Pacing, NothingLoadedShowsAndRecordsNothingThenTheNextFrameMay) {
    SetClocks(1000, 1000);
    // Both clocks already satisfy the rule; what is lacking is a loaded ad.
    EXPECT_FALSE(Ask());
    EXPECT_EQ(last, 0);
    Routing::SetupAds();
    Loads();
    EXPECT_TRUE(Ask());
    EXPECT_GT(last, 0);
}

TEST_F(Pacing, WithNoFillNothingEverWaitsForAnAd) {
    Configure([](Deployment& d) { d.ads.network.fill = 0; });
    SetClocks(1000, 1000);
    for (int round = 0; round < 3; ++round) {
        Routing::SetupAds();
        Routing::ShowBannerAd(true);
        Loads();
        EXPECT_FALSE(Ask());
        // Forcing skips the pacing but still needs a loaded ad.
        EXPECT_FALSE(Ask(true));
        EXPECT_FALSE(Routing::IsInterstitialOpen());
        EXPECT_EQ(Time::timeScale(), 1);
    }
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 0);
    EXPECT_EQ(last, 0);
}

TEST_F(Pacing, TheShowcaseShowsABannerAndAnInterstitialByKeyThenLoadsTheNext) {
    auto* showcase = world_.CreateGameObject("Ads")->AddComponent<windshot::AdShowcase>();
    showcase->pacedCheckSeconds = 0;
    Loads();
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 1);
    Input::NewFrame();
    // Fed between NewFrame and Step, so the frame sees the key go down.
    Input::FeedKey(KeyCode::I, true);
    Step();
    Input::NewFrame();
    Input::FeedKey(KeyCode::I, false);
    EXPECT_TRUE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(Time::timeScale(), 0);
    Input::FeedKey(KeyCode::Escape, true);
    Step();
    Input::NewFrame();
    Input::FeedKey(KeyCode::Escape, false);
    EXPECT_FALSE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(Time::timeScale(), 1);
    Loads();
    EXPECT_EQ(Count(AdKind::Interstitial), 2u) << "the next interstitial is requested";
    EXPECT_TRUE(AdMobController::IsFullscreenLoaded());
}

}  // namespace

namespace {

// The screen base reaches the pacing rule through the routing the application installs, and
// every screen shares one last-display time.
TEST_F(Pacing, ScreensAskThroughTheInstalledRoutingAndShareTheirTime) {
    windshot::SetAdRouting(windshot::MakeScreenAdRouting());
    auto* screen = world_.CreateGameObject("Screen")->AddComponent<windshot::ScreenController>();
    // This time is static and outlives a test, so it starts from a known value.
    windshot::ScreenController::lastInterstitialDisplayTimeInSeconds = 0;
    screen->SetupAds();
    Loads();
    SetClocks(1000, 1000);
    screen->ShowInterstitial(false);
    EXPECT_TRUE(screen->IsInterstitialOpen());
    CloseAd();
    EXPECT_FLOAT_EQ(windshot::ScreenController::lastInterstitialDisplayTimeInSeconds, 1000);
    // Another screen a minute later is held back by the first one's show.
    auto* other = world_.CreateGameObject("Other")->AddComponent<windshot::ScreenController>();
    other->SetupAds();
    Loads();
    SetClocks(1060, 1060);
    other->ShowInterstitial(false);
    EXPECT_FALSE(other->IsInterstitialOpen());
    // The routing is global; taking it out keeps it from later tests.
    windshot::SetAdRouting(nullptr);
}

}  // namespace
