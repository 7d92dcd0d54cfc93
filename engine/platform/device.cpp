#include "engine/platform/device.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace engine::Device {
namespace {
constexpr int kVibrationMilliseconds = 400;

std::string& Model() {
    // SDL_GetPlatform needs no initialisation: it names the system the game was built for.
    static std::string model = std::string(SDL_GetPlatform()) + " desktop";
    return model;
}
}  // namespace

const std::string& model() {
    return Model();
}
void SetModel(std::string model) {
    Model() = std::move(model);
}

namespace {
Vibrator& TheVibrator() {
    static Vibrator v;
    return v;
}
}  // namespace

void SetVibrator(Vibrator vibrator) {
    TheVibrator() = std::move(vibrator);
}

void Vibrate() {
    if (TheVibrator() && TheVibrator()(kVibrationMilliseconds)) return;
    Log::Info("Device::Vibrate (no controller to rumble)");
}

}  // namespace engine::Device
