// Services of the system around the game: opening links, leaving to the background, and the
// device simulation that the command line asks for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/math.h"

namespace engine::Platform {

// ---- Links ----

// Why a link may not be opened; empty when it may. Only http, https, market and mailto links
// pass, and only when free of control characters, spaces and the characters a URL must never
// carry unescaped (" < > \ ^ ` { | }).
std::string CheckUrl(std::string_view url);

// Starts a program with these arguments (argv[0] is the program, looked up on PATH) and does
// not wait for it; false when it could not be started. Never goes through a shell.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
// Replaces the spawner (tests, headless runs); an empty one restores the system's.
void SetSpawner(Spawner spawner);

// Opens a link with the system's opener (xdg-open). Refused links, and store links on a
// device without a store app, are logged and open nothing. True when the opener started.
bool OpenURL(std::string_view url);

// ---- Leaving ----

// Sends the game to the background keeping its state, as the back key does on a phone. A
// desktop has no such thing: false, and the caller saves and quits instead.
bool MoveTaskToBack();

// ---- Device simulation (command line) ----

struct ScreenSize {
    int width = 0, height = 0;
};
// "1920x1080" -> {1920, 1080}; nothing for anything else (both sides must be 1 or more).
std::optional<ScreenSize> ParseScreenSize(std::string_view text);
// "x,y,w,h" in pixels from the bottom-left corner; nothing unless x, y >= 0 and w, h > 0.
std::optional<Rect> ParseSafeArea(std::string_view text);

struct DeviceSimulation {
    std::string deviceModel;  // empty: the real model
    std::string screen;       // empty, or "WxH"
    std::string safeArea;     // empty, or "x,y,w,h"
    float dpi = 0;            // 0: the real dots per inch
};
// Checks every value first and applies them only when all are sound. Returns the error to
// show for the first malformed value (the caller exits with status 2), empty on success.
std::string ApplyDeviceSimulation(const DeviceSimulation& simulation);

}  // namespace engine::Platform
