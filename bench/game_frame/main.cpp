// The whole game's frame: a scene run offscreen (or headless) for N frames with every system
// the game installs, printing the median and p99 frame times, the first frame's time from the
// start of the process, and the peak memory. Each frame ends with glFinish so the software
// rasteriser's threads are inside the measurement. Run it pinned to two cores as well
// (bench/game_frame.sh) to stand in for a low-end device.
//   bench_game_frame [--scene NAME] [--frames N] [--size WxH] [--quality low|medium|high|auto]
//                    [--headless] [--passes] [--busy] [--level N] [--shot OUT.png]
//                    [--times OUT.txt] [--assets DIR] [--sound]
// --times writes each frame's milliseconds, one a line (to see where the slow ones fall).
// --sound opens a sound device (OpenAL's silent "null" one unless ALSOFT_DRIVERS says
// otherwise), so the memory of a device's sound buffers and music streams is counted too.
// --busy adds nine boards and forty trees to the scene (a level full of scenery); --level N
// sets LevelManager.levelNo before the scene loads (GameScene1 --level 10: the busiest level).
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/asset_folders.h"
#include "app/modules.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"

namespace {

using WallClock = std::chrono::steady_clock;
// main reads the options, opens an offscreen window unless headless, installs the game's modules
// in a world, loads the scene and times a fixed number of frames before printing the figures. This
// start time is taken during static initialisation, before main runs, and the window, scene and
// first-frame times all count from it. Teardown has an order: the world is cleared and its systems
// removed inside their own block, before the window they were given is destroyed.
const WallClock::time_point kStart = WallClock::now();

double MsSince(WallClock::time_point t) {
    return std::chrono::duration<double, std::milli>(WallClock::now() - t).count();
}

// ru_maxrss is a high-water mark for the whole process, so a later reading is never lower than an
// earlier one. main reads it once after the window step and once after the last frame; the
// difference is how far the peak rose in between.
double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A busier range than the practice one: nine more boards (cloned from the scene's "Near
// Target") and forty trees (a trunk and two cones each), as a level full of scenery would be.
void AddBusyScenery(engine::World& world) {
    using namespace engine;
    GameObject* board = world.Find("Near Target");
    // i % 3 picks the column (x -6, 0 or 6) and i / 3 the row (z 34, 43 or 52), so i = 5 lands at
    // (6, 1.4, 43). A scene without this board gets the trees alone.
    if (board)
        for (int i = 0; i < 9; ++i)
            world.Instantiate(*board, Vector3((i % 3 - 1) * 6.0f, 1.4f, 34.0f + (i / 3) * 9.0f),
                              board->transform().rotation());
    std::string error;
    auto wood = Material::Load("materials/wood.yaml", error);
    // If the file does not load, a plain brown takes its place, so the trees are built either way.
    if (!wood) wood = Material::Make(ShaderKind::Lit, Color(0.5f, 0.35f, 0.2f, 1));
    auto leaves = Material::Make(ShaderKind::Lit, Color(0.18f, 0.42f, 0.16f, 1));
    // The forty trees share these two meshes and the two materials above, across 40 trunk and 80
    // crown renderers.
    auto trunk = Meshes::Cylinder();
    auto cone = Meshes::Cone();
    for (int i = 0; i < 40; ++i) {
        float side = i % 2 ? 1.0f : -1.0f;
        // Trees stand in pairs, one on each side: i / 2 is an integer division, so i = 6 and i = 7
        // share z = -4 + 3 * 3.2 = 5.6. The distance from the middle varies with i % 5, which puts
        // i = 7 at x = 11 + 2 * 2.5 = 16.
        Vector3 at(side * (11.0f + static_cast<float>(i % 5) * 2.5f), 0,
                   -4.0f + static_cast<float>(i / 2) * 3.2f);
        GameObject* tree = world.CreateGameObject("Tree");
        tree->transform().SetPosition(at);
        GameObject* t = world.CreateGameObject("Trunk");
        t->transform().SetParent(&tree->transform(), false);
        t->transform().SetLocalPosition({0, 1, 0});
        t->transform().SetLocalScale({0.35f, 1, 0.35f});
        t->AddComponent<MeshFilter>()->SetMesh(trunk);
        t->AddComponent<MeshRenderer>()->SetMaterial(wood);
        for (int k = 0; k < 2; ++k) {
            GameObject* c = world.CreateGameObject("Crown");
            c->transform().SetParent(&tree->transform(), false);
            // The lower cone (k = 0) sits at height 2.6 with width scale 2.4, the upper one at 3.9
            // with 1.7. Both are relative to the tree, as the parent is set first.
            c->transform().SetLocalPosition({0, 2.6f + static_cast<float>(k) * 1.3f, 0});
            c->transform().SetLocalScale(Vector3(2.4f - static_cast<float>(k) * 0.7f) *
                                         Vector3(1, 1.1f, 1));
            c->AddComponent<MeshFilter>()->SetMesh(cone);
            c->AddComponent<MeshRenderer>()->SetMaterial(leaves);
        }
    }
}

// Times the systems' physics steps: one of these runs first in each step, one last.
class StepClock : public engine::System {
  public:
    StepClock(bool first, WallClock::time_point& start, double& totalMs)
        : first_(first), start_(start), totalMs_(totalMs) {}
    int order() const override { return first_ ? -1'000'000 : 1'000'000; }
    void FixedStep(float) override {
        if (first_)
            start_ = WallClock::now();
        else
            totalMs_ += MsSince(start_);
    }

  private:
    bool first_;
    WallClock::time_point& start_;
    double& totalMs_;
};

// Takes the samples by value because it sorts them, which leaves the caller's list in frame order.
// The rank p * (n - 1) is rounded to the nearest index: 299 samples at p = 0.99 give 295.02, so
// index 295, the fourth largest. p = 1 gives the maximum, and an empty list gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    std::string scene = "Range", assets, quality = "auto", shot, timesPath;
    int width = 1280, height = 720, frames = 300, levelNo = 0;
    bool headless = false, passes = false, busy = false, sound = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--scene")
            scene = next();
        else if (a == "--frames")
            frames = std::max(1, std::atoi(next().c_str()));
        else if (a == "--size")
            std::sscanf(next().c_str(), "%dx%d", &width, &height);
        else if (a == "--quality")
            quality = next();
        else if (a == "--headless")
            headless = true;
        else if (a == "--passes")
            passes = true;
        else if (a == "--busy")
            busy = true;
        else if (a == "--level")
            levelNo = std::atoi(next().c_str());
        else if (a == "--shot")
            shot = next();
        else if (a == "--assets")
            assets = next();
        else if (a == "--times")
            timesPath = next();
        else if (a == "--sound")
            sound = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--scene NAME] [--frames N] [--size WxH] "
                         "[--quality low|medium|high|auto] [--headless] [--passes] [--busy] "
                         "[--level N] [--shot OUT.png] [--times OUT.txt] [--assets DIR] "
                         "[--sound]\n",
                         argv[0]);
            return 2;
        }
    }
    auto setting = ParseQualitySetting(quality);
    if (!setting) {
        std::fprintf(stderr, "unknown quality \"%s\"\n", quality.c_str());
        return 2;
    }
    Log::SetEcho(false);
    windshot::RegisterAllTypes();
    if (std::string error; !windshot::UseAssetFolders(assets, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    SetQualitySetting(*setting);
    if (std::string error; levelNo > 0 && !SetStatic("LevelManager.levelNo", levelNo, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<Window> window;
    if (!headless) {
        WindowOptions o;
        o.offscreen = true;
        o.width = width;
        o.height = height;
        window = std::make_unique<Window>();
        if (std::string error; !window->Open(o, error)) {
            std::fprintf(stderr, "no offscreen GL: %s\n", error.c_str());
            return 1;
        }
    }
    const double windowOpen = MsSince(kStart);
    const double windowMiB = PeakMiB();
    double peakBefore = 0;
    {
        World world;
        windshot::ModuleOptions modules;
        modules.headless = true;  // no sound device, unless --sound installs one first
        modules.window = window.get();
        if (sound) {
            setenv("ALSOFT_DRIVERS", "null", 0);
            InstallAudio(world, false);
        }
        windshot::InstallModules(world, modules);
        WallClock::time_point stepStart;
        double stepMs = 0;
        world.AddSystem(std::make_unique<StepClock>(true, stepStart, stepMs));
        world.AddSystem(std::make_unique<StepClock>(false, stepStart, stepMs));
        Renderer* renderer = world.GetSystem<Renderer>();
        std::vector<LoadError> errors;
        if (!world.GetSystem<SceneManagerSystem>()->LoadSceneNow(scene, &errors)) {
            for (const LoadError& e : errors)
                std::fprintf(stderr, "%s\n", e.ToString().c_str());
            return 1;
        }
        const double sceneLoaded = MsSince(kStart);
        // --passes: each pass waits for the GPU and is timed (the frame loses its overlap).
        if (renderer) renderer->measurePasses = passes;
        RenderStats sum;
        if (busy) AddBusyScenery(world);
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(frames));
        double firstFrame = 0;
        std::vector<double> steps, rest;  // each frame's physics steps, and the rest of it
        for (int f = 0; f < frames; ++f) {
            const double stepsBefore = stepMs;
            auto t = WallClock::now();
            Input::NewFrame();
            world.Frame(1.0 / 30.0);
            if (renderer && renderer->hasGL()) glFinish();
            times.push_back(MsSince(t));
            if (f > 0) {
                steps.push_back(stepMs - stepsBefore);
                rest.push_back(times.back() - steps.back());
            }
            if (renderer && f > 0) {
                const RenderStats& s = renderer->stats();
                sum.shadowMs += s.shadowMs;
                sum.sceneMs += s.sceneMs;
                sum.postMs += s.postMs;
                sum.screenMs += s.screenMs;
                sum.presentMs += s.presentMs;
            }
            if (f == 0) firstFrame = MsSince(kStart);
        }
        peakBefore = PeakMiB();
        if (!timesPath.empty())
            if (std::FILE* out = std::fopen(timesPath.c_str(), "w")) {
                for (double ms : times)
                    std::fprintf(out, "%.3f\n", ms);
                std::fclose(out);
            }
        if (std::string error; !shot.empty() && renderer && !renderer->SaveScreenshot(shot, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::string level =
            renderer && renderer->hasGL() ? QualityLevelName(renderer->qualityLevel()) : "none";
        const RenderStats& s = renderer ? renderer->stats() : RenderStats{};
        std::vector<double> settled(times.begin() + std::min<std::ptrdiff_t>(1, frames - 1),
                                    times.end());
        std::printf(
            "scene %s%s%s %s %dx%d quality %s (level at the end %s): %d frames, median %.3f ms, "
            "p99 %.3f ms, max %.3f ms; first frame %.1f ms after start (window %.1f, scene "
            "%.1f); peak %.1f MiB (%.1f with the window open); %d draws, %d triangles\n",
            scene.c_str(), busy ? " (busy)" : "",
            levelNo > 0 ? (" level " + std::to_string(levelNo)).c_str() : "",
            headless ? "headless" : "offscreen", width, height, quality.c_str(), level.c_str(),
            frames, Percentile(settled, 0.5), Percentile(settled, 0.99), Percentile(settled, 1.0),
            firstFrame, windowOpen, sceneLoaded, peakBefore, windowMiB, s.drawCalls, s.triangles);
        if (headless && frames > 1) {
            double mean = 0;
            for (double v : steps)
                mean += v / static_cast<double>(steps.size());
            std::printf(
                "  headless, in microseconds: median %.1f a frame, of it the physics "
                "steps %.1f (mean) and the rest %.1f (median)\n",
                Percentile(settled, 0.5) * 1000, mean * 1000, Percentile(rest, 0.5) * 1000);
        }
        if (passes && frames > 1) {
            double n = frames - 1;
            std::printf(
                "  per pass (mean ms): shadow %.2f (%d draws), scene %.2f, post %.2f, "
                "labels and GUI %.2f, present %.2f\n",
                sum.shadowMs / n, s.shadowDraws, sum.sceneMs / n, sum.postMs / n, sum.screenMs / n,
                sum.presentMs / n);
        }
        world.Clear();
        world.RemoveSystems();
    }
    window.reset();
    return 0;
}
