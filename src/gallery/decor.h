// The small movers that dress the gallery's stages: windmills, turning beams and effects,
// falling leaves, drifting debris, scrolling water, a gentle wiggle.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/render/renderers.h"

namespace windshot {

class Windmill : public engine::Behaviour {
  public:
    int direction = 1;
    void Start() override;
    void Update() override;
};

class TrapDoorRotate : public engine::Behaviour {
  public:
    void Start() override;
};

class TurnBeam : public engine::Behaviour {
  public:
    void Start() override;
    void Update() override;
};

class TurnEffect : public engine::Behaviour {
  public:
    void Start() override;
    void Update() override;
};

class TargetRotate : public engine::Behaviour {
  public:
    void Start() override;
};

class Leaf : public engine::Behaviour {
  public:
    void Start() override;
};

class SpawnLeaves : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> leaf;
    float nextLeaf = 0;
    void Start() override;
    void Update() override;
};

class SpawnDebris : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> debris;
    float nextDebris = 0;
    void Update() override;
};

class MoveDebris : public engine::Behaviour {
  public:
    void Update() override;
};

class ScrollWater : public engine::Behaviour {
  public:
    void Update() override;
};

class SinusWiggle : public engine::Behaviour {
  public:
    bool animate = true;
    float timeFactor = 0.5f;
    float multiplier = 5;
    void Update() override;
};

class HideOnStart : public engine::Behaviour {
  public:
    void Start() override;
};

class Projectile : public engine::Behaviour {};

// Widens the camera's view on narrow screens (a 4:3 tablet) so a menu's `width` world units at
// `distance` ahead always fit; never narrower than the field of view the scene gave it.
class FitCameraWidth : public engine::Behaviour {
  public:
    float width = 15;
    float distance = 10;
    float baseFieldOfView = 0;  // the scene's, taken at start
    void Start() override;
    void LateUpdate() override;
};

// The sky, ambient light and fog of a stage (evening and night versions of a place); the
// defaults come back when the stage goes. The engine's environment with a stage's defaults.
class StageLighting : public engine::RenderEnvironment {
  public:
    StageLighting();
};

}  // namespace windshot
