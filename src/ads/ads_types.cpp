/*
 * Publishes the ad classes to the engine's reflection by name, with the fields and operations that
 * may be reached that way. Registration runs once per process, starting with the engine, consent
 * and popup types. Static members are registered by address, so a name refers to the same variable
 * the C++ code uses, not to a copy. Private run state, ad handles and test resets are left out. No
 * ad is requested or shown here.
 */
#include <mutex>

#include "ads/ad_routing.h"
#include "ads/ad_showcase.h"
#include "ads/admob_controller.h"
#include "ads/gdpr_dialog.h"
#include "ads/promo_popup.h"
#include "engine/ads/ads.h"
#include "engine/core/reflect.h"

namespace windshot {

// A second caller on another thread waits until the first has finished, so nobody returns to a
// half-filled registry. If the lambda throws, the flag stays unset and the next call runs the
// whole list again.
void RegisterAdsGameTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Behaviour;
        using engine::Class;
        // The engine's types go first because the classes below name Behaviour as a base and an
        // engine enum as a field type. RegisterConsentTypes has its own once flag, so an earlier
        // direct call does no harm. None of these calls may lead back to RegisterAdsGameTypes:
        // entering call_once again on the same flag would deadlock.
        engine::RegisterCoreTypes();
        engine::RegisterAdsTypes();
        RegisterConsentTypes();
        RegisterPromoPopupTypes();

        using S = CorvelAdSettings;
        // No base is given, as this is a plain class and not a component. The ids are empty
        // strings until EnsureLoaded has run, which is why it is registered beside them.
        Class<CorvelAdSettings>("CorvelAdSettings")
            .StaticField("AdMobAndroidAppId", &S::AdMobAndroidAppId)
            .StaticField("AdMobIOSAppId", &S::AdMobIOSAppId)
            .StaticField("AdMobAndroidBannerId", &S::AdMobAndroidBannerId)
            .StaticField("AdMobAndroidInterstitialId", &S::AdMobAndroidInterstitialId)
            .StaticField("AdMobAndroidRewardedId", &S::AdMobAndroidRewardedId)
            .StaticField("AdMobIOSBannerId", &S::AdMobIOSBannerId)
            .StaticField("AdMobIOSInterstitialId", &S::AdMobIOSInterstitialId)
            .StaticField("AdMobIOSRewardedId", &S::AdMobIOSRewardedId)
            .StaticMethod("EnsureLoaded", &S::EnsureLoaded);

        using L = RewardAdListener;
        // These pointers name virtual methods, so a call through them reaches the override of the
        // derived listener.
        Class<RewardAdListener, Behaviour>("RewardAdListener")
            .Method("OnRewardVideoCompleted", &L::OnRewardVideoCompleted)
            .Method("OnRewardVideoClosed", &L::OnRewardVideoClosed)
            .Method("OnRewardVideoIncomplete", &L::OnRewardVideoIncomplete);

        // The banner, interstitial and rewarded-video handles are the network's objects, not
        // values; their state is read through the operations below.
        using A = AdMobController;
        // isInterstitialOpen is the field and IsInterstitialOpen the operation returning it; the
        // two differ only in the case of the first letter.
        Class<AdMobController, Behaviour>("AdMobController")
            .StaticField("numOfTimesFullscreenIsLoaded", &A::numOfTimesFullscreenIsLoaded)
            .StaticField("hasShownTheCurrentlyLoadedInterstitial",
                         &A::hasShownTheCurrentlyLoadedInterstitial)
            .StaticField("USE_ADAPTIVE_BANNER", &A::USE_ADAPTIVE_BANNER)
            .StaticField("lastInterstitialTimestamp", &A::lastInterstitialTimestamp)
            .StaticField("isInitialized", &A::isInitialized)
            .StaticField("lastBannerTimestamp", &A::lastBannerTimestamp)
            .StaticField("isInterstitialOpen", &A::isInterstitialOpen)
            .StaticField("isBannerLoaded", &A::isBannerLoaded)
            .StaticField("npa", &A::npa)
            .StaticField("isBannerSetToVisibleByApp", &A::isBannerSetToVisibleByApp)
            .StaticField("TEST_MODE", &A::TEST_MODE)
            .StaticField("ADD_TEST_DEVICES_IN_NON_TEST_MODE", &A::ADD_TEST_DEVICES_IN_NON_TEST_MODE)
            .StaticField("MAX_AD_CONTENT_RATING", &A::MAX_AD_CONTENT_RATING)
            .StaticField("testDevices", &A::testDevices)
            .StaticField("isRewardVideoCompleted", &A::isRewardVideoCompleted)
            .StaticMethod("Initialize", &A::Initialize)
            .StaticMethod("SetConsent", &A::SetConsent)
            .StaticMethod("SetVolume", &A::SetVolume)
            .StaticMethod("GetAdHeight", &A::GetAdHeight)
            .StaticMethod("ShowBannerAd", &A::ShowBannerAd)
            .StaticMethod("ShowTopBannerAd", &A::ShowTopBannerAd)
            .StaticMethod("HideBannerAd", &A::HideBannerAd)
            .StaticMethod("DisposeBannerAd", &A::DisposeBannerAd)
            .StaticMethod("CreateFullscreen", &A::CreateFullscreen)
            .StaticMethod("ShowFullscreen", &A::ShowFullscreen)
            .StaticMethod("IsFullscreenLoaded", &A::IsFullscreenLoaded)
            .StaticMethod("IsFullscreenReady", &A::IsFullscreenReady)
            .StaticMethod("IsInterstitialOpen", &A::IsInterstitialOpen)
            .StaticMethod("DisposeInterstitial", &A::DisposeInterstitial)
            .StaticMethod("CreateRewardBasedVideo", &A::CreateRewardBasedVideo)
            .StaticMethod("ShowRewardVideo", &A::ShowRewardVideo)
            .StaticMethod("IsRewardReady", &A::IsRewardReady)
            .StaticMethod("DisposeRewardBasedVideo", &A::DisposeRewardBasedVideo)
            .StaticMethod("DisposeAllAds", &A::DisposeAllAds);

        using V = VideoAdsController;
        // The operations are empty and IsFullscreenLoaded answers false, so a caller by name finds
        // nothing loaded.
        Class<VideoAdsController, Behaviour>("VideoAdsController")
            .StaticMethod("IsFullscreenLoaded", &V::IsFullscreenLoaded)
            .StaticMethod("LoadFullscreen", &V::LoadFullscreen)
            .StaticMethod("ShowFullscreen", &V::ShowFullscreen)
            .StaticMethod("HideBannerAd", &V::HideBannerAd)
            .StaticMethod("ShowTopBannerAd", &V::ShowTopBannerAd)
            .StaticMethod("ShowBannerAd", &V::ShowBannerAd);

        Class<AdsController, Behaviour>("AdsController")
            .StaticField("_instance", &AdsController::_instance)
            .StaticField("isAdVisible", &AdsController::isAdVisible)
            .StaticMethod("Instance", &AdsController::Instance);

        using D = AdShowcase;
        // The time is static and shared by all showcases, while the three fields belong to one
        // component. With pacedCheckSeconds at 30, an interstitial that has become due can wait up
        // to about 30 s for the next ask.
        Class<AdShowcase, Behaviour>("AdShowcase")
            .Field("bannerOnTop", &D::bannerOnTop)
            .Field("pacedCheckSeconds", &D::pacedCheckSeconds)
            .Field("forceInterstitialKey", &D::forceInterstitialKey)
            .StaticField("lastInterstitialDisplayTimeInSeconds",
                         &D::lastInterstitialDisplayTimeInSeconds)
            .Method("ShowInterstitial", &D::ShowInterstitial);
    });
}

}  // namespace windshot
