// The base of every screen, board and dialog: safe-area anchors, the screen's music, pause by
// time scale, volume handlers, and the ad operations, which go through one small interface
// so the ad network can be plugged in without touching the screens.
#pragma once

#include <memory>
#include <string>

#include "audio/sound_clip.h"
#include "engine/net/web_request.h"
#include "ui/button_handler.h"

namespace windshot {

class ScreenController;

// What the screens ask of the ads. The default does nothing and reports nothing available;
// the ad module installs its own with SetAdRouting.
class AdRouting {
  public:
    virtual ~AdRouting() = default;
    virtual void SetupAds(ScreenController&) {}
    virtual void ShowBannerAd(ScreenController&, bool /*shouldBeOnTop*/) {}
    virtual void HideBannerAd(ScreenController&) {}
    virtual void ShowInterstitial(ScreenController&, bool /*shouldIgnoreLastDisplayTime*/) {}
    virtual bool IsInterstitialOpen(ScreenController&) { return false; }
    virtual bool IsRewardAdAvailable(ScreenController&) { return false; }
    virtual void ShowRewardAd(ScreenController&) {}
    virtual void DisposeAllAds(ScreenController&) {}
};
// Replaces the routing (nullptr restores the do-nothing default).
void SetAdRouting(std::shared_ptr<AdRouting> routing);
AdRouting& CurrentAdRouting();

class ScreenController : public SectionController {
  public:
    SoundClip musicAudioClip;
    engine::Vector3 bottomPosition{0};
    engine::Vector3 topPosition{0};
    bool isPaused = false;
    float mOriginalTimeScale = 0;
    std::string promoURL;
    bool shouldShowSignupPopUp = false;
    bool isSignupPopUpOpen = false;
    float originalGUIWidth = 500;
    float originalGUIHeight = 300;
    engine::Vector3 guiScaleVector{0};
    float signupPopupWindowWidth = 300;
    float signupPopupWindowHeight = 250;
    std::string signupEmail;

    // Game-clock time of the last interstitial or rewarded ad, shared by every screen.
    static inline float lastInterstitialDisplayTimeInSeconds = 0;

    // Fits the main camera to 14:10 and records the safe area's lower and upper edges.
    void Awake() override;
    // Records the time scale, swaps in this screen's music, sets up ads.
    void Start() override;

    virtual void OnGDPRChanged(std::string choice);
    // Promotion and signup (src/ads/screen_promo.cpp). GetPromo asks the promotion host,
    // OnPromoLoaded counts the offer and downloads its image into promoImage, then
    // OnPromoImageLoaded gets the image's address (the picture itself is promoImage; empty
    // when it did not decode). Every request has a timeout; offline they fail at once.
    virtual void GetPromo(std::string appName, bool freeVersion, std::string os);
    virtual void OnPromoLoaded(std::string promoData);
    virtual void OnPromoImageLoaded(std::string imagePath);
    virtual void RegisterEmail(std::string email, std::string source);
    // The last promotion image downloaded, RGBA rows from the top.
    engine::WebImage promoImage;
    // Saves the settings store.
    void OnApplicationQuit() override;

    void Pause(bool shouldPause);
    bool IsPaused() const { return isPaused; }
    // Percent 0..100.
    void OnSoundVolumeChanged(float value);
    void OnMusicVolumeChanged(float value);
    void GetSoundVolumesFromPreference();
    void CheckForSpecialKeys() {}

    void SetupAds();
    void ShowBannerAd(bool shouldBeOnTop);
    void HideBannerAd();
    void ShowInterstitial();
    void ShowInterstitial(bool shouldIgnoreLastDisplayTime);
    bool IsInterstitialOpen();
    bool IsRewardAdAvailable();
    void ShowRewardAd();
    void DisposeAllAds();
};

void RegisterScreenTypes();

}  // namespace windshot
