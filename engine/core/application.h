// The application: quitting, frame-rate target, where data lives, identity.
#pragma once

#include <string>
#include <string_view>

namespace engine::Application {

// Asks the frame loop to quit after this frame: every component's OnApplicationQuit runs,
// the settings store is flushed, and the process exits.
void Quit(int exitCode = 0);
bool isQuitRequested();
int exitCode();
void ResetQuit();

// Frames per second the loop paces itself to when windowed; <= 0 means uncapped.
int targetFrameRate();
void SetTargetFrameRate(int fps);

// The folder for the settings store, the log and anything else the game writes.
const std::string& dataPath();
void SetDataPath(std::string path);
// The folder that holds scenes/, prefabs/, sounds/ ... (the project's own assets/ by default).
const std::string& assetsPath();
void SetAssetsPath(std::string path);
// Further folders searched after assetsPath(), in order: generated assets (sounds, textures
// made at build time) live in the build tree, not in assets/.
void AddAssetRoot(std::string path);
void ClearAssetRoots();
// The full path of an asset given relative to the asset folders ("sounds/click.wav"); an
// absolute path is returned as it is. Empty when no folder has it.
std::string ResolveAsset(const std::string& relative);
// True for a path that stays inside the asset folders: relative, "/"-separated, with no
// empty, "." or ".." part, no backslash, colon or NUL. Names from files and tools pass here
// before they become paths.
bool IsAssetPath(std::string_view path);
// The whole file as bytes; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& text);

const std::string& productName();
const std::string& identifier();
const std::string& version();
void SetIdentity(std::string productName, std::string identifier);

}  // namespace engine::Application
