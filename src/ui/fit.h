// Screen fitting: scale an object to the largest size that lies strictly inside the visible
// area (or its width), and two small input helpers: an immediate-mode button and four
// on-screen touch areas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class Texture;
}  // namespace engine

namespace windshot {

class FitToScreen : public engine::Behaviour {
  public:
    float lastScreenWidth = 0;
    float lastScreenHeight = 0;
    float maxScaling = 1;
    engine::Ref<engine::Camera> theCamera;

    // Steps of the search for the fitting scale.
    static constexpr float kScaleStep = 0.001f;

    void Awake() override;
    void Update() override;
    virtual void AdjustPositions();

    // The object's size: a child "FitBounds"'s 2D box, its own 2D box, its own 3D collider,
    // else (0, 0). Disabled colliders count (they are measured as if enabled).
    static engine::Vector2 MeasureBounds(engine::GameObject* object);
    // The scale the fits settle on, for sizes measured at scale 1.
    static float FitBoth(float myWidth, float myHeight, float targetWidth, float targetHeight,
                         float maxScaling);
    static float FitWidth(float myWidth, float targetWidth, float maxScaling);

  protected:
    // The visible area in world units (width, height) through theCamera.
    engine::Vector2 VisibleSize() const;
};

class FitWidthToScreen : public FitToScreen {
  public:
    void Awake() override;
    void Update() override;
    void AdjustPositions() override;
};

class GGUIButton : public engine::Behaviour, public engine::GuiListener {
  public:
    engine::Asset<engine::Texture> texture;
    std::string buttonText = "ButtonText";
    engine::Rect position{0, 0, 100, 40};

    void AddPressListener(std::function<void()> listener);
    void RemovePressListeners();
    bool hasPressListeners() const { return !pressListeners_.empty(); }
    void OnGUI() override;
    // What a press does: the log line and the listeners.
    void Press();

  private:
    std::vector<std::function<void()>> pressListeners_;
};

class TouchControl : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> guiLeft, guiRight, guiShoot, guiJump;
    engine::Ref<engine::Camera> guiCamera;
    float moveSpeed = 5, jumpForce = 50, maxJumpVelocity = 2;
    float jumpTouchButtonStartTime = 0;
    bool moveLeft = false, moveRight = false, doJump = false, doSmallJump = false;
    bool isFiring = false, shouldStopJump = false;
    engine::Vector3 bottomLeftPosition{0}, bottomRightPosition{0};

    void Start() override;
    void Update() override;
    void Show(bool shouldShow);
    void ShowFireButton(bool) {}
};

void RegisterFitTypes();

}  // namespace windshot
