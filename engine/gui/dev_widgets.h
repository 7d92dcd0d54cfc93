// Small ready-made GUI and camera components for sandboxes and tools.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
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

// The sandbox's bow: a click (or tap) not meant for the GUI shoots an arrow, tagged "Arrow",
// along the pointer ray. It falls under gravity and sticks where it meets the front face of
// an object tagged "Target" (a disc of `targetRadius` facing -Z) or the ground (y = 0).
// The sounds, when set, play through an AudioSource on the same object.
class SandboxShooter : public Behaviour {
public:
    float speed = 30;
    float gravity = 9.81f;
    float targetRadius = 1.1f;
    int maxArrows = 12;
    Asset<AudioClip> shootSound, targetSound, groundSound;
    void Update() override;
    // Shoots along a ray (the click does this with the pointer ray).
    void Shoot(const Ray& ray);
    int flying() const { return static_cast<int>(flights_.size()); }

private:
    void Play(const Asset<AudioClip>& clip);
    Vector3 LaunchDirection(const Vector3& from, const Vector3& aim) const;
    struct Flight {
        GameObject* arrow;
        Vector3 velocity;
    };
    std::vector<Flight> flights_;
    std::vector<GameObject*> arrows_;
};

// Registers these with the reflection (once).
void RegisterGuiTypes();

}  // namespace engine
