// On the aiming camera: chases the flying arrow within a leash around the launch point.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace windshot {

class CameraFollowArrow : public engine::Behaviour {
  public:
    // The camera never sinks below this height while it follows.
    static constexpr float kMinimumHeight = 2;

    engine::Ref<engine::GameObject> target;
    float distance = 10;
    float zoomSpeed = 10;
    float maxDistanceFromLaunchPoint = 40;
    engine::Vector3 initialPosition{0};
    engine::Vector3 lastPosition{0};
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;

    void RecordStartPosition();
    void LateUpdate() override;
    // One follow step of `dt` seconds.
    void Follow(float dt);
};

}  // namespace windshot
