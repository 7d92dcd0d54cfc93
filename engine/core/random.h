// Seedable random numbers. The generator and the mapping to ranges are our own, so a seed
// gives the same sequence on every platform and standard library.
#pragma once

#include <cstdint>

#include "engine/math/math.h"

namespace engine::Random {

void Seed(std::uint64_t seed);
// A whole number in [min, max): the upper bound is excluded. Returns min when max <= min.
int Range(int min, int max);
// A number in [min, max]: both bounds included.
float Range(float min, float max);
// In [0, 1].
float Value();
Vector2 InsideUnitCircle();
Vector3 InsideUnitSphere();
Vector3 OnUnitSphere();

}  // namespace engine::Random
