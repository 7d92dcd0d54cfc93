#include "engine/render/quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sched.h>

namespace engine {

namespace {
QualitySetting gSetting = QualitySetting::High;
}

QualityParams ParamsFor(QualityLevel level) {
    switch (level) {
        case QualityLevel::High:
            return {4, false, 2048, 9, 1.0f, true, 0};
        case QualityLevel::Medium:
            return {0, true, 2048, 4, 1.0f, true, 0};
        case QualityLevel::Low:
            break;
    }
    // The lowest level costs on a phone's big screen about what it costs at 1280 x 720: the
    // scene at no more than 640 x 360 and a quarter (the labels and GUI stay sharp).
    return {0, false, 1024, 1, 0.5f, false, 640 * 360 * 5 / 4};
}

SceneSize SceneSizeFor(const QualityParams& params, int w, int h) {
    double k = std::clamp(static_cast<double>(params.renderScale), 0.25, 1.0);
    const double pixels = static_cast<double>(w) * h * k * k;
    if (params.maxScenePixels > 0 && pixels > params.maxScenePixels)
        k *= std::sqrt(params.maxScenePixels / pixels);
    return {std::max(1, static_cast<int>(std::lround(w * k))),
            std::max(1, static_cast<int>(std::lround(h * k)))};
}

const char* QualityLevelName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return "low";
        case QualityLevel::Medium:
            return "medium";
        case QualityLevel::High:
            break;
    }
    return "high";
}

const char* QualitySettingName(QualitySetting setting) {
    switch (setting) {
        case QualitySetting::Low:
            return "low";
        case QualitySetting::Medium:
            return "medium";
        case QualitySetting::High:
            return "high";
        case QualitySetting::Auto:
            break;
    }
    return "auto";
}

// Compares with the printed names, so parsing and printing cannot drift apart. The match is exact:
// "High" gives nothing.
std::optional<QualitySetting> ParseQualitySetting(std::string_view text) {
    for (QualitySetting s :
         {QualitySetting::Auto, QualitySetting::Low, QualitySetting::Medium, QualitySetting::High})
        if (text == QualitySettingName(s)) return s;
    return std::nullopt;
}

void SetQualitySetting(QualitySetting setting) {
    gSetting = setting;
}

QualitySetting CurrentQualitySetting() {
    return gSetting;
}

int UsableCores() {
#ifndef __EMSCRIPTEN__  // a page has no affinity to ask about
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void TuneSoftwareRasteriser() {
#ifndef __EMSCRIPTEN__
    // llvmpipe starts a rasteriser thread per usable core. One more keeps every core busy
    // while the game's own thread works: on two cores the slowest frames of a level went from
    // about 18 to 10 ms. Whoever set it already keeps their choice.
    char threads[16];
    std::snprintf(threads, sizeof threads, "%d", std::min(16, UsableCores() + 1));
    setenv("LP_NUM_THREADS", threads, 0);
#endif
}

QualityLevel StartLevel(std::string_view glRenderer, int cores) {
    bool software = false;
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (glRenderer.find(name) != std::string_view::npos) software = true;
    if (software) return cores >= 8 ? QualityLevel::Medium : QualityLevel::Low;
    return cores <= 2 ? QualityLevel::Medium : QualityLevel::High;
}

QualityGovernor::QualityGovernor(QualityLevel start, double budgetSeconds)
    : level_(start), budget_(budgetSeconds) {
    recent_.reserve(kUpWindow);
}

// The frame counter and the time of the last rise survive a reset.
void QualityGovernor::Reset(QualityLevel level) {
    level_ = level;
    recent_.clear();
    holdUp_ = 0;
    upBackoff_ = 0;
}

// Works on a copy, because nth_element reorders and `recent_` must stay in time order. For 20
// frames it returns the 11th smallest. It needs at least one recorded frame.
double QualityGovernor::Median(int last) const {
    std::array<double, kUpWindow> v{};
    auto n = static_cast<std::size_t>(std::min<int>(last, static_cast<int>(recent_.size())));
    std::copy(recent_.end() - static_cast<std::ptrdiff_t>(n), recent_.end(), v.begin());
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2),
                     v.begin() + static_cast<std::ptrdiff_t>(n));
    return v[n / 2];
}

bool QualityGovernor::AddFrame(double seconds) {
    ++frame_;
    if (holdUp_ > 0) --holdUp_;
    if (static_cast<int>(recent_.size()) == kUpWindow) recent_.erase(recent_.begin());
    recent_.push_back(seconds);
    const int n = static_cast<int>(recent_.size());
    if (level_ != QualityLevel::Low && n >= kDownWindow && Median(kDownWindow) > 0.9 * budget_) {
        // A fall soon after a rise: that level is too much for now; wait longer next time.
        if (frame_ - lastUpFrame_ < 2 * kUpWindow)
            upBackoff_ = std::min(upBackoff_ == 0 ? 2 * kUpWindow : upBackoff_ * 2, 64 * kUpWindow);
        level_ = static_cast<QualityLevel>(static_cast<int>(level_) - 1);
        // Costs measured at the old level say nothing about the new one, so a further step needs a
        // full window again.
        recent_.clear();
        holdUp_ = upBackoff_;
        return true;
    }
    if (level_ != QualityLevel::High && n >= kUpWindow && holdUp_ == 0 &&
        Median(kUpWindow) < 0.4 * budget_) {
        level_ = static_cast<QualityLevel>(static_cast<int>(level_) + 1);
        recent_.clear();
        lastUpFrame_ = frame_;
        return true;
    }
    return false;
}

}  // namespace engine
