#include "app/runner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/platform.h"
#include "engine/data/scene_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace windshot {
namespace fs = std::filesystem;

namespace {

// The XDG data home, so progress survives reinstalling the game.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "windshot").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "windshot").string();
    return (fs::current_path() / "windshot-data").string();
}

bool PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        engine::Log::Error("Runner: cannot create the data folder " + dir + ": " + ec.message());
        return false;
    }
    engine::Application::SetDataPath(dir);
    engine::Log::SetFile((fs::path(dir) / "windshot.log").string());
    return true;
}

}  // namespace

int Run(const LaunchOptions& o) {
    using namespace engine;
    if (!PrepareDataDir(o.dataDir.empty() ? DefaultDataDir() : o.dataDir)) return 1;
    // A store that cannot be opened still works in memory; the game runs without saving.
    Prefs::Open((fs::path(Application::dataPath()) / "settings.db").string());
    if (o.seed) Random::Seed(*o.seed);
    // A malformed simulation value is a usage error, like an unknown option.
    if (std::string error =
            Platform::ApplyDeviceSimulation({o.deviceModel, o.screen, o.safeArea, o.dpi});
        !error.empty()) {
        Log::Error(error);
        return 2;
    }

    // Test and simulation runs must not pop up browsers; the log still names every link.
    if (o.headless)
        Platform::SetSpawner([](const std::vector<std::string>&) { return true; });
    else
        SdlInput::Start();

    World world;
    Log::Info(Str("Runner::Run windshot ", WINDSHOT_VERSION, o.headless ? " (headless)" : ""));

    // The picture: a window (or SDL's offscreen driver) unless headless; without a GL
    // context the renderer runs as the null renderer and the game goes on.
    std::unique_ptr<Window> window;
    if (!o.headless) {
        WindowOptions wo;
        wo.offscreen = o.offscreen;
        wo.fullscreen = o.fullscreen;
        window = std::make_unique<Window>();
        if (std::string error; !window->Open(wo, error)) {
            Log::Warning("Runner: " + error);
            window.reset();
        }
    }
    std::unique_ptr<Renderer> renderer = InstallRenderer(world, window.get());
    // `--scene NAME` opens that scene (the sandbox: `--scene Sandbox`).
    if (!o.assetsDir.empty()) Application::SetAssetsPath(o.assetsDir);
    if (!o.scene.empty()) {
        RegisterDataTypes();
        if (!InstallSceneManager(world).LoadSceneNow(o.scene)) Application::Quit(1);
    }

    // Headless runs advance by a fixed step so that they repeat exactly.
    constexpr double kFixedFrame = 1.0 / 30.0;
    auto last = std::chrono::steady_clock::now();
    std::int64_t frame = 0;
    while (!Application::isQuitRequested()) {
        if (o.frames && frame >= *o.frames) break;
        auto start = std::chrono::steady_clock::now();
        double dt = o.headless ? kFixedFrame : std::chrono::duration<double>(start - last).count();
        last = start;
        Input::NewFrame();
        if (window && !window->PollEvents(HandleSdlEvent)) Application::Quit();
        world.Frame(dt);
        ++frame;
        // Pace windowed frames evenly to the target rate; menus must not burn the battery.
        int fps = Application::targetFrameRate();
        if (!o.headless && fps > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(1.0 / fps)));
    }
    world.Quit();
    Prefs::Close();  // saves what the quit hooks wrote
    world.Clear();
    renderer.reset();
    window.reset();
    SdlInput::Stop();
    Log::Info("Runner::Run quit");
    return Application::exitCode();
}

}  // namespace windshot
