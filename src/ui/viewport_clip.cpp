/*
 * Follow reads the collider bounds of the area in world space and derives both halves of the clip
 * from them: the orthographic size and position of this object's camera, and its viewport, which
 * ViewportOf projects through the source camera. Because both come from the same rectangle,
 * clipped content lines up with what the source camera draws around it. Nothing is remembered
 * between calls, so each one recomputes the whole placement.
 */
#include "ui/viewport_clip.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

Rect ViewportClip::ViewportOf(const Camera& camera, const Vector2& min, const Vector2& max) {
    Vector3 a = camera.WorldToViewportPoint({min.x, min.y, 0});
    Vector3 b = camera.WorldToViewportPoint({max.x, max.y, 0});
    // Viewport points are fractions of the camera's own rectangle; the clip camera's rect is in
    // fractions of the screen.
    Rect pixels = camera.pixelRect();
    // At least one pixel, so a screen that reports no size cannot cause a division by zero.
    float sw = static_cast<float>(std::max(Screen::width(), 1));
    float sh = static_cast<float>(std::max(Screen::height(), 1));
    // With a camera rect starting at pixel 100 and 400 wide on a 1000 pixel screen, fractions 0.25
    // and 0.75 become 0.2 and 0.4. Sorting the projected corners keeps the width from going
    // negative when the view flips an axis.
    float x0 = (pixels.x + std::min(a.x, b.x) * pixels.width) / sw;
    float x1 = (pixels.x + std::max(a.x, b.x) * pixels.width) / sw;
    float y0 = (pixels.y + std::min(a.y, b.y) * pixels.height) / sh;
    float y1 = (pixels.y + std::max(a.y, b.y) * pixels.height) / sh;
    return {x0, y0, x1 - x0, y1 - y0};
}

void ViewportClip::Follow() {
    auto* camera = GetComponent<Camera>();
    Camera* from = source ? source.get() : InterfaceCamera();
    GameObject* window = area.get();
    // Following itself would feed the camera's own last viewport back into the next one.
    if (!camera || !from || !window || from == camera) return;
    auto* box = window->GetComponent<BoxCollider2D>();
    if (!box) return;
    Bounds b = box->bounds();
    Vector2 min(b.min().x, b.min().y), max(b.max().x, b.max().y);
    camera->orthographic = true;
    // Orthographic size is half the visible height: a window 6 units tall gives 3.
    camera->orthographicSize = (max.y - min.y) * 0.5f;
    Rect view = ViewportOf(*from, min, max);
    camera->rect = view;
    // A window parked off screen (a board waiting to slide in) draws nothing at all.
    bool onScreen = view.xMax() > 0 && view.x < 1 && view.yMax() > 0 && view.y < 1 &&
                    view.width > 0 && view.height > 0 && window->activeInHierarchy();
    camera->SetEnabled(onScreen);
    Vector3 eye = from->transform().position();
    transform().SetPosition({(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, eye.z});
    transform().SetRotation(from->transform().rotation());
}

void RegisterViewportClipTypes() {
    Class<ViewportClip, Behaviour>("ViewportClip")
        .Field("area", &ViewportClip::area)
        .Field("source", &ViewportClip::source)
        .Method("Follow", &ViewportClip::Follow);
}

}  // namespace windshot
