// The practice range's ads, until the screens that own them exist: a banner when the range
// opens and interstitials by the pacing rule, checked every so often, or at once by a key.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/input/key_codes.h"

namespace windshot {

class AdShowcase : public engine::Behaviour {
  public:
    // Shared by every showcase, like the screens' own last-display time.
    static inline float lastInterstitialDisplayTimeInSeconds = 0;

    bool bannerOnTop = true;
    // Real seconds between two asks of the pacing rule; 0 never asks.
    float pacedCheckSeconds = 30;
    // Shows a loaded interstitial now, skipping the pacing rule (a developer's key).
    engine::KeyCode forceInterstitialKey = engine::KeyCode::I;

    void Start() override;
    void Update() override;

    // The pacing rule, as a screen asks it; true when an interstitial was asked to show.
    bool ShowInterstitial(bool shouldIgnoreLastDisplayTime);

  private:
    float sinceCheck_ = 0;
    bool wasOpen_ = false;
};

}  // namespace windshot
