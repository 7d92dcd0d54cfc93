// Key, remote and pad navigation for one section: a focus moves along the links drawn between
// buttons, Enter activates it. A touch or click anywhere switches it off until a direction
// key is used again.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace engine {
class TextMesh;
}

namespace windshot {

class GenericButton;

class ButtonController : public engine::Behaviour {
  public:
    std::vector<engine::Ref<GenericButton>> listOfButtons;
    engine::Ref<GenericButton> activeButton;
    float previousXAxisValue = 0;
    float previousYAxisValue = 0;
    bool isControllerAvailable = true;
    bool isTouchDetected = false;
    float lastJoystickMoveTime = 0;
    engine::Ref<engine::TextMesh> hTextMesh;
    engine::Ref<engine::TextMesh> vTextMesh;

    // How long a held direction waits before the focus moves again.
    static constexpr float kRepeatDelay = 0.2f;

    void Awake() override;
    void Start() override;
    void HandleButtonClick(GenericButton* button);
    void OnApplicationQuit() override;
    void Update() override;

    void AddButtons(engine::GameObject* container);
    void SetActiveButton(GenericButton* button);
    void UnhighlightAll();
    GenericButton* FindActive(const std::vector<engine::Ref<GenericButton>>& candidates,
                              bool shouldSetAsActive);

  private:
    static float Now();
    bool FrozenByDialog() const;
    bool hiddenWhileFrozen_ = false;
};

void RegisterButtonControllerTypes();

}  // namespace windshot
