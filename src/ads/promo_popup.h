// The cross-promotion popup: the downloaded picture as a sprite that slides up from below the
// screen's lower safe edge. A tap on the picture (or Enter / pad A) opens the promotion's link
// and slides it away; its close icon (or Escape / pad B) only slides it away. While it is up it
// is in front (ui/modal.h): the screen behind neither navigates nor takes the pointer.
#pragma once

#include <string>

#include "engine/net/web_request.h"
#include "ui/screen_controller.h"

namespace engine {
class Texture;
}

namespace windshot {

class PromoPopupController : public ScreenController {
  public:
    static inline const std::string kObjectName = "PromoPopup";
    static inline const std::string kCloseIconName = "PromoCloseIcon";
    // Slide times and how far below the lower edge it rests while hidden.
    static constexpr float kSlideInSeconds = 3.2f;
    static constexpr float kSlideOutSeconds = 4.2f;
    static constexpr float kStartBelow = 30;
    static constexpr float kHiddenBelow = 50;
    // A picture larger than this (world units) is shown smaller, keeping its shape, so the
    // close icon stays on screen.
    static constexpr float kMaxWidth = 12, kMaxHeight = 4.5f;

    enum class State { Hidden, SlidingIn, Shown, SlidingOut };

    // The screens' hook: the popup "PromoPopup" of the scene shows `screen`'s promotion
    // (promoImage and promoURL), sliding up to rest on the screen's bottomPosition. False,
    // and nothing shown, when there is no popup or no picture (the download logged why).
    static bool ShowPromo(ScreenController& screen);

    // Its own creation step does nothing: no camera fitting, no anchors (bottomPosition
    // stays zero, so its hidden place is y = -50).
    void Awake() override {}
    // Hides itself at once; no music or ads (not a screen's first frame).
    void Start() override;
    void Update() override;
    void OnPointerUpAsButton() override;
    void HandleButtonClick(GenericButton* button) override;

    // Shows the picture and fits the collider and the close icon to it. False (one log line)
    // for an empty picture, which leaves the popup as it was.
    bool SetPromoImage(const engine::WebImage& image);
    void SetPromoLink(std::string url);
    // Slides up from `fromY` to `toY` (world y) and comes in front.
    void SlideIn(float fromY, float toY);
    // Out of view below, at once or sliding; it answers nothing from here on.
    void Hide(bool shouldUseTween);
    using SectionController::Hide;

    State state() const { return state_; }
    // Sliding in or shown: it answers taps and keys.
    bool IsUp() const { return state_ == State::SlidingIn || state_ == State::Shown; }
    // The picture's size in world units (zero before one is set).
    engine::Vector2 spriteSize() const { return spriteSize_; }

  private:
    void OpenLinkAndHide();
    State state_ = State::Hidden;
    engine::Vector2 spriteSize_{0};
    std::shared_ptr<engine::Texture> texture_;
};

void RegisterPromoPopupTypes();

}  // namespace windshot
