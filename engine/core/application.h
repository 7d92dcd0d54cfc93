// The application: quitting, frame-rate target, where data lives, identity.
#pragma once

#include <string>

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
// The folder that holds scenes/, prefabs/, sounds/ ...
const std::string& assetsPath();
void SetAssetsPath(std::string path);

const std::string& productName();
const std::string& identifier();
const std::string& version();
void SetIdentity(std::string productName, std::string identifier);

}  // namespace engine::Application
