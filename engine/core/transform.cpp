/*
 * Stores a local pose and derives world values by walking up the parent chain. The world setters
 * convert through the parent and end in the local setters, which bump version_; that counter feeds
 * the key deciding whether the cached world matrix can be reused. Code that writes the pose fields
 * or parent_ directly must bump version_ itself. A parent's children_ holds plain pointers in
 * sibling order and has to change together with the child's parent_.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    ++version_;
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // Kept at unit length, because repeated Rotate calls would otherwise let rounding errors build
    // up.
    localRotation_ = glm::normalize(q);
    ++version_;
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    ++version_;
}

namespace {
// Spreads a counter over all 64 bits. Every step can be undone, so two different inputs never
// share a result.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
}  // namespace

// The key folds in this version, the parent's address and the parent's key, which in turn covers
// everything above it. When a grandparent moves, its key changes, then the parent's, then this
// one, so each level rebuilds its matrix.
Matrix4 Transform::localToWorldMatrix() const {
    std::uint64_t key = Mix(version_);
    if (parent_) {
        parent_->localToWorldMatrix();  // brings the parent's own up to date
        key = Mix(key ^ Mix(parent_->worldKey_ ^ reinterpret_cast<std::uintptr_t>(parent_)));
    }
    if (worldCached_ && key == worldKey_) return world_;
    // The same arithmetic as without the cache: the parent's matrix times the local one.
    Matrix4 local = glm::translate(Matrix4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(Matrix4(1), localScale_);
    world_ = parent_ ? parent_->world_ * local : local;
    worldKey_ = key;
    worldCached_ = true;
    return world_;
}

Matrix4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

// Solves parent * local = q for the local part: with the parent turned 90 degrees about an axis
// and q 120 about the same one, 30 is stored.
void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1));
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    return Vector3(localToWorldMatrix() * Vector4(v, 0));
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return Vector3(worldToLocalMatrix() * Vector4(v, 0));
}

// In Self space delta is turned but not scaled, so a length of 2 moves 2 world units even at scale
// 3.
void Transform::Translate(const Vector3& delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
    Quaternion q = EulerToQuaternion(eulerDegrees);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    Quaternion q = AngleAxis(degrees, axis);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

// Turns the offset from the point, then the object itself: at (3, 0, 0), half a turn about y
// around (1, 0, 0) leads to (-1, 0, 0).
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return true;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return false;
    // Read before Detach, since all three depend on the old parent chain.
    Vector3 pos = position();
    Quaternion rot = rotation();
    Vector3 scale = lossyScale();
    Detach();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        // A world scale of 6 under a parent of 2 becomes 3 locally; a parent axis of 0 cannot be
        // divided out, so the world value is stored as it is.
        auto safe = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z)});
    }
    // Needed when the local pose was kept: no setter ran, yet the world pose may have changed.
    ++version_;
    owner_->OnParentChanged();
    return true;
}

void Transform::Detach() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C, and moving it
// to 9 is clamped to 2, giving B, C, A.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Empty parts are skipped, so "A//B" equals "A/B". The first matching child is taken at each level
// without going back: if two children are named A and only the second has B, the result is null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->owner_->name == part && !c->owner_->isDestroyPending()) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

std::string Transform::path() const {
    std::string p = owner_->name;
    for (Transform* t = parent_; t; t = t->parent_)
        p = t->owner_->name + "/" + p;
    return p;
}

}  // namespace engine
