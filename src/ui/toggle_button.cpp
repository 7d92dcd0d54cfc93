/*
 * Turns button presses into a two-state setting with an "On" and an "Off" layer. A press flips
 * isOn and passes it to the virtual SetIsOn, where the derived toggles also write to the sound or
 * music manager, the vibration setting or the keypad. In the other direction they read the stored
 * state and use ShowState alone, so that displaying a setting doesn't write it back.
 */
#include "ui/toggle_button.h"

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "progress/util.h"
#include "ui/button_handler.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

void ToggleButton::ShowState(bool on) {
    if (GameObject* o = onState.get()) o->SetActive(on);
    if (GameObject* o = offState.get()) o->SetActive(!on);
}

void ToggleButton::SetIsOn(bool on) {
    isOn = on;
    ShowState(on);
}

void ToggleButton::Awake() {
    // Layers already assigned are kept; the search by name only fills empty references.
    if (!onState) onState = DirectChild(gameObject(), "On");
    if (!offState) offState = DirectChild(gameObject(), "Off");
    GenericButton::Awake();
}

void ToggleButton::OnPointerUp() {
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    if (mController) mController->HandleButtonClick(this);
    mIsClicked = IsValidClick();
    if (mIsClicked) {
        isOn = !isOn;
        // Virtual call: this is where a tap reaches the derived toggle's setting.
        SetIsOn(isOn);
    }
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    HideDownState();
}

void ToggleButton::HandleKeyDownFromNonTouch() {
    // Flips before the controller is told, so a handler reading isOn gets the new value. A key
    // press has no drag, so IsValidClick isn't asked.
    isOn = !isOn;
    if (mContainerPlane) mContainerPlane->MouseUpFromButton();
    if (mController) mController->HandleButtonClick(this);
    SetIsOn(isOn);
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
}

// ---- Sound ----

void SoundToggleButton::ReadManagerState() {
    // Without a manager, isOn and the layers stay as they were.
    if (SoundFxManager* m = SoundFxManager::GetInstance()) ShowState(isOn = m->IsOn());
}

void SoundToggleButton::Awake() {
    // The layers must be found before ReadManagerState can show them; ToggleButton::Awake then
    // finds them already set.
    if (!onState) onState = DirectChild(gameObject(), "On");
    if (!offState) offState = DirectChild(gameObject(), "Off");
    ReadManagerState();
    ToggleButton::Awake();
}

void SoundToggleButton::OnEnable() {
    ReadManagerState();
}

void SoundToggleButton::Start() {
    ToggleButton::Start();
    ReadManagerState();
}

void SoundToggleButton::SetIsOn(bool on) {
    ToggleButton::SetIsOn(on);
    ShowState(on);
    if (SoundFxManager* m = SoundFxManager::GetInstance()) m->TurnOn(on);
}

void SoundToggleButton::OnSoundOnBroadcast(bool on) {
    // Each toggle's SetIsOn also calls TurnOn, so with three toggles the manager receives the same
    // value three times.
    for (SoundToggleButton* t : World::Current().FindObjectsOfType<SoundToggleButton>())
        t->SetIsOn(on);
}

void SoundToggleButton::OnSoundOff() {
    SetIsOn(isOn);
}

// ---- Music ----

void MusicToggleButton::Start() {
    ToggleButton::Start();
    ShowState(isOn = MusicManager::mIsOn);
}

void MusicToggleButton::SetIsOn(bool on) {
    ToggleButton::SetIsOn(on);
    ShowState(on);
    if (MusicManager* m = MusicManager::GetInstance()) m->TurnOn(on, true);
}

// ---- Vibration ----

void VibrationToggleButton::OnEnable() {
    ShowState(isOn = VibrationEnabled::IsEnabled());
}

void VibrationToggleButton::SetIsOn(bool on) {
    ToggleButton::SetIsOn(on);
    ShowState(on);
    VibrationEnabled::SetEnabled(on);
}

bool VibrationToggleButton::IsEnabledOnPreference() {
    return VibrationEnabled::IsEnabled();
}
void VibrationToggleButton::SetEnabledOnPreference(bool enabled) {
    VibrationEnabled::SetEnabled(enabled);
}

// ---- Keypad ----

void KeypadToggleButton::Awake() {
    // Includes inactive objects, because a hidden keypad must still be found to be shown again.
    if (!keypadButtons && !keypadName.empty())
        keypadButtons = World::Current().FindIncludingInactive(keypadName);
    ToggleButton::Awake();
}

void KeypadToggleButton::Start() {
    ToggleButton::Start();
    // Goes through SetIsOn, so starting also stores 1 under KEYPAD_VISIBLE_KEY, whatever was there
    // before.
    SetIsOn(true);
}

void KeypadToggleButton::SetIsOn(bool on) {
    ToggleButton::SetIsOn(on);
    TurnOnKeypad(on);
}

void KeypadToggleButton::TurnOnKeypad(bool on) {
    Prefs::SetInt(KEYPAD_VISIBLE_KEY, on ? 1 : 0);
    if (GameObject* keypad = keypadButtons.get()) keypad->SetActive(on);
}

}  // namespace windshot
