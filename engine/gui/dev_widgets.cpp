#include "engine/gui/dev_widgets.h"

#include <cstdio>
#include <mutex>

#include "engine/core/time.h"
#include "engine/data/reflect.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"

namespace engine {

void FrameStatsWindow::OnGUI() {
    Renderer* r = Renderer::Current();
    float ft = r ? r->frameTime() : 0;
    // Smoothed so the numbers can be read.
    smoothed_ = smoothed_ <= 0 || ft < smoothed_ * 0.25f ? ft : smoothed_ + (ft - smoothed_) * 0.1f;
    GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
    char text[128];
    int n = smoothed_ > 0 ? std::snprintf(text, sizeof text, "%.1f ms  %.0f fps", smoothed_ * 1000,
                                          1 / smoothed_)
                          : std::snprintf(text, sizeof text, "-");
    if (r && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, "\n%d draws, %d tris", r->stats().drawCalls,
                      r->stats().triangles);
    GUI::Window(0, rect, title, [&](int) {
        GuiStyle s = GuiStyle::Label();
        s.fontSize = 11;
        s.textColor = Color(0.9f, 0.95f, 1, 1);
        GUI::Label(Rect(8, 22, rect.width - 16, rect.height - 26), text, s);
    });
}

void FreeLookCamera::Start() {
    Vector3 e = transform().eulerAngles();
    yaw_ = e.y;
    pitch_ = e.x > 180 ? e.x - 360 : e.x;
}

void FreeLookCamera::Update() {
    float dt = Time::deltaTime();
    yaw_ += Input::GetAxis("Horizontal") * turnSpeed * dt;
    pitch_ -= Input::GetAxis("Vertical") * turnSpeed * dt;
    bool down = Input::GetMouseButton(0) || Input::touchCount() > 0;
    Vector2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position
                                        : Vector2(Input::mousePosition());
    if (down && dragging_) {
        Vector2 d = p - last_;
        yaw_ -= d.x * dragDegrees;
        pitch_ += d.y * dragDegrees;
    }
    dragging_ = down && !GUI::pointerOverGui();
    last_ = p;
    pitch_ = Clamp(pitch_, -maxPitch, maxPitch);
    transform().SetEulerAngles({pitch_, yaw_, 0});
}

void RegisterGuiTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        Class<FrameStatsWindow, Behaviour>("FrameStatsWindow")
            .Field("title", &FrameStatsWindow::title)
            .Field("rect", &FrameStatsWindow::rect);
        Class<FreeLookCamera, Behaviour>("FreeLookCamera")
            .Field("turnSpeed", &FreeLookCamera::turnSpeed)
            .Field("dragDegrees", &FreeLookCamera::dragDegrees)
            .Field("maxPitch", &FreeLookCamera::maxPitch);
    });
}

}  // namespace engine
