// The base of every screen, board and dialog: safe-area anchors, the screen's music, pause by
// time scale, volume handlers, and the ad operations, which go through one small interface
// so the ad network can be plugged in without touching the screens.
#pragma once

#include <memory>
#include <string>

#include "audio/sound_clip.h"
#include "engine/gui/gui.h"
#include "engine/net/web_request.h"
#include "ui/button_handler.h"

namespace engine {
class Camera;
}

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
    engine::GuiSkin guiSkin = DefaultSignupSkin();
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

    // The mailing-list signup window (src/ui/screen_signup.cpp). OpenSignupPopup raises
    // shouldShowSignupPopUp and isSignupPopUpOpen (what a screen's "SignupButton" does) and
    // puts the window in front of the screen; it is drawn in the GUI pass while
    // shouldShowSignupPopUp. Keys, a remote or a pad walk the field and the two buttons,
    // Enter or pad A presses, Escape or pad B cancels.
    void OpenSignupPopup();
    void DrawSignupWindow();
    // The two answers, as their buttons give them.
    void CancelSignup();
    void SubmitSignup();
    static inline const std::string kSignupSource = "glade_runner";
    static constexpr int kSignupEmailMaxLength = 30;
    // The window's look: the kit's paper, ink and orange.
    static engine::GuiSkin DefaultSignupSkin();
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

  protected:
    // bottomPosition and topPosition: the safe area's lower and upper edge through `camera`
    // (nothing without one).
    void MeasureSafeEdges(engine::Camera* camera);
    // The window's content, in window coordinates.
    void ShowSignupGUI(int windowID);

  private:
    friend class SignupWindow;
    friend void RegisterScreenTypes();
    void CloseSignupPopupFlag();
    // Where the keys are in the window: nothing, the field, Cancel, "Sign me up!".
    enum class SignupFocus { None, Field, Cancel, Send };
    SignupFocus signupFocus_ = SignupFocus::None;
    float signupAxisX_ = 0, signupAxisY_ = 0;
    void FocusSignup(SignupFocus focus);
    void UpdateSignupKeys();
};

// Draws a screen's signup window and takes its keys; OpenSignupPopup adds it to the screen's
// object. A separate component so that screens without the window add no GUI work.
class SignupWindow : public engine::Behaviour, public engine::GuiListener {
  public:
    engine::Ref<ScreenController> screen;
    void Update() override;
    void OnGUI() override;
    // A window that goes with its scene leaves no GUI focus behind for the next one.
    void OnDestroy() override;
    // Above the screens' own GUI, below full-screen ads.
    int guiLayer() const override { return 100; }
};

void RegisterScreenTypes();

}  // namespace windshot
