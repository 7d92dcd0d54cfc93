// The small movers that dress the gallery's stages: windmills, turning beams and effects,
// falling leaves, drifting debris, scrolling water, a gentle wiggle.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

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
// defaults come back when the stage goes.
class StageLighting : public engine::Behaviour {
  public:
    engine::Color skyTopColor{0.35f, 0.6f, 0.92f, 1};
    engine::Color skyHorizonColor{0.85f, 0.92f, 1, 1};
    engine::Color skyGroundColor{0.4f, 0.42f, 0.4f, 1};
    engine::Color ambientSkyColor{0.6f, 0.7f, 0.85f, 1};
    engine::Color ambientGroundColor{0.35f, 0.3f, 0.25f, 1};
    float ambientIntensity = 1;
    bool fog = false;
    engine::Color fogColor{0.5f, 0.5f, 0.55f, 1};
    float fogDensity = 0.01f;
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace windshot
