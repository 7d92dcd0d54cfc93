// The transform of a game object: parent, ordered children, and the local pose.
// World values are computed from the parent chain on demand, so they are never stale; the
// world matrix is kept until this transform or one above it changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform {
  public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    // Local pose, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return QuaternionToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) {
        SetLocalRotation(EulerToQuaternion(degrees));
    }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return QuaternionToEuler(rotation()); }
    // Scale in world space, ignoring any skew that rotated parents introduce.
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerToQuaternion(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * vec::forward; }
    Vector3 right() const { return rotation() * vec::right; }
    Vector3 up() const { return rotation() * vec::up; }
    void SetForward(const Vector3& f) { SetRotation(LookRotation(f)); }

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Rotation only.
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    // Rotation and scale.
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& target, const Vector3& worldUp = vec::up);
    void LookAt(const Transform& target, const Vector3& worldUp = vec::up) {
        LookAt(target.position(), worldUp);
    }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    // Refuses (and returns false) to make an object its own ancestor.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* root();
    bool IsChildOf(const Transform& ancestor) const;
    // A descendant by "/"-separated child names ("LevelNumber/WindStat/WindIcon"),
    // inactive ones included. Empty path gives this transform.
    Transform* Find(std::string_view path) const;
    // The path from the root ("Root/Child/Grandchild").
    std::string path() const;

    // Bumped on every change of the local pose or the parent; renderers and
    // colliders compare it (with their parents') to notice moves cheaply.
    std::uint64_t version() const { return version_; }

  private:
    friend class GameObject;
    friend class World;
    void Detach();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    std::uint64_t version_ = 0;
    // The last world matrix and the key it was made for (this version, the parent and the
    // parent's key), so asking again for an unmoved chain is a walk, not a product per level.
    mutable Matrix4 world_{1};
    mutable std::uint64_t worldKey_ = 0;
    mutable bool worldCached_ = false;
};

}  // namespace engine
