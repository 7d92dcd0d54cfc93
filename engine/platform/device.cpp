#include "engine/platform/device.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/input/sdl_input.h"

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

void Vibrate() {
    if (SdlInput::Rumble(0.6f, 0.6f, kVibrationMilliseconds)) return;
    Log::Info("Device::Vibrate (no controller to rumble)");
}

}  // namespace engine::Device
