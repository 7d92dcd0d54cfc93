// The painted face of a scoring target, drawn in code so that its rings sit exactly where the
// score changes: the centre (20), the thin near-miss ring (15), then 10 down to 1 outwards.
// Every ring carries its number and an outline, so it reads without telling colours apart.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"

namespace engine {
class Material;
class Texture;
}  // namespace engine

namespace windshot {

// Outer radius of each scoring zone as a fraction of the face radius, from the centre out:
// 20, 15, 10, 9, ..., 1. They follow the accuracy thresholds of the score table.
float ScoringZoneOuterRadius(int zoneIndex);
constexpr int kScoringZones = 12;

std::shared_ptr<engine::Texture> ScoringFaceTexture(int size = 1024);
// One lit material with that texture, shared by every face.
std::shared_ptr<engine::Material> ScoringFaceMaterial();

// Straw for hay bales and target bosses: pale gold with streaks of lighter and darker stalks.
std::shared_ptr<engine::Texture> StrawTexture(int size = 256);
std::shared_ptr<engine::Material> StrawMaterial();

// Put on a renderer: it draws straw.
class StrawPaint : public engine::Behaviour {
  public:
    void Awake() override;
};

// Put on a disc renderer: it draws the scoring face.
class ScoringFacePaint : public engine::Behaviour {
  public:
    void Awake() override;
};

}  // namespace windshot
