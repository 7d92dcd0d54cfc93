// The renderer's quality ladder. Phones and TV boxes range from fast GPUs to two slow cores,
// so the renderer picks a level itself: a first guess from the GL renderer's name and the core
// count, then steps down when the frames it measures run over budget and back up (slowly, with
// hysteresis) when they run well under it. `--quality` pins a level instead.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class QualityLevel { Low, Medium, High };
enum class QualitySetting { Auto, Low, Medium, High };

// What a level costs and buys. Multisampling gives way to a cheap post-process antialiasing
// pass, the shadow filter loses taps and its map shrinks, and the 3D scene is drawn at a
// fraction of the screen and scaled up (labels and the GUI always at full resolution).
struct QualityParams {
    int msaaSamples;     // at most what the window offers
    bool postAA;         // edge-directed blur after the scene (when not multisampled)
    int shadowSize;      // the sun's shadow map, a side
    int shadowTaps;      // 9 (3 x 3), 4 (2 x 2) or 1, each a hardware-filtered 2 x 2 compare
    float renderScale;   // of the screen, each side, for the 3D scene
    bool trilinear;      // mipmaps blended; off: the nearest one (half the texture taps)
    int maxScenePixels;  // the 3D scene's pixels at most (scaled down further); 0: no cap
};
QualityParams ParamsFor(QualityLevel level);
// The 3D scene's size for a w x h frame at these params: renderScale of each side, smaller
// still (keeping the shape) where that would pass maxScenePixels, at least 1 x 1.
struct SceneSize {
    int width, height;
};
SceneSize SceneSizeFor(const QualityParams& params, int w, int h);

const char* QualityLevelName(QualityLevel level);
const char* QualitySettingName(QualitySetting setting);
// "low", "medium", "high", "auto"; nothing for anything else.
std::optional<QualitySetting> ParseQualitySetting(std::string_view text);

// The setting every renderer made afterwards starts with (the command line's --quality). The
// engine's default is High, fixed, so tests and screenshots repeat; the game passes Auto.
void SetQualitySetting(QualitySetting setting);
QualitySetting CurrentQualitySetting();

// The first level: a software rasteriser (llvmpipe, softpipe, SwiftShader) starts low, or at
// medium with many cores; a GPU starts high, or at medium on a phone-sized two cores.
QualityLevel StartLevel(std::string_view glRenderer, int cores);
// The cores this process may run on (a pinned process counts only its own).
int UsableCores();
// Sets the software rasteriser's thread count for this machine, unless the environment says;
// before the first GL context is made.
void TuneSoftwareRasteriser();

// Steps the level by the measured cost of each frame (the renderer's own work, GPU included).
// Down one level when the median of the last kDownWindow frames passes 90% of the budget;
// up one when the median of the last kUpWindow frames is under 40% of it (a level up costs
// roughly twice as much) and the level above has not just failed: each quick fall back from a
// level doubles how long it must wait before it is tried again.
class QualityGovernor {
  public:
    static constexpr int kDownWindow = 20;
    static constexpr int kUpWindow = 180;
    explicit QualityGovernor(QualityLevel start, double budgetSeconds = 1.0 / 60.0);

    // One frame's cost in seconds; true when the level changed.
    bool AddFrame(double seconds);
    QualityLevel level() const { return level_; }
    void Reset(QualityLevel level);

  private:
    double Median(int last) const;
    QualityLevel level_;
    double budget_;
    std::vector<double> recent_;  // since the last change, the newest last (at most kUpWindow)
    int frame_ = 0;               // frames since the start
    int lastUpFrame_ = -1000000;  // when the level last stepped up
    int holdUp_ = 0;              // frames to wait at this level before stepping up
    int upBackoff_ = 0;           // frames added to the wait after a failed step up
};

}  // namespace engine
