// Two-state buttons: the "On" and "Off" layers show the state and each valid tap flips it.
// The derived toggles bind the state to the sound, music, vibration and keypad settings.
#pragma once

#include <string>

#include "ui/generic_button.h"

namespace windshot {

class ToggleButton : public GenericButton {
  public:
    bool isOn = false;
    engine::Ref<engine::GameObject> onState;
    engine::Ref<engine::GameObject> offState;

    bool IsOn() const { return isOn; }
    virtual void SetIsOn(bool on);
    void Awake() override;
    void OnPointerUp() override;
    void HandleKeyDownFromNonTouch() override;

  protected:
    // Shows the layers only (the initial state of the bound toggles).
    void ShowState(bool on);
};

class SoundToggleButton : public ToggleButton {
  public:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void SetIsOn(bool on) override;
    // Every sound toggle of the scene takes the state.
    void OnSoundOnBroadcast(bool on);
    void OnSoundOff();

  private:
    void ReadManagerState();
};

class MusicToggleButton : public ToggleButton {
  public:
    void Start() override;
    void SetIsOn(bool on) override;
};

class VibrationToggleButton : public ToggleButton {
  public:
    void OnEnable() override;
    void SetIsOn(bool on) override;
    static bool IsEnabledOnPreference();
    static void SetEnabledOnPreference(bool isEnabled);
};

class KeypadToggleButton : public ToggleButton {
  public:
    static inline const std::string KEYPAD_VISIBLE_KEY = "keypadVisible";
    // The object holding the on-screen joystick controls; found by `keypadName` when empty.
    engine::Ref<engine::GameObject> keypadButtons;
    std::string keypadName = "Joystick";

    void Awake() override;
    // The keypad always starts shown.
    void Start() override;
    void SetIsOn(bool on) override;
    void TurnOnKeypad(bool on);
};

void RegisterToggleTypes();

}  // namespace windshot
