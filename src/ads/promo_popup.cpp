/*
 * Turns a downloaded picture into a sprite and moves it on and off the screen by tweens, with
 * state_ recording where it stands. ShowPromo takes the link, builds the sprite and then slides it
 * in, in that order, because the resting height depends on the sprite's size. The tap,
 * close-button and key handlers act only in SlidingIn or Shown. Hide leaves those states at once,
 * so a second press during the slide out does nothing. SlideIn's Modal::Open is matched by Hide's
 * Modal::Close.
 */
#include "ads/promo_popup.h"

#include <algorithm>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/tween/tween.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

namespace Log = engine::Log;
using engine::Vector2;
using engine::Vector3;

bool PromoPopupController::ShowPromo(ScreenController& screen) {
    engine::GameObject* object = engine::World::Current().Find(kObjectName);
    auto* popup = object ? object->GetComponent<PromoPopupController>() : nullptr;
    if (!popup) {
        Log::Warning("PromoPopupController::ShowPromo no " + kObjectName + " in the scene");
        return false;
    }
    // An empty picture was logged where it was downloaded; showing nothing says the rest.
    if (screen.promoImage.empty()) return false;
    popup->promoURL = screen.promoURL;
    if (!popup->SetPromoImage(screen.promoImage)) return false;
    // The sprite's pivot is its centre, so adding half its height puts its lower edge on the
    // bottom. With bottom -5 and a picture 4 units high it travels from y -35 to y -3.
    float bottom = screen.bottomPosition.y;
    popup->SlideIn(bottom - kStartBelow, bottom + popup->spriteSize().y / 2);
    return true;
}

// Hides without a tween, which also stops and undoes a slide begun before this step.
void PromoPopupController::Start() {
    Log::Info("PromoPopupController::Start");
    Hide(false);
}

bool PromoPopupController::SetPromoImage(const engine::WebImage& image) {
    Log::Info("PromoPopupController::SetPromoImage");
    // Four bytes per pixel: a 100 by 50 picture needs 20000. A shorter buffer would make the row
    // copy below read past its end. Returning here leaves the previous sprite, size and texture
    // untouched.
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) *
                                                   static_cast<std::size_t>(image.height) * 4) {
        Log::Warning("PromoPopupController::SetPromoImage no picture to show");
        return false;
    }
    auto texture = std::make_shared<engine::Texture>(image.width, image.height);
    texture->name = "promo";
    texture->wrapMode = engine::TextureWrap::Clamp;
    texture->filterMode = engine::FilterMode::Bilinear;
    // The download's rows run from the top, a texture's from the bottom.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    auto& pixels = texture->pixels();
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(row * y), row,
                    pixels.begin() + static_cast<std::ptrdiff_t>(row * (image.height - 1 - y)));
    texture->Apply();
    texture_ = texture;
    float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    // The largest value wins, so both limits hold and the shape is kept. 1800 by 900 pixels gives
    // max(100, 150, 200) = 200, hence 9 by 4.5 units; 600 by 300 stays at 100 and shows as 6 by 3.
    float ppu = std::max({100.0f, w / kMaxWidth, h / kMaxHeight});
    auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, w, h), {0.5f, 0.5f}, ppu);
    if (auto* renderer = GetComponent<engine::SpriteRenderer>()) renderer->SetSprite(sprite);
    spriteSize_ = sprite.worldSize();
    if (auto* box = GetComponent<engine::BoxCollider2D>()) box->size = spriteSize_;
    // The icon sits on the top edge, 80% of the way from the centre to the right side: (3.6, 2.25)
    // for a 9 by 4.5 sprite. Its depth is kept.
    if (engine::GameObject* icon = DirectChild(gameObject(), kCloseIconName)) {
        engine::Transform& t = icon->transform();
        t.SetLocalPosition({0.8f * spriteSize_.x / 2, spriteSize_.y / 2, t.localPosition().z});
    }
    return true;
}

void PromoPopupController::SetPromoLink(std::string url) {
    promoURL = std::move(url);
}

void PromoPopupController::SlideIn(float fromY, float toY) {
    Vector3 p = transform().position();
    transform().SetPosition({p.x, fromY, p.z});
    state_ = State::SlidingIn;
    Modal::Open(this, gameObject());
    // Unscaled, so it moves over a paused screen too.
    engine::Tween::MoveTo(gameObject(), {p.x, toY, p.z}, kSlideInSeconds)
        .OnlyAxes("y")
        .Ease("easeInOutExpo")
        .IgnoreTimeScale()
        .OnComplete([this] {
            // Hide may have run during the slide; the check keeps this completion from marking a
            // leaving popup as shown.
            if (state_ == State::SlidingIn) state_ = State::Shown;
        });
}

void PromoPopupController::Hide(bool shouldUseTween) {
    Modal::Close(this);
    Vector3 p = transform().position();
    Vector3 target{p.x, bottomPosition.y - kHiddenBelow, p.z};
    if (!shouldUseTween) {
        // A slide still running would otherwise carry the popup away from the place set next.
        engine::Tween::Stop(gameObject());
        transform().SetPosition(target);
        state_ = State::Hidden;
        return;
    }
    state_ = State::SlidingOut;
    engine::Tween::MoveTo(gameObject(), target, kSlideOutSeconds)
        .OnlyAxes("y")
        .Ease("easeInOutBounce")
        .IgnoreTimeScale()
        .OnComplete([this] {
            if (state_ == State::SlidingOut) state_ = State::Hidden;
        });
}

void PromoPopupController::OpenLinkAndHide() {
    Log::Info("PromoPopupController::OnMouseUp " + promoURL);
    // The platform's opener refuses anything but a plain web or store link.
    engine::Platform::OpenURL(promoURL);
    Hide(true);
}

void PromoPopupController::OnPointerUpAsButton() {
    bool up = state_ == State::SlidingIn || state_ == State::Shown;
    if (!up || !Modal::InFront(gameObject())) return;
    OpenLinkAndHide();
}

void PromoPopupController::HandleButtonClick(GenericButton* button) {
    // Clicks from buttons with another name are ignored.
    if (!button || button->name() != kCloseIconName) return;
    if (state_ != State::SlidingIn && state_ != State::Shown) return;
    Log::Info("PromoPopupController::HandleButtonClick " + button->name());
    Hide(true);
}

void PromoPopupController::Update() {
    // Hidden or on its way out it answers nothing; behind something else, neither.
    if ((state_ != State::SlidingIn && state_ != State::Shown) || !Modal::IsFront(this)) return;
    // When both keys go down in one frame, closing wins and the link stays unopened.
    if (BackKeyCloser::BackKeyDown())
        Hide(true);
    else if (ActivationKeyDown())
        OpenLinkAndHide();
}

void RegisterPromoPopupTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using C = PromoPopupController;
        RegisterUiTypes();
        // The class also brings in SectionController::Hide, so the cast selects the bool overload
        // for registration.
        engine::Class<C, ScreenController>("PromoPopupController")
            .Method("SetPromoLink", &C::SetPromoLink)
            .Method("Hide", static_cast<void (C::*)(bool)>(&C::Hide))
            .Method("SlideIn", &C::SlideIn)
            .Method("IsUp", &C::IsUp);
    });
}

}  // namespace windshot
