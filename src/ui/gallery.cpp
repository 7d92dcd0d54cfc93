#include "ui/gallery.h"

#include "engine/core/log.h"
#include "engine/render/renderers.h"

namespace windshot {

using namespace engine;

void UiGalleryController::Start() {
    ScreenController::Start();
    // The gallery starts fresh, as every top screen does.
    GenericDialogController::ClearVisibleDialogRecord();
    ShowStatus();
}

void UiGalleryController::HandleButtonClick(GenericButton* button) {
    lastClicked = button && button->gameObject() ? button->name() : "";
    ScreenController::HandleButtonClick(button);
}

void UiGalleryController::OnKitButton(std::string buttonName) {
    lastAction = buttonName;
    if (buttonName == "PressMeButton") ++pressCount;
    if (buttonName == "DialogButton" && scaleDialog) scaleDialog->Show(true, true);
    if (buttonName == "SlideButton" && slideDialog) slideDialog->Show(true, false);
    if (buttonName == "QuestionButton" && yesNoDialog) yesNoDialog->Show(true, true, "");
    ShowStatus();
}

void UiGalleryController::OnGalleryDialogClosed(float which) {
    GenericDialogController* shown = GenericDialogController::currentlyVisibleDialog.get();
    if (which == 2 && yesNoDialog) lastAnswer = yesNoDialog->isYes ? "yes" : "no";
    if (shown) shown->Show(false, false);
    ++dialogsClosed;
    ShowStatus();
}

void UiGalleryController::ShowStatus() {
    if (TextMesh* label = statusLabel.get()) {
        std::string text = "Presses: " + std::to_string(pressCount);
        if (!lastAnswer.empty()) text += lastAnswer == "yes" ? "   Answer: Yes" : "   Answer: No";
        label->text = text;
    }
}

}  // namespace windshot
