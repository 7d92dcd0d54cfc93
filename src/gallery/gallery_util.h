// Small pieces the gallery's components share: playing clips from pools, the medal colours
// and the 480 x 320 canvas every gallery screen draws on.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/gui/gui.h"
#include "engine/math/math.h"

namespace windshot::gallery {

using Clip = engine::Asset<engine::AudioClip>;
using ClipPool = std::vector<Clip>;

// Plays the clip once through a player on `host` (added when it has none). Nothing for an
// empty clip.
void PlayClip(engine::GameObject* host, const Clip& clip);
// A random clip of the pool; nothing for an empty pool.
void PlayRandom(engine::GameObject* host, const ClipPool& pool);

// A live copy of a template (templates are kept inactive), or nullptr without one.
engine::GameObject* CopyOf(engine::GameObject* original, const engine::Vector3& position,
                           const engine::Quaternion& rotation, engine::Transform* parent = nullptr);

// Plays a clip of the object's Animation by name, from its beginning when `restart`.
void PlayAnimation(engine::GameObject* object, const std::string& clip, bool restart);

// Gold, silver, bronze text colours, by PlayerStats::MedalIndex.
engine::Color MedalColour(int medalIndex);

// GUI units are the 480 x 320 canvas, stretched to the screen.
void UseCanvas();
// GUI units are screen pixels.
void UsePixels();
// A label with a soft dark copy underneath, so white text reads over a bright sky too.
void ShadowLabel(const engine::Rect& r, const std::string& text, const engine::GuiStyle& style);

// `style` with its text colour replaced.
engine::GuiStyle Tinted(const engine::GuiStyle& style, const engine::Color& colour);

// The accuracy text of the results: "100%" / "0%" when every shot (or none) hit, else the
// whole number's first one or two digits.
std::string AccuracyText(float shots, float hits, float accuracy);

}  // namespace windshot::gallery
