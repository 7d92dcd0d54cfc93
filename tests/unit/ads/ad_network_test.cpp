/*
 * Drives the simulated ad network frame by frame and checks what a game would see of it: loads,
 * events, full-screen ads, banners and rewards. The network, deployment settings, input and screen
 * are global, so the fixture sets them up before each test and puts them back afterwards. A test
 * configures the network, requests an ad and steps the world, since loads complete and events
 * arrive during frames, not inside the calls that cause them. Each step is a tenth of a second,
 * which turns latency in frames and the close countdown in seconds into exact step counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/behaviour.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/platform/screen.h"

using namespace engine;

namespace {

// Records what the game underneath sees while an ad may be up.
class KeyWatcher : public Behaviour {
  public:
    // Counts key-down edges, so a key held over several frames adds one.
    int escapes = 0;
    int clicks = 0;
    // A negative value means nothing is pending; Update goes back to it after passing the request
    // on, so one request is applied once.
    float askForTimeScale = -1;  // set once from Update, as a pause menu would
    void Update() override {
        if (askForTimeScale >= 0) Time::SetTimeScale(askForTimeScale);
        askForTimeScale = -1;
        if (Input::GetKeyDown(KeyCode::Escape)) ++escapes;
        if (Input::GetMouseButtonDown(0)) ++clicks;
    }
};

class AdNetworkTest : public ::testing::Test {
  protected:
    // The network is reset before it is configured, so settings and requests from an earlier test
    // cannot leak in. At 160 dpi one density-independent pixel equals one screen pixel, which lets
    // the banner tests compare sizes directly.
    void SetUp() override {
        AdNetwork::ResetForTesting();
        Input::Reset();
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({});
        Screen::SetDpi(160);
        Configure(1, {}, 3);
        InstallAds(world_);
    }
    // The world is cleared while the network and its deployment are still in place; the global
    // state is reset after that.
    void TearDown() override {
        world_.Clear();
        AdNetwork::ResetForTesting();
        Deployment::Reset();
        Screen::SetDpi(96);
        Input::Reset();
    }

    // Replaces the whole deployment, so settings from an earlier call do not add up. Calling it
    // again within a test changes how later requests behave.
    static void Configure(float fill, std::vector<std::string> fail, int latency,
                          float closeAfter = 2) {
        Deployment d;
        d.ads.network.fill = fill;
        d.ads.network.fail = std::move(fail);
        d.ads.network.latencyFrames = latency;
        d.ads.network.closeAfterSeconds = closeAfter;
        Deployment::Set(d);
    }

    // One frame of 1/10 s, with this frame's input fed first, as the runner does.
    void Step(const std::function<void()>& feed = {}) {
        // Starts the new input frame before feeding, so the fed presses count as this frame's
        // edges and last frame's have expired.
        Input::NewFrame();
        if (feed) feed();
        world_.Frame(0.1);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }

    // An interstitial loaded and shown; the ad is up when this returns.
    std::unique_ptr<InterstitialAd> OpenInterstitial() {
        // The three steps match the latency of 3 set in SetUp; a test that configures a longer
        // latency could not use this helper. The caller owns the ad and must keep it alive for as
        // long as it is meant to be up.
        auto ad = std::make_unique<InterstitialAd>("unit/i");
        ad->LoadAd(AdRequest::Builder().Build());
        Steps(3);
        EXPECT_TRUE(ad->IsLoaded());
        ad->Show();
        EXPECT_TRUE(AdNetwork::isFullScreenOpen());
        return ad;
    }

    World world_;
};

// With a latency of 3 frames the ad is still loading after two steps and ready on the third. The
// handler has run by the end of that same step.
TEST_F(AdNetworkTest, LoadsCompleteSomeFramesLaterAndEveryRequestIsRecorded) {
    InterstitialAd ad("ca-app-pub-0000000000000000/0000000001");
    int loaded = 0;
    ad.OnAdLoaded.Add("test", [&] { ++loaded; });
    ad.LoadAd(AdRequest::Builder()
                  .AddTestDevice("SIMULATOR")
                  .AddTestDevice("0123456789ABCDEF0123456789ABCDEF")
                  .AddExtra("npa", "1")
                  .Build());
    EXPECT_FALSE(ad.IsLoaded());  // never inside the call
    Steps(2);
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_EQ(loaded, 0);
    Step();
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_EQ(loaded, 1);

    // Requests are recorded in the order they were made, with the options they carried and, later,
    // their outcome.
    ASSERT_EQ(AdNetwork::requests().size(), 1u);
    const AdRequestRecord& r = AdNetwork::requests()[0];
    EXPECT_EQ(r.kind, AdKind::Interstitial);
    EXPECT_EQ(r.unitId, "ca-app-pub-0000000000000000/0000000001");
    EXPECT_EQ(r.testDevices,
              (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
    EXPECT_EQ(r.Extra("npa"), "1");
    EXPECT_EQ(r.outcome, AdRequestRecord::Outcome::Loaded);
}

// Runs five loads for each combination of fill rate and forced failures. Failure names select by
// ad kind, so failing interstitials must leave banners alone.
TEST_F(AdNetworkTest, FillAndFailuresComeFromTheDeployment) {
    struct Case {
        float fill;
        std::vector<std::string> fail;
        AdKind kind;
        std::vector<bool> expected;  // five loads in a row
    };
    // A fill of 0.5 is a fixed pattern and not chance: the second and fourth of five loads
    // succeed.
    const Case cases[] = {
        {1, {}, AdKind::Banner, {true, true, true, true, true}},
        {0, {}, AdKind::Interstitial, {false, false, false, false, false}},
        {0.5f, {}, AdKind::Interstitial, {false, true, false, true, false}},
        {1, {"interstitial"}, AdKind::Interstitial, {false, false, false, false, false}},
        {1, {"interstitial"}, AdKind::Banner, {true, true, true, true, true}},
        {1, {"banner"}, AdKind::Banner, {false, false, false, false, false}},
        {1, {"rewarded"}, AdKind::Rewarded, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Starts the request list afresh, so requests()[i] below belongs to load i of this case.
        AdNetwork::ResetForTesting();
        // A latency of 1 lets a single Step settle each load.
        Configure(c.fill, c.fail, 1);
        std::vector<bool> got;
        std::string lastError;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            bool ok = false;
            if (c.kind == AdKind::Banner) {
                BannerView b("b", AdSize::SmartBanner(), AdPosition::Bottom);
                b.OnAdFailedToLoad.Add("t", [&](const std::string& m) { lastError = m; });
                b.LoadAd(AdRequest::Builder().Build());
                Step();
                ok = b.isLoaded();
            } else if (c.kind == AdKind::Interstitial) {
                InterstitialAd ad("i");
                ad.OnAdFailedToLoad.Add("t", [&](const std::string& m) { lastError = m; });
                ad.LoadAd(AdRequest::Builder().Build());
                Step();
                ok = ad.IsLoaded();
            } else {
                RewardBasedVideoAd& v = RewardBasedVideoAd::Instance();
                v.OnAdFailedToLoad.Add("t", [&](const std::string& m) { lastError = m; });
                v.LoadAd(AdRequest::Builder().Build(), "r");
                Step();
                ok = v.IsLoaded();
                // The rewarded ad is one shared instance that outlives this case, while the
                // handler refers to the local lastError, so it has to be detached here.
                v.OnAdFailedToLoad.Remove("t");
            }
            got.push_back(ok);
        }
        EXPECT_EQ(got, c.expected) << "fill " << c.fill << " kind " << AdKindName(c.kind);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(AdNetwork::requests()[i].outcome,
                      got[i] ? AdRequestRecord::Outcome::Loaded : AdRequestRecord::Outcome::Failed);
        // Failures forced by name must mention the setting behind them. Cases that fail through
        // the fill rate have an empty list and are not checked for this.
        if (!c.fail.empty() && !got[0]) {
            EXPECT_NE(lastError.find("ads.network.fail"), std::string::npos) << lastError;
        }
    }
}

TEST_F(AdNetworkTest, InitialisationCanFailAndItsCallbackComesNextFrame) {
    Configure(1, {"initialise"}, 1);
    // A failed start throws and leaves the network uninitialised; the second configuration then
    // shows that a later attempt can succeed.
    EXPECT_THROW(AdNetwork::Initialize({}), AdError);
    EXPECT_FALSE(AdNetwork::isInitialized());

    Configure(1, {}, 1);
    int completed = 0;
    AdNetwork::Initialize([&](const AdInitStatus& s) { completed += s.ready ? 1 : 0; });
    EXPECT_TRUE(AdNetwork::isInitialized());
    EXPECT_EQ(completed, 0);
    Step();
    EXPECT_EQ(completed, 1);
    // One more frame shows that the callback is delivered once and not repeated.
    Step();
    EXPECT_EQ(completed, 1);

    // The configuration is global and is stamped on requests made after it, which is why it is set
    // before the load.
    AdNetwork::SetRequestConfiguration({MaxAdContentRating::PG});
    BannerView b("b", AdSize::Banner(), AdPosition::Top);
    b.LoadAd(AdRequest::Builder().Build());
    EXPECT_EQ(AdNetwork::requests().back().maxAdContentRating, MaxAdContentRating::PG);
}

// Repeats the remove-then-add pattern a game would use when its setup code runs again. Three
// rounds must leave one handler, so one load counts once.
TEST_F(AdNetworkTest, EventsAttachOncePerNameWhenRemovedFirstAndNeverFireInsideACall) {
    auto ad = std::make_unique<InterstitialAd>("i");
    int loaded = 0, opening = 0;
    for (int i = 0; i < 3; ++i) {
        ad->OnAdLoaded.Remove("game");
        ad->OnAdLoaded.Add("game", [&] { ++loaded; });
    }
    ad->OnAdOpening.Add("game", [&] { ++opening; });
    EXPECT_EQ(ad->OnAdLoaded.count(), 1u);
    ad->LoadAd(AdRequest::Builder().Build());
    Steps(3);
    EXPECT_EQ(loaded, 1);
    // The ad goes up at once, but its opening event waits for the next frame, so a handler cannot
    // run in the middle of the caller's code.
    ad->Show();
    EXPECT_EQ(opening, 0);
    Step();
    EXPECT_EQ(opening, 1);
    EXPECT_FALSE(ad->IsLoaded()) << "an interstitial is shown once";
}

TEST_F(AdNetworkTest, ReplacedAndDestroyedLoadsAreDroppedNotDelivered) {
    InterstitialAd a("i");
    int loaded = 0;
    a.OnAdLoaded.Add("t", [&] { ++loaded; });
    a.LoadAd(AdRequest::Builder().Build());
    Step();
    // Comes one frame into the first load. Had both been delivered, the count after three more
    // frames would be 2.
    a.LoadAd(AdRequest::Builder().Build());  // replaces the first
    Steps(3);
    EXPECT_EQ(loaded, 1);

    auto b = std::make_unique<InterstitialAd>("j");
    b->OnAdLoaded.Add("t", [&] { ++loaded; });
    b->LoadAd(AdRequest::Builder().Build());
    // Destroying the ad with its load pending must cancel the delivery, as its handlers go with
    // it.
    b.reset();
    auto banner = std::make_unique<BannerView>("k", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd(AdRequest::Builder().Build());
    banner->Destroy();
    // Using a banner after Destroy is an error that throws, not a silent no-op.
    EXPECT_THROW(banner->Show(), AdError);
    Steps(3);
    EXPECT_EQ(loaded, 1);

    // Four requests in order: the two loads of a, then b, then the banner. Just the second was
    // delivered.
    const auto& r = AdNetwork::requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].outcome, AdRequestRecord::Outcome::Dropped);
    EXPECT_EQ(r[1].outcome, AdRequestRecord::Outcome::Loaded);
    EXPECT_EQ(r[2].outcome, AdRequestRecord::Outcome::Dropped);
    EXPECT_EQ(r[3].outcome, AdRequestRecord::Outcome::Dropped);
}

TEST_F(AdNetworkTest, AFullScreenAdClosesByClickTouchEscapeOrPadBOnlyAfterItsCountdown) {
    // The button's rectangle can be read before an ad is open. It is taken once for all cases, as
    // the screen size stays the same.
    Rect button = AdNetwork::CloseButtonRect();
    Vector2 onButton = button.center();
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Escape", [] { Input::FeedKey(KeyCode::Escape, true); }},
        {"pad B", [] { Input::FeedKey(KeyCode::JoystickButton1, true); }},
        {"Return on the focused close button", [] { Input::FeedKey(KeyCode::Return, true); }},
        {"pad A", [] { Input::FeedKey(KeyCode::JoystickButton0, true); }},
        {"click",
         [onButton] {
             Input::FeedPointer(onButton);
             Input::FeedMouseButton(0, true);
         }},
        {"touch", [onButton] { Input::FeedTouch(3, TouchPhase::Began, onButton); }},
    };
    for (const Case& c : cases) {
        // Clears keys and touches left by the previous case, so the press below is a new edge.
        Input::Reset();
        auto ad = OpenInterstitial();
        int closed = 0;
        ad->OnAdClosed.Add("t", [&] { ++closed; });
        // Before the countdown (2 s) has run out, nothing closes it.
        Step(c.press);
        // Lets go of every input the table can press, so one release step serves all cases.
        // Without it the second press would be a key still held and not a key-down.
        Step([] {
            Input::FeedKey(KeyCode::Escape, false);
            Input::FeedKey(KeyCode::JoystickButton1, false);
            Input::FeedKey(KeyCode::Return, false);
            Input::FeedKey(KeyCode::JoystickButton0, false);
            Input::FeedMouseButton(0, false);
            Input::FeedTouch(3, TouchPhase::Ended, {0, 0});
        });
        EXPECT_TRUE(AdNetwork::isFullScreenOpen()) << c.name;
        EXPECT_GT(AdNetwork::closeCountdown(), 0) << c.name;
        // With the two steps above, 2.2 s have passed against a countdown of 2 s. The countdown
        // stops at 0, and running out does not close the ad by itself.
        Steps(20);
        EXPECT_EQ(AdNetwork::closeCountdown(), 0) << c.name;
        EXPECT_TRUE(AdNetwork::isFullScreenOpen()) << c.name;
        // The press closes the ad and delivers OnAdClosed within this one step.
        Step(c.press);
        EXPECT_FALSE(AdNetwork::isFullScreenOpen()) << c.name;
        EXPECT_EQ(closed, 1) << c.name;
        Step([] {
            Input::FeedKey(KeyCode::Escape, false);
            Input::FeedKey(KeyCode::JoystickButton1, false);
            Input::FeedKey(KeyCode::Return, false);
            Input::FeedKey(KeyCode::JoystickButton0, false);
            Input::FeedMouseButton(0, false);
            Input::FeedTouch(3, TouchPhase::Ended, {0, 0});
        });
    }
}

// After 2.5 s the countdown is over, so what keeps the ad up is the position of the click. A click
// on the ad's body counts as following it out of the application.
TEST_F(AdNetworkTest, AClickBesideTheCloseButtonLeavesTheAdUp) {
    auto ad = OpenInterstitial();
    int leaving = 0;
    ad->OnAdLeavingApplication.Add("t", [&] { ++leaving; });
    Steps(25);
    Step([] {
        Input::FeedPointer({640, 360});
        Input::FeedMouseButton(0, true);
    });
    EXPECT_TRUE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(leaving, 1);
}

TEST_F(AdNetworkTest, TheGameIsPausedUnderneathAndHearsNoInputUntilTheAdCloses) {
    auto* watcher = world_.CreateGameObject("Watcher")->AddComponent<KeyWatcher>();
    std::vector<bool> pauses;
    AdNetwork::SetPauseHandler([&](bool p) { pauses.push_back(p); });
    // Sets a scale other than 1, so the result at the end can be told apart from both the default
    // and the value in force before the ad.
    world_.SetTimeScale(0.35f);
    auto ad = OpenInterstitial();
    EXPECT_EQ(pauses, std::vector<bool>{true});
    // Taken while the ad is up, to show that game time stands still under it.
    float gameClock = Time::time();
    Step([] { Input::FeedKey(KeyCode::Escape, true); });
    Step([] { Input::FeedKey(KeyCode::Escape, false); });
    // The game asking to resume meanwhile does not unpause it, but is remembered.
    watcher->askForTimeScale = 0.5f;
    // The game clock stays put for these 2.5 s while the countdown runs out, so the countdown does
    // not depend on game time.
    Steps(25);
    EXPECT_EQ(Time::time(), gameClock);
    EXPECT_EQ(Time::timeScale(), 0);
    Step([] {
        Input::FeedPointer({10, 10});
        Input::FeedMouseButton(0, true);
    });
    // One Escape and two mouse presses' worth of chances would show here if input leaked through;
    // the watcher must have counted nothing.
    EXPECT_EQ(watcher->escapes, 0);
    EXPECT_EQ(watcher->clicks, 0);
    Step([] { Input::FeedMouseButton(0, false); });

    Step([] { Input::FeedKey(KeyCode::Escape, true); });
    EXPECT_FALSE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(watcher->escapes, 0) << "the closing key is the ad's, not the game's";
    // The scale is now what the game asked for during the ad, 0.5, and not the 0.35 from before
    // it.
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    // The key is released and pressed again because the game needs a fresh key-down; this one
    // reaches it, showing that input is restored.
    Step([] { Input::FeedKey(KeyCode::Escape, false); });
    Step([] { Input::FeedKey(KeyCode::Escape, true); });
    EXPECT_EQ(watcher->escapes, 1);
    EXPECT_GT(Time::time(), gameClock);
}

TEST_F(AdNetworkTest, OnlyOneFullScreenAdAtATime) {
    auto first = OpenInterstitial();
    InterstitialAd second("j");
    second.LoadAd(AdRequest::Builder().Build());
    Steps(3);
    // Showing a second ad while one is up does not use it up, so it can still be shown later.
    second.Show();
    EXPECT_TRUE(second.IsLoaded()) << "it waits for the first to close";
    EXPECT_TRUE(AdNetwork::isFullScreenOpen());
    InterstitialAd unloaded("k");
    unloaded.Show();  // logged, nothing else
    EXPECT_TRUE(AdNetwork::isFullScreenOpen());
}

TEST_F(AdNetworkTest, RewardedVideoGrantsItsRewardOnlyWhenWatchedToTheEnd) {
    RewardBasedVideoAd& v = RewardBasedVideoAd::Instance();
    std::vector<std::string> events;
    v.OnAdStarted.Add("t", [&] { events.push_back("started"); });
    v.OnAdRewarded.Add("t", [&](const AdReward& r) {
        events.push_back("rewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
    });
    v.OnAdClosed.Add("t", [&] { events.push_back("closed"); });

    // Both rounds use the same shared instance and its handlers, so the second also shows that it
    // can be loaded again after being shown.
    for (bool watchToEnd : {true, false}) {
        events.clear();
        v.LoadAd(AdRequest::Builder().Build(), "r");
        Steps(3);
        ASSERT_TRUE(v.IsLoaded());
        v.Show();
        Step();
        // With these steps the ad has run past its 2 s. Without them pad B arrives after 0.1 s:
        // the rewarded ad may then be closed early, at the price of the reward.
        if (watchToEnd) Steps(25);
        Step([] { Input::FeedKey(KeyCode::JoystickButton1, true); });
        // Releases the button, so that the next round's press is a new edge, and gives events
        // still waiting a frame to arrive.
        Step([] { Input::FeedKey(KeyCode::JoystickButton1, false); });
        EXPECT_FALSE(AdNetwork::isFullScreenOpen());
        if (watchToEnd)
            EXPECT_EQ(events,
                      (std::vector<std::string>{"started", "rewarded carrots 10", "closed"}));
        else
            EXPECT_EQ(events, (std::vector<std::string>{"started", "closed"}));
    }
}

TEST_F(AdNetworkTest, BannersShowThemselvesOnLoadAndSitInsideTheSafeArea) {
    // A notched phone in landscape: the safe area leaves out 80 px on the left and 30 on top.
    Screen::SetSize(2340, 1080);
    // Given as x, y, width, height from the bottom-left: 80 + 2260 reaches the right edge at 2340,
    // and 1050 leaves 30 free at the top.
    Screen::SetSafeArea({80, 0, 2260, 1050});
    BannerView bottom("b", AdSize::SmartBanner(), AdPosition::Bottom);
    // Placed by coordinates instead of a named position; 0, 0 lands at the top-left corner of the
    // safe area, as the checks on t show.
    BannerView top("t", AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth), 0, 0);
    bottom.Hide();  // before the load: the load shows it anyway, as real banners do
    bottom.LoadAd(AdRequest::Builder().Build());
    top.LoadAd(AdRequest::Builder().Build());
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 0);
    Steps(3);
    EXPECT_TRUE(bottom.isVisible());
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 2);

    Rect b = bottom.PixelRect();
    EXPECT_EQ(b.x, 80);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 2260);
    EXPECT_EQ(b.height, 90);  // 1080 px at 160 dpi is taller than 720 dp
    Rect t = top.PixelRect();
    EXPECT_EQ(t.x, 80);
    EXPECT_EQ(t.yMax(), 1050);
    EXPECT_GE(t.height, 50);
    EXPECT_LE(t.height, 90);

    bottom.Hide();
    EXPECT_FALSE(bottom.isVisible());
    EXPECT_EQ(AdNetwork::visibleBannerCount(), 1);
    bottom.Show();
    EXPECT_TRUE(bottom.isVisible());
    // TearDown does not restore the screen size, so the test does it itself.
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea({});
}

TEST_F(AdNetworkTest, BannerSizesFollowTheScreen) {
    struct Case {
        int width, height;
        AdSize size;
        float expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {480, 320, AdSize::SmartBanner(), 480, 32},
        {1280, 720, AdSize::SmartBanner(), 1280, 50},
        {1920, 1080, AdSize::SmartBanner(), 1920, 90},
        {480, 320, AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth), 480, 48},
        {1280, 720, AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth), 1280, 90},
        {400, 900, AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth), 400, 63},
        {1280, 720, AdSize::Banner(), 320, 50},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        // The sizes in the table were made before SetSize ran, so Pixels must work from the screen
        // as it is now. Smart banners step up with height, 720 still giving 50 and 1080 giving 90,
        // while the plain banner stays 320 x 50.
        Vector2 px = c.size.Pixels();
        EXPECT_EQ(px.x, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(px.y, c.expectedHeight) << c.width << "x" << c.height;
    }
    Screen::SetSize(1280, 720);
}

TEST_F(AdNetworkTest, TheNetworkIsReachableByName) {
    RegisterAdsTypes();
    Value result;
    std::string error;
    ASSERT_TRUE(CallStatic("AdNetwork.IsFullScreenOpen", {}, result, error)) << error;
    EXPECT_EQ(result, false);
    auto ad = OpenInterstitial();
    ASSERT_TRUE(CallStatic("AdNetwork.IsFullScreenOpen", {}, result, error)) << error;
    EXPECT_EQ(result, true);
    // Two answers are involved: CallStatic returns whether the call could be made, and result
    // holds what the method said. Here the call works but the ad refuses to close.
    ASSERT_TRUE(CallStatic("AdNetwork.CloseFullScreen", {}, result, error)) << error;
    EXPECT_EQ(result, false) << "not before the countdown";
    Steps(25);
    ASSERT_TRUE(CallStatic("AdNetwork.CloseFullScreen", {}, result, error)) << error;
    EXPECT_EQ(result, true);
}

}  // namespace

namespace {

// Stands outside the fixture because it needs two worlds in turn, with the ad object outliving the
// first.
TEST(AdNetworkWorlds, AnAdUpWhenItsWorldEndsDoesNotFollowIntoTheNext) {
    AdNetwork::ResetForTesting();
    Deployment d;
    d.ads.network.latencyFrames = 1;
    Deployment::Set(d);
    std::vector<bool> pauses;
    AdNetwork::SetPauseHandler([&](bool p) { pauses.push_back(p); });
    InterstitialAd ad("i");
    {
        World first;
        InstallAds(first);
        ad.LoadAd(AdRequest::Builder().Build());
        first.Frame(0.1);
        first.Frame(0.1);
        ad.Show();
        ASSERT_TRUE(AdNetwork::isFullScreenOpen());
        // Clearing the world takes down the ad and tells the pause handler to resume, so the game
        // is not left paused.
        first.Clear();
    }
    EXPECT_FALSE(AdNetwork::isFullScreenOpen());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    World second;
    InstallAds(second);
    second.Frame(0.1);
    // The new world must run at normal speed and not inherit the pause from the ad.
    EXPECT_EQ(second.clock().timeScale, 1);
    AdNetwork::ResetForTesting();
    Deployment::Reset();
}

}  // namespace
