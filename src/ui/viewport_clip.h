// Clips part of the interface to a rectangle: a second orthographic camera that draws only
// the clipped layer, with its viewport kept on the screen rectangle of an area object (a
// scrolling list's window), at the same scale as the interface camera. Rows scrolled out of
// the window are neither drawn nor picked.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
}

namespace windshot {

class ViewportClip : public engine::Behaviour {
  public:
    // The window: its 2D box collider's world rectangle.
    engine::Ref<engine::GameObject> area;
    // The camera whose view is clipped; empty: the interface camera.
    engine::Ref<engine::Camera> source;

    void Start() override { Follow(); }
    void LateUpdate() override { Follow(); }
    // Puts this object's camera over the window.
    void Follow();
    // The viewport (screen fractions) of a world rectangle seen through `camera`.
    static engine::Rect ViewportOf(const engine::Camera& camera, const engine::Vector2& min,
                                   const engine::Vector2& max);
};

void RegisterViewportClipTypes();

}  // namespace windshot
