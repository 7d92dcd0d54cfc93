#include "app/runner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "app/automation_driver.h"
#include "app/frame.h"
#include "app/modules.h"
#include "app/web.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/net/deployment.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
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

// The asset folder: --assets, else one next to the executable, else the installed one
// (<prefix>/games/windshot reads <prefix>/share/games/windshot, wherever the package was
// unpacked), else the source tree's (a build run in place). An installed folder holds the
// generated sounds too, so the build tree's are not added.
struct AssetFolder {
    std::string path;
    bool installed = false;
};

AssetFolder FindAssets(const LaunchOptions& o) {
    if (!o.assetsDir.empty()) return {o.assetsDir};
#ifdef __EMSCRIPTEN__
    return {"/assets", true};  // packed into the page's data file, sounds included
#endif
    std::error_code ec;
    fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return {WINDSHOT_SOURCE_ASSETS};
    if (fs::is_directory(bin / "assets", ec)) return {(bin / "assets").string()};
    fs::path shared = bin.parent_path() / "share" / "games" / "windshot";
    if (bin.filename() == "games" && fs::is_directory(shared / "scenes", ec))
        return {shared.string(), true};
    return {WINDSHOT_SOURCE_ASSETS};
}

}  // namespace

void FrameDriver::Run(double headlessStep) {
    using namespace engine;
    auto start = std::chrono::steady_clock::now();
    double dt = headless_ ? headlessStep : std::chrono::duration<double>(start - last_).count();
    last_ = start;
    Input::NewFrame();
    if (window && !window->PollEvents(HandleSdlEvent)) Application::Quit();
    if (afterNewInputFrame) afterNewInputFrame();
    world_.Frame(dt);
    ++count_;
    // Pace windowed frames evenly to the target rate; menus must not burn the battery.
#ifndef __EMSCRIPTEN__  // the browser paces frames itself; waiting would block the page
    int fps = Application::targetFrameRate();
    if (!headless_ && fps > 0)
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(1.0 / fps)));
#endif
}

int Run(const LaunchOptions& o) {
    using namespace engine;
    // First of all, so that nothing but answers ever reaches standard output.
    std::optional<AutomationDriver> automation;
    if (o.automation || !o.script.empty()) automation.emplace(o);
    // Every module's types must be registered before scenes are read or checked.
    RegisterAllTypes();
    AssetFolder assets = FindAssets(o);
    Application::SetAssetsPath(assets.path);
#ifdef WINDSHOT_GENERATED_DIR
    // Sounds and music synthesised by the build (tools/soundgen) live in the build tree.
    if (!assets.installed) Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
#endif
    if (o.checkAssets) return RunAssetCheck(std::cout);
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

#ifdef __EMSCRIPTEN__
    // The browser build leaves this function by unwinding into the page's frame loop, which
    // frees this stack; what the frames reach lives on the heap for the page's lifetime.
    World& world = *new World;
#else
    World world;
#endif
    InstalledModules modules = InstallModules(world, o.headless);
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
    // Scenes switch at frame boundaries; the game starts in the project's first scene.
    if (std::string first = o.scene.empty() ? Project().firstScene : o.scene; !first.empty())
        InstallSceneManager(world).LoadSceneNow(first);
    Log::Info(Str("Runner::Run windshot ", WINDSHOT_VERSION, o.headless ? " (headless)" : "",
                  ", assets in ", assets.path, ", data in ", Application::dataPath()));

    // The deployment settings name the store id and the web hosts (none: offline).
    Application::SetIdentity(Application::productName(), Deployment::Get().applicationId);

    // Headless runs advance by a fixed step so that they repeat exactly.
    constexpr double kFixedFrame = 1.0 / 30.0;
#ifdef __EMSCRIPTEN__
    FrameDriver& frames = *new FrameDriver(world, o.headless);
#else
    FrameDriver frames(world, o.headless);
#endif
    frames.window = window.get();
    int failure = -1;
    if (automation) {
        failure = automation->Run(world, frames);
    } else {
#ifdef __EMSCRIPTEN__
        // Does not return: the browser calls each frame, and this function's state (the
        // world, the window, the modules) stays in place for as long as the page lives.
        RunInBrowser(world, frames);
#endif
        while (!Application::isQuitRequested()) {
            if (o.frames && frames.count() >= *o.frames) break;
            frames.Run(kFixedFrame);
        }
    }
    world.Quit();
    Prefs::Close();  // saves what the quit hooks wrote
    world.Clear();
    UninstallModules(world, modules);
    renderer.reset();
    window.reset();
    SdlInput::Stop();
    Log::Info("Runner::Run quit");
    return failure >= 0 ? failure : Application::exitCode();
}

}  // namespace windshot
