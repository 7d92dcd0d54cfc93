// The renderer: after every late frame step it draws each enabled camera in depth order,
// then screen labels and the immediate-mode GUI, and presents the frame. Without a window
// (--headless) it is a null renderer: nothing is drawn, the GUI's logic still runs, and
// cameras still convert points using the screen's size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/render/quality.h"

namespace engine {

class Window;
class Camera;

// The largest frame drawn: a side of 8192 pixels and 4096 x 4096 pixels in all (twice a 4K
// TV). A bigger simulated screen would take gigabytes and minutes a frame on a software GL.
constexpr int kMaxTargetSide = 8192;
constexpr long long kMaxTargetPixels = 4096LL * 4096;
struct TargetSize {
    int width, height;
};
// The frame size for a screen of width x height: scaled down, keeping its shape, to fit
// kMaxTargetSide, kMaxTargetPixels and `glMaxSide` (the context's largest texture and
// renderbuffer); unchanged when it fits.
TargetSize FitRenderTarget(int width, int height, int glMaxSide);

// Of `cameras` in drawing order, how many lead into the 3D scene's own target: up to the last
// perspective one, when some perspective camera fills the screen; none otherwise (a menu). The
// rest draw the interface straight into the frame, at the screen's resolution.
std::size_t SceneCameraCount(const std::vector<Camera*>& cameras);

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int culled = 0;
    int cameras = 0;
    int shadowDraws = 0;
    // Milliseconds per pass, filled only while Renderer::measurePasses is on (benchmarks): each
    // pass then waits for the GPU, which costs the frame its overlap.
    double shadowMs = 0, sceneMs = 0, postMs = 0, screenMs = 0, presentMs = 0;
};

// A pass drawn over every camera's picture: the immediate-mode GUI, which lives in a module
// above this one and adds itself (engine/gui). It runs headless too, so scripted clicks reach
// GUI buttons without a picture.
class RenderOverlay {
  public:
    virtual ~RenderOverlay() = default;
    virtual void InitGraphics() = 0;      // the GL context is there
    virtual void ShutdownGraphics() = 0;  // the GL context is about to go
    virtual void RunFrame(float deltaTime) = 0;
    virtual void Draw() = 0;  // into the bound target; only with GL
};

class Renderer : public System {
  public:
    // With a window that has a GL context, draws; with nullptr (or a window without GL), runs
    // as the null renderer. msaaSamples 0 turns antialiasing off.
    explicit Renderer(Window* window, int msaaSamples = 4);
    ~Renderer() override;

    int order() const override { return 1000; }  // after audio and everything else
    void PostLateUpdate() override;

    // Draws the cameras, labels and GUI into the frame without presenting it.
    void RenderFrame();
    bool hasGL() const;
    // Presents after drawing (on by default; tests turn it off to keep a frame still).
    bool presentEnabled = true;
    // Times each pass into stats() (waiting for the GPU after each; for benchmarks).
    bool measurePasses = false;
    // Shadow casters that stand still are drawn into a map of their own once, the moving
    // ones over a copy of it each frame. Off: all of them every time (tests compare).
    bool cacheStillShadows = true;
    // Opaque runs of one mesh in one material are drawn as instances of one draw. Off: one
    // draw each (tests compare).
    bool drawInstanced = true;

    // Writes the last drawn frame as a PNG. False with a reason when nothing can be read
    // (no GL: --headless) or the file cannot be written.
    bool SaveScreenshot(const std::string& path, std::string& error);
    // The last drawn frame as RGBA8, bottom row first.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, std::string& error);

    const RenderStats& stats() const { return stats_; }
    // Seconds the last frame took from one PostLateUpdate to the next.
    float frameTime() const { return frameTime_; }

    // The quality ladder (engine/render/quality.h): the setting this renderer follows and the
    // level it draws at now. Under Auto it measures its own work each frame (waiting for the
    // GPU to finish it) and steps the level; a fixed setting pins the level.
    QualitySetting qualitySetting() const { return qualitySetting_; }
    QualityLevel qualityLevel() const { return governor_.level(); }
    void SetQuality(QualitySetting setting);
    // Seconds the renderer's own work took last frame (GPU included only under Auto).
    float renderCost() const { return renderCost_; }

    static Renderer* Current();

    // The pass over the picture (one at a time; nullptr removes it). Its graphics are set up
    // here when there is a GL context and shut down when it is replaced or removed.
    void SetOverlay(RenderOverlay* overlay);
    RenderOverlay* overlay() const { return overlay_; }

    // A ray from the near plane through a screen point (pixels from the bottom-left) of the
    // highest-depth enabled camera whose viewport holds the point; nothing when none does.
    static std::optional<Ray> PointerRay(const Vector2& screenPoint);

  private:
    friend Renderer& InstallRenderer(World& world, Window* window);
    World* world_ = nullptr;
    RenderOverlay* overlay_ = nullptr;
    struct Gl;
    std::unique_ptr<Gl> gl_;
    Window* window_ = nullptr;
    RenderStats stats_;
    float frameTime_ = 0;
    float renderCost_ = 0;
    QualitySetting qualitySetting_ = QualitySetting::High;
    QualityGovernor governor_{QualityLevel::High};
    void ApplyQualityLevel();
    // Draws the frame, into the window itself when `toWindow` allows it; the overlay's logic
    // runs when `runOverlay` (or when it never has, so there is something to draw).
    void DrawFrame(bool toWindow, bool runOverlay);
    bool overlayRan_ = false;
    double lastFrameStart_ = -1;
};

// One ray per enabled camera whose viewport holds the screen point, highest depth first, with
// the distance it reaches and the layers that camera sees (for pointer picking).
struct CameraRay {
    Ray ray;
    float maxDistance = 0;
    int layerMask = -1;
    Camera* camera = nullptr;
};
std::vector<CameraRay> CameraRaysThrough(const Vector2& screenPoint);

// Registers every render component, enum and asset kind with the reflection (once).
// Asset paths "builtin/NAME" name the shapes, textures and materials made in code
// ("builtin/box", "builtin/target", "builtin/lit"); others are files under the asset folders.
void RegisterRenderTypes();

// Where `object` appears on screen (pixels from the bottom-left): through the main camera
// when it draws the object's layer, else the top camera that does. An error text, or "".
std::string ScreenPointOf(GameObject& object, Vector2& point);

// Registers the types and adds the renderer to the world, which owns it (once); with `window`
// nullptr (--headless) it is the null renderer. It must go before the window does: the
// runner removes the world's systems first.
Renderer& InstallRenderer(World& world, Window* window);

}  // namespace engine
