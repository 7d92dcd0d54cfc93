// What a screen's ad operations do: prepare ads when a screen starts, show or hide the
// banner, and the pacing rule that decides whether an interstitial may be shown now. The
// screen base calls these with its shared last-display time; nothing here keeps state.
//
// The pacing rule: no interstitial in the first 300 s of real time since start-up, then at
// most one per 240 s of game clock (which stands still while the game is paused), unless
// the caller skips both checks. A rewarded ad counts as an interstitial.
#pragma once

namespace windshot::ScreenAdRouting {

inline constexpr float kStartupGraceSeconds = 300;  // real time since start-up
inline constexpr float delayPerInterstitial = 240;  // game clock
// Out of 100: how often the second network is tried when ours has nothing loaded.
inline constexpr int kSecondNetworkShare = 80;

void SetupAds();
void ShowBannerAd(bool shouldBeOnTop);
void HideBannerAd();
void DisposeAllAds();
bool IsInterstitialOpen();
bool IsRewardAdAvailable();
// Records the game clock in `lastInterstitialDisplayTimeInSeconds`, then shows.
void ShowRewardAd(float& lastInterstitialDisplayTimeInSeconds);
// The pacing rule. True when the ad controller was asked to show; the time is then recorded.
bool ShowInterstitial(float& lastInterstitialDisplayTimeInSeconds,
                      bool shouldIgnoreLastDisplayTime = false);

}  // namespace windshot::ScreenAdRouting
