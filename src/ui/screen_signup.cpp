// The screen base's mailing-list signup window, drawn with the immediate-mode GUI: a line of
// text, an e-mail field and two equal buttons. Pointer, touch, keys, a remote and a pad all
// work; while it is up the screen behind it neither navigates nor takes the pointer.
#include <algorithm>
#include <cmath>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "progress/util.h"
#include "ui/dialog.h"
#include "ui/modal.h"
#include "ui/screen_controller.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {

constexpr const char* kSignupText =
    "Sign up to our mailing list to receive update and new releases news.  Enter your email "
    "in the field below.";
constexpr const char* kFieldName = "SignupEmail";
constexpr const char* kCancelName = "SignupCancel";
constexpr const char* kSendName = "SignupSend";
// A stick counts as pushed past this, as the screens' navigation does.
constexpr float kStickPush = 0.75f;

// True in the frame the stick crosses into a push, so a held stick moves the focus once.
bool Pushed(float value, float& previous, bool positive) {
    bool now = positive ? value > kStickPush : value < -kStickPush;
    bool before = positive ? previous > kStickPush : previous < -kStickPush;
    return now && !before;
}

}  // namespace

GuiSkin ScreenController::DefaultSignupSkin() {
    GuiSkin skin;
    // Ink on paper, with the kit's orange buttons: the same family as the world-space dialogs.
    const Color paper{1.0f, 0.96f, 0.88f, 0.98f}, ink{0.227f, 0.165f, 0.133f, 1};
    skin.windowColor = paper;
    skin.titleColor = {0.835f, 0.435f, 0, 1};
    skin.titleSize = 18;
    skin.label.fontSize = 12;
    skin.label.wordWrap = true;
    skin.label.textColor = ink;
    skin.label.alignment = TextAnchor::UpperCenter;
    skin.textField.fontSize = 14;
    skin.textField.backgroundColor = {1, 1, 1, 1};
    skin.textField.textColor = ink;
    skin.button.fontSize = 14;
    skin.button.backgroundColor = {0.835f, 0.435f, 0, 1};
    skin.button.textColor = {1, 1, 1, 1};
    return skin;
}

void ScreenController::OpenSignupPopup() {
    Log::Info("ScreenController::OpenSignupPopup");
    shouldShowSignupPopUp = true;
    isSignupPopUpOpen = true;
    auto* window = GetComponent<SignupWindow>();
    if (!window) window = gameObject()->AddComponent<SignupWindow>();
    window->screen = this;
    Modal::Open(window, nullptr);
    // With keys the player can type at once; on touch the field waits for a tap, or the
    // on-screen keyboard would cover the window before it is read.
    FocusSignup(Util::isTouchDetected ? SignupFocus::None : SignupFocus::Field);
}

void ScreenController::FocusSignup(SignupFocus focus) {
    signupFocus_ = focus;
    switch (focus) {
        case SignupFocus::Field:
            GUI::FocusControl(kFieldName);
            break;
        case SignupFocus::Cancel:
            GUI::FocusControl(kCancelName);
            break;
        case SignupFocus::Send:
            GUI::FocusControl(kSendName);
            break;
        case SignupFocus::None:
            GUI::FocusControl("");
            break;
    }
}

void ScreenController::DrawSignupWindow() {
    if (!shouldShowSignupPopUp) return;
    guiScaleVector = {Screen::width() / originalGUIWidth, Screen::height() / originalGUIHeight, 1};
    GUI::SetSkin(guiSkin);
    GUI::SetMatrix(GUI::ScaleMatrix(guiScaleVector.x, guiScaleVector.y));
    // Ten units above the canvas's lower edge rather than below its top: a top banner (up to
    // 15% of the screen) then covers none of it, and a bottom one none of its controls.
    Rect r(originalGUIWidth / 2 - signupPopupWindowWidth / 2,
           std::max(10.0f, originalGUIHeight - signupPopupWindowHeight - 10),
           signupPopupWindowWidth, signupPopupWindowHeight);
    GUI::Window(0, r, "Signup", [this](int id) { ShowSignupGUI(id); });
}

void ScreenController::ShowSignupGUI(int) {
    const float w = signupPopupWindowWidth, h = signupPopupWindowHeight;
    GUI::Label(Rect(30, 30, w - 60, 80), kSignupText, guiSkin.label);
    GUI::SetNextControlName(kFieldName);
    GUI::TextField(Rect((w - 250) / 2, 100, 250, 30), signupEmail, kSignupEmailMaxLength,
                   guiSkin.textField);
    // A click or tap on the field puts the keys' place there too.
    if (GUI::textFieldEdited()) signupFocus_ = SignupFocus::Field;
    GUI::SetNextControlName(kCancelName);
    if (GUI::Button(Rect((w - 150) / 2, h - 120, 150, 30), "Cancel", guiSkin.button)) {
        Util::isTouchDetected = true;
        CancelSignup();
        return;
    }
    GUI::SetNextControlName(kSendName);
    if (GUI::Button(Rect((w - 150) / 2, h - 70, 150, 30), "Sign me up!", guiSkin.button)) {
        Util::isTouchDetected = true;
        SubmitSignup();
    }
}

void ScreenController::CancelSignup() {
    if (!shouldShowSignupPopUp) return;
    Log::Info("ScreenController::CancelSignup");
    shouldShowSignupPopUp = false;
    FocusSignup(SignupFocus::None);
    StartRoutine([](ScreenController* self) -> Routine {
        co_await WaitForRealSeconds(0.2f);
        self->CloseSignupPopupFlag();
    }(this));
}

void ScreenController::SubmitSignup() {
    if (!shouldShowSignupPopUp) return;
    shouldShowSignupPopUp = false;
    FocusSignup(SignupFocus::None);
    RegisterEmail(signupEmail, kSignupSource);
    StartRoutine([](ScreenController* self) -> Routine {
        co_await WaitForRealSeconds(0.2f);
        self->CloseSignupPopupFlag();
    }(this));
}

// The window is gone at once; the screen behind takes keys and the pointer again only now,
// so the press that closed the window presses nothing behind it.
void ScreenController::CloseSignupPopupFlag() {
    isSignupPopUpOpen = false;
    if (auto* window = GetComponent<SignupWindow>()) Modal::Close(window);
}

void ScreenController::UpdateSignupKeys() {
    if (!shouldShowSignupPopUp) return;
    if (BackKeyCloser::BackKeyDown()) {
        CancelSignup();
        return;
    }
    const bool editing = signupFocus_ == SignupFocus::Field;
    float x = Input::GetAxisRaw("Horizontal"), y = Input::GetAxisRaw("Vertical");
    // W, A, S and D feed the axes too; in the field they are letters of the address.
    if (editing && (Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::A) ||
                    Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::D)))
        x = y = 0;
    // In the field, Left and Right move the caret; only Up and Down leave it.
    bool back =
        Input::GetKeyDown(KeyCode::UpArrow) || Pushed(y, signupAxisY_, true) ||
        (!editing && (Input::GetKeyDown(KeyCode::LeftArrow) || Pushed(x, signupAxisX_, false)));
    bool forward =
        Input::GetKeyDown(KeyCode::DownArrow) || Pushed(y, signupAxisY_, false) ||
        (!editing && (Input::GetKeyDown(KeyCode::RightArrow) || Pushed(x, signupAxisX_, true)));
    signupAxisX_ = x;
    signupAxisY_ = y;
    if (back || forward) {
        Util::isTouchDetected = false;
        int at = static_cast<int>(signupFocus_);
        if (signupFocus_ == SignupFocus::None)
            at = back ? static_cast<int>(SignupFocus::Send) : static_cast<int>(SignupFocus::Field);
        else
            at = std::clamp(at + (forward ? 1 : -1), static_cast<int>(SignupFocus::Field),
                            static_cast<int>(SignupFocus::Send));
        FocusSignup(static_cast<SignupFocus>(at));
        PlayInterfaceSound(&SoundFxManager::joystickNavSound);
        return;
    }
    if (!ActivationKeyDown()) return;
    switch (signupFocus_) {
        case SignupFocus::None:
            FocusSignup(SignupFocus::Field);
            break;
        case SignupFocus::Field:
            FocusSignup(SignupFocus::Send);  // Enter ends the address
            break;
        case SignupFocus::Cancel:
            CancelSignup();
            break;
        case SignupFocus::Send:
            SubmitSignup();
            break;
    }
}

void SignupWindow::Update() {
    if (ScreenController* s = screen.get()) s->UpdateSignupKeys();
}

void SignupWindow::OnDestroy() {
    GUI::FocusControl("");
}

void SignupWindow::OnGUI() {
    if (ScreenController* s = screen.get()) s->DrawSignupWindow();
}

}  // namespace windshot
