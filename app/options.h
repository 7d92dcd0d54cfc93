// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace windshot {

struct LaunchOptions {
    bool headless = false;               // no window, no GL, no sound device; fixed frame step
    bool offscreen = false;              // render without a display (SDL offscreen driver)
    bool automation = false;             // commands on stdin, answers on stdout
    std::string script;                  // run automation commands from a file
    bool checkAssets = false;            // load every scene and prefab, report problems, exit
    std::optional<std::int64_t> frames;  // run this many frames, then quit
    std::optional<std::uint64_t> seed;
    std::string dataDir;      // where the settings store and log live
    std::string assetsDir;    // the asset folder (scenes/, prefabs/, ...)
    std::string scene;        // start in this scene instead of the first one
    std::string deviceModel;  // simulate a device ("AFTB" is a TV box)
    std::string screen;       // "WxH"
    std::string safeArea;     // "x,y,w,h" in pixels
    float dpi = 0;
    bool fullscreen = false;
    std::string quality = "auto";  // the renderer's level: low, medium, high or auto
};

}  // namespace windshot
