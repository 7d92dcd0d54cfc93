/*
 * Drives the controller's static functions against a simulated ad network and reads the result
 * from the requests the network recorded and from the controller's own statics. A request is
 * answered some frames later, so a test asks, runs frames with Loads and then looks at the
 * outcome. Configure clears both the recorded requests and the controller, so it comes before the
 * calls under test. The cases cover consent, request spacing, showing and closing, rewarded video,
 * retries after failure and access by name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/admob_controller.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "unit/ads_game/ads_fixture.h"

using namespace engine;
using windshot::AdMobController;
using windshot::CorvelAdSettings;

namespace {

using AdMob = windshot::testing::AdsFixture;

// Without a stored choice the requests carry npa = 1, the same as for a stored "npa". A stored
// "pa" sends no extra at all, rather than a zero.
TEST_F(AdMob, EveryRequestCarriesTheStoredConsentFromTheNextRequestOn) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> npaExtra;
    };
    const Case cases[] = {{std::nullopt, "1"}, {"npa", "1"}, {"pa", std::nullopt}};
    for (const Case& c : cases) {
        Configure([](Deployment& d) { d.ads.androidRewardedId = "ca-app-pub-1/2"; });
        // Removes the previous row's choice, without which the row with nothing stored would test
        // the old value.
        Prefs::DeleteAll();
        if (c.stored) Prefs::SetString("GDPR_npa", *c.stored);
        AdMobController::ShowTopBannerAd();
        AdMobController::CreateFullscreen();
        AdMobController::CreateRewardBasedVideo();
        // One request per ad kind; the rewarded one is there because Configure gave it an id.
        ASSERT_EQ(Requests().size(), 3u);
        for (const AdRequestRecord& r : Requests()) {
            EXPECT_EQ(r.Extra("npa"), c.npaExtra)
                << c.stored.value_or("(none)") << " " << AdKindName(r.kind);
            EXPECT_EQ(r.extras.size(), c.npaExtra ? 1u : 0u);
        }
    }
    // The player changes their mind: the next request carries it, no restart needed.
    Prefs::SetString("GDPR_npa", "npa");
    // An interstitial not yet shown is kept, so it is dropped first to make CreateFullscreen send
    // a new request.
    AdMobController::DisposeInterstitial();
    AdMobController::CreateFullscreen();
    EXPECT_EQ(Requests().back().Extra("npa"), "1");
    EXPECT_EQ(AdMobController::npa, "1");
}

// The first request fails within the first second. At about 31 s a new one is still held back, and
// at about 61 s it goes out. Top and bottom banners share this spacing, as the mixed calls show.
TEST_F(AdMob, BannerRequestsAreSpacedBySixtySecondsOfGameClock) {
    Configure([](Deployment& d) { d.ads.network.fail = {"banner"}; });
    AdMobController::ShowTopBannerAd();
    Advance(1);
    AdMobController::ShowTopBannerAd();  // still pending, then failed: no second request
    EXPECT_EQ(Count(AdKind::Banner), 1u);
    Advance(30);
    AdMobController::ShowBannerAd();
    EXPECT_EQ(Count(AdKind::Banner), 1u);
    Advance(30);
    AdMobController::ShowTopBannerAd();
    EXPECT_EQ(Count(AdKind::Banner), 2u);
}

TEST_F(AdMob, ALoadedBannerKeepsItsPositionUntilDisposed) {
    AdMobController::ShowBannerAd();
    Loads();
    ASSERT_TRUE(AdMobController::isBannerLoaded);
    // Asking for the top while a bottom banner is loaded neither moves it nor requests another.
    AdMobController::ShowTopBannerAd();
    EXPECT_EQ(Count(AdKind::Banner), 1u);
    ASSERT_TRUE(AdMobController::bannerView);
    EXPECT_EQ(AdMobController::bannerView->position(), AdPosition::Bottom);
    EXPECT_TRUE(AdMobController::bannerView->isVisible());

    AdMobController::DisposeBannerAd();
    EXPECT_FALSE(AdMobController::bannerView);
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 0);
    // The new request goes out about a second after the first one, so disposing also lifts the
    // sixty-second wait.
    AdMobController::ShowTopBannerAd();
    EXPECT_EQ(Count(AdKind::Banner), 2u);
    // At the top of the safe area: the top banner's custom position (0, 0).
    EXPECT_EQ(AdMobController::bannerView->position(), AdPosition::Custom);
    Loads();
    // The upper edge is yMax, as y grows upwards here.
    EXPECT_EQ(AdMobController::bannerView->PixelRect().yMax(), Screen::safeArea().yMax());
}

// Initialisation is left until an ad is wanted, so hiding must not set it off.
TEST_F(AdMob, HidingWhenNoBannerWasWantedDoesNothingNotEvenInitialise) {
    AdMobController::HideBannerAd();
    EXPECT_FALSE(AdMobController::isInitialized);
    EXPECT_FALSE(AdNetwork::isInitialized());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(AdMob, ABannerThatLoadsAfterHideIsHiddenAtOnce) {
    AdMobController::ShowTopBannerAd();
    // The banner is still loading here, so the wish to hide has to be remembered and applied when
    // the load arrives.
    AdMobController::HideBannerAd();
    Loads();
    EXPECT_TRUE(AdMobController::isBannerLoaded);
    EXPECT_FALSE(AdMobController::bannerView->isVisible());
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 0);
    // Wanted again: shown where it is, without a new request.
    AdMobController::ShowTopBannerAd();
    EXPECT_TRUE(AdMobController::bannerView->isVisible());
    EXPECT_EQ(Count(AdKind::Banner), 1u);
}

TEST_F(AdMob, FiveInterstitialsInARowThenTheSixthOnlyAfter180Seconds) {
    for (int i = 1; i <= 5; ++i) {
        AdMobController::CreateFullscreen();
        EXPECT_EQ(Count(AdKind::Interstitial), static_cast<std::size_t>(i));
        Loads();
        ASSERT_TRUE(AdMobController::IsFullscreenLoaded()) << i;
        AdMobController::ShowFullscreen();
        ASSERT_TRUE(AdMobController::IsInterstitialOpen()) << i;
        CloseAd();
        EXPECT_FALSE(AdMobController::IsInterstitialOpen()) << i;
        Advance(10);
    }
    // The sixth request is refused and the count stays at 5.
    AdMobController::CreateFullscreen();
    EXPECT_EQ(Count(AdKind::Interstitial), 5u);
    EXPECT_EQ(AdMobController::numOfTimesFullscreenIsLoaded, 5);

    float fifth = AdMobController::lastInterstitialTimestamp;
    // The loop ends once more than 180 s have passed since the fifth; exactly 180 would still
    // wait.
    while (Time::time() - fifth <= 180)
        Step();
    AdMobController::CreateFullscreen();
    EXPECT_EQ(Count(AdKind::Interstitial), 6u);
    // The count has started over and already includes the new request, although no frame has run
    // to load it.
    EXPECT_EQ(AdMobController::numOfTimesFullscreenIsLoaded, 1);
}

TEST_F(AdMob, ShowRightAfterAShowReloadsInsteadOfShowing) {
    AdMobController::CreateFullscreen();
    Loads();
    AdMobController::ShowFullscreen();
    CloseAd();
    ASSERT_EQ(Count(AdKind::Interstitial), 1u);
    // The interstitial held here has been shown and cannot be shown again, so the call requests a
    // fresh one and opens nothing.
    AdMobController::ShowFullscreen();
    EXPECT_FALSE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(Count(AdKind::Interstitial), 2u);
    EXPECT_FALSE(AdMobController::hasShownTheCurrentlyLoadedInterstitial);

    // A loaded one that was not shown yet stays and is not replaced.
    Loads();
    AdMobController::CreateFullscreen();
    EXPECT_EQ(Count(AdKind::Interstitial), 2u);
    EXPECT_TRUE(AdMobController::IsFullscreenLoaded());
}

TEST_F(AdMob, AFailedInterstitialIsDroppedSoTheNextOneIsRequestedAtOnce) {
    Configure([](Deployment& d) { d.ads.network.fill = 0; });
    AdMobController::CreateFullscreen();
    Loads();
    // Dropping the failed ad is what lets the next CreateFullscreen send a request straight away.
    // Failed banners, by contrast, wait out their sixty seconds.
    EXPECT_FALSE(AdMobController::interstitial);
    EXPECT_FALSE(AdMobController::IsFullscreenLoaded());
    AdMobController::ShowFullscreen();  // nothing to show: logged, and nothing waits
    EXPECT_FALSE(AdMobController::IsInterstitialOpen());
    AdMobController::CreateFullscreen();
    EXPECT_EQ(Count(AdKind::Interstitial), 2u);
}

TEST_F(AdMob, TestDevicesAreListedInOrderAndTestUnitsUsedInTestMode) {
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(std::string(31, '0') + std::to_string(i));
    struct Case {
        bool testMode;
        bool addInNonTestMode;
        bool simulatorFirst;
        std::size_t devices;
    };
    // Test mode puts the simulator ahead of the ten listed devices, giving 11. Outside test mode
    // the second flag decides between the ten devices and none.
    const Case cases[] = {{true, false, true, 11},
                          {true, true, true, 11},
                          {false, true, false, 10},
                          {false, false, false, 0}};
    for (const Case& c : cases) {
        Configure([&](Deployment& d) {
            d.ads.testDevices = ten;
            d.ads.androidBannerId = "ca-app-pub-1111111111111111/2222222222";
        });
        // Set after Configure, because that resets the controller.
        AdMobController::TEST_MODE = c.testMode;
        AdMobController::ADD_TEST_DEVICES_IN_NON_TEST_MODE = c.addInNonTestMode;
        AdMobController::ShowBannerAd();
        const AdRequestRecord& r = Requests().back();
        ASSERT_EQ(r.testDevices.size(), c.devices);
        std::vector<std::string> expected;
        if (c.simulatorFirst) expected.push_back("SIMULATOR");
        if (c.devices >= 10) expected.insert(expected.end(), ten.begin(), ten.end());
        EXPECT_EQ(r.testDevices, expected);
        // The unit id follows test mode alone; adding test devices outside it keeps the real id.
        EXPECT_EQ(r.unitId, c.testMode ? AdMobController::TEST_BANNER_ID
                                       : "ca-app-pub-1111111111111111/2222222222");
    }
}

// An empty id means no rewarded request is made, and test mode does not put a test unit in its
// place.
TEST_F(AdMob, EmptyRewardedIdsSwitchRewardedVideoOffInTestModeToo) {
    AdMobController::TEST_MODE = true;
    AdMobController::CreateRewardBasedVideo();
    Loads();
    EXPECT_EQ(Count(AdKind::Rewarded), 0u);
    EXPECT_FALSE(AdMobController::IsRewardReady());
    AdMobController::ShowRewardVideo();
    EXPECT_FALSE(AdNetwork::isFullScreenOpen());
}

// Keeps the callbacks in order, since the test compares the sequence as well as the set. Adding it
// to an object in the world is enough to be called; the test registers it nowhere.
class Listener : public windshot::RewardAdListener {
  public:
    std::vector<std::string> heard;
    void OnRewardVideoCompleted() override { heard.push_back("completed"); }
    void OnRewardVideoClosed() override { heard.push_back("closed"); }
    void OnRewardVideoIncomplete() override { heard.push_back("incomplete"); }
};

TEST_F(AdMob, ListenersHearHowARewardedVideoEndedAndTheNextOneLoads) {
    Configure([](Deployment& d) {
        d.ads.androidRewardedId = "ca-app-pub-1111111111111111/3333333333";
        // The ad counts as watched after 1 s. Four frames of 1/3 s pass that mark, while closing
        // without running them gives "incomplete". In both cases "closed" comes last.
        d.ads.network.closeAfterSeconds = 1;
    });
    auto* listener = world_.CreateGameObject("Shop")->AddComponent<Listener>();
    for (bool watched : {true, false}) {
        listener->heard.clear();
        AdMobController::CreateRewardBasedVideo();
        Loads();
        ASSERT_TRUE(AdMobController::IsRewardReady());
        AdMobController::ShowRewardVideo();
        ASSERT_TRUE(AdNetwork::isFullScreenOpen());
        if (watched) Steps(4);
        CloseAd();
        EXPECT_EQ(listener->heard, watched ? (std::vector<std::string>{"completed", "closed"})
                                           : (std::vector<std::string>{"incomplete", "closed"}));
        Loads();
        EXPECT_TRUE(AdMobController::IsRewardReady()) << "the next one loads by itself";
        // Drop it, so the next round asks for a fresh one.
        AdNetwork::ResetForTesting();
        // The network reset is done here without the controller's, so the controller's pointer to
        // the shared video ad is set again by hand.
        AdMobController::rewardBasedVideo = &RewardBasedVideoAd::Instance();
    }
}

TEST_F(AdMob, AFailedInitialisationIsRetriedAndConsentAppliedAnyway) {
    Configure([](Deployment& d) { d.ads.network.fail = {"initialise"}; });
    Prefs::SetString("GDPR_npa", "pa");
    AdMobController::ShowBannerAd();
    EXPECT_FALSE(AdMobController::isInitialized);
    // The stored choice is read even though initialisation failed. The static holds "0" for "pa",
    // while the requests leave the extra out.
    EXPECT_EQ(AdMobController::npa, "0");

    // Changes the deployment in place. Configure would reset the controller too, and then this
    // would be a first attempt instead of a retry.
    Deployment d = Deployment::Get();
    d.ads.network.fail.clear();
    Deployment::Set(d);
    // Drops the first banner, so that the second ShowBannerAd starts afresh and tries to
    // initialise again.
    AdMobController::DisposeBannerAd();
    AdMobController::ShowBannerAd();
    EXPECT_TRUE(AdMobController::isInitialized);
    // The content rating has reached the network, so the retry also applied the request settings.
    EXPECT_EQ(AdNetwork::GetRequestConfiguration().maxAdContentRating, MaxAdContentRating::PG);
}

TEST_F(AdMob, SettingsComeFromTheDeploymentAndEveryStaticIsReachableByName) {
    Configure([](Deployment& d) { d.ads.androidInterstitialId = "ca-app-pub-9/8"; });
    windshot::RegisterAdsGameTypes();
    AdMobController::CreateFullscreen();
    EXPECT_EQ(CorvelAdSettings::AdMobAndroidInterstitialId, "ca-app-pub-9/8");
    EXPECT_EQ(Requests().back().unitId, "ca-app-pub-9/8");

    Value v;
    std::string error;
    ASSERT_TRUE(GetStatic("CorvelAdSettings.AdMobAndroidInterstitialId", v, error)) << error;
    EXPECT_EQ(v, "ca-app-pub-9/8");
    // One request has been made, and it counts before it has loaded.
    ASSERT_TRUE(GetStatic("AdMobController.numOfTimesFullscreenIsLoaded", v, error)) << error;
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(GetStatic("AdMobController.MAX_AD_CONTENT_RATING", v, error)) << error;
    EXPECT_EQ(v, "PG");
    // No frame has run since the request, so the interstitial is still pending.
    ASSERT_TRUE(CallStatic("AdMobController.IsFullscreenLoaded", {}, v, error)) << error;
    EXPECT_EQ(v, false);
    // With no banner the height is 0.
    ASSERT_TRUE(CallStatic("AdMobController.GetAdHeight", {}, v, error)) << error;
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(CallStatic("VideoAdsController.IsFullscreenLoaded", {}, v, error)) << error;
    EXPECT_EQ(v, false);
}

}  // namespace
