// Game objects and the components placed on them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/message.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class TypeInfo;
class World;
// Physics types, defined by engine/physics; declared here for the contact hooks.
class Collider;
class Collider2D;
struct Collision;
struct Collision2D;

class GameObject final : public Object {
  public:
    std::string name;
    std::string tag = "Untagged";

    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    int layer() const { return layer_; }
    void SetLayer(int layer);  // clamped to 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activating runs creation steps of components never created yet, then enables.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Adds a component. It is created (and enabled) at once when the object is active
    // and no load is in progress; otherwise when the object is first activated.
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    // By registered type name ("Rigidbody"); nullptr when unknown or not creatable.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        T* found = nullptr;
        VisitTree(includeInactive, [&](GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](GameObject& o) {
            for (T* t : o.GetComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    // By registered type name, including derived types.
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the operation `method` on every component of this object that declares it,
    // with at most one argument. A name nothing here answers is logged once per caller
    // (`from`). Code that knows its receiver calls it directly instead.
    void SendMessage(std::string_view method, const MessageArg& argument = {},
                     CallSite from = {__builtin_FILE(), __builtin_LINE()});
    // The same for this object and all its descendants; logged when none answers.
    void BroadcastMessage(std::string_view method, const MessageArg& argument = {},
                          CallSite from = {__builtin_FILE(), __builtin_LINE()});

    // Visits this object and its descendants depth-first; the visitor returns false to stop.
    // Inactive subtrees are skipped unless includeInactive.
    bool VisitTree(bool includeInactive, const std::function<bool(GameObject&)>& visit);

  private:
    friend class World;
    friend class Transform;
    void AttachComponent(std::unique_ptr<Component> c);
    void OnParentChanged();
    static bool IsGone(const Component* c);

    World& world_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool surviveSceneLoad_ = false;
    std::size_t worldIndex_ = 0;  // position in the world's object list
};

// The base of everything placed on a game object. The world calls the hooks below at
// fixed moments; the guarantee of each is written at its declaration.
//
// Update, LateUpdate and FixedUpdate are called only on components whose class overrides
// them (the world looks once, when the component is added), so a scene full of components
// that only react costs nothing per frame. An override may call its base class's hook, as
// long as that base is a game class that overrides it too; calling Component's own (empty)
// hook does nothing either way.
class Component : public Object {
  public:
    Component() = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const { return gameObject_->transform(); }
    const std::string& name() const { return gameObject_->name; }
    const std::string& tag() const { return gameObject_->tag; }
    bool CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

    // The registered type of this component, or nullptr for an unregistered class.
    const TypeInfo* type() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Created, enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const {
        return gameObject_->GetComponent<T>();
    }
    void SendMessage(std::string_view method, const MessageArg& argument = {},
                     CallSite from = {__builtin_FILE(), __builtin_LINE()}) {
        gameObject_->SendMessage(method, argument, from);
    }

    // Creation step: once, when the object first becomes active in the hierarchy. All
    // components of objects that appear together (a scene, an instantiated tree) are
    // created before any of them is enabled or gets its first-frame step.
    virtual void Awake() {}
    // Each time the component becomes live (created, enabled, object active).
    virtual void OnEnable() {}
    // Once, before the first frame step, at the start of the frame after it became live.
    virtual void Start() {}
    // Every frame while live.
    virtual void Update() {}
    // Every frame while live, after every Update, routine and scheduled call.
    virtual void LateUpdate() {}
    // Every physics step (0.02 s of game time) while live; none while time stands still.
    virtual void FixedUpdate() {}
    // Each time it stops being live, and before OnDestroy.
    virtual void OnDisable() {}
    // Once, when destroyed (at the end of the frame Destroy was asked in), if it was created.
    virtual void OnDestroy() {}
    // Once, when the application quits, on every live component, before anything is destroyed.
    virtual void OnApplicationQuit() {}

    // Contacts, delivered after the physics step from a copied list: a hook may destroy,
    // re-parent or disable anything.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

    // Pointer picking on this object's colliders (mouse or touch).
    virtual void OnPointerDown() {}
    virtual void OnPointerDrag() {}        // each frame while held after a press here
    virtual void OnPointerUp() {}          // to the object that was pressed, wherever released
    virtual void OnPointerUpAsButton() {}  // released over the same object it was pressed on
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}

  private:
    friend class World;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;           // OnEnable has been called and OnDisable not yet
    std::uint8_t hooks_ = 0xff;   // the per-frame hooks its class overrides (World::kHook...)
    std::size_t worldIndex_ = 0;  // position in the world's component list
};

}  // namespace engine
