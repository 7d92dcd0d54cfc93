// Objects and the handles that refer to them.
//
// Every game object and component is an Object with a handle (slot and
// generation). A Ref holds a handle, not a pointer: once the object is
// destroyed the slot's generation moves on and every Ref to it reads empty,
// even if the memory is reused. Reading an empty Ref never crashes.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

struct ObjectId {
    std::uint32_t slot = 0;  // 0 is never used, so a default id is empty
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return slot != 0; }
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // True from the moment Destroy was asked for until the object is gone.
    bool isDestroyPending() const { return destroyPending_; }

    // The live object of a handle, or nullptr once it has been destroyed.
    static Object* FromId(ObjectId id);

  private:
    friend class World;
    ObjectId id_;
    bool destroyPending_ = false;
};

// A handle to an Object of type T that reads as empty once the object is gone.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!id_) return nullptr;
        Object* o = Object::FromId(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

  private:
    ObjectId id_;
};

}  // namespace engine
