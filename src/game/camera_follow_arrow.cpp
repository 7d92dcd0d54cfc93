#include "game/camera_follow_arrow.h"

#include <algorithm>

#include "engine/core/time.h"

namespace windshot {

using engine::Vector3;

void CameraFollowArrow::RecordStartPosition() {
    initialPosition = transform().position();
    lastPosition = initialPosition;
}

void CameraFollowArrow::LateUpdate() {
    Follow(engine::Time::deltaTime());
}

void CameraFollowArrow::Follow(float dt) {
    if (!target) {
        lastPosition = transform().position();
        return;
    }
    engine::Transform& t = transform();
    const Vector3 targetPos = target->transform().position();

    // Turn toward the arrow's side view by at most one degree per second: the camera keeps its
    // aiming orientation during a flight, which reads best for a shot from behind.
    const engine::Quaternion wanted =
        engine::EulerToQuaternion({0, target->transform().eulerAngles().y - 90, 0});
    const float angle = engine::AngleBetween(t.rotation(), wanted);
    if (angle > 0) {
        const float step = std::min(1.0f, dt / angle);
        t.SetRotation(engine::Slerp(t.rotation(), wanted, step));
    }

    Vector3 dir = targetPos - t.position();
    const float len = glm::length(dir);
    dir = len > 0 ? dir / len : t.forward();
    Vector3 want = targetPos - dir * distance;
    want.y = std::max(want.y, kMinimumHeight);
    if (engine::Distance(initialPosition, want) > maxDistanceFromLaunchPoint) want = lastPosition;

    const float fraction = engine::Clamp01(dt * zoomSpeed);
    t.SetPosition(t.position() + (want - t.position()) * fraction);
    lastPosition = t.position();
}

}  // namespace windshot
