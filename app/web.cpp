// The browser build's side of the runner. The page (web/shell.html) mounts the settings
// folder on the browser's IndexedDB before main() and calls these hooks:
//   windshot_automation(line): one automation request, its answer (docs/automation.md);
//   windshot_save(): writes the settings now (the page calls it when hidden).
// Saved settings reach IndexedDB when the page syncs its file system, which this loop asks
// for whenever the settings file has changed.
#ifdef __EMSCRIPTEN__

#include "app/web.h"

#include <emscripten.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/frame.h"
#include "engine/automation/automation.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace windshot {
namespace {

struct Page {
    engine::World* world = nullptr;
    FrameDriver* frames = nullptr;
    std::unique_ptr<engine::Automation> automation;
    std::string answer;
    std::filesystem::file_time_type savedAt{};
    bool stopped = false;
    double frameMs = 0;  // the game's own time in every frame so far
};

Page& P() {
    static Page page;
    return page;
}

// Asks the page to copy the settings folder to IndexedDB when the store's file changed.
void SyncIfSaved() {
    std::string path = engine::Prefs::path();
    if (path.empty()) return;
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path, ec);
    if (ec || stamp == P().savedAt) return;
    P().savedAt = stamp;
    EM_ASM({
        if (Module.windshotSync) Module.windshotSync();
    });
}

void Frame() {
    Page& p = P();
    if (p.stopped) return;
    if (engine::Application::isQuitRequested()) {
        // A browser tab does not close itself: keep what was saved and stop the loop.
        engine::Prefs::Save();
        SyncIfSaved();
        p.stopped = true;
        emscripten_cancel_main_loop();
        EM_ASM({
            if (Module.windshotQuit) Module.windshotQuit();
        });
        return;
    }
    double start = emscripten_get_now();
    p.frames->Run(1.0 / 60.0);
    // The page reads how long the game's frames take (docs/web.md), and when the first one
    // was drawn.
    p.frameMs += emscripten_get_now() - start;
    EM_ASM(
        {
            if (Module.windshotFrame) Module.windshotFrame($0, $1);
        },
        static_cast<double>(p.frames->count()), p.frameMs / p.frames->count());
    if (p.frames->count() % 15 == 0) SyncIfSaved();
}

}  // namespace

void RunInBrowser(engine::World& world, FrameDriver& frames) {
    Page& p = P();
    p.world = &world;
    p.frames = &frames;
    engine::AutomationServices services;
    services.runFrame = [&frames](double dt) { frames.Run(dt); };
    p.automation = std::make_unique<engine::Automation>(world, std::move(services));
    frames.afterNewInputFrame = [] { P().automation->ApplyPendingInput(); };
    EM_ASM({
        if (Module.windshotStarted) Module.windshotStarted();
    });
    // The browser paces frames to the display. Simulating an endless loop leaves the
    // caller's stack (the runner's world and window) in place and never returns.
    emscripten_set_main_loop(Frame, 0, true);
}

}  // namespace windshot

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* windshot_automation(const char* line) {
    windshot::Page& p = windshot::P();
    if (!p.automation) return "{\"ok\":false,\"error\":\"the game has not started\"}";
    p.answer = p.automation->Handle(line ? line : "");
    windshot::SyncIfSaved();
    return p.answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void windshot_save() {
    engine::Prefs::Save();
    windshot::SyncIfSaved();
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
