/*
 * Gives the click protocol its neutral defaults and slides a section between its rest position and
 * the middle of the view. Show and Hide flip isVisible, stop the running tween and start a new
 * one, whose completion calls onDoneShowing or onDoneHiding; the latter switches the object off.
 * Awake has to record the rest position before Hide can aim for it. Update compares the screen
 * size with the last one recorded and calls AdjustPositions on a change.
 */
#include "ui/button_handler.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/screen.h"
#include "engine/tween/tween.h"
#include "ui/button_controller.h"
#include "ui/generic_button.h"

namespace windshot {

using namespace engine;

namespace {
// Accepts a null button and one without an object, so the log lines need no checks of their own.
std::string NameOf(GenericButton* b) {
    return b && b->gameObject() ? b->name() : "(none)";
}
}  // namespace

bool IButtonHandler::HandleButtonDown(GenericButton*) {
    return false;
}
void IButtonHandler::HandleButtonPreClick(GenericButton*) {
    Log::Info("IButtonHandler::HandleButtonPreClick");
}
void IButtonHandler::HandleButtonClick(GenericButton* button) {
    Log::Info("IButtonHandler::HandleButtonClick " + NameOf(button));
}
bool IButtonHandler::HandleTabbingLeft(GenericButton*) {
    return false;
}
bool IButtonHandler::HandleTabbingRight(GenericButton*) {
    return false;
}
bool IButtonHandler::HandleTabbingUp(GenericButton*) {
    return false;
}
bool IButtonHandler::HandleTabbingDown(GenericButton*) {
    return false;
}

SectionController::SectionController() = default;

bool SectionController::HandleButtonDown(GenericButton* button) {
    Log::Info("SectionController::HandleButtonDown " + NameOf(button));
    return false;
}
void SectionController::HandleButtonPreClick(GenericButton* button) {
    Log::Info("SectionController::HandleButtonPreClick " + NameOf(button));
}
void SectionController::HandleButtonClick(GenericButton* button) {
    Log::Info("SectionController::HandleButtonClick " + NameOf(button));
}
bool SectionController::HandleTabbingLeft(GenericButton*) {
    return false;
}
bool SectionController::HandleTabbingRight(GenericButton*) {
    return false;
}
bool SectionController::HandleTabbingUp(GenericButton*) {
    return false;
}
bool SectionController::HandleTabbingDown(GenericButton*) {
    return false;
}

void SectionController::Awake() {
    initialPosition = transform().position();
}

void SectionController::Start() {
    if (!initialAction.empty()) Invoke(initialAction, 0);
}

void SectionController::Show() {
    gameObject()->SetActive(true);
    // isVisible starts out true, so without isFirstAction the very first Show would return here
    // and never slide in. A second Show finds true and false and does return.
    if (isVisible && !isFirstAction) return;
    isVisible = true;
    isFirstAction = false;
    startDisplayTime = Time::time();
    // Ends a slide still running from Hide, so that two moves do not pull the object in opposite
    // directions.
    Tween::Stop(gameObject());
    Tween::MoveTo(gameObject(), {0, 0, initialPosition.z}, 1.0f)
        .Ease("easeOutExpo")
        .OnComplete([this] { onDoneShowing(); });
}

void SectionController::Hide() {
    // Lets a section whose isVisible was set to false beforehand still be sent to its rest
    // position once.
    if (!isVisible && !isFirstAction) return;
    isVisible = false;
    isFirstAction = false;
    Tween::Stop(gameObject());
    // The object stays active for the one second of the slide; Deactivate follows from
    // onDoneHiding.
    Tween::MoveTo(gameObject(), initialPosition, 1.0f).Ease("easeOutExpo").OnComplete([this] {
        onDoneHiding();
    });
}

void SectionController::Deactivate() {
    gameObject()->SetActive(false);
}
void SectionController::onDoneHiding() {
    Deactivate();
}
void SectionController::onDoneShowing() {}
bool SectionController::IsVisible() {
    return isVisible;
}
void SectionController::ShowTitleBoard() {}

void SectionController::ActivateButtonController() {
    buttonController = GetComponent<ButtonController>();
    if (buttonController && activeButton) {
        // Needed although SetActiveButton clears highlights itself: in touch mode that call
        // returns before its clearing.
        buttonController->UnhighlightAll();
        buttonController->SetActiveButton(activeButton.get());
    }
}

void SectionController::Update() {
    if (Screen::width() != lastScreenWidth || Screen::height() != lastScreenHeight)
        AdjustPositions();
}

// An override has to record the size as well, or call this one, because otherwise Update would lay
// the section out every frame.
void SectionController::AdjustPositions() {
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

}  // namespace windshot
