// Shared by the physics sources; not part of the public interface.
#pragma once

#include "engine/physics/physics.h"

namespace engine::detail {

// A flat collider as seen in the world XY plane: an oriented box or a circle.
struct Shape2D {
    bool circle = false;
    Vector2 center{0};
    Vector2 axisX{1, 0}, axisY{0, 1};  // unit axes of a box
    Vector2 half{0};                   // half sizes of a box along its axes
    float radius = 0;
};

Shape2D MakeShape2D(const Collider2D& c);
bool Contains2D(const Shape2D& s, const Vector2& p);
// True when the shapes overlap; `normal` then points from b toward a.
bool Overlap2D(const Shape2D& a, const Shape2D& b, Vector2& normal);

// Largest absolute component, used to scale radii.
inline float MaxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}
inline float MaxAbs(const Vector3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// The simulation pose of a dynamic body, when it has one that the transform does not
// already give (the body is built and its transform was not moved by code since).
bool SimulationPose(const Rigidbody& rb, Vector3& position, Quaternion& rotation);

// Changes whenever the transform or any ancestor moves or is re-parented.
std::uint64_t ChainHash(const Transform& t);

}  // namespace engine::detail
