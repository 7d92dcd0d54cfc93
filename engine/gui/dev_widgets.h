// Small ready-made GUI and camera components for sandboxes and tools.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"

namespace engine {

// A window in a corner of the 480 x 320 canvas with the frame time and the draw counts.
class FrameStatsWindow : public Behaviour, public GuiListener {
public:
    std::string title = "Frame";
    Rect rect{8, 8, 132, 52};
    void OnGUI() override;

private:
    float smoothed_ = 0;
};

// Turns its object with the "Horizontal"/"Vertical" axes (keys, pad sticks) and by dragging
// the pointer or a finger; pitch stays inside +-maxPitch degrees.
class FreeLookCamera : public Behaviour {
public:
    float turnSpeed = 90;      // degrees a second at full axis
    float dragDegrees = 0.25f; // degrees per pixel dragged
    float maxPitch = 80;
    void Start() override;
    void Update() override;

private:
    float yaw_ = 0, pitch_ = 0;
    bool dragging_ = false;
    Vector2 last_{0};
};

// Registers these with the reflection (once).
void RegisterGuiTypes();

}  // namespace engine
