// The game's only contact with the ad network: one banner, one interstitial and the
// network's rewarded video, the player's consent on every request, banner requests spaced
// out and interstitial reloads limited. Everything is static; screens reach it through the
// ad routing (ad_routing.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/behaviour.h"

namespace windshot {

// The ad network's identifiers. Their values are deployment settings (assets/deployment.yaml,
// ads.*), read on first use.
class CorvelAdSettings {
  public:
    static inline std::string AdMobAndroidAppId;
    static inline std::string AdMobIOSAppId;
    static inline std::string AdMobAndroidBannerId;
    static inline std::string AdMobAndroidInterstitialId;
    static inline std::string AdMobAndroidRewardedId;
    static inline std::string AdMobIOSBannerId;
    static inline std::string AdMobIOSInterstitialId;
    static inline std::string AdMobIOSRewardedId;

    // Fills the fields from the deployment settings once (again after ResetForTesting).
    static void EnsureLoaded();
    static void ResetForTesting();

  private:
    static inline bool loaded_ = false;
};

// Scene objects that want to hear how a rewarded video ended derive from this.
class RewardAdListener : public engine::Behaviour {
  public:
    virtual void OnRewardVideoCompleted() {}
    virtual void OnRewardVideoClosed() {}
    virtual void OnRewardVideoIncomplete() {}
};

class AdMobController : public engine::Behaviour {
  public:
    static inline const std::string TEST_BANNER_ID = "ca-app-pub-3940256099942544/6300978111";
    static inline const std::string TEST_INTERSTITIAL_ID = "ca-app-pub-3940256099942544/1033173712";
    static inline const std::string TEST_REWARDED_ID = "ca-app-pub-3940256099942544/5224354917";
    static inline const std::string GDPR_KEY = "GDPR_npa";

    static inline int numOfTimesFullscreenIsLoaded = 0;
    static inline bool hasShownTheCurrentlyLoadedInterstitial = true;
    static inline bool USE_ADAPTIVE_BANNER = true;
    static inline float lastInterstitialTimestamp = 0;
    static inline bool isInitialized = false;
    static inline float lastBannerTimestamp = 0;
    static inline std::shared_ptr<engine::BannerView> bannerView;
    static inline std::shared_ptr<engine::InterstitialAd> interstitial;
    static inline bool isInterstitialOpen = false;
    static inline bool isBannerLoaded = false;
    static inline engine::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    static inline std::string npa = "1";
    static inline bool isBannerSetToVisibleByApp = false;
    static inline bool TEST_MODE = false;
    static inline bool ADD_TEST_DEVICES_IN_NON_TEST_MODE = true;
    static inline engine::MaxAdContentRating MAX_AD_CONTENT_RATING = engine::MaxAdContentRating::PG;
    // The developers' test devices (deployment setting ads.testDevices, up to ten).
    static inline std::vector<std::string> testDevices;
    static inline bool isRewardVideoCompleted = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Initialize();
    static void SetConsent(std::string new_consent);
    static void SetVolume(float volume);
    static int GetAdHeight() { return 0; }
    static void ShowBannerAd();
    static void ShowTopBannerAd();
    static void HideBannerAd();
    static void DisposeBannerAd();
    static void CreateFullscreen();
    static void ShowFullscreen();
    static bool IsFullscreenLoaded();
    static bool IsFullscreenReady() { return IsFullscreenLoaded(); }
    static bool IsInterstitialOpen() { return isInterstitialOpen; }
    static void DisposeInterstitial();
    static void CreateRewardBasedVideo();
    static void ShowRewardVideo();
    static bool IsRewardReady();
    static void DisposeRewardBasedVideo();
    static void DisposeAllAds();

    // The request every load carries: test devices and the consent extra.
    static engine::AdRequest createAdRequest();

    // Statics back to a fresh process (and the banner and interstitial dropped); tests only.
    static void ResetForTesting();

  private:
    static void RequestBanner(bool isTopBanner);
    static void RequestInterstitial();
    static void RequestRewardBasedVideo();
    static void ShowInterstitial();
    static void HideBannerView();
    static void ShowBannerView();
    static void ShowBanner(bool isTopBanner);

    static void HandleAdLoaded();
    static void HandleAdFailedToLoad(const std::string& message);
    static void HandleInterstitialLoaded();
    static void HandleInterstitialFailedToLoad(const std::string& message);
    static void HandleInterstitialClosed();
    static void HandleRewardBasedVideoLoaded();
    static void HandleRewardBasedVideoRewarded(const engine::AdReward& reward);
    static void HandleRewardBasedVideoClosed();

    static inline bool settingsLoaded_ = false;
};

// The second interstitial network's place: nothing is connected behind it.
class VideoAdsController : public engine::Behaviour {
  public:
    static bool IsFullscreenLoaded() { return false; }
    static void LoadFullscreen() {}
    static void ShowFullscreen() {}
    static void HideBannerAd() {}
    static void ShowTopBannerAd() {}
    static void ShowBannerAd() {}
};

// The persistent ad holder; its flag marks an ad on screen (nothing sets it).
class AdsController : public engine::Behaviour {
  public:
    static inline engine::Ref<AdsController> _instance;
    static inline bool isAdVisible = false;
    static AdsController* Instance() { return _instance.get(); }
    void Awake() override;
};

// Idempotent.
void RegisterAdsGameTypes();

}  // namespace windshot
