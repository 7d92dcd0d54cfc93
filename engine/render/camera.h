// Cameras: what part of the world is drawn where on the screen, and conversions between
// world, viewport (0..1 inside the camera's rectangle) and screen pixels (from the bottom-left).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

// Sky: the sky gradient, then depth. SolidColor: backgroundColor. Depth: keep the colour,
// clear depth (an overlay camera). Nothing: draw over what is there.
enum class CameraClearFlags { Sky, SolidColor, Depth, Nothing };

class Camera : public Component {
  public:
    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    void OnEnable() override;
    void OnDisable() override;

    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the visible height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Viewport in screen fractions. It may reach beyond the screen: the camera then draws into
    // the part that is on screen, and its projection follows that visible part's aspect.
    Rect rect{0, 0, 1, 1};
    float depth = 0;  // cameras draw in ascending depth
    CameraClearFlags clearFlags = CameraClearFlags::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = -1;  // bit per layer

    // The first enabled camera tagged "MainCamera", or nullptr.
    static Camera* main();
    // Every enabled camera, in drawing order (depth, then creation). Both come from a list of
    // live cameras kept as they are enabled and disabled, not from a walk of every component:
    // the renderer and pointer picking ask each frame.
    static std::vector<Camera*> allCameras();

    // The viewport in pixels, clipped to the screen.
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Matrix4 worldToCameraMatrix() const;
    Matrix4 projectionMatrix() const;  // GL clip space, left-handed view space (+Z ahead)

    // Screen and viewport points carry the distance ahead of the camera in z.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    bool Renders(int layer) const { return (cullingMask >> Clamp(layer, 0, 31)) & 1; }

  private:
    std::uint64_t created_;  // creation order, for ties in depth and for main()
};

}  // namespace engine
