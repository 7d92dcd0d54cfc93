// The device the game runs on: its model text and its vibration motor.
#pragma once

#include <functional>
#include <string>

namespace engine::Device {

// The model text the game's device tests read ("AFTB" is a TV box). On a desktop it names the
// system ("Linux desktop"); --device-model replaces it to simulate a device.
const std::string& model();
void SetModel(std::string model);

// Buzzes once, about as long as a phone's default vibration: every open game controller that
// can rumble does; with none, the request only goes to the log.
void Vibrate();

// Who buzzes: the input backend sets this when it starts (it owns the controllers); it
// answers false when nothing could rumble. Empty: only the log hears a vibration.
using Vibrator = std::function<bool(int milliseconds)>;
void SetVibrator(Vibrator vibrator);

}  // namespace engine::Device
