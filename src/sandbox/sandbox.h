// The practice range's stand-in bow and camera, until the game's own bow and aiming land.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"
#include "engine/math/math.h"
#include "ui/screen_controller.h"

namespace windshot {

// Turns its object with the "Horizontal"/"Vertical" axes (keys, pad sticks) and by dragging
// the pointer or a finger; pitch stays inside +-maxPitch degrees.
class FreeLookCamera : public engine::Behaviour {
  public:
    float turnSpeed = 90;       // degrees a second at full axis
    float dragDegrees = 0.25f;  // degrees per pixel dragged
    float maxPitch = 80;
    void Start() override;
    void Update() override;

  private:
    float yaw_ = 0, pitch_ = 0;
    bool dragging_ = false;
    engine::Vector2 last_{0};
};

// The range's bow: a click (or tap) not meant for the GUI shoots an arrow, tagged "Arrow",
// along the pointer ray. It falls under gravity and sticks where it meets the front face of
// an object tagged "Target" (a disc of `targetRadius` facing -Z) or the ground (y = 0).
// The sounds, when set, play through an AudioSource on the same object.
class SandboxShooter : public engine::Behaviour {
  public:
    float speed = 30;
    float gravity = 9.81f;
    float targetRadius = 1.1f;
    int maxArrows = 12;
    engine::Asset<engine::AudioClip> shootSound, targetSound, groundSound;
    void Update() override;
    // Shoots along a ray (the click does this with the pointer ray).
    void Shoot(const engine::Ray& ray);
    int flying() const { return static_cast<int>(flights_.size()); }

  private:
    void Play(const engine::Asset<engine::AudioClip>& clip);
    engine::Vector3 LaunchDirection(const engine::Vector3& from, const engine::Vector3& aim) const;
    struct Flight {
        engine::GameObject* arrow;
        engine::Vector3 velocity;
    };
    std::vector<Flight> flights_;
    std::vector<engine::GameObject*> arrows_;
};

// Two buttons in the range's corner that lead on until the title screen exists: the first
// archery level and the target gallery. Keys L and G do the same.
class RangeMenu : public engine::Behaviour, public engine::GuiListener {
  public:
    std::string levelScene = "GameScene1";
    std::string galleryScene = "Title";
    void Update() override;
    void OnGUI() override;
};

// The range as a screen, until the title screen offers these: O asks the deployment's
// promotion host for a promotion and shows it in the scene's "PromoPopup"; M opens the
// mailing-list signup window. Its anchors come from the interface camera ("GUICamera"), which
// draws the popup over the range; the range's own camera is left as it is.
class RangeScreen : public ScreenController {
  public:
    std::string promoAppName = "windshot";
    bool promoFreeVersion = true;
    std::string promoOs = "android";
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnPromoImageLoaded(std::string imagePath) override;

  private:
    engine::Ref<engine::GameObject> hint_;
};

// Registers them with the reflection so scenes can name them. Idempotent.
void RegisterSandboxTypes();

}  // namespace windshot
