// Buttons in the world: a collider, optional child layers ("Text", "Highlighter",
// "DownState", "DisabledState") and a controller that decides what a click means. A button on
// a container plane hands its pointer events to the plane, so a drag that starts on a button
// still moves the plane under it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace windshot {

class IButtonHandler;
class PassThroughPlane;

class GenericButton : public engine::Behaviour {
  public:
    // Receives this button's events. Any screen, board or dialog; empty means the component
    // of the scene object "ScreenController", found at the first frame.
    engine::Ref<IButtonHandler> mController;
    std::string mLabel;
    engine::Vector3 mClickWorldPosition{0};
    engine::Vector2 mClickScreenPosition{0};
    bool mIsClicked = false;
    engine::Ref<PassThroughPlane> mContainerPlane;
    bool isEnabled = true;
    engine::Ref<engine::GameObject> highlighter;
    engine::Ref<engine::GameObject> downStateLayer;
    // Navigation candidates in each direction, in priority order.
    std::vector<engine::Ref<GenericButton>> tabbingLeft, tabbingRight, tabbingUp, tabbingDown;
    bool isMouseDown = false;

    engine::Plane mHitPlane;
    float mMouseDownTime = 0;
    // Largest distance (world units on the button's plane) from the press point this press.
    float mDragMaxDistance = 0;

    void Start() override;
    void Awake() override;
    virtual void Highlight();
    virtual void Unhighlight();
    // The pointer steps: press, drag (each frame while held), release, leaving the collider.
    void OnPointerDown() override;
    void OnPointerDrag() override;
    virtual bool IsValidClick();
    // Enter or pad A while focused.
    virtual void HandleKeyDownFromNonTouch();
    virtual bool HandleTabbingLeft();
    virtual bool HandleTabbingRight();
    virtual bool HandleTabbingUp();
    virtual bool HandleTabbingDown();
    void OnPointerUp() override;
    void OnPointerExit() override;

    void SetText(const std::string& text);
    engine::Vector3 GetHitPoint();
    engine::Vector2 GetScreenHitPoint();
    void ShowDownState();
    void HideDownState();
    // The press's click, 0.05 s of game time after it (at once while the game is paused).
    void InvokeClickHandler();
    void Enable(bool shouldEnable);
    bool IsEnabled() const { return isEnabled; }
};

// A button that plays a short elastic zoom and the click sound on release; derived buttons
// act in DoneZoomOut.
class RubberButton : public GenericButton {
  public:
    float mDelay = 0.1f;
    engine::Vector3 mOriginalScale{1};

    void Start() override;
    void OnPointerUp() override;
    void HandleKeyDownFromNonTouch() override;
    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual void DoneZoomOut();
};

// The kit's everyday button: a rubber button that, when its zoom ends, calls `action` (an
// operation name, checked when the scene loads) on its controller's object with the
// button's name. Pointer, touch and keys all end there.
class ActionButton : public RubberButton {
  public:
    std::string action;

    void DoneZoomOut() override;
};

// A large plane behind buttons that takes over their pointer events.
class PassThroughPlane : public engine::Behaviour {
  public:
    engine::Plane planeHit;

    void Start() override;
    // The plane's own pointer steps; empty here.
    void OnPointerDown() override {}
    void OnPointerDrag() override {}
    void OnPointerUp() override {}
    virtual void MouseUpFromButton();
    virtual void MouseDownFromButton();
    virtual void MouseDragFromButton();
    engine::Vector3 GetHitPoint();
};

void RegisterButtonTypes();

}  // namespace windshot
