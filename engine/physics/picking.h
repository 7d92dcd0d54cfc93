// Pointer picking: each frame the physics system casts through the pointer and each touch
// and tells the components of the first collider hit (press, drag, release, enter, exit).
// Flat 2D colliders are hit where the ray meets their plane.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct PickRay {
    Ray ray;
    float maxDistance = 1e6f;
    int layerMask = -1;
};

namespace Physics {

// The ray through a screen point (pixels from the bottom-left) of the camera that picks, or
// nothing when no camera can. These act on the physics system of World::Current() (nothing
// without one); the application's module hooks set the cameras' rays. Without a provider
// nothing is picked.
using PickRayProvider = std::function<std::optional<Ray>(Vector2 screenPos)>;
void SetPickRayProvider(PickRayProvider provider);

// For several cameras: one ray per enabled camera, highest depth first. The first ray that
// hits anything decides, so an interface camera drawn on top wins over the scene behind.
// Replaces a provider set with SetPickRayProvider, and the other way round.
using PickRaysProvider = std::function<std::vector<PickRay>(Vector2 screenPos)>;
void SetPickRaysProvider(PickRaysProvider provider);
bool hasPickRayProvider();

}  // namespace Physics
}  // namespace engine
