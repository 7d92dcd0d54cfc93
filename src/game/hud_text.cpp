/*
 * Writes HUD text and fits the labels to the current screen. HudLayout records the labels' scene
 * values once in Start; Apply derives live sizes, offsets and positions from those records, and
 * LateUpdate calls it again when the screen height, safe area or an inset changes. The three small
 * label behaviours poll the GameController in LateUpdate, so they need no events and cope with
 * there being no controller.
 */
#include "game/hud_text.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/renderers.h"
#include "game/game_controller.h"
#include "game/level_data.h"

namespace windshot {

bool SetObjectText(engine::GameObject* object, std::string_view text) {
    if (!object) return false;
    if (auto* label = object->GetComponent<engine::TextLabel>()) {
        label->text = std::string(text);
        return true;
    }
    if (auto* mesh = object->GetComponent<engine::TextMesh>()) {
        mesh->text = std::string(text);
        return true;
    }
    return false;
}

// Looks for the components in the same order as SetObjectText, so an object with both gives back
// what was last written.
std::string GetObjectText(engine::GameObject* object) {
    if (!object) return {};
    if (auto* label = object->GetComponent<engine::TextLabel>()) return label->text;
    if (auto* mesh = object->GetComponent<engine::TextMesh>()) return mesh->text;
    return {};
}

namespace {
// The walk starts at the object itself and tests root before stopping, so an Animation on root
// excludes every label below it.
bool UnderAnimation(engine::GameObject* o, engine::GameObject* root) {
    for (engine::Transform* t = &o->transform(); t; t = t->parent()) {
        if (t->gameObject()->GetComponent("Animation")) return true;
        if (t->gameObject() == root) break;
    }
    return false;
}
}  // namespace

void HudLayout::Start() {
    for (auto* label : gameObject()->GetComponentsInChildren<engine::TextLabel>(true)) {
        if (UnderAnimation(label->gameObject(), gameObject())) continue;
        // Apply overwrites the label, so the scene values are kept here; scaling from live values
        // would compound at each resize.
        bases_.push_back({label, label->position, label->pixelOffset, label->fontSize});
    }
    Apply();
}

void HudLayout::LateUpdate() {
    if (engine::Screen::height() != appliedHeight_ || engine::Screen::safeArea() != appliedFor_ ||
        topInsetPixels != appliedInset_ || sideInsetPixels != appliedSideInset_)
        Apply();
}

void HudLayout::Apply() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    engine::Rect safe = engine::Screen::safeArea();
    if (safe.width <= 0 || safe.height <= 0) safe = {0, 0, w, h};
    appliedFor_ = safe;
    appliedHeight_ = engine::Screen::height();
    appliedInset_ = topInsetPixels;
    appliedSideInset_ = sideInsetPixels;
    safe.height = std::max(1.0f, safe.height - std::max(0.0f, topInsetPixels));
    // At most a quarter goes from each side, which leaves the labels at least half the width.
    const float side = std::clamp(sideInsetPixels, 0.0f, 0.25f * safe.width);
    safe.x += side;
    safe.width -= 2 * side;
    if (w <= 0 || h <= 0) return;
    const float scale = referenceHeight > 0 ? h / referenceHeight : 1;
    for (const Base& b : bases_) {
        auto* label = static_cast<engine::TextLabel*>(b.label.get());
        if (!label) continue;
        // With a reference of 720, a screen 1080 high gives scale 1.5, so size 20 becomes 30.
        label->fontSize = b.fontSize * scale;
        label->pixelOffset = b.pixelOffset * scale;
        label->position = {(safe.x + b.position.x * safe.width) / w,
                           (safe.y + b.position.y * safe.height) / h};
    }
}

void TotalScoreLabel::LateUpdate() {
    if (GameController* c = GameController::Find())
        SetObjectText(gameObject(), prefix + std::to_string(c->GetTotalScore()));
}

void ArrowCountLabel::LateUpdate() {
    GameController* c = GameController::Find();
    if (!c || !c->currentLevelData) return;
    const int n = c->currentLevelData->numberOfArrows;
    const int now = c->currentArrowNumber;
    // With three arrows, number 3 shows "3/3" after the prefix and number 4 clears the text.
    SetObjectText(gameObject(),
                  now >= 1 && now <= n ? engine::Str(prefix, now, "/", n) : std::string());
}

void ArrowScoreSlot::LateUpdate() {
    GameController* c = GameController::Find();
    const bool shown = c && c->currentLevelData && c->currentLevelData->numberOfArrows >= arrow;
    if (auto* label = GetComponent<engine::TextLabel>()) label->SetEnabled(shown);
    if (auto* mesh = GetComponent<engine::TextMesh>()) mesh->SetEnabled(shown);
}

}  // namespace windshot
