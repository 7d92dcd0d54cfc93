/*
 * Keeps one list of enabled cameras for the whole process and does the maths that takes points
 * between the world, a camera's viewport and screen pixels. OnEnable and OnDisable maintain the
 * list, and main() and allCameras() filter it down to the current world. Conversions chain through
 * viewport space: the pixel steps depend on pixelRect(), the world steps on the transform and the
 * lens fields. No result is cached here, so a changed field shows in the next call.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace engine {

namespace {
// Live cameras of every world, in creation order.
std::vector<Camera*>& LiveCameras() {
    static std::vector<Camera*> live;
    return live;
}
std::uint64_t gCamerasMade = 0;

bool LiveHere(const Camera* c, const World& world) {
    return &c->gameObject()->world() == &world && c->isActiveAndEnabled() && !c->isDestroyPending();
}
}  // namespace

Camera::Camera() : created_(++gCamerasMade) {}

// A camera destroyed while still listed would leave a dangling pointer behind; removing one that
// has already left the list does nothing.
Camera::~Camera() {
    OnDisable();
}

void Camera::OnEnable() {
    auto& live = LiveCameras();
    if (std::find(live.begin(), live.end(), this) != live.end()) return;
    // Inserting by creation number instead of appending puts a camera that was switched off and on
    // back in its old place, so the answer of main() and the order of depth ties do not change.
    auto at =
        std::upper_bound(live.begin(), live.end(), created_,
                         [](std::uint64_t made, const Camera* c) { return made < c->created_; });
    live.insert(at, this);
}

void Camera::OnDisable() {
    auto& live = LiveCameras();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Camera* Camera::main() {
    if (!World::HasCurrent()) return nullptr;
    const World& world = World::Current();
    for (Camera* c : LiveCameras())
        if (LiveHere(c, world) && c->CompareTag("MainCamera")) return c;
    // While a scene is being created its cameras are not live yet (every Awake comes before
    // any OnEnable): the one about to become live answers, so creation steps can find it.
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->enabled() && !c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    if (!World::HasCurrent()) return out;
    const World& world = World::Current();
    for (Camera* c : LiveCameras())
        if (LiveHere(c, world)) out.push_back(c);
    // Stability matters: equal depths keep the list's order, which is creation order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::pixelRect() const {
    // With x -0.25 and width 1 on a screen 800 pixels wide, the full span is -200..600 and the
    // clipped one 0..600.
    float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    Rect full(rect.x * sw, rect.y * sh, rect.width * sw, rect.height * sh);
    return full.Intersect(Rect(0, 0, sw, sh));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4 Camera::worldToCameraMatrix() const {
    // The camera's pose without scale: scaled cameras must not stretch the picture.
    Matrix4 pose =
        glm::translate(Matrix4(1), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::inverse(pose);
}

Matrix4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) {
        float h = orthographicSize, w = h * a;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(fieldOfView * kDegToRad, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 v = Vector3(worldToCameraMatrix() * Vector4(world, 1));
    // Half the visible height at the point's distance: 60 degrees at z 10 gives tan(30 degrees) *
    // 10, about 5.77. Behind a perspective camera z and halfH are negative, which mirrors x and y,
    // so callers must look at z.
    float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * kDegToRad * 0.5f) * v.z;
    float halfW = halfH * aspect();
    // In the camera's own plane a perspective view has no height to divide by; the centre stands
    // in.
    if (std::fabs(halfH) < 1e-12f) return {0.5f, 0.5f, v.z};
    return {0.5f + v.x / (2 * halfW), 0.5f + v.y / (2 * halfH), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    float z = vp.z;
    float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * kDegToRad * 0.5f) * z;
    float halfW = halfH * aspect();
    Vector3 local((vp.x - 0.5f) * 2 * halfW, (vp.y - 0.5f) * 2 * halfH, z);
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0,
            s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& vp) const {
    // The z passed in is ignored: the two clip distances replace it, which works for perspective
    // and orthographic cameras alike.
    Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    Vector3 farPoint = ViewportToWorldPoint({vp.x, vp.y, farClipPlane});
    return {nearPoint, Normalized(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
