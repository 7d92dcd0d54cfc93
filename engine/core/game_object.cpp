/*
 * Keeps the world informed whenever an object's active state, parent or components change, so that
 * Awake runs and the set of live components stays right. While the world is creating a batch,
 * these notices are held back and only the object's own data changes. Named calls and lookups go
 * through the type registry, and broadcasts reach the subtree through VisitTree.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(world), transform_(this) {}

GameObject::~GameObject() = default;

// Out-of-range layers are pulled to the nearest end: 40 becomes 31 and -1 becomes 0.
void GameObject::SetLayer(int layer) {
    layer_ = std::clamp(layer, 0, 31);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Set before the world is told, since activeInHierarchy reads this flag.
    activeSelf_ = active;
    if (world_.isCreating()) return;  // the batch's end sorts it out
    if (active) world_.Awaken(*this);
    world_.RefreshLive(*this);
}

void GameObject::OnParentChanged() {
    if (world_.isCreating()) return;
    if (activeInHierarchy()) world_.Awaken(*this);
    // Needed even without Awaken: moving under an inactive parent switches the object off while
    // its own flag stays true.
    world_.RefreshLive(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component stored before Awake, so Awake can already use its object
    // and find itself there.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    world_.RegisterComponent(raw);
    if (world_.isCreating() || !activeInHierarchy()) return;
    world_.SafeCall(*raw, "Awake", [raw] { raw->Awake(); });
    // Set only after Awake returns, so a SetEnabled call inside Awake just changes the flag and
    // the UpdateLive below follows once.
    raw->awoken_ = true;
    world_.UpdateLive(*raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    auto c = type.Create();
    if (!c) return nullptr;
    Component* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* t = Types().Find(typeName);
    if (!t || !t->isComponent()) return nullptr;
    return AddComponent(*t);
}

// The first match in order of attachment wins, and asking for a base type also finds derived ones.
// Components awaiting destruction are passed over.
Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* want = Types().Find(typeName);
    if (!want) return nullptr;
    for (auto& c : components_) {
        if (IsGone(c.get())) continue;
        const TypeInfo* t = c->type();
        if (t && t->IsA(*want)) return c.get();
    }
    return nullptr;
}

bool GameObject::IsGone(const Component* c) {
    return c->isDestroyPending();
}

void GameObject::SendMessage(std::string_view method, const MessageArg& argument, CallSite from) {
    CallByName(*this, method, MessageArgToValue(argument), OriginOf(from));
}

void GameObject::BroadcastMessage(std::string_view method, const MessageArg& argument,
                                  CallSite from) {
    // Receivers are gathered before any call, because a handler may destroy or move objects. Those
    // gone by their turn are skipped, and objects added meanwhile are not called.
    std::vector<Ref<GameObject>> targets;
    VisitTree(false, [&](GameObject& o) {
        targets.emplace_back(&o);
        return true;
    });
    Value arg = MessageArgToValue(argument);
    int received = 0;
    for (auto& t : targets)
        if (GameObject* o = t.get()) received += CallOperation(*o, method, arg);
    if (received == 0 && !method.empty())
        ReportUnansweredCall(method, OriginOf(from), Str(name, " and its children"));
}

// False means that `visit` asked to stop, which ends the whole walk; a skipped branch returns true
// so that its siblings are still visited.
bool GameObject::VisitTree(bool includeInactive, const std::function<bool(GameObject&)>& visit) {
    if (isDestroyPending()) return true;
    if (!includeInactive && !activeSelf_) return true;
    if (!visit(*this)) return false;
    // A copy, so the loop survives a `visit` that adds or moves children.
    std::vector<Transform*> children = transform_.children();
    for (Transform* c : children)
        if (!c->gameObject()->VisitTree(includeInactive, visit)) return false;
    return true;
}

// Looks up the most derived class, and gives null if that class is not registered.
const TypeInfo* Component::type() const {
    return Types().Find(std::type_index(typeid(*this)));
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (gameObject_ && awoken_) gameObject_->world().UpdateLive(*this);
}

}  // namespace engine
