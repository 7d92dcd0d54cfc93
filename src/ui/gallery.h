// The screen of the interface gallery: every widget of the kit on one screen, for manual
// checks and the end-to-end tests. It counts presses of its main button and opens dialogs.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace engine {
class TextMesh;
}

namespace windshot {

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
    engine::Ref<engine::TextMesh> statusLabel;

    void Start() override;
    void HandleButtonClick(GenericButton* button) override;
    // Kit buttons' action.
    void OnKitButton(std::string buttonName);
    // The dialogs' notification.
    void OnGalleryDialogClosed(float which);

  private:
    void ShowStatus();
};

void RegisterGalleryTypes();

}  // namespace windshot
