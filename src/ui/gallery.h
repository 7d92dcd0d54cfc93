// The screen of the interface gallery: every widget of the kit on one screen, for manual
// checks and the end-to-end tests. It counts presses of its main button, opens the dialogs,
// and hands the keys to the row of pages when the focus moves down into it.
#pragma once

#include <string>

#include "ui/dialog.h"
#include "ui/planes.h"

namespace engine {
class TextMesh;
}

namespace windshot {

class ButtonController;

// A swiping row whose keys work only while the gallery has handed them over; swipes by
// pointer work always.
class GallerySwipingPlane : public SwipingPlane {
  public:
    bool keysActive = false;
    bool keysJustHandedOver = false;
    void Update() override;
};

class UiGalleryController : public ScreenController {
  public:
    int pressCount = 0;
    // The last kit button whose action reached the screen, and the last click reported.
    std::string lastAction;
    std::string lastClicked;
    // The answer of the last yes/no question: "yes", "no" or empty.
    std::string lastAnswer;
    int dialogsClosed = 0;
    engine::Ref<GenericDialogController> scaleDialog;
    engine::Ref<GenericDialogController> slideDialog;
    engine::Ref<YesNoDialogController> yesNoDialog;
    engine::Ref<GallerySwipingPlane> pages;
    engine::Ref<engine::TextMesh> statusLabel;

    void Start() override;
    // Keeps the screen centred on the safe area.
    void AdjustPositions() override;
    void Update() override;
    void HandleButtonClick(GenericButton* button) override;
    // Down from the bottom row of buttons goes into the pages.
    bool HandleTabbingDown(GenericButton* button) override;
    // Kit buttons' action.
    void OnKitButton(std::string buttonName);
    // The dialogs' notification.
    void OnGalleryDialogClosed(float which);
    void EnterPages();
    void LeavePages();

  private:
    void ShowStatus();
    ButtonController* Navigation();
    engine::Ref<GenericButton> returnTo_;
};

void RegisterUiGalleryTypes();

}  // namespace windshot
