/*
 * Brings dialogs up and takes them away. Awake and Start record the parked position and the
 * original scale, which later animations return to, so both belong before the first animated Show.
 * Sliding dialogs stay active while parked; the others are switched off together with their
 * renderers. Show ends in SetDialogVisibleFlags, which updates the dialog's own flag and the
 * shared record that the back key and Enter use to find what to close.
 */
#include "ui/dialog.h"

#include "audio/sound_fx_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "ui/button_controller.h"
#include "ui/modal.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
void SetRenderersEnabled(GameObject& o, bool enabled) {
    for (RendererComponent* r : o.GetComponents<RendererComponent>())
        r->SetEnabled(enabled);
    for (Transform* c : o.transform().children())
        SetRenderersEnabled(*c->gameObject(), enabled);
}
}  // namespace

void GenericDialogController::Awake() {
    transformOriginalPosition = transform().position();
}

void GenericDialogController::Start() {
    if (!mContinueButton) mContinueButton = DirectChild(gameObject(), "ContinueButton");
    // Taken before a pop-up sets the scale to 0, because the opening tween needs a size to grow
    // back to.
    originalScaling = transform().localScale();
    hasButtonController = GetComponent<ButtonController>() != nullptr;
    if (hasButtonController) ActivateButtonController();
    if (useSlidingAnimation) {
        SlideToHide();
        // Parked counts as hidden: its buttons must not answer keys meant for the screen.
        isVisible = false;
    } else {
        ShowWithoutAnimation(false, nullptr);
    }
}

void GenericDialogController::HandleButtonPreClick(GenericButton*) {
    Log::Info("GenericDialogController::HandleButtonPreClick");
}

void GenericDialogController::HandleButtonClick(GenericButton* button) {
    if (button && button->gameObject() && button->name() == "ContinueButton")
        SceneManager::LoadScene("LoadingScene");
    SendClosedNotification();
}

void GenericDialogController::SendClosedNotification() {
    const DialogClosedTouchFunction& f = dialogClosedFunction;
    // Both names are needed; targetTag is empty by default, so an unconfigured dialog sends
    // nothing. A tag that finds no object is ignored as well.
    if (f.targetTag.empty() || f.functionName.empty()) return;
    if (GameObject* target = World::Current().FindWithTag(f.targetTag))
        target->SendMessage(f.functionName, f.functionParameter);
}

void GenericDialogController::Update() {
    if (ActivationKeyDown() && !hasButtonController) DismissCurrentlyVisibleDialog();
}

void GenericDialogController::Show(bool shouldShow, bool shouldAdjustPosition) {
    GameObject* self = gameObject();
    if (shouldShow) {
        self->SetActive(true);
        if (useSlidingAnimation) {
            SlideToShow();
        } else {
            // Puts the dialog at the middle of the view, for example screen point (400, 240, 1) on
            // an 800 by 480 screen, slightly tilted and at scale 0. Without the adjustment the
            // tweens start from the pose it already has.
            if (shouldAdjustPosition) {
                if (Camera* camera = Camera::main())
                    transform().SetPosition(
                        camera->ScreenToWorldPoint({static_cast<float>(Screen::width() / 2),
                                                    static_cast<float>(Screen::height() / 2), 1}));
                transform().Rotate(Vector3(1, 0, 0), 1.0f);
                transform().SetLocalScale(Vector3(0));
            }
            // An unfinished shrink would otherwise keep pulling at the scale while the new tween
            // grows it.
            Tween::Stop(self);
            Tween::RotateTo(self, {0, 0, 0}, 0.5f).Ease("easeOutExpo");
            Tween::ScaleTo(self, originalScaling, 0.5f).Ease("easeInOutSine").OnComplete([this] {
                onShowingAnimationCompleted();
            });
        }
        if (auto* source = GetComponent<AudioSource>())
            if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(source);
        // An earlier hide switched the renderers off, so without this the tween would run on an
        // invisible dialog.
        ShowWithoutAnimation(true, nullptr);
        self->SetActive(true);
    } else {
        if (useSlidingAnimation) {
            SlideToHide();
        } else {
            Tween::Stop(self);
            // Shrinks away on the scaled clock: while paused the dialog stays up until the
            // game resumes.
            Tween::ScaleTo(self, Vector3(0.001f), 0.45f).Ease("easeInBack");
            // Due 0.05 s after the shrink ends, so the dialog is not cut off mid-animation.
            Invoke("HideWithoutAnimation", 0.5f);
        }
    }
    // The flags change at once, while the animation still runs: on hiding, the shared record is
    // free before the dialog has left the screen.
    SetDialogVisibleFlags(shouldShow);
}

void GenericDialogController::SlideToShow() {
    gameObject()->SetActive(true);
    PlayInterfaceSound(&SoundFxManager::menuSlidingSound);
    // Moves x and y to 0 but keeps the parked z, so the depth does not change.
    Tween::MoveTo(gameObject(), {0, 0, transformOriginalPosition.z}, 0.25f)
        .Ease("easeOutElastic")
        .IgnoreTimeScale();
}

void GenericDialogController::SlideToHide() {
    Tween::MoveTo(gameObject(), transformOriginalPosition, 3.5f)
        .Ease("easeOutElastic")
        .IgnoreTimeScale();
}

void GenericDialogController::HideWithoutAnimation() {
    ShowWithoutAnimation(false, nullptr);
}

void GenericDialogController::ShowWithoutAnimation(bool shouldShow, GameObject* target) {
    if (!target) target = gameObject();
    SetRenderersEnabled(*target, shouldShow);
    gameObject()->SetActive(shouldShow);
    SetDialogVisibleFlags(shouldShow);
}

void GenericDialogController::SetDialogVisibleFlags(bool shouldShow) {
    isVisible = shouldShow;
    isDialogVisible = shouldShow;
    currentlyVisibleDialog = shouldShow ? this : nullptr;
}

void GenericDialogController::DismissCurrentlyVisibleDialog() {
    if (GenericDialogController* d = currentlyVisibleDialog.get())
        d->ShowWithoutAnimation(false, nullptr);
}

// Leaves the dialog itself alone: its isVisible and renderers stay as they were.
void GenericDialogController::ClearVisibleDialogRecord() {
    isDialogVisible = false;
    currentlyVisibleDialog = nullptr;
}

// ---- YesNoDialogController ----

void YesNoDialogController::Show(bool shouldShow, bool shouldAdjustPosition, std::string) {
    GenericDialogController::Show(shouldShow, shouldAdjustPosition);
    if (shouldShow) isYes = false;
}

void YesNoDialogController::HandleButtonClick(GenericButton* button) {
    // Set before the notification goes out, so the receiver can already read the answer; any
    // button but YesButton counts as no.
    isYes = button && button->gameObject() && button->name() == "YesButton";
    SendClosedNotification();
}

// ---- CloseDialogButton ----

void CloseDialogButton::DoneZoomOut() {
    GameObject* target = dialog.get();
    if (!target) return;
    // An object without a dialog controller is just deactivated; with one, the flags and the
    // shared record are updated too.
    if (auto* d = target->GetComponent<GenericDialogController>())
        d->ShowWithoutAnimation(false, nullptr);
    target->SetActive(false);
}

void CloseDialogButton::HandleKeyDownFromNonTouch() {
    // The qualified call bypasses any override in RubberButton.
    GenericButton::OnPointerDown();
}

// ---- BackKeyCloser ----

bool BackKeyCloser::BackKeyDown() {
    return Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::JoystickButton1);
}

void BackKeyCloser::Update() {
    if (!BackKeyDown()) return;
    // A popup or window in front answers Back itself.
    if (Modal::IsOpen()) return;
    GenericDialogController* top = GenericDialogController::currentlyVisibleDialog.get();
    if (!top || !top->IsVisible()) return;
    // Show clears the record at once, so a second press during the closing animation finds nothing
    // to close.
    top->Show(false, false);
}

}  // namespace windshot
