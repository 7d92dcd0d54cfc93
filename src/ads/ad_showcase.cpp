#include "ads/ad_showcase.h"

#include "ads/ad_routing.h"
#include "engine/core/time.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "ui/modal.h"

namespace windshot {

void AdShowcase::Start() {
    ScreenAdRouting::SetupAds();
    ScreenAdRouting::ShowBannerAd(bannerOnTop);
}

void AdShowcase::Update() {
    // A screen that opens next would prepare the next interstitial; the range stays, so it
    // does that itself once the last one has closed.
    if (wasOpen_ && !ScreenAdRouting::IsInterstitialOpen()) ScreenAdRouting::SetupAds();
    if (forceInterstitialKey != engine::KeyCode::None &&
        engine::Input::GetKeyDown(forceInterstitialKey) && !Modal::IsOpen() &&
        !engine::GUI::textFieldEdited())
        ShowInterstitial(true);
    if (pacedCheckSeconds > 0) {
        sinceCheck_ += engine::Time::unscaledDeltaTime();
        if (sinceCheck_ >= pacedCheckSeconds) {
            sinceCheck_ = 0;
            ShowInterstitial(false);
        }
    }
    wasOpen_ = ScreenAdRouting::IsInterstitialOpen();
}

bool AdShowcase::ShowInterstitial(bool shouldIgnoreLastDisplayTime) {
    return ScreenAdRouting::ShowInterstitial(lastInterstitialDisplayTimeInSeconds,
                                             shouldIgnoreLastDisplayTime);
}

}  // namespace windshot
