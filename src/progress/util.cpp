// The parts of Util, VibrationEnabled and Debug2 that need no scene services.
#include "progress/util.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"

namespace windshot {

using engine::KeyCode;
using engine::Input::GetKeyDown;

// Directional input from keys or an axis marks the player as not using touch. This method only
// clears the flag and never sets it.
void Util::Update() {
    if (GetKeyDown(KeyCode::LeftArrow) || GetKeyDown(KeyCode::UpArrow) ||
        GetKeyDown(KeyCode::RightArrow) || GetKeyDown(KeyCode::DownArrow) ||
        engine::Input::GetAxis("Vertical") > 0 || engine::Input::GetAxis("Horizontal") < 0)
        isTouchDetected = false;
}

// A case-sensitive search anywhere in the name, so text before or after the match makes no
// difference.
bool Util::IsTVModel(std::string_view model) {
    return model.find("AFTB") != std::string::npos;
}

bool Util::IsKindleModel(std::string_view model) {
    return model.find("Amazon") != std::string::npos;
}

bool Util::IsTabletScreen(float widthPixels, float dpi) {
    // An unknown density says nothing about the size; take it as a phone.
    if (dpi <= 0) return false;
    // Pixels divided by density give the width in inches: 1200 at 240 dpi is exactly 5 and counts
    // as a tablet, while 1080 at 480 dpi is 2.25 and does not.
    return widthPixels / dpi >= 5;
}

engine::Rect Util::AspectRatioRect(float width, float height, float screenWidth,
                                   float screenHeight) {
    float windowaspect = screenWidth / screenHeight;
    float scaleheight = windowaspect / (width / height);
    // Both rectangles reach past the screen; the camera clips its viewport to the screen, so
    // either way it renders over the whole screen at the screen's own aspect.
    if (scaleheight < 1) return {0, (1 - screenHeight) * 0.5f, screenWidth, screenHeight};
    // For a 4:3 target on a 1920x1080 screen, windowaspect is 1.778 and scaleheight 1.333, so x is
    // -0.389 and the width 1.778, centred on the screen. Equal aspects also end here.
    return {(1 - windowaspect) * 0.5f, 0, windowaspect, 1};
}

engine::Rect Util::AspectRatioRectHV(float width, float height, float screenWidth,
                                     float screenHeight, const engine::Rect& keep) {
    float windowaspect = screenWidth / screenHeight;
    float scaleheight = windowaspect / (width / height);
    // The test is the reverse of the one in AspectRatioRect: here the screen that is wider than
    // the target gets the pixel-sized rectangle.
    if (scaleheight > 1) return {0, (1 - screenHeight) * 0.5f, screenWidth, screenHeight};
    // A 768x1024 screen has an aspect of 0.75, which gives x = 0.125, y = -0.167 and a width of
    // 0.75. Only the height is taken from keep.
    return {(1 - windowaspect) * 0.5f, (1 - 1 / windowaspect) * 0.5f, windowaspect, keep.height};
}

float Util::FitScale(float w, float h, float boxW, float boxH, float fraction) {
    // Nothing to measure: the object keeps its natural scale instead of a search that
    // could never succeed.
    if (w <= 0 || h <= 0) return 1;
    float limitW = boxW * fraction;
    float limitH = boxH * fraction;
    // Starts slightly above the scale that fills the width limit, so that stepping down stops
    // close to the largest scale that fits. For w = 2, h = 1, a 4x4 box and a fraction of 0.5, the
    // search starts at 1.01 and ends just about 1.
    float f = limitW / w + 0.01f;
    // Both sides must be strictly inside their limits. The step cap ends the loop even when f is
    // so large that subtracting 0.001 is lost in float rounding.
    for (int step = 0; step < 10'000'000 && !(w * f < limitW && h * f < limitH); ++step)
        f -= 0.001f;
    return f;
}

std::string Util::GetTimeTextFromSeconds(float timeInSeconds) {
    // Fractions are dropped, not rounded: 59.9 shows as 00:59. The hours appear only from 3600 on,
    // so 75 gives 01:15 and 3725 gives 01:02:05.
    long long s = static_cast<long long>(std::floor(timeInSeconds));
    long long hours = s / 3600;
    long long minutes = (s % 3600) / 60;
    long long seconds = s % 60;
    char text[64];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

std::string Util::WithThousandsSeparators(long long num) {
    bool negative = num < 0;
    // Negating in unsigned arithmetic also works for the lowest long long, whose positive
    // counterpart doesn't fit the signed type.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(num)
                                            : static_cast<unsigned long long>(num);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left form whole groups of three: 1234567 gets one
        // with 6 and one with 3 left. Testing i keeps 123 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// The largest range is tested first and the division truncates: 12,345 gives "12K", 1,234,567
// gives "1,234K" and 123,456,789 gives "123M". Anything below 10,000, negatives included, is
// written in full.
std::string Util::KiloFormat(int num) {
    if (num >= 100'000'000) return WithThousandsSeparators(num / 1'000'000) + "M";
    if (num >= 10'000'000) return std::to_string(num / 1'000'000) + "M";
    if (num >= 100'000) return WithThousandsSeparators(num / 1000) + "K";
    if (num >= 10'000) return std::to_string(num / 1000) + "K";
    return WithThousandsSeparators(num);
}

std::string Util::FormatNumber(int num, bool includeSuffix) {
    // The reduced number is formatted by the same function without a suffix, so the unit is added
    // only once: 1,500,000 becomes "1 M". An int gives at most 2147 here, so the recursion goes
    // one level deep.
    if (num >= 1'000'000) return FormatNumber(num / 1'000'000, false) + (includeSuffix ? " M" : "");
    if (num >= 100'000) return FormatNumber(num / 1000, false) + (includeSuffix ? " K" : "");
    if (num >= 10'000) {
        // At most one decimal digit, and none when it is 0 ("0.#").
        char text[32];
        // This range rounds where the larger ones truncate: 12,345 gives "12.3 K", 20,000 gives
        // "20 K" and 99,999 gives "100 K".
        std::snprintf(text, sizeof text, "%.1f", num / 1000.0);
        std::string s = text;
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return s + (includeSuffix ? " K" : "");
    }
    return WithThousandsSeparators(num);
}

// Reads the store on each call and refreshes the field. Without a stored setting, vibration is
// off.
bool VibrationEnabled::IsEnabled() {
    isEnabled = engine::Prefs::GetInt("vibrationEnabled", 0) == 1;
    return isEnabled;
}

// Updates the field and the store together, so code that reads either one sees the same setting.
void VibrationEnabled::SetEnabled(bool isNowEnabled) {
    isEnabled = isNowEnabled;
    engine::Prefs::SetInt("vibrationEnabled", isNowEnabled ? 1 : 0);
}

namespace {
// Adds the name of the object the message is about. A null context, a component without a game
// object or another kind of object leaves the message as it is.
std::string WithContext(std::string_view message, engine::Object* context) {
    std::string text(message);
    if (auto* c = dynamic_cast<engine::Component*>(context); c && c->gameObject())
        text += " (" + c->gameObject()->name + ")";
    else if (auto* g = dynamic_cast<engine::GameObject*>(context))
        text += " (" + g->name + ")";
    return text;
}
}  // namespace

// This overload alone adds the MYLOG prefix; the one with a context appends the object's name
// instead.
void Debug2::Log(std::string_view message) {
    if (isDebugBuild) engine::Log::Info("MYLOG:" + std::string(message));
}
void Debug2::Log(std::string_view message, engine::Object* context) {
    if (isDebugBuild) engine::Log::Info(WithContext(message, context));
}
void Debug2::LogError(std::string_view message) {
    if (isDebugBuild) engine::Log::Error(message);
}
void Debug2::LogError(std::string_view message, engine::Object* context) {
    if (isDebugBuild) engine::Log::Error(WithContext(message, context));
}
void Debug2::LogWarning(std::string_view message) {
    if (isDebugBuild) engine::Log::Warning(message);
}
void Debug2::LogWarning(std::string_view message, engine::Object* context) {
    if (isDebugBuild) engine::Log::Warning(WithContext(message, context));
}

}  // namespace windshot

namespace windshot {

// No debug-line renderer exists; the lines go to the debug log so a trace still shows them.
void Debug2::DrawLine(const engine::Vector3& start, const engine::Vector3& end) {
    if (isDebugBuild)
        engine::Log::Debug(engine::Str("Debug2::DrawLine (", start.x, ",", start.y, ",", start.z,
                                       ") (", end.x, ",", end.y, ",", end.z, ")"));
}
void Debug2::DrawLine(const engine::Vector3& start, const engine::Vector3& end,
                      const engine::Color& /*color*/, float /*duration*/, bool /*depthTest*/) {
    DrawLine(start, end);
}
void Debug2::DrawRay(const engine::Vector3& start, const engine::Vector3& dir,
                     const engine::Color& /*color*/, float /*duration*/, bool /*depthTest*/) {
    // dir is an offset from start, not an end point, and its length counts: from (1,0,0) with
    // (0,2,0) the line ends at (1,2,0).
    DrawLine(start, start + dir);
}

}  // namespace windshot
