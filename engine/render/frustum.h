// A camera's or a light's view volume as six planes, for leaving out what it cannot see.
#pragma once

#include <glm/glm.hpp>

#include "engine/math/math.h"

namespace engine {

struct Frustum {
    Vector4 planes[6];  // normals point inward
    explicit Frustum(const Matrix4& viewProj) {
        Matrix4 t = glm::transpose(viewProj);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(Vector3(p));
    }
    // Whether any of a sphere may be inside.
    bool Visible(const Vector3& center, float radius) const {
        for (const auto& p : planes)
            if (glm::dot(Vector3(p), center) + p.w < -radius) return false;
        return true;
    }
};

}  // namespace engine
