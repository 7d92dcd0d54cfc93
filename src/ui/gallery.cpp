/*
 * Runs the widget gallery and decides who owns the navigation keys: the buttons or the row of
 * pages. Moving down from a button with no neighbour below calls EnterPages, which switches the
 * ButtonController off and the row's keys on; the back key or HomeButton reverses that through
 * LeavePages. Kit button actions and dialog closings end in ShowStatus, which rebuilds the label
 * from the counters and last-event strings. To move the row, targetItemIndex is set first and
 * focusToItem called after it.
 */
#include "ui/gallery.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "progress/util.h"
#include "ui/button_controller.h"

namespace windshot {

using namespace engine;

void GallerySwipingPlane::Update() {
    if (keysActive && keysJustHandedOver) {
        // The key that handed the row over is still down: it must not count here too.
        previousXAxisValue = Input::GetAxis("Horizontal");
        // HandleKeys toggles the back button when the sign of this axis changes; storing the held
        // value makes the next frame see no change.
        previousYAxisValue = Input::GetAxis("Vertical");
        keysJustHandedOver = false;
    } else if (keysActive) {
        HandleKeys();
    }
    EvaluateSwipe();
}

void UiGalleryController::Start() {
    ScreenController::Start();
    // The gallery starts fresh, as every top screen does.
    GenericDialogController::ClearVisibleDialogRecord();
    ShowStatus();
    // The first page starts centred; its focus shows only once the keys come down to it.
    Schedule(
        [this] {
            if (GallerySwipingPlane* row = pages.get(); row && row->itemCount() > 0) {
                row->targetItemIndex = 0;
                row->focusToItem(row->GetItemAtIndex(0));
                // focusToItem lights the highlighter of its target, so this has to come after it.
                row->UnhighlightAll();
            }
        },
        0);
}

void UiGalleryController::AdjustPositions() {
    ScreenController::AdjustPositions();
    Camera* camera = Camera::main();
    if (!camera) return;
    // The whole screen hangs under this object: keep it centred on the safe area, so a notch
    // or a rounded corner above or below cuts nothing.
    Rect safe = Screen::safeArea();
    bottomPosition = camera->ScreenToWorldPoint({0, safe.y, 0});
    topPosition = camera->ScreenToWorldPoint({0, safe.yMax(), 0});
    Vector3 p = transform().position();
    // With a safe area reaching from world y -5 to 4, the object goes to -0.5, the middle of that
    // span; x and z stay as they are.
    p.y = (bottomPosition.y + topPosition.y) * 0.5f;
    transform().SetPosition(p);
}

ButtonController* UiGalleryController::Navigation() {
    return GetComponent<ButtonController>();
}

void UiGalleryController::Update() {
    ScreenController::Update();
    // Back from the pages returns to the buttons; a dialog up takes the key itself.
    if (pages && pages->keysActive && !GenericDialogController::isDialogVisible &&
        BackKeyCloser::BackKeyDown())
        LeavePages();
}

void UiGalleryController::HandleButtonClick(GenericButton* button) {
    lastClicked = button && button->gameObject() ? button->name() : "";
    ScreenController::HandleButtonClick(button);
    if (button && button->CompareTag("Item")) {
        lastAction = lastClicked;
        ShowStatus();
    }
}

bool UiGalleryController::HandleTabbingDown(GenericButton* button) {
    // A button with candidates of its own below keeps them. Otherwise it is remembered, so that
    // LeavePages can give the focus back.
    if (!button || !button->tabbingDown.empty() || !pages) return false;
    returnTo_ = button;
    EnterPages();
    return true;
}

void UiGalleryController::EnterPages() {
    GallerySwipingPlane* row = pages.get();
    if (!row) return;
    if (ButtonController* nav = Navigation()) {
        nav->UnhighlightAll();
        nav->isControllerAvailable = false;
    }
    row->keysActive = true;
    row->keysJustHandedOver = true;
    row->isPageNavActive = false;
    // The target is taken before the current index is reset: a row on page 2 targets 2, and the -1
    // then keeps focusToItem from returning early.
    row->targetItemIndex = row->currentItemIndex < 0 ? 0 : row->currentItemIndex;
    row->currentItemIndex = -1;  // shows the focus on the current page again
    row->focusToItem(row->GetItemAtIndex(row->targetItemIndex));
}

void UiGalleryController::LeavePages() {
    GallerySwipingPlane* row = pages.get();
    if (!row) return;
    row->keysActive = false;
    row->isPageNavActive = false;
    row->UnhighlightAll();
    if (row->backButton) row->backButton->Unhighlight();
    if (ButtonController* nav = Navigation()) {
        nav->isControllerAvailable = true;
        // If no button is recorded as the way in, the controller's own active button gets the
        // focus.
        nav->SetActiveButton(returnTo_ ? returnTo_.get() : nav->activeButton.get());
    }
}

void UiGalleryController::OnKitButton(std::string buttonName) {
    lastAction = buttonName;
    if (buttonName == "PressMeButton") ++pressCount;
    if (buttonName == "DialogButton" && scaleDialog) scaleDialog->Show(true, true);
    if (buttonName == "SlideButton" && slideDialog) slideDialog->Show(true, false);
    if (buttonName == "QuestionButton" && yesNoDialog) yesNoDialog->Show(true, true, "");
    if (buttonName == "HomeButton" && pages && pages->keysActive) LeavePages();
    // Steps are dropped while the row is moving; isTweening falls after 0.8 s, before the 1.2 s
    // tween has ended.
    if (GallerySwipingPlane* row = pages.get(); row && !row->isTweening) {
        int step = buttonName == "NextButton" ? 1 : buttonName == "PrevButton" ? -1 : 0;
        if (step != 0) {
            int from = row->currentItemIndex < 0 ? 0 : row->currentItemIndex;
            // On three pages, NextButton at index 2 gives clamp(3, 0, 2) = 2; focusToItem then
            // finds target and current equal and just refreshes the arrows.
            row->targetItemIndex = std::clamp(from + step, 0, row->itemCount() - 1);
            row->focusToItem(row->GetItemAtIndex(row->targetItemIndex));
        }
    }
    ShowStatus();
}

void UiGalleryController::OnGalleryDialogClosed(float which) {
    GenericDialogController* shown = GenericDialogController::currentlyVisibleDialog.get();
    // Only the value 2 updates the answer; other values leave the previous one standing.
    if (which == 2 && yesNoDialog) lastAnswer = yesNoDialog->isYes ? "yes" : "no";
    if (shown) shown->Show(false, false);
    ++dialogsClosed;
    ShowStatus();
}

void UiGalleryController::ShowStatus() {
    if (TextMesh* label = statusLabel.get()) {
        // Built anew from the stored state, for example "Presses: 2   Answer: yes   Last:
        // NextButton"; empty parts are left out.
        std::string text = "Presses: " + std::to_string(pressCount);
        if (!lastAnswer.empty()) text += lastAnswer == "yes" ? "   Answer: yes" : "   Answer: no";
        if (!lastAction.empty()) text += "   Last: " + lastAction;
        label->text = text;
    }
}

}  // namespace windshot
