// The application: quitting, frame-rate target, where data lives, identity.
#pragma once

#include <cstddef>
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
// Scenes, prefabs and data files are hand-sized; anything larger is refused unread, since
// the YAML reader needs some hundred bytes of memory per byte of deeply nested input.
constexpr std::size_t kMaxDataFileBytes = std::size_t{4} << 20;
// Reads a scene, prefab or data file. False with a message that names the file and, for one
// too large, its size and the limit.
bool ReadDataFile(const std::string& path, std::string& text, std::string& error);
// The message for text of `size` bytes over kMaxDataFileBytes; empty when it fits.
std::string DataFileSizeError(const std::string& path, std::size_t size);

const std::string& productName();
const std::string& identifier();
const std::string& version();
void SetIdentity(std::string productName, std::string identifier);

}  // namespace engine::Application
