// Pointer picking: each frame the physics system casts through the pointer and each touch
// from every camera the provider returns, and tells the first collider hit.
#pragma once

#include <functional>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct PickRay {
    Ray ray;
    float maxDistance = 1e6f;
    int layerMask = -1;
};

namespace Physics {

// Returns one ray per enabled camera through a screen point (pixels from the bottom-left),
// highest depth first. The renderer installs it; without one nothing is picked.
using PickRayProvider = std::function<std::vector<PickRay>(const Vector2& screenPoint)>;
void SetPickRayProvider(PickRayProvider provider);
const PickRayProvider& pickRayProvider();

}  // namespace Physics
}  // namespace engine
