// The screen the game draws on: size in pixels, dots per inch, the safe area (outside notches
// and rounded corners). The window keeps it current; the command line can override each value
// to simulate a device.
#pragma once

#include "engine/math/math.h"

namespace engine::Screen {

int width();
int height();
float dpi();
// In pixels from the bottom-left corner.
Rect safeArea();

// Set by the window (or the headless runner) when the size changes. Overrides win.
void SetSize(int width, int height);
void SetDpi(float dpi);
void SetSafeArea(const Rect& area);
// Command-line simulation; a value <= 0 (or an empty rect) clears that override.
void OverrideSize(int width, int height);
void OverrideDpi(float dpi);
void OverrideSafeArea(const Rect& area);

}  // namespace engine::Screen
