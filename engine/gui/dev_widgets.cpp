/*
 * Draws a small frame-time and draw-count window through the immediate-mode GUI, and registers the
 * GUI's style, skin and window types with the reflection so that their fields can be reached by
 * name.
 */
#include "engine/gui/dev_widgets.h"

#include <cstdio>
#include <mutex>

#include "engine/core/reflect.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"

namespace engine {

void FrameStatsWindow::OnGUI() {
    Renderer* r = Renderer::Current();
    // Without a renderer the time is 0, which also pulls the smoothed value to 0, so the text
    // becomes "-" and 1 / smoothed_ is never taken at zero.
    float ft = r ? r->frameTime() : 0;
    // Smoothed so the numbers can be read.
    smoothed_ = smoothed_ <= 0 || ft < smoothed_ * 0.25f ? ft : smoothed_ + (ft - smoothed_) * 0.1f;
    // Set on each call because RunFrame resets the matrix between listeners. On a 960 x 640 screen
    // both factors are 2, so the corner at (8, 8) lands on pixel (16, 16).
    GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
    char text[128];
    int n = smoothed_ > 0 ? std::snprintf(text, sizeof text, "%.1f ms  %.0f fps", smoothed_ * 1000,
                                          1 / smoothed_)
                          : std::snprintf(text, sizeof text, "-");
    // snprintf returns the length it wanted, so n must be below the buffer size before text + n is
    // used.
    if (r && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, "\n%d draws, %d tris", r->stats().drawCalls,
                      r->stats().triangles);
    // Window runs the lambda before returning, so capturing the local text by reference holds.
    GUI::Window(0, rect, title, [&](int) {
        GuiStyle s = GuiStyle::Label();
        s.fontSize = 11;
        s.textColor = Color(0.9f, 0.95f, 1, 1);
        // Coordinates count from the window's corner; 22 down leaves room for the title.
        GUI::Label(Rect(8, 22, rect.width - 16, rect.height - 26), text, s);
    });
}

void RegisterGuiTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        RegisterRenderTypes();  // TextAnchor
        Record<GuiStyle>("GuiStyle")
            .Field("fontSize", &GuiStyle::fontSize)
            .Field("textColor", &GuiStyle::textColor)
            .Field("alignment", &GuiStyle::alignment)
            .Field("wordWrap", &GuiStyle::wordWrap)
            .Field("background", &GuiStyle::background)
            .Field("backgroundColor", &GuiStyle::backgroundColor);
        Record<GuiSkin>("GuiSkin")
            .Field("label", &GuiSkin::label)
            .Field("button", &GuiSkin::button)
            .Field("textField", &GuiSkin::textField)
            .Field("windowColor", &GuiSkin::windowColor)
            .Field("titleColor", &GuiSkin::titleColor)
            .Field("titleSize", &GuiSkin::titleSize);
        Class<FrameStatsWindow, Behaviour>("FrameStatsWindow")
            .Field("title", &FrameStatsWindow::title)
            .Field("rect", &FrameStatsWindow::rect);
    });
}

}  // namespace engine
