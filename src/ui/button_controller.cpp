/*
 * Runs a section's focus as one pass per frame. Update first goes through a chain of gates (touch
 * mode, availability, a dialog in front, the repeat delay), which can end the frame early; what
 * gets past them moves activeButton along the button links and then handles activation. Focus and
 * highlight are separate: activeButton may be set while nothing is lit, as in touch mode or behind
 * a dialog.
 */
#include "ui/button_controller.h"

#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/renderers.h"
#include "progress/util.h"
#include "ui/button_handler.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
// Zero matches nothing, not even zero, so a centred axis never triggers the repeat delay in
// Update.
bool SameSign(float a, float b) {
    return (a < 0 && b < 0) || (a > 0 && b > 0);
}
}  // namespace

// Real time: menus over a paused game (time scale 0) must still repeat a held stick.
float ButtonController::Now() {
    return Time::unscaledTime();
}

void ButtonController::Awake() {
    isControllerAvailable = true;
}

void ButtonController::Start() {
    for (Transform* c : transform().children())
        if (auto* b = c->gameObject()->GetComponent<GenericButton>()) listOfButtons.emplace_back(b);
    if (!activeButton && !listOfButtons.empty()) {
        SetActiveButton(listOfButtons.front().get());
        // In touch mode the call above does nothing; keep the focus anyway (unlit), so the
        // first key finds a button instead of a section with nothing focused.
        if (!activeButton) activeButton = listOfButtons.front();
    }
}

void ButtonController::HandleButtonClick(GenericButton* button) {
    Log::Info("ButtonController::HandleButtonClick " + (button ? button->name() : "(none)"));
}

void ButtonController::OnApplicationQuit() {
    Log::Info("ButtonController::OnApplicationQuit");
}

void ButtonController::AddButtons(GameObject* container) {
    if (!container) return;
    for (Transform* c : container->transform().children())
        if (auto* b = c->gameObject()->GetComponent<GenericButton>()) listOfButtons.emplace_back(b);
    if (!activeButton && !listOfButtons.empty()) activeButton = listOfButtons.front();
}

void ButtonController::SetActiveButton(GenericButton* button) {
    // Both flags are checked because the member catches up with the shared one at the next Update.
    if (isTouchDetected || Util::isTouchDetected) return;
    UnhighlightAll();
    if (!isControllerAvailable) return;
    activeButton = button;
    if (button) button->Highlight();
}

void ButtonController::UnhighlightAll() {
    for (auto& r : listOfButtons)
        if (GenericButton* b = r.get(); b && b->gameObject()->activeInHierarchy() && b->IsEnabled())
            b->Unhighlight();
}

// Takes the first candidate, in list order, that exists, is active and is enabled. When none
// qualifies, activeButton stays unchanged and null tells Update to try other links. The caller
// unlights the previous button.
GenericButton* ButtonController::FindActive(const std::vector<Ref<GenericButton>>& candidates,
                                            bool shouldSetAsActive) {
    for (auto& r : candidates) {
        GenericButton* b = r.get();
        if (!b || !b->gameObject()->activeInHierarchy() || !b->IsEnabled()) continue;
        if (shouldSetAsActive) {
            activeButton = b;
            b->Highlight();
        }
        return b;
    }
    return nullptr;
}

bool ButtonController::FrozenByDialog() const {
    // A dialog that is parked (hidden but still active, as sliding ones are) keeps its own
    // navigation quiet: otherwise its buttons would answer Enter along with the screen's.
    if (auto* own = GetComponent<GenericDialogController>(); own && !own->IsVisible()) return true;
    // Behind a popup, a window or the consent dialog: only the front navigates.
    if (!Modal::InFront(gameObject())) return true;
    GenericButton* active = activeButton.get();
    if (!active || !GenericDialogController::isDialogVisible) return false;
    IButtonHandler* recorded = GenericDialogController::currentlyVisibleDialog.get();
    // The dialog's own buttons stay usable because their controller is the recorded dialog; a
    // button reporting to another handler is frozen.
    return active->mController.get() != recorded;
}

void ButtonController::Update() {
    if (Util::isTouchDetected) {
        // Touch hides the focus at once, not only when the keys come back.
        if (!isTouchDetected) UnhighlightAll();
        isTouchDetected = true;
        return;
    }
    // First frame after touch mode ends: highlights are cleared once more, while activeButton
    // survives, so the next direction key continues from the same button.
    if (isTouchDetected) UnhighlightAll();
    isTouchDetected = false;
    if (!isControllerAvailable) return;
    // Exactly one focus on screen: a section frozen behind a dialog (or a dialog parked
    // away) hides its highlight until it may navigate again.
    if (FrozenByDialog()) {
        if (!hiddenWhileFrozen_ && activeButton) activeButton->Unhighlight();
        hiddenWhileFrozen_ = true;
        return;
    }
    if (hiddenWhileFrozen_) {
        hiddenWhileFrozen_ = false;
        if (GenericButton* active = activeButton.get();
            active && active->gameObject()->activeInHierarchy() && active->IsEnabled())
            active->Highlight();
    }

    float h = Input::GetAxis("Horizontal");
    float v = Input::GetAxis("Vertical");
    float dt = Now() - lastJoystickMoveTime;
    if (TextMesh* label = hTextMesh.get()) label->text = Str("H=", h, " V=", v, " DT=", dt);

    // Throttles a held direction. With h at 0.9 in the last accepted frame and 0.9 now, dt = 0.1
    // returns here and dt = 0.25 passes. Letting go stores 0 and reversing changes the sign, so
    // neither has to wait.
    if (SameSign(h, previousXAxisValue) && dt < kRepeatDelay) return;
    if (SameSign(v, previousYAxisValue) && dt < kRepeatDelay) return;

    // The weaker axis is zeroed so a slanted stick gives one direction: h = 0.9, v = -0.5 becomes
    // h = 0.9, v = 0.
    if (std::fabs(h) > std::fabs(v))
        v = 0;
    else if (std::fabs(h) < std::fabs(v))
        h = 0;
    previousXAxisValue = h;
    previousYAxisValue = v;

    bool upKey = Input::GetKeyDown(KeyCode::UpArrow);
    bool downKey = Input::GetKeyDown(KeyCode::DownArrow);
    // Left and up share this branch, right and down the other. The handler is asked first, then
    // the links of the pressed direction, then those of its partner, so a row linked sideways also
    // answers up and down.
    if (Input::GetKeyDown(KeyCode::LeftArrow) || upKey || h < -0.75f || v > 0.75f) {
        lastJoystickMoveTime = Now();
        if (GenericButton* active = activeButton.get()) {
            active->Unhighlight();
            if (upKey || v > 0) {
                if (!active->HandleTabbingUp() && !FindActive(active->tabbingUp, true))
                    FindActive(active->tabbingLeft, true);
            } else if (!active->HandleTabbingLeft() && !FindActive(active->tabbingLeft, true)) {
                FindActive(active->tabbingUp, true);
            }
            PlayInterfaceSound(&SoundFxManager::joystickNavSound);
            Log::Info("Active button is now " + (activeButton ? activeButton->name() : ""));
        }
    } else if (Input::GetKeyDown(KeyCode::RightArrow) || downKey || h > 0.75f || v < -0.75f) {
        lastJoystickMoveTime = Now();
        if (GenericButton* active = activeButton.get()) {
            active->Unhighlight();
            if (downKey || v < 0) {
                if (!active->HandleTabbingDown() && !FindActive(active->tabbingDown, true))
                    FindActive(active->tabbingRight, true);
            } else if (!active->HandleTabbingRight() && !FindActive(active->tabbingRight, true)) {
                FindActive(active->tabbingDown, true);
            }
            PlayInterfaceSound(&SoundFxManager::joystickNavSound);
            Log::Info("Active button is now " + (activeButton ? activeButton->name() : ""));
        }
    }

    if (ActivationKeyDown()) {
        if (Util::isTouchDetected) return;
        if (GenericButton* active = activeButton.get()) {
            // Checked again because the tabbing handlers called since the first check may have
            // changed the focus or opened a dialog.
            if (FrozenByDialog()) return;
            active->HandleKeyDownFromNonTouch();
        } else {
            Log::Info("ButtonController click detected but there's no active button");
        }
        // Activation restarts the repeat delay too, so a held stick does not move the focus right
        // after the press.
        lastJoystickMoveTime = Now();
    }
}

}  // namespace windshot
