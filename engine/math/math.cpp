/*
 * Implements the engine's angle, rotation, interpolation and simple geometry helpers on top of
 * glm. Angles are degrees at the interface and radians only where glm or the standard functions
 * need them. The rotation builders share Normalized, which turns a near-zero vector into zero, and
 * several functions test for that or for a zero span and return a fixed result instead of dividing
 * by it.
 */
#include "engine/math/math.h"

#include <cstdio>

namespace engine {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    // The axis may have any length but zero: a zero axis leaves only the scalar part, which is not
    // a unit rotation for a general angle.
    return glm::angleAxis(degrees * kDegToRad, Normalized(axis));
}

Quaternion EulerToQuaternion(const Vector3& d) {
    // Applied to a vector: roll first, then pitch, then yaw.
    return AngleAxis(d.y, vec::up) * AngleAxis(d.x, vec::right) * AngleAxis(d.z, vec::forward);
}

Vector3 QuaternionToEuler(const Quaternion& q) {
    // For R = Ry * Rx * Rz: m12 = -sin(x), m02 = cos(x) sin(y), m22 = cos(x) cos(y),
    // m10 = cos(x) sin(z), m11 = cos(x) cos(z). glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    // Used only when looking straight up or down. With roll fixed at 0, m00 = cos(y) and m20 =
    // -sin(y).
    float m00 = m[0][0], m20 = m[0][2];
    // Rounding can push the value just past 1, where asin would return NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll share an axis, keep roll at 0.
        y = std::atan2(-m20, m00);
        z = 0;
    }
    // A pitch of -30 reads back as 330.
    return {Repeat360(x * kRadToDeg), Repeat360(y * kRadToDeg), Repeat360(z * kRadToDeg)};
}

// Builds right, up and forward axes and converts them to a quaternion. `up` is only a hint: the
// final y is recomputed to be perpendicular to the other two.
Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = Normalized(forward);
    if (glm::length(z) < 1e-6f) return IdentityRotation();
    Vector3 x = glm::cross(up, z);
    // Also true for a zero `up`. The 0.9 test picks a helper axis that is not itself parallel to
    // forward, so the cross product cannot vanish.
    if (glm::length(x) < 1e-6f) {
        // Up and forward are parallel: pick any right vector perpendicular to forward.
        x = glm::cross(std::abs(z.x) < 0.9f ? vec::right : vec::forward, z);
        x = glm::cross(z, glm::cross(x, z));
    }
    x = Normalized(x);
    Vector3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    float d = glm::dot(a, b);
    if (d > 0.999999f) return IdentityRotation();
    // Opposite directions have a zero cross product, so any perpendicular axis serves for the half
    // turn. Crossing with right fails when `a` lies along X, hence the second try with up.
    if (d < -0.999999f) {
        Vector3 axis = glm::cross(vec::right, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(vec::up, a);
        return glm::angleAxis(kPi, Normalized(axis));
    }
    Vector3 axis = glm::cross(a, b);
    // This is the half-angle quaternion before scaling. For a 90 degree turn d is 0 and the axis
    // has length 1, so normalising gives w = 0.707, the cosine of 45 degrees. A zero input vector
    // yields the identity.
    Quaternion q(1 + d, axis.x, axis.y, axis.z);
    return glm::normalize(q);
}

float AngleBetween(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the absolute value selects the shorter way and the result
    // stays within 0..180.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float Angle(const Vector3& from, const Vector3& to) {
    float denom = glm::length(from) * glm::length(to);
    if (denom < 1e-12f) return 0;
    return std::acos(std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRadToDeg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    // Only the side `axis` points to matters. Forward to right about up gives +90, and the reverse
    // gives -90.
    return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float len = glm::length(v);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // Returning the target itself avoids overshoot and rounding leftovers.
    if (len <= maxDelta || len == 0) return target;
    return current + d / len * maxDelta;
}

float Clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0;
    // Works for a descending range too: a = 10, b = 0, v = 2.5 gives 0.75.
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat360(float degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
    return r;
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference is -340, which wraps to 20. Exactly half a turn comes out
    // as +180.
    float d = Repeat360(target - current);
    return d > 180.0f ? d - 360.0f : d;
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // Flat at both ends: t = 0.25 becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1 - t);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the values, about 0.001 at 1000, with a floor of 1e-7 near zero.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-7f);
}

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rect Rect::Intersect(const Rect& bounds) const {
    float x0 = std::max(x, bounds.x), y0 = std::max(y, bounds.y);
    float x1 = std::min(xMax(), bounds.xMax()), y1 = std::min(yMax(), bounds.yMax());
    // Rectangles that only touch count as empty.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

Plane::Plane(const Vector3& n, const Vector3& point) {
    normal = Normalized(n);
    distance = -glm::dot(normal, point);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float vdot = glm::dot(ray.direction, normal);
    // For the plane y = 0, an origin 5 above it and a unit direction straight down, ndot is -5,
    // vdot is -1 and enter is 5. The result is in multiples of the direction's length.
    float ndot = -glm::dot(ray.origin, normal) - distance;
    if (std::abs(vdot) < 1e-7f) {
        enter = 0;
        return false;
    }
    enter = ndot / vdot;
    return enter > 0;
}

void Bounds::Encapsulate(const Vector3& p) {
    // A default Bounds is a point at the origin, so set center to the first point before growing
    // it, or the box will include the origin.
    Vector3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    // Both faces are inclusive, unlike Rect::Contains, which leaves out the right and top edges.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

std::string ToString(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

}  // namespace engine
