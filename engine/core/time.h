// The clocks of the current world, as static helpers for components.
#pragma once

#include <cstdint>

#include "engine/core/world.h"

namespace engine::Time {

// Scaled game time since start; stands still at time scale 0.
inline float time() {
    return static_cast<float>(World::Current().clock().time);
}
// This frame's scaled delta; inside FixedUpdate the fixed step.
inline float deltaTime() {
    const Clock& c = World::Current().clock();
    return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
inline float unscaledTime() {
    return static_cast<float>(World::Current().clock().unscaledTime);
}
inline float unscaledDeltaTime() {
    return World::Current().clock().unscaledDeltaTime;
}
inline float realtimeSinceStartup() {
    return static_cast<float>(World::Current().clock().realtimeSinceStartup);
}
inline float timeScale() {
    return World::Current().clock().timeScale;
}
inline void SetTimeScale(float s) {
    World::Current().SetTimeScale(s);
}
inline float fixedDeltaTime() {
    return World::Current().clock().fixedDeltaTime;
}
inline std::int64_t frameCount() {
    return World::Current().clock().frameCount;
}

}  // namespace engine::Time
