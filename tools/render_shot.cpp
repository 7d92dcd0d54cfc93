// Renders a scene offscreen and writes one frame as a PNG: how the sandbox and other scenes
// are checked on machines without a display.
//   windshot_shot SCENE OUT.png [WIDTHxHEIGHT] [FRAMES] [--assets DIR] [--overlay]
//                 [--quality low|medium|high]   (high unless given, so shots repeat)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/asset_folders.h"
#include "app/modules.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

int main(int argc, char** argv) {
    using namespace engine;
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s SCENE OUT.png [WIDTHxHEIGHT] [FRAMES] [--assets DIR] [--overlay] "
                     "[--quality low|medium|high]\n",
                     argv[0]);
        return 2;
    }
    std::string scene = argv[1], out = argv[2], assets;
    int width = 1280, height = 720, frames = 30;
    bool overlay = false;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc)
            assets = argv[++i];
        else if (a == "--overlay")
            overlay = true;
        else if (a == "--quality" && i + 1 < argc) {
            auto q = ParseQualitySetting(argv[++i]);
            if (!q) {
                std::fprintf(stderr, "unknown quality \"%s\"\n", argv[i]);
                return 2;
            }
            SetQualitySetting(*q);
        } else if (a.find('x') != std::string::npos)
            std::sscanf(a.c_str(), "%dx%d", &width, &height);
        else
            frames = std::atoi(a.c_str());
    }
    // The game's own types and asset folders, found the way the game finds them.
    windshot::RegisterAllTypes();
    if (std::string error; !windshot::UseAssetFolders(assets, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    WindowOptions o;
    o.offscreen = true;
    o.width = width;
    o.height = height;
    Window window;
    std::string error;
    if (!window.Open(o, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    windshot::RegisterAllTypes();
    World world;
    windshot::ModuleOptions modules;
    modules.headless = true;  // no sound device needed for a picture
    modules.window = &window;
    modules.devOverlay = overlay;
    windshot::InstallModules(world, modules);
    Renderer* renderer = world.GetSystem<Renderer>();
    renderer->presentEnabled = false;
    SceneManagerSystem& scenes = *world.GetSystem<SceneManagerSystem>();
    std::vector<LoadError> errors;
    if (!scenes.LoadSceneNow(scene, &errors)) {
        for (const LoadError& e : errors)
            std::fprintf(stderr, "%s:%d:%d: %s\n", e.mark.file.c_str(), e.mark.line, e.mark.column,
                         e.message.c_str());
        return 1;
    }
    for (int f = 0; f < frames; ++f) {
        Input::NewFrame();
        world.Frame(1.0 / 30.0);
    }
    bool ok = renderer->SaveScreenshot(out, error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    world.Clear();
    world.RemoveSystems();  // before the window closes
    return ok ? 0 : 1;
}
