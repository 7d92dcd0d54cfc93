// The click protocol: buttons report to a handler, which acts by the button's object name.
// SectionController is a handler that is also a part of a screen that slides in and out.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace windshot {

class GenericButton;
class ButtonController;

class IButtonHandler : public engine::Behaviour {
  public:
    // Declared for handlers; no button calls it.
    virtual bool HandleButtonDown(GenericButton* button);
    virtual void HandleButtonPreClick(GenericButton* button);
    virtual void HandleButtonClick(GenericButton* button);
    // True when the handler moved the focus itself, so navigation skips its own search.
    virtual bool HandleTabbingLeft(GenericButton* button);
    virtual bool HandleTabbingRight(GenericButton* button);
    virtual bool HandleTabbingUp(GenericButton* button);
    virtual bool HandleTabbingDown(GenericButton* button);
};

class SectionController : public IButtonHandler {
  public:
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    engine::Vector3 initialPosition{0};
    // One of this section's operations, run once before its first frame.
    std::string initialAction;
    float startDisplayTime = 0;
    engine::Ref<ButtonController> buttonController;
    engine::Ref<GenericButton> activeButton;

    SectionController();

    bool HandleButtonDown(GenericButton* button) override;
    void HandleButtonPreClick(GenericButton* button) override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
    bool HandleTabbingUp(GenericButton* button) override;
    bool HandleTabbingDown(GenericButton* button) override;

    // Records where the section rests while hidden.
    void Awake() override;
    // Schedules initialAction for the next scheduler pass.
    void Start() override;
    virtual void Hide();
    virtual void Deactivate();
    // Slides the section to the middle of the view; re-activates it in any case.
    virtual void Show();
    virtual void ActivateButtonController();
    // Lays the section out again whenever the screen size changed (the first frame always).
    void Update() override;
    virtual void AdjustPositions();
    virtual void onDoneHiding();
    virtual void onDoneShowing();
    virtual bool IsVisible();
    virtual void ShowTitleBoard();

    bool isVisible = true;
    bool isFirstAction = true;
};

void RegisterButtonHandlerTypes();

}  // namespace windshot
