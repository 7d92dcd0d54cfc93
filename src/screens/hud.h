// Small pieces of the level's head-up display: the options button, score popups, a health
// bar that turns from green through yellow to red, and a P-key pause flag.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "ui/generic_button.h"
#include "ui/screen_controller.h"

namespace engine {
class Camera;
class ParticleSystem;
class SpriteRenderer;
class TextMesh;
}  // namespace engine

namespace windshot {

class OptionsButton : public RubberButton {
  public:
    engine::Ref<engine::GameObject> optionsDialog;

    void Awake() override;
    bool IsValidClick() override { return true; }
    // Opening the dialog is the level screen's answer to this button's name.
    void DoneZoomOut() override;
};

class ScorePopupItem : public engine::Behaviour {
  public:
    engine::Ref<engine::TextMesh> myTextMesh;
    engine::Ref<engine::TextMesh> myShadowTextMeshLeft;
    engine::Ref<engine::TextMesh> myShadowTextMeshRight;
    // When the next popup zooms in; popups made together appear 0.05 s apart.
    static inline float delay = 0;

    void Start() override;
    static void ResetDelay() { delay = 0; }
    void BringItForward(int score);
    void ZoomIn();
    void ZoomOut();
};

class HealthBar : public engine::Behaviour {
  public:
    float defaultValue = 100;
    float value = -999989888.0f;
    engine::Ref<engine::SpriteRenderer> bar;
    engine::Vector3 scalingFactor{1};
    engine::Color startColor{0, 1, 0, 1};
    engine::Color midColor{1, 235.0f / 255, 4.0f / 255, 1};
    engine::Color endColor{1, 0, 0, 1};

    void Awake() override;
    virtual void SetValue(int v);
    virtual void SetDefaultValue(int v);
    float GetDefaultValue() const { return defaultValue; }
    int GetPercentValue() const;
    virtual void UpdateBar();
};

class HealthTextBar : public HealthBar {
  public:
    using HealthBar::SetValue;
    void SetValue(std::string) {}
};

class Pauser : public engine::Behaviour {
  public:
    bool paused = false;
    void Update() override;
};

class GameScreenController;

// Pins the score, the options button, the distance bar and the keypad to the screen's edges,
// again whenever the screen size changes; each pass reports the bar started to the hub.
class TopBar : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> topBar;
    engine::Vector3 centerTopPosition{0};
    engine::Ref<engine::GameObject> keypad;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    bool DEBUG = true;
    engine::Vector3 scoreTextMeshOriginalScale{1};

    void Start() override;
    void Update() override;
    void AdjustPosition();
    void SetScore(int) {}
    void SetTime(float) {}
    void ZoomInScore() {}
    void ZoomOutScore() {}
    // How far in from the left edge a TV's overscan puts the options button, in the interface
    // camera's units; the HUD's labels keep the same margin (HudLayout::sideInsetPixels).
    static constexpr float kTvOffset = 1.5f;

  private:
    static constexpr float kEdgeMargin = 0.3f;
    float lastTopInset_ = 0;
    engine::Rect lastSafeArea_{0, 0, 0, 0};
};

// The other layout of the display: score left, level number centre, options right, health bar
// beside the options, one row below the safe area's top.
struct CustomAspect {
    float aspect = 0;
    float cameraSize = 0;
    float backgroundScale = 0;
    float topUIOffsetY = 0;
    float bottomUIOffsetY = 0;
};

class GameUI : public engine::Behaviour {
  public:
    engine::Vector3 centerTopPosition{0};
    engine::Ref<engine::Camera> cameraObject;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    engine::Ref<engine::GameObject> backgroundObject;
    engine::Ref<engine::GameObject> topUI;
    engine::Ref<engine::GameObject> bottomUI;
    std::vector<CustomAspect> customAspect;
    engine::Ref<engine::GameObject> topBar;

    void Start() override;
    void LateUpdate() override;
    void AdjustPosition();
};

// Boards that slide in from below, ignoring the time scale so they move while paused.
class PauseBoardController : public ScreenController {
  public:
    engine::Ref<GameScreenController> gameScreenController;
    void Awake() override;
    void Start() override {}
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void HandleButtonClick(GenericButton*) override {}
};

class WinBoardController : public ScreenController {
  public:
    engine::Ref<GameScreenController> gameScreenController;
    engine::Ref<engine::ParticleSystem> particle;
    engine::Ref<engine::Camera> activeCamera;
    engine::Vector3 cameraOriginalPosition{0};
    void Awake() override;
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowWithoutTween();
    void HandleButtonClick(GenericButton* button) override;
};

void RegisterHudTypes();

}  // namespace windshot
