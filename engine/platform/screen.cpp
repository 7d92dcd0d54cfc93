/*
 * Keeps two sets of screen values in one shared state, those reported by the window and those
 * forced by the command line, and each getter prefers the forced one when it is positive.
 */
#include "engine/platform/screen.h"

namespace engine::Screen {
namespace {
struct State {
    int width = 1280, height = 720;
    float dpi = 96;
    Rect safe{0, 0, 0, 0};  // empty: the whole screen
    int overrideWidth = 0, overrideHeight = 0;
    float overrideDpi = 0;
    Rect overrideSafe{0, 0, 0, 0};
};
State& S() {
    static State s;
    return s;
}
}  // namespace

int width() {
    return S().overrideWidth > 0 ? S().overrideWidth : S().width;
}
int height() {
    return S().overrideHeight > 0 ? S().overrideHeight : S().height;
}
float dpi() {
    return S().overrideDpi > 0 ? S().overrideDpi : S().dpi;
}

// Falls back from the override to the window's area to the full screen. With only a 1920x1080 size
// override set, the result is {0, 0, 1920, 1080}.
Rect safeArea() {
    const Rect& o = S().overrideSafe;
    if (o.width > 0 && o.height > 0) return o;
    const Rect& s = S().safe;
    if (s.width > 0 && s.height > 0) return s;
    return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
}

void SetSize(int w, int h) {
    S().width = w;
    S().height = h;
}
void SetDpi(float d) {
    S().dpi = d;
}
void SetSafeArea(const Rect& a) {
    S().safe = a;
}
void OverrideSize(int w, int h) {
    S().overrideWidth = w;
    S().overrideHeight = h;
}
void OverrideDpi(float d) {
    S().overrideDpi = d;
}
void OverrideSafeArea(const Rect& a) {
    S().overrideSafe = a;
}

}  // namespace engine::Screen
