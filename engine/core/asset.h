// A reference to a loaded-once, shared asset (clip, mesh, texture, prefab ...).
#pragma once

#include <memory>
#include <string>

namespace engine {

// The asset plus the path under the asset folder it came from (so it can be written back).
template <class T>
struct Asset {
    std::shared_ptr<T> ptr;
    std::string path;
    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return static_cast<bool>(ptr); }
};

}  // namespace engine
