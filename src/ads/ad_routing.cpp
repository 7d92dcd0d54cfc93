/*
 * Passes a screen's ad requests to the ad controllers and decides when an interstitial may appear.
 * Calls into a controller are wrapped to catch std::exception, so a failing ad leaves the screen
 * running. ShowInterstitial applies the pacing rule, tries AdMob first and then perhaps the second
 * network, and writes the shared time only on the AdMob path. ShowRewardAd writes the same time,
 * which ties the two ad kinds together.
 */
#include "ads/ad_routing.h"

#include <exception>

#include "ads/admob_controller.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace windshot::ScreenAdRouting {

namespace Log = engine::Log;
using engine::Str;

void SetupAds() {
    try {
        AdMobController::CreateFullscreen();
    } catch (const std::exception&) {
    }
    // A try block of its own, so a failed interstitial request does not keep the rewarded video
    // from being requested.
    try {
        AdMobController::CreateRewardBasedVideo();
    } catch (const std::exception&) {
    }
}

void ShowBannerAd(bool shouldBeOnTop) {
    Log::Info("ScreenController::ShowBannerAd");
    try {
        if (shouldBeOnTop)
            AdMobController::ShowTopBannerAd();
        else
            AdMobController::ShowBannerAd();
    } catch (const std::exception&) {
    }
}

void HideBannerAd() {
    try {
        AdMobController::HideBannerAd();
    } catch (const std::exception&) {
    }
    Log::Info("********** ScreenController::HideBannerAd");
}

void DisposeAllAds() {
    try {
        AdMobController::DisposeAllAds();
    } catch (const std::exception&) {
    }
}

bool IsInterstitialOpen() {
    return AdMobController::isInterstitialOpen;
}

bool IsRewardAdAvailable() {
    try {
        return AdMobController::IsRewardReady();
    } catch (const std::exception&) {
        return false;
    }
}

void ShowRewardAd(float& lastInterstitialDisplayTimeInSeconds) {
    lastInterstitialDisplayTimeInSeconds = engine::Time::time();
    try {
        AdMobController::ShowRewardVideo();
    } catch (const std::exception&) {
    }
}

bool ShowInterstitial(float& lastInterstitialDisplayTimeInSeconds,
                      bool shouldIgnoreLastDisplayTime) {
    float now = engine::Time::time();
    float delta = now - lastInterstitialDisplayTimeInSeconds;
    float sinceStartup = engine::Time::realtimeSinceStartup();
    Log::Info(Str("InterstitialRoutine now=", now,
                  " lastInterstitialDisplayTimeInSeconds=", lastInterstitialDisplayTimeInSeconds,
                  " delta=", delta, " realtimeSinceStartup=", sinceStartup,
                  " shouldIgnoreLastDisplayTime=", shouldIgnoreLastDisplayTime));
    if (!shouldIgnoreLastDisplayTime) {
        if (sinceStartup < kStartupGraceSeconds) return false;
        // With the last show at 300, a game clock of 500 gives 200 and is refused; 540 gives
        // exactly 240 and passes.
        if (delta < delayPerInterstitial) return false;
    }
    Log::Info("InterstitialRoutine picking interstitial");
    try {
        if (AdMobController::IsFullscreenLoaded()) {
            AdMobController::ShowFullscreen();
        } else {
            // Drawn only when AdMob has nothing loaded: a draw of 79 goes on to ask the second
            // network, 80 skips it.
            int draw = engine::Random::Range(0, 100);
            if (draw < kSecondNetworkShare && VideoAdsController::IsFullscreenLoaded()) {
                VideoAdsController::ShowFullscreen();
                return false;  // this network's shows are not timed
            }
            // Returning before the time is written lets the next paced ask try again at once.
            if (!AdMobController::IsFullscreenLoaded()) return false;
            AdMobController::ShowFullscreen();
        }
    } catch (const std::exception&) {
        return false;
    }
    lastInterstitialDisplayTimeInSeconds = now;
    return true;
}

}  // namespace windshot::ScreenAdRouting
