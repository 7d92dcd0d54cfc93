#include "screens/hud.h"

#include <cmath>
#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

void OptionsButton::Awake() {
    RubberButton::Awake();
    if (!optionsDialog)
        optionsDialog = gameObject()->world().FindIncludingInactive("OptionsDialog");
}

void OptionsButton::DoneZoomOut() {
    Log::Info("OptionsButton::DoneZoomOut");
}

void ScorePopupItem::Start() {
    delay = 0.05f;
    transform().SetLocalScale({0, 0, 1});
}

void ScorePopupItem::BringItForward(int score) {
    const std::string text = std::to_string(score);
    for (TextMesh* t : {myTextMesh.get(), myShadowTextMeshLeft.get(), myShadowTextMeshRight.get()})
        if (t) t->text = text;
    StartRoutine([](ScorePopupItem* self, float wait) -> Routine {
        co_await WaitForSeconds(wait);
        self->ZoomIn();
    }(this, delay));
    delay += 0.05f;
}

void ScorePopupItem::ZoomIn() {
    PlayInterfaceSound(&SoundFxManager::scoreSound);
    Tween::ScaleTo(gameObject(), {1, 1, 1}, 0.3f);
    Tween::MoveBy(gameObject(), {0, 1.05f, 0}, 1.0f);
    StartRoutine([](ScorePopupItem* self) -> Routine {
        co_await WaitForSeconds(0.3f);
        self->ZoomOut();
    }(this));
}

void ScorePopupItem::ZoomOut() {
    Tween::ScaleTo(gameObject(), {0, 0, 0}, 0.5f);
    gameObject()->world().Destroy(gameObject(), 0.2f);
}

void HealthBar::Awake() {
    if (Transform* t = transform().Find("Bar")) {
        bar = t->gameObject()->GetComponent<SpriteRenderer>();
        scalingFactor = t->localScale();
    }
}

void HealthBar::SetValue(int v) {
    value = static_cast<float>(v);
    UpdateBar();
}

void HealthBar::SetDefaultValue(int v) {
    defaultValue = static_cast<float>(v);
}

int HealthBar::GetPercentValue() const {
    return static_cast<int>(std::lround(value / defaultValue * 100));
}

void HealthBar::UpdateBar() {
    if (value < 0) value = 0;
    if (defaultValue <= 0 || !bar) return;
    const float half = defaultValue / 2;
    bar->color = value > half ? Color::Lerp(midColor, startColor, (value - half) / half)
                              : Color::Lerp(midColor, endColor, (half - value) / half);
    bar->transform().SetLocalScale({scalingFactor.x * value / defaultValue, 1, 1});
}

void Pauser::Update() {
    if (Input::GetKeyUp(KeyCode::P)) paused = !paused;
}

void RegisterHudTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUiTypes();
        Class<OptionsButton, RubberButton>("OptionsButton")
            .Field("optionsDialog", &OptionsButton::optionsDialog);
        using P = ScorePopupItem;
        Class<P, Behaviour>("ScorePopupItem")
            .Field("myTextMesh", &P::myTextMesh)
            .Field("myShadowTextMeshLeft", &P::myShadowTextMeshLeft)
            .Field("myShadowTextMeshRight", &P::myShadowTextMeshRight)
            .StaticField("delay", &P::delay)
            .StaticMethod("ResetDelay", &P::ResetDelay)
            .Method("BringItForward", &P::BringItForward)
            .Method("ZoomIn", &P::ZoomIn)
            .Method("ZoomOut", &P::ZoomOut);
        using H = HealthBar;
        Class<H, Behaviour>("HealthBar")
            .Field("defaultValue", &H::defaultValue)
            .Field("value", &H::value)
            .Field("bar", &H::bar)
            .Field("scalingFactor", &H::scalingFactor)
            .Field("startColor", &H::startColor)
            .Field("midColor", &H::midColor)
            .Field("endColor", &H::endColor)
            .Method("SetValue", static_cast<void (H::*)(int)>(&H::SetValue))
            .Method("SetDefaultValue", &H::SetDefaultValue)
            .Method("GetDefaultValue", &H::GetDefaultValue)
            .Method("GetPercentValue", &H::GetPercentValue)
            .Method("UpdateBar", &H::UpdateBar);
        Class<HealthTextBar, HealthBar>("HealthTextBar");
        Class<Pauser, Behaviour>("Pauser").Field("paused", &Pauser::paused);
    });
}

}  // namespace windshot
