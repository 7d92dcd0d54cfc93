// Dialogs: sections that come up over a screen, either sliding in from where they park or
// scaling up in front of the camera. One shared record names the dialog shown last; key
// navigation of anything behind it is frozen while it is set.
#pragma once

#include <string>

#include "ui/generic_button.h"
#include "ui/screen_controller.h"

namespace windshot {

// What a dialog calls when one of its buttons is clicked: an operation (checked when the
// scene loads) on the components of the object with a tag.
struct DialogClosedTouchFunction {
    std::string functionName = "DialogClosed";
    std::string targetTag;
    float functionParameter = 0;
};

class GenericDialogController : public ScreenController {
  public:
    engine::Ref<engine::GameObject> mContinueButton;
    static inline bool isDialogVisible = false;
    bool hasButtonController = false;
    static inline engine::Ref<GenericDialogController> currentlyVisibleDialog;
    engine::Vector3 originalScaling{1};
    engine::Vector3 transformOriginalPosition{0};
    DialogClosedTouchFunction dialogClosedFunction;
    bool useSlidingAnimation = false;

    void Awake() override;
    void Start() override;
    void HandleButtonPreClick(GenericButton* button) override;
    void HandleButtonClick(GenericButton* button) override;
    // Replaces the section's per-frame step: Enter dismisses the recorded dialog when this one
    // has no navigation of its own.
    void Update() override;
    virtual void onShowingAnimationCompleted() {}
    using SectionController::Show;
    virtual void Show(bool shouldShow, bool shouldAdjustPosition);

    void SlideToShow();
    void SlideToHide();
    void SetText(const std::string&) {}
    void AdjustPositionForBannerAd() {}
    bool IsVisible() override { return isVisible; }
    void HideWithoutAnimation();
    void SetDialogVisibleFlags(bool shouldShow);
    static void DismissCurrentlyVisibleDialog();
    // At once, no tweens: renderers of `target` (the dialog when null) and its children,
    // the dialog's activation and the shared record.
    void ShowWithoutAnimation(bool shouldShow, engine::GameObject* target);

    // Clears the shared record (screens that start fresh call it).
    static void ClearVisibleDialogRecord();

  protected:
    // Sends the dialog's notification, when it names an operation and a tag.
    void SendClosedNotification();
};

class YesNoDialogController : public GenericDialogController {
  public:
    bool isYes = false;

    using GenericDialogController::Show;
    virtual void Show(bool shouldShow, bool shouldAdjustPosition, std::string text);
    void HandleButtonClick(GenericButton* button) override;
};

class CloseDialogButton : public RubberButton {
  public:
    engine::Ref<engine::GameObject> dialog;

    void DoneZoomOut() override;
    // From the keyboard it reports a click to its controller instead of closing.
    void HandleKeyDownFromNonTouch() override;
};

// Escape, pad B or the Back key close the recorded dialog, and nothing else: one press, one
// dialog. A scene without a dialog up ignores the key.
class BackKeyCloser : public engine::Behaviour {
  public:
    void Update() override;
    static bool BackKeyDown();
};

void RegisterDialogTypes();

}  // namespace windshot
