#include "app/runner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include <SDL.h>
#include <thread>

#include "app/asset_folders.h"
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
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/net/deployment.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/render/quality.h"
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

// False (logged) when the folder cannot be made; the game then runs without saving.
bool PrepareDataDir(const std::string& dir) {
    engine::Application::SetDataPath(dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        engine::Log::Error("Runner: cannot create the data folder " + dir + ": " + ec.message());
        return false;
    }
    if (!engine::Log::StartRunFile((fs::path(dir) / "windshot.log").string()))
        engine::Log::Warning("Runner: cannot write the log file in " + dir);
    return true;
}

// The player hears of it when nothing can be kept; the log has the reason.
constexpr const char* kCannotSaveNotice = "Progress cannot be saved on this device";
constexpr float kNoticeSeconds = 8;

}  // namespace

void FrameDriver::Run(double headlessStep) {
    using namespace engine;
    auto start = std::chrono::steady_clock::now();
    double dt = headless_ ? headlessStep : std::chrono::duration<double>(start - last_).count();
    last_ = start;
    Input::NewFrame();
    // Everything reaches the input backend, typed text included (the GUI's fields read it).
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
    // A wrong asset folder is a usage error: without it there is no game to run.
    if (std::string error; !UseAssetFolders(o.assetsDir, error)) {
        Log::Error("Runner: " + error);
        return 2;
    }
    if (o.checkAssets) return RunAssetCheck(std::cout);
    PrepareDataDir(o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
    // A store that cannot be opened still works in memory; the game runs without saving and
    // says so on screen (and every save answers that it failed).
    Prefs::SetFailureListener(
        [](const std::string&) { GUI::ShowNotice(kCannotSaveNotice, kNoticeSeconds); });
    Prefs::Open((fs::path(Application::dataPath()) / "settings.db").string());
    // The project file names the first scene; without one there is nothing to start.
    const ProjectSettings& project = Project();
    for (const LoadError& e : project.errors)
        Log::Error("Runner: project file: " + e.ToString());
    const std::string first = o.scene.empty() ? project.firstScene : o.scene;
    if (first.empty()) {
        Log::Error(project.file.empty()
                       ? "Runner: no project.yaml in " + Application::assetsPath() +
                             ", so no first scene to start in"
                       : "Runner: " + project.file + " names no firstScene to start in");
        return 1;
    }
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

    // The picture: a window (or SDL's offscreen driver) unless headless; without a GL
    // context the renderer runs as the null renderer and the game goes on. The window is
    // made first and closed last: the renderer's GL objects live in its context.
    if (auto quality = ParseQualitySetting(o.quality)) SetQualitySetting(*quality);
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
#ifdef __EMSCRIPTEN__
    // The browser build leaves this function by unwinding into the page's frame loop, which
    // frees this stack; what the frames reach lives on the heap for the page's lifetime.
    World& world = *new World;
#else
    World world;
#endif
    ModuleOptions modules;
    modules.headless = o.headless;
    modules.window = window.get();
    InstallModules(world, modules);
    // Scenes switch at frame boundaries; the game starts in the project's first scene.
    const bool started = world.GetSystem<SceneManagerSystem>()->LoadSceneNow(first);
    if (!started) Log::Error("Runner: the first scene \"" + first + "\" did not load");
    Log::Info(Str("Runner::Run windshot ", WINDSHOT_VERSION, o.headless ? " (headless)" : "",
                  ", assets in ", Application::assetsPath(), ", data in ",
                  Application::dataPath()));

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
    int failure = started ? -1 : 1;
    if (!started) {
        // Nothing to run; shut down in order below.
    } else if (automation) {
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
    world.RemoveSystems();  // the renderer among them, while its window is still open
    window.reset();
    SdlInput::Stop();
    Log::Info("Runner::Run quit");
    return failure >= 0 ? failure : Application::exitCode();
}

}  // namespace windshot
