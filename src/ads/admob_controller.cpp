/*
 * Requests, shows and disposes of banner, interstitial and rewarded ads, with static state that
 * the ad event handlers update. Each request runs Initialize first, builds an ad object or takes
 * the shared rewarded one, attaches the handlers and only then loads. Results come back later
 * through the handlers, which set flags that the next show or create call reads. The calls that
 * create or show ads for the game catch std::exception, so ad trouble stays out of its flow.
 * AdsController keeps a single holder object alive across scenes.
 */
#include "ads/admob_controller.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/deployment.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"

namespace windshot {

namespace Log = engine::Log;
using engine::Str;

namespace {
constexpr const char* kHandlerName = "AdMobController";
constexpr float kBannerRetrySeconds = 60;
// Measured from the latest request, not from the first of a group, since CreateFullscreen moves
// lastInterstitialTimestamp with each request.
constexpr float kInterstitialWindowSeconds = 180;
constexpr int kInterstitialsPerWindow = 5;

// Copied from strings rather than literals: GCC 12 warns falsely on short literal assigns.
const std::string kOnlyNonPersonalised = "1";
const std::string kPersonalisedAllowed = "0";

const char* Flag(bool b) {
    return b ? "True" : "False";
}
}  // namespace

// ---- Settings ----

void CorvelAdSettings::EnsureLoaded() {
    if (loaded_) return;
    const auto& ads = engine::Deployment::Get().ads;
    AdMobAndroidAppId = ads.androidAppId;
    AdMobIOSAppId = ads.iosAppId;
    AdMobAndroidBannerId = ads.androidBannerId;
    AdMobAndroidInterstitialId = ads.androidInterstitialId;
    AdMobAndroidRewardedId = ads.androidRewardedId;
    AdMobIOSBannerId = ads.iosBannerId;
    AdMobIOSInterstitialId = ads.iosInterstitialId;
    AdMobIOSRewardedId = ads.iosRewardedId;
    // Set last, so if reading the deployment throws, the next call reads it again.
    loaded_ = true;
}

void CorvelAdSettings::ResetForTesting() {
    loaded_ = false;
    EnsureLoaded();
}

// ---- Component ----

void AdMobController::Start() {
    Log::Info("AdMobController Started");
    engine::World::Current().DontDestroyOnLoad(gameObject());
    rewardBasedVideo = &engine::RewardBasedVideoAd::Instance();
}

void AdMobController::OnEnable() {
    Log::Info("AdMobController OnEnable");
}
void AdMobController::OnDisable() {
    Log::Info("AdMobController OnDisable");
}

// ---- Initialisation and consent ----

void AdMobController::Initialize() {
    // Meant to run before every request: the ids, the test devices and the network start-up each
    // have their own guard, while the consent step runs each time.
    CorvelAdSettings::EnsureLoaded();
    if (!settingsLoaded_) {
        testDevices = engine::Deployment::Get().ads.testDevices;
        settingsLoaded_ = true;
    }
    if (!isInitialized) {
        try {
            engine::AdNetwork::SetiOSAppPauseOnBackground(true);
            engine::AdNetwork::Initialize([](const engine::AdInitStatus&) {});
            rewardBasedVideo = &engine::RewardBasedVideoAd::Instance();
            engine::AdNetwork::SetRequestConfiguration({MAX_AD_CONTENT_RATING});
            // Reached only when the steps above succeeded. After an exception it stays false, so
            // the next request repeats the start-up, while this call still goes on to the consent
            // step.
            isInitialized = true;
        } catch (const std::exception& e) {
            Log::Warning(Str("AdMobController ERROR in Initialize() ", e.what()));
        }
    }
    // Every request starts here, so each carries the consent stored at that moment.
    SetConsent(engine::Prefs::GetString(GDPR_KEY, "npa"));
}

// Maps "npa" to "1" and other text to "0" for createAdRequest. Initialize calls this again with
// the stored value before each request, so a choice that should last must also be stored under
// GDPR_KEY. With nothing stored, "npa" applies.
void AdMobController::SetConsent(std::string new_consent) {
    Log::Info("AdMobController.SetConsent " + new_consent);
    npa = new_consent == "npa" ? kOnlyNonPersonalised : kPersonalisedAllowed;
}

void AdMobController::SetVolume(float volume) {
    try {
        engine::AdNetwork::SetApplicationVolume(volume);
    } catch (const std::exception&) {
    }
}

engine::AdRequest AdMobController::createAdRequest() {
    Log::Info(Str("AdMobController::createAdRequest TEST_MODE=", Flag(TEST_MODE), " npa = ", npa));
    engine::AdRequest::Builder builder;
    if (TEST_MODE) {
        builder.AddTestDevice("SIMULATOR");
        for (const std::string& id : testDevices)
            builder.AddTestDevice(id);
    } else if (ADD_TEST_DEVICES_IN_NON_TEST_MODE) {
        for (const std::string& id : testDevices)
            builder.AddTestDevice(id);
    }
    // The extra is sent only to restrict ads; with "0" the request carries no npa entry at all.
    if (npa == "1") builder.AddExtra("npa", "1");
    return builder.Build();
}

// ---- Banner ----

void AdMobController::ShowBannerAd() {
    ShowBanner(false);
}
void AdMobController::ShowTopBannerAd() {
    ShowBanner(true);
}

// Ends in one of three ways: the loaded banner is shown, a recent request is left to finish, or a
// new one is made. The app's wish is recorded before that choice, because HandleAdLoaded reads it
// when the banner arrives.
void AdMobController::ShowBanner(bool isTopBanner) {
    try {
        isBannerSetToVisibleByApp = true;
        // A loaded banner keeps its position; a new position needs a new request.
        if (isBannerLoaded) {
            ShowBannerView();
            return;
        }
        // Example: a request at 100 blocks another at 130, and one at 160 goes through. After
        // DisposeBannerAd there is no bannerView, so the wait does not apply.
        float now = engine::Time::time();
        // A request is still pending or has just failed.
        if (bannerView && lastBannerTimestamp != 0 &&
            now - lastBannerTimestamp < kBannerRetrySeconds)
            return;
        lastBannerTimestamp = now;
        RequestBanner(isTopBanner);
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::ShowBannerAd ERROR ", e.what()));
    }
    Log::Info("AdMobController::ShowBannerAd END");
}

void AdMobController::RequestBanner(bool isTopBanner) {
    Initialize();
    // The replacement has to load from scratch; with the flag still up, ShowBanner would show the
    // new view instead of waiting for it.
    isBannerLoaded = false;
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    const std::string& unit = TEST_MODE ? TEST_BANNER_ID : CorvelAdSettings::AdMobAndroidBannerId;
    if (isTopBanner) {
        engine::Rect safe = engine::Screen::safeArea();
        Log::Info(Str("AdMobController::RequestBanner Screen.height=", engine::Screen::height(),
                      " safeArea.height=", safe.height, " safeArea.yMax=", safe.yMax(),
                      " safeArea.yMin=", safe.y, " aspect=",
                      static_cast<float>(engine::Screen::width()) /
                          static_cast<float>(std::max(1, engine::Screen::height()))));
        // At the top of the safe area, so a notch or cut-out never covers it.
        engine::AdSize size =
            USE_ADAPTIVE_BANNER
                ? engine::AdSize::CurrentOrientationAnchoredAdaptive(engine::AdSize::kFullWidth)
                : engine::AdSize::SmartBanner();
        bannerView = std::make_shared<engine::BannerView>(unit, size, 0, 0);
    } else {
        bannerView = std::make_shared<engine::BannerView>(unit, engine::AdSize::SmartBanner(),
                                                          engine::AdPosition::Bottom);
    }
    engine::BannerView& b = *bannerView;
    // Handlers go on before LoadAd, so a result that arrives during the load call already finds
    // them.
    b.OnAdLoaded.Remove(kHandlerName);
    b.OnAdLoaded.Add(kHandlerName, HandleAdLoaded);
    b.OnAdFailedToLoad.Remove(kHandlerName);
    b.OnAdFailedToLoad.Add(kHandlerName, HandleAdFailedToLoad);
    b.OnAdOpening.Remove(kHandlerName);
    b.OnAdOpening.Add(kHandlerName, [] { Log::Info("AdMobController::HandleAdOpened"); });
    b.OnAdClosed.Remove(kHandlerName);
    b.OnAdClosed.Add(kHandlerName, [] { Log::Info("AdMobController::HandleAdClosed"); });
    b.OnAdLeavingApplication.Remove(kHandlerName);
    b.OnAdLeavingApplication.Add(kHandlerName,
                                 [] { Log::Info("AdMobController::HandleAdLeftApplication"); });
    b.LoadAd(createAdRequest());
}

void AdMobController::HideBannerAd() {
    try {
        // The flag holds the game's wish, not what is on screen. Lowering it matters even during a
        // load, since HandleAdLoaded then hides the banner on arrival.
        if (!isBannerSetToVisibleByApp) return;
        isBannerSetToVisibleByApp = false;
        if (!isInitialized) Initialize();
        HideBannerView();
    } catch (const std::exception&) {
    }
}

void AdMobController::HideBannerView() {
    try {
        if (bannerView) bannerView->Hide();
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::HideBannerView ERROR ", e.what()));
    }
}

void AdMobController::ShowBannerView() {
    try {
        if (bannerView) bannerView->Show();
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::ShowBannerView ERROR ", e.what()));
    }
}

void AdMobController::DisposeBannerAd() {
    try {
        // Hiding comes first, while the view still exists, and also lowers the app's wish. With
        // isBannerLoaded false and the view gone, the next ShowBanner makes a new request without
        // the 60 s wait.
        HideBannerAd();
        isBannerLoaded = false;
        if (bannerView) bannerView->Destroy();
        bannerView.reset();
    } catch (const std::exception&) {
    }
}

void AdMobController::HandleAdLoaded() {
    Log::Info("AdMobController::HandleAdLoaded");
    isBannerLoaded = true;
    // It finished loading after the game stopped wanting it.
    if (!isBannerSetToVisibleByApp) HideBannerView();
}

// Leaves the failed view in place, which is what makes ShowBanner hold off until 60 s after the
// request rather than ask again on each call.
void AdMobController::HandleAdFailedToLoad(const std::string& message) {
    Log::Info("AdMobController::HandleFailedToReceiveAd event received with message: " + message);
}

// ---- Interstitial ----

void AdMobController::CreateFullscreen() {
    try {
        float now = engine::Time::time();
        // Five requests at 10, 50, 90, 130 and 170 use up the allowance. An ask at 350 is 180
        // after the last, not more than the window, so the count stays at 5; at 351 it returns to
        // 0 and a used ad can be replaced.
        if (now - lastInterstitialTimestamp > kInterstitialWindowSeconds) {
            if (numOfTimesFullscreenIsLoaded != 0)
                Log::Info("Resetting numOfTimesFullscreenIsLoaded to 0");
            numOfTimesFullscreenIsLoaded = 0;
        }
        // RequestInterstitial destroys the current ad, so no request is made while that ad is on
        // screen.
        if (isInterstitialOpen) return;
        // A shown ad is replaced only within the allowance. Before the first request, or with no
        // ad object left, the count does not matter. An ad not yet shown, loaded or still loading,
        // is otherwise kept.
        if ((numOfTimesFullscreenIsLoaded <= kInterstitialsPerWindow - 1 &&
             hasShownTheCurrentlyLoadedInterstitial) ||
            lastInterstitialTimestamp == 0 || !interstitial) {
            RequestInterstitial();
            isInterstitialOpen = false;
            // Marks the new ad as unshown before it has loaded, so repeated calls do not replace a
            // load in progress.
            hasShownTheCurrentlyLoadedInterstitial = false;
            lastInterstitialTimestamp = now;
            ++numOfTimesFullscreenIsLoaded;
        }
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::CreateFullscreen ERROR ", e.what()));
    }
}

void AdMobController::RequestInterstitial() {
    Initialize();
    const std::string& unit =
        TEST_MODE ? TEST_INTERSTITIAL_ID : CorvelAdSettings::AdMobAndroidInterstitialId;
    if (interstitial) interstitial->Destroy();
    interstitial = std::make_shared<engine::InterstitialAd>(unit);
    engine::InterstitialAd& ad = *interstitial;
    ad.OnAdLoaded.Remove(kHandlerName);
    ad.OnAdLoaded.Add(kHandlerName, HandleInterstitialLoaded);
    ad.OnAdFailedToLoad.Remove(kHandlerName);
    ad.OnAdFailedToLoad.Add(kHandlerName, HandleInterstitialFailedToLoad);
    ad.OnAdOpening.Remove(kHandlerName);
    ad.OnAdOpening.Add(kHandlerName,
                       [] { Log::Info("AdMobController::HandleInterstitialOpened"); });
    ad.OnAdClosed.Remove(kHandlerName);
    ad.OnAdClosed.Add(kHandlerName, HandleInterstitialClosed);
    ad.OnAdLeavingApplication.Remove(kHandlerName);
    ad.OnAdLeavingApplication.Add(
        kHandlerName, [] { Log::Info("AdMobController::HandleInterstitialLeftApplication"); });
    ad.LoadAd(createAdRequest());
}

void AdMobController::ShowFullscreen() {
    try {
        // An ad is used once. If the current one has been used, this call prepares the next
        // instead, and nothing appears this time.
        if (hasShownTheCurrentlyLoadedInterstitial) {
            CreateFullscreen();
            return;
        }
        // Set even if the ad turns out not to be loaded. HandleInterstitialLoaded clears it when
        // the load finishes, so the ad can still be shown then.
        hasShownTheCurrentlyLoadedInterstitial = true;
        ShowInterstitial();
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::ShowFullscreen ERROR ", e.what()));
    }
}

void AdMobController::ShowInterstitial() {
    if (interstitial && interstitial->IsLoaded()) {
        // Raised before Show, so a close event arriving during the call would still have the last
        // word.
        isInterstitialOpen = true;
        interstitial->Show();
        // The network refuses while another full-screen ad is up; an open flag with no ad
        // behind it would keep the loading screen waiting for ever.
        if (engine::AdNetwork::fullScreenKind() != engine::AdKind::Interstitial) {
            isInterstitialOpen = false;
            Log::Info("AdMobController::ShowInterstitial the network did not open it");
        }
    } else {
        Log::Info("Interstitial is not ready yet.");
    }
}

bool AdMobController::IsFullscreenLoaded() {
    if (!interstitial) return false;
    try {
        return interstitial->IsLoaded();
    } catch (const std::exception&) {
        return false;
    }
}

void AdMobController::DisposeInterstitial() {
    try {
        if (interstitial) interstitial->Destroy();
    } catch (const std::exception&) {
    }
    // Outside the try block, so this state is reset even if Destroy throws. The missing ad and the
    // zero time each meet CreateFullscreen's condition for a new request.
    interstitial.reset();
    hasShownTheCurrentlyLoadedInterstitial = true;
    lastInterstitialTimestamp = 0;
}

void AdMobController::HandleInterstitialLoaded() {
    Log::Info("AdMobController::HandleInterstitialLoaded");
    hasShownTheCurrentlyLoadedInterstitial = false;
}

void AdMobController::HandleInterstitialFailedToLoad(const std::string& message) {
    try {
        // Dropped, so the next CreateFullscreen requests a new one whatever the counter says.
        // Freed when this handler returns; the network reads nothing of it afterwards.
        std::shared_ptr<engine::InterstitialAd> failed = std::move(interstitial);
        if (failed) failed->Destroy();
        Log::Info("AdMobController::HandleInterstitialFailedToLoad " + message);
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::HandleInterstitialFailedToLoad EXCEPTION ", e.what()));
    }
}

void AdMobController::HandleInterstitialClosed() {
    Log::Info("AdMobController::HandleInterstitialClosed");
    // While this was true CreateFullscreen returned early. The closed ad object stays until the
    // next request destroys it.
    isInterstitialOpen = false;
}

// ---- Rewarded video ----

void AdMobController::CreateRewardBasedVideo() {
    Log::Info("AdMobController::CreateRewardBasedVideo");
    try {
        RequestRewardBasedVideo();
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::CreateRewardBasedVideo ERROR ", e.what()));
    }
}

void AdMobController::RequestRewardBasedVideo() {
    Initialize();
    const std::string id = CorvelAdSettings::AdMobAndroidRewardedId;
    // An empty id switches rewarded video off, in test mode too.
    if (id.empty() || !rewardBasedVideo) return;
    if (IsRewardReady()) return;
    const std::string unit = TEST_MODE ? TEST_REWARDED_ID : id;
    engine::RewardBasedVideoAd& v = *rewardBasedVideo;
    // This object is the shared instance and outlives a request, so handlers from an earlier one
    // may still be attached. Removing each by name before adding it keeps an event from being
    // handled twice.
    v.OnAdLoaded.Remove(kHandlerName);
    v.OnAdLoaded.Add(kHandlerName, HandleRewardBasedVideoLoaded);
    v.OnAdFailedToLoad.Remove(kHandlerName);
    v.OnAdFailedToLoad.Add(kHandlerName, [](const std::string& m) {
        Log::Info("AdMobController::HandleRewardBasedVideoFailedToLoad " + m);
    });
    v.OnAdOpening.Remove(kHandlerName);
    v.OnAdOpening.Add(kHandlerName,
                      [] { Log::Info("AdMobController::HandleRewardBasedVideoOpened"); });
    v.OnAdStarted.Remove(kHandlerName);
    v.OnAdStarted.Add(kHandlerName,
                      [] { Log::Info("AdMobController::HandleRewardBasedVideoStarted"); });
    v.OnAdRewarded.Remove(kHandlerName);
    v.OnAdRewarded.Add(kHandlerName, HandleRewardBasedVideoRewarded);
    v.OnAdClosed.Remove(kHandlerName);
    v.OnAdClosed.Add(kHandlerName, HandleRewardBasedVideoClosed);
    v.OnAdLeavingApplication.Remove(kHandlerName);
    v.OnAdLeavingApplication.Add(
        kHandlerName, [] { Log::Info("AdMobController::HandleRewardBasedVideoLeftApplication"); });
    v.LoadAd(createAdRequest(), unit);
}

void AdMobController::ShowRewardVideo() {
    try {
        if (IsRewardReady()) rewardBasedVideo->Show();
    } catch (const std::exception&) {
    }
}

bool AdMobController::IsRewardReady() {
    // Null until Start or Initialize has fetched the shared instance, so asking early gives false
    // instead of dereferencing null.
    if (!rewardBasedVideo) {
        Log::Info("AdMobController::IsRewardReady no rewarded video");
        return false;
    }
    try {
        return rewardBasedVideo->IsLoaded();
    } catch (const std::exception&) {
        return false;
    }
}

void AdMobController::DisposeRewardBasedVideo() {
    Log::Info("AdMobController::DisposeRewardBasedVideo");
}

// The banner and interstitial steps catch their own std::exceptions, so trouble with the first
// does not stop the second from being dropped.
void AdMobController::DisposeAllAds() {
    DisposeBannerAd();
    DisposeRewardBasedVideo();
    DisposeInterstitial();
}

void AdMobController::HandleRewardBasedVideoLoaded() {
    Log::Info("AdMobController::HandleRewardBasedVideoLoaded");
    // A new video starts as unearned, so a reward from the previous one does not count for it.
    isRewardVideoCompleted = false;
}

void AdMobController::HandleRewardBasedVideoRewarded(const engine::AdReward& reward) {
    // Only remembered here; listeners learn of it when the video closes. The amount and type go no
    // further than the log.
    isRewardVideoCompleted = true;
    Log::Info(Str("AdMobController::HandleRewardBasedVideoRewarded amount=", reward.amount,
                  " type=", reward.type));
}

void AdMobController::HandleRewardBasedVideoClosed() {
    Log::Info("AdMobController::HandleRewardBasedVideoClosed");
    try {
        if (engine::World::HasCurrent()) {
            // Looked up at close time, so the listeners then in the world get the result. A video
            // closed early gives them OnRewardVideoIncomplete, then OnRewardVideoClosed.
            auto listeners = engine::World::Current().FindObjectsOfType<RewardAdListener>();
            for (RewardAdListener* l : listeners) {
                if (isRewardVideoCompleted)
                    l->OnRewardVideoCompleted();
                else
                    l->OnRewardVideoIncomplete();
                l->OnRewardVideoClosed();
            }
        }
        // Comes after the listeners, because the next video's load event clears the
        // isRewardVideoCompleted flag they are told from.
        RequestRewardBasedVideo();
    } catch (const std::exception& e) {
        Log::Warning(Str("AdMobController::HandleRewardBasedVideoClosed ERROR ", e.what()));
    }
}

// Puts the static state back so one test does not affect the next. Ads are destroyed before their
// pointers are dropped, and the next Initialize starts the network and reads the test devices
// again.
void AdMobController::ResetForTesting() {
    if (bannerView) bannerView->Destroy();
    bannerView.reset();
    if (interstitial) interstitial->Destroy();
    interstitial.reset();
    numOfTimesFullscreenIsLoaded = 0;
    hasShownTheCurrentlyLoadedInterstitial = true;
    USE_ADAPTIVE_BANNER = true;
    lastInterstitialTimestamp = 0;
    isInitialized = false;
    lastBannerTimestamp = 0;
    isInterstitialOpen = false;
    isBannerLoaded = false;
    rewardBasedVideo = nullptr;
    npa = kOnlyNonPersonalised;
    isBannerSetToVisibleByApp = false;
    TEST_MODE = false;
    ADD_TEST_DEVICES_IN_NON_TEST_MODE = true;
    MAX_AD_CONTENT_RATING = engine::MaxAdContentRating::PG;
    testDevices.clear();
    isRewardVideoCompleted = false;
    settingsLoaded_ = false;
    CorvelAdSettings::ResetForTesting();
}

// ---- The holder ----

void AdsController::Awake() {
    // The first holder stays. Another one that wakes, for example when its scene is loaded again,
    // destroys its own object and returns before touching _instance.
    if (_instance && _instance.get() != this) {
        engine::World::Current().Destroy(gameObject());
        return;
    }
    _instance = engine::Ref<AdsController>(this);
    engine::World::Current().DontDestroyOnLoad(gameObject());
}

}  // namespace windshot
