/*
 * Shared helpers for sound, template copies and GUI text, which keep no state of their own.
 * UseCanvas and UsePixels do change the GUI matrix, which later drawing goes by, so a screen picks
 * its units before it draws.
 */
#include "gallery/gallery_util.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace windshot::gallery {

void PlayClip(engine::GameObject* host, const Clip& clip) {
    if (!host || !clip) return;
    auto* player = host->GetComponent<engine::AudioSource>();
    // A player made here is kept and found again by the next call; playOnAwake is cleared so that
    // it makes no sound by itself.
    if (!player) {
        player = host->AddComponent<engine::AudioSource>();
        player->playOnAwake = false;
    }
    player->PlayOneShot(clip);
}

void PlayRandom(engine::GameObject* host, const ClipPool& pool) {
    if (pool.empty()) return;
    PlayClip(
        host,
        pool[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))]);
}

engine::GameObject* CopyOf(engine::GameObject* original, const engine::Vector3& position,
                           const engine::Quaternion& rotation, engine::Transform* parent) {
    if (!original) return nullptr;
    engine::GameObject* copy =
        engine::World::Current().Instantiate(*original, position, rotation, parent);
    // A copy of an inactive template would otherwise stay inactive.
    copy->SetActive(true);
    return copy;
}

engine::Color MedalColour(int medalIndex) {
    switch (medalIndex) {
        case 0:
            return {1, 1, 0, 1};
        case 1:
            return {0.4f, 0.4f, 0.4f, 1};
        default:
            return {0.6f, 0.4f, 0.2f, 1};
    }
}

void UseCanvas() {
    // The axes scale apart: a 960 x 480 screen gives 2 across and 1.5 down.
    engine::GUI::SetMatrix(engine::GUI::ScaleMatrix(engine::Screen::width() / 480.0f,
                                                    engine::Screen::height() / 320.0f));
}

void UsePixels() {
    engine::GUI::SetMatrix(engine::GUI::ScaleMatrix(1, 1));
}

void ShadowLabel(const engine::Rect& r, const std::string& text, const engine::GuiStyle& style) {
    engine::GuiStyle dark = style;
    dark.background = false;
    const float a = style.textColor.a * 0.75f;
    dark.textColor = {0.05f, 0.04f, 0.08f, a};
    // A sixteenth of the font size, at least 1: size 32 shifts the shadow by 2, size 12 by 1.
    const float off = std::max(1.0f, style.fontSize / 16.0f);
    engine::GUI::Label(engine::Rect(r.x + off, r.y + off, r.width, r.height), text, dark);
    engine::GUI::Label(r, text, style);
}

engine::GuiStyle Tinted(const engine::GuiStyle& style, const engine::Color& colour) {
    engine::GuiStyle s = style;
    s.textColor = colour;
    return s;
}

std::string AccuracyText(float shots, float hits, float accuracy) {
    // Equal counts leave first, as the two-digit cut below would turn 100 into 10.
    if (shots == hits) return shots > 0 ? "100%" : "0%";
    // The decimal text cut to its whole digits (66.67 reads 66, 5.5 reads 5).
    std::string text = std::to_string(accuracy);
    std::size_t digits = accuracy >= 10 ? 2 : 1;
    return text.substr(0, std::min(digits, text.size())) + "%";
}

}  // namespace windshot::gallery
