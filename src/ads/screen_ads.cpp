/*
 * Passes each screen's ad calls on to the functions of ScreenAdRouting. The adapter has no state
 * of its own and ignores which screen is calling; the interstitial and reward calls add the
 * display time held by ScreenController.
 */
#include "ads/screen_ads.h"

#include "ads/ad_routing.h"

namespace windshot {
namespace {

// Every screen shares the base's pacing time, so an interstitial on one screen delays the next
// on any other.
class ScreenAds : public AdRouting {
  public:
    void SetupAds(ScreenController&) override { ScreenAdRouting::SetupAds(); }
    void ShowBannerAd(ScreenController&, bool shouldBeOnTop) override {
        ScreenAdRouting::ShowBannerAd(shouldBeOnTop);
    }
    void HideBannerAd(ScreenController&) override { ScreenAdRouting::HideBannerAd(); }
    void ShowInterstitial(ScreenController&, bool shouldIgnoreLastDisplayTime) override {
        // The flag goes through unchanged; comparing against the last display time is left to
        // ScreenAdRouting.
        ScreenAdRouting::ShowInterstitial(ScreenController::lastInterstitialDisplayTimeInSeconds,
                                          shouldIgnoreLastDisplayTime);
    }
    bool IsInterstitialOpen(ScreenController&) override {
        return ScreenAdRouting::IsInterstitialOpen();
    }
    bool IsRewardAdAvailable(ScreenController&) override {
        return ScreenAdRouting::IsRewardAdAvailable();
    }
    void ShowRewardAd(ScreenController&) override {
        ScreenAdRouting::ShowRewardAd(ScreenController::lastInterstitialDisplayTimeInSeconds);
    }
    void DisposeAllAds(ScreenController&) override { ScreenAdRouting::DisposeAllAds(); }
};

}  // namespace

// The class is hidden in the unnamed namespace, so other files obtain it here, as the base type.
// Each call makes a new object, and with no members any two are interchangeable.
std::shared_ptr<AdRouting> MakeScreenAdRouting() {
    return std::make_shared<ScreenAds>();
}

}  // namespace windshot
