// Small pieces the menu scenes are made of: a progress bar, and the title's moving backdrop
// (drifting clouds, a flag in the wind, a camera that slowly turns about the range).
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {
class TextMesh;
}

namespace windshot {

// A bar that fills from the left: `fill` is scaled along x to (value - minValue) / range and
// kept flush with the bar's left end; `label` (optional) shows the whole percentage.
class ProgressBar : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> fill;
    engine::Ref<engine::TextMesh> label;
    // Written before the percentage ("Loading 40%").
    std::string labelPrefix;
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    // The fill's length at full, in its parent's units.
    float fullLength = 1;

    void SetValue(float v);
    float Fraction() const;
    void Start() override;
};

// Moves along x at `speed` units a second and wraps from `maxX` back to `minX`.
class CloudDrift : public engine::Behaviour {
  public:
    float speed = 0.5f;
    float minX = -60;
    float maxX = 60;

    void Update() override;
};

// A flag of strips that ripple in the wind: each child turns about y by a sine wave, later
// strips behind earlier ones, so a wave runs down the cloth.
class FlagWave : public engine::Behaviour {
  public:
    float amplitude = 14;    // degrees
    float frequency = 1.6f;  // waves a second
    float phaseStep = 0.7f;  // radians from one strip to the next

    void Update() override;
};

// Turns about its own up axis.
class Spinner : public engine::Behaviour {
  public:
    float degreesPerSecond = 60;

    void Update() override;
};

// Circles a point at a fixed radius and height, always looking at it. With a sweep it swings
// to either side of its start angle and back instead of going round (at most
// degreesPerSecond), so the view keeps what it was set up to show.
class OrbitCamera : public engine::Behaviour {
  public:
    engine::Vector3 target{0, 1, 20};
    float radius = 26;
    float height = 4;
    float degreesPerSecond = 3;
    float startAngle = 180;
    float sweepDegrees = 0;

    void Update() override;
    void Start() override;

  private:
    void Place();
    float angle_ = 0;
    float phase_ = 0;
};

}  // namespace windshot
