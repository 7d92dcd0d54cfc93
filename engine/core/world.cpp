/*
 * Owns the objects of a world and drives them through creation, frames and destruction. Creation
 * batches collect new objects so that Awake runs on the whole group before any OnEnable;
 * UpdateLive then decides who is live, and Frame calls Start and the per-frame hooks on live
 * components only. Destroy merely marks and queues; ApplyDestroys runs the closing hooks and
 * frees. Freed entries leave null slots in the lists, which Compact removes once no loop is
 * running over them. Hooks may create, destroy or cancel, so loops work by index, by handle or on
 * a copy.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {
namespace {
World* gCurrent = nullptr;
}

// The newest world becomes the current one, replacing an earlier world that still exists.
World::World() {
    RegisterCoreTypes();
    gCurrent = this;
}

// Objects go first, while the systems are still there to hear OnComponentDestroyed and Current()
// still works inside OnDestroy hooks. The comparison keeps a world created later in place as the
// current one.
World::~World() {
    Clear();
    RemoveSystems();
    if (gCurrent == this) gCurrent = nullptr;
}

World& World::Current() {
    if (!gCurrent) {
        Log::Error("World::Current called with no world");
        std::abort();
    }
    return *gCurrent;
}

bool World::HasCurrent() {
    return gCurrent != nullptr;
}

// Logs an exception and swallows it, so one failing hook does not keep the remaining components
// from running. The type may be null for an unregistered class, hence the fallback name.
void World::SafeCall(Component& c, const char* hook, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        const TypeInfo* t = c.type();
        Log::Error(Str(t ? t->name() : "Component", "::", hook, " failed: ", e.what()));
    } catch (...) {
        const TypeInfo* t = c.type();
        Log::Error(Str(t ? t->name() : "Component", "::", hook, " failed"));
    }
}

// ---- Objects ----

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    // The index is taken before the push, so it is the slot the object lands in; FreeObject relies
    // on it to find that slot.
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    o->worldIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent) {
        // Linked by hand rather than through SetParent: a new object has no earlier world pose to
        // keep. The version bump stands in for the one SetParent would do.
        o->transform_.parent_ = parent;
        ++o->transform_.version_;
        parent->children_.push_back(&o->transform_);
    }
    if (creationDepth_ > 0) createdInBatch_.push_back(o);
    return o;
}

namespace {
// Bit h also names hooked_[h].
enum : std::uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4 };

// The per-frame hooks the class of `c` overrides: those whose final overrider is not
// Component's own. GCC can read a virtual's final overrider from a bound member pointer;
// elsewhere (Clang, the web build) every hook counts as overridden.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
std::uint8_t OverriddenHooks(Component& c) {
    using Fn = void (*)(Component*);
    static Component* const base = new Component();  // never freed: outlives every world
    std::uint8_t hooks = 0;
    if ((Fn)(c.*(&Component::Update)) != (Fn)(base->*(&Component::Update))) hooks |= kHookUpdate;
    if ((Fn)(c.*(&Component::LateUpdate)) != (Fn)(base->*(&Component::LateUpdate)))
        hooks |= kHookLateUpdate;
    if ((Fn)(c.*(&Component::FixedUpdate)) != (Fn)(base->*(&Component::FixedUpdate)))
        hooks |= kHookFixedUpdate;
    return hooks;
}
#pragma GCC diagnostic pop
#else
// Only the lowest three bits are tested, so the extra ones do no harm; the cost is calls to empty
// hooks.
std::uint8_t OverriddenHooks(Component&) {
    return 0xff;
}
#endif
}  // namespace

// hooks_ must stay unchanged after this, because FreeComponent uses it to find the lists to clear.
// During a batch the owning object is noted as well, so a component added to an older object is
// awoken by EndCreation too.
void World::RegisterComponent(Component* c) {
    c->hooks_ = OverriddenHooks(*c);
    c->worldIndex_ = components_.size();
    components_.push_back(c);
    for (int h = 0; h < 3; ++h)
        if (c->hooks_ & (1 << h)) hooked_[h].push_back(c);
    ++componentGeneration_;
    if (creationDepth_ > 0) createdInBatch_.push_back(c->gameObject_);
}

void World::BeginCreation() {
    ++creationDepth_;
}

// Only the outermost call does the work: with two nested batches the first EndCreation takes the
// depth from 2 to 1 and returns. A call without a matching BeginCreation is ignored.
void World::EndCreation() {
    if (creationDepth_ == 0) return;
    if (--creationDepth_ > 0) return;
    std::vector<GameObject*> created;
    // Emptied before any hook runs, so a batch opened inside an Awake collects into a fresh list.
    created.swap(createdInBatch_);
    std::unordered_set<GameObject*> seen;
    std::vector<Ref<GameObject>> objects;
    // An object appears once for itself and once per component registered in the batch; the set
    // keeps the first mention and with it the creation order.
    for (GameObject* o : created)
        if (seen.insert(o).second) objects.emplace_back(o);
    // Every creation step first, then every enable.
    std::vector<Ref<Component>> toAwake;
    for (auto& r : objects) {
        GameObject* o = r.get();
        // Components on inactive objects are left unawoken here and get no OnEnable either, since
        // UpdateLive requires awoken_.
        if (!o || o->isDestroyPending() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components_)
            if (!c->awoken_ && !c->isDestroyPending()) toAwake.emplace_back(c.get());
    }
    for (auto& r : toAwake) {
        Component* c = r.get();
        if (!c || c->awoken_) continue;
        // Set before the call, so an Awake that leads back here cannot run a second time for the
        // same component.
        c->awoken_ = true;
        SafeCall(*c, "Awake", [c] { c->Awake(); });
    }
    for (auto& r : toAwake)
        if (Component* c = r.get()) UpdateLive(*c);
}

// Gathers the components first and calls them afterwards through handles, because an Awake may
// change the tree being visited or free a component. It awakens only; OnEnable is left to
// RefreshLive or UpdateLive.
void World::Awaken(GameObject& root) {
    std::vector<Ref<Component>> toAwake;
    root.VisitTree(false, [&](GameObject& o) {
        for (auto& c : o.components_)
            if (!c->awoken_ && !c->isDestroyPending()) toAwake.emplace_back(c.get());
        return true;
    });
    if (!root.activeInHierarchy()) return;
    for (auto& r : toAwake) {
        Component* c = r.get();
        if (!c || c->awoken_) continue;
        c->awoken_ = true;
        SafeCall(*c, "Awake", [c] { c->Awake(); });
    }
}

// Re-evaluates a whole tree after something above its components has changed. The list is complete
// before the first hook runs, so hooks that alter the tree do not disturb the visit.
void World::RefreshLive(GameObject& root) {
    std::vector<Ref<Component>> all;
    root.VisitTree(true, [&](GameObject& o) {
        for (auto& c : o.components_)
            all.emplace_back(c.get());
        return true;
    });
    for (auto& r : all)
        if (Component* c = r.get()) UpdateLive(*c);
}

// The one place outside destruction where live_ changes. A component is live when it is awoken,
// enabled, active through its whole parent chain and not pending destruction; OnEnable and
// OnDisable fire only when that answer flips.
void World::UpdateLive(Component& c) {
    bool active = c.gameObject_->activeInHierarchy();
    bool should = c.awoken_ && c.enabled_ && active && !c.isDestroyPending();
    if (should == c.live_) {
        // A disabled component is already not live when its object goes inactive, yet its
        // scheduled calls and routines must still end. Disabling alone cancels nothing.
        if (!active) CancelScheduled(c);
        return;
    }
    // Updated before the hook, so a hook that triggers another check compares against the new
    // state and does not recurse on the same change.
    c.live_ = should;
    if (should && !c.started_) startsPending_ = true;
    if (should) {
        SafeCall(c, "OnEnable", [&c] { c.OnEnable(); });
    } else {
        SafeCall(c, "OnDisable", [&c] { c.OnDisable(); });
        if (!c.gameObject_->activeInHierarchy()) CancelScheduled(c);
    }
}

// Copies the tree first and fixes references second. Callers open a creation batch around it, so
// Awake sees fields that already point at the copies.
GameObject* World::CloneTree(GameObject& original, Transform* parent) {
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<Component*, const TypeInfo*>> cloned;
    std::function<GameObject*(GameObject&, Transform*)> copy = [&](GameObject& src,
                                                                   Transform* into) {
        GameObject* dst = CreateGameObject(src.name, into);
        dst->tag = src.tag;
        dst->layer_ = src.layer_;
        dst->activeSelf_ = src.activeSelf_;
        dst->transform_.localPosition_ = src.transform_.localPosition_;
        dst->transform_.localRotation_ = src.transform_.localRotation_;
        dst->transform_.localScale_ = src.transform_.localScale_;
        // The pose was written straight into the fields, past the setters that would have bumped
        // the version.
        ++dst->transform_.version_;
        map[&src] = dst;
        for (auto& c : src.components_) {
            if (c->isDestroyPending()) continue;
            const TypeInfo* t = c->type();
            if (!t || !t->canCreate()) {
                Log::Error(Str("Instantiate: a component of \"", src.name,
                               "\" has no registered type and is not copied"));
                continue;
            }
            auto nc = t->Create();
            Component* raw = nc.get();
            t->CopyFields(static_cast<void*>(raw), static_cast<void*>(c.get()));
            // Set before attaching, so a disabled original never gives a copy that is briefly
            // enabled.
            raw->enabled_ = c->enabled_;
            dst->AttachComponent(std::move(nc));
            map[c.get()] = raw;
            cloned.emplace_back(raw, t);
        }
        std::vector<Transform*> children = src.transform_.children_;
        for (Transform* child : children)
            if (!child->owner_->isDestroyPending()) copy(*child->owner_, &dst->transform_);
        return dst;
    };
    GameObject* root = copy(original, parent);
    // A reference into the copied tree is redirected to its counterpart; one that points outside,
    // such as to a shared manager, is kept.
    auto remap = [&](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Has to wait until the whole tree exists, because a field may refer to an object or component
    // that is copied later.
    for (auto& [c, t] : cloned)
        for (const FieldInfo* f : t->AllFields())
            f->type->RemapReferences(f->address(static_cast<void*>(c)), remap);
    return root;
}

// Without a parent the copy takes the original's world position and rotation: an original at local
// (1, 0, 0) under an unturned, unscaled parent at (5, 0, 0) yields a copy at (6, 0, 0). With a
// parent the local pose is kept. The scale is the local one in both cases.
GameObject* World::Instantiate(GameObject& original, Transform* parent) {
    Vector3 pos = original.transform().position();
    Quaternion rot = original.transform().rotation();
    BeginCreation();
    GameObject* copy = CloneTree(original, parent);
    if (!parent) {
        copy->transform_.localPosition_ = pos;
        copy->transform_.localRotation_ = rot;
        ++copy->transform_.version_;
    }
    EndCreation();
    return copy;
}

GameObject* World::Instantiate(GameObject& original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    BeginCreation();
    GameObject* copy = CloneTree(original, parent);
    // Position and rotation are world values, converted through the parent if there is one. They
    // are set before EndCreation so that Awake and OnEnable see the final pose.
    copy->transform_.SetPosition(position);
    copy->transform_.SetRotation(rotation);
    EndCreation();
    return copy;
}

// Marks the whole subtree at once, which hides it from the queries and stops its per-frame hooks
// although the memory stays until ApplyDestroys.
void World::MarkDestroyPending(GameObject& o) {
    o.destroyPending_ = true;
    for (auto& c : o.components_)
        c->destroyPending_ = true;
    for (Transform* t : o.transform_.children_)
        MarkDestroyPending(*t->owner_);
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->isDestroyPending()) return;
    if (delay > 0) {
        // Stored by id, since the object may be gone when the time comes. It is not marked yet, so
        // it keeps running and can still be destroyed earlier. The delay counts scaled game time
        // and stands still at time scale 0.
        delayedDestroys_.push_back({object->id(), clock_.time + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object))
        MarkDestroyPending(*go);
    else
        object->destroyPending_ = true;
    destroyQueue_.push_back(object);
}

// The flag sits on the root, so the whole tree survives. SurvivesSceneLoad also asks the current
// root, which means an object moved under another root follows that one's flag.
void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    object->transform_.root()->owner_->surviveSceneLoad_ = true;
}

bool World::SurvivesSceneLoad(const GameObject& object) const {
    const Transform* t = &object.transform_;
    while (t->parent_)
        t = t->parent_;
    return t->owner_->surviveSceneLoad_;
}

// Only queues the trees; their hooks run and their memory goes at the next ApplyDestroys.
void World::DestroySceneObjects() {
    for (GameObject* root : rootObjects())
        if (!root->surviveSceneLoad_) Destroy(root);
}

// Roots already pending are not listed by rootObjects, but they are in the queue and go in the
// same ApplyDestroys. Scheduled calls and routines are dropped after the closing hooks, which may
// have added some.
void World::Clear() {
    for (GameObject* root : rootObjects())
        Destroy(root);
    delayedDestroys_.clear();
    ApplyDestroys();
    invocations_.clear();
    routines_.clear();
    Compact();
}

// Scheduled work is cancelled and the systems are told while the component still exists. Its list
// entries become null instead of being erased, so indexes held elsewhere stay valid until Compact.
void World::FreeComponent(Component* c) {
    CancelScheduled(*c);
    for (System* s : systems_)
        s->OnComponentDestroyed(*c);
    components_[c->worldIndex_] = nullptr;
    for (int h = 0; h < 3; ++h)
        if (c->hooks_ & (1 << h))
            std::replace(hooked_[h].begin(), hooked_[h].end(), c, static_cast<Component*>(nullptr));
    ++componentGeneration_;
    freedSinceCompact_ = true;
    auto& list = c->gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);  // frees it; its handles now read empty
}

// Children go first, from a copy of the list, because each child's Detach removes it from the
// original. The component loop ends because FreeComponent takes each one out of components_.
void World::FreeObject(GameObject* o) {
    std::vector<Transform*> children = o->transform_.children_;
    for (Transform* t : children)
        FreeObject(t->owner_);
    while (!o->components_.empty())
        FreeComponent(o->components_.back().get());
    o->transform_.Detach();
    objects_[o->worldIndex_].reset();
    freedSinceCompact_ = true;
}

void World::ApplyDestroys() {
    // OnDestroy hooks may destroy more; keep going until the queue stays empty.
    while (!destroyQueue_.empty()) {
        // Ids instead of pointers: a child and its parent may both be queued, and freeing the
        // parent frees the child before its turn.
        std::vector<ObjectId> batch;
        for (Object* o : destroyQueue_)
            batch.push_back(o->id());
        destroyQueue_.clear();
        for (ObjectId id : batch) {
            Object* o = Object::FromId(id);
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                std::vector<Component*> all;
                std::function<void(GameObject&)> collect = [&](GameObject& g) {
                    g.destroyPending_ = true;
                    for (auto& c : g.components_)
                        all.push_back(c.get());
                    for (Transform* t : g.transform_.children_)
                        collect(*t->owner_);
                };
                // Walks the tree again rather than trusting the earlier marking, so objects
                // attached since Destroy was called are included.
                collect(*go);
                std::vector<ObjectId> ids;
                for (Component* c : all)
                    ids.push_back(c->id());
                // Every OnDisable in the tree runs before the first OnDestroy, and nothing in the
                // tree is freed by this branch until both passes are over, so hooks can still
                // reach their neighbours. The ids are looked up anew each time because a hook may
                // remove a component.
                for (ObjectId cid : ids)
                    if (auto* c = static_cast<Component*>(Object::FromId(cid)); c && c->live_) {
                        c->live_ = false;
                        SafeCall(*c, "OnDisable", [c] { c->OnDisable(); });
                    }
                for (ObjectId cid : ids)
                    if (auto* c = static_cast<Component*>(Object::FromId(cid)); c && c->awoken_) {
                        c->awoken_ = false;
                        SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
                    }
                if (Object::FromId(id)) FreeObject(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->live_) {
                    c->live_ = false;
                    SafeCall(*c, "OnDisable", [c] { c->OnDisable(); });
                }
                // A component that was never awoken gets no OnDestroy, matching the tree case
                // above.
                if (c->awoken_) SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
                if (Object::FromId(id)) FreeComponent(c);
            }
        }
    }
}

// Slides the survivors forward in their old order and renumbers them: slots 0, empty, 2 become 0
// and 1. It must not run during a loop over these lists, since an index would then skip or repeat
// entries; Frame therefore calls it after its hooks.
void World::Compact() {
    if (!freedSinceCompact_) return;
    freedSinceCompact_ = false;
    std::size_t n = 0;
    for (auto& o : objects_)
        if (o) {
            o->worldIndex_ = n;
            objects_[n++] = std::move(o);
        }
    objects_.resize(n);
    n = 0;
    for (Component* c : components_)
        if (c) {
            c->worldIndex_ = n;
            components_[n++] = c;
        }
    components_.resize(n);
    for (auto& list : hooked_)
        std::erase(list, nullptr);
}

// ---- Queries ----

std::vector<GameObject*> World::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && !o->isDestroyPending()) out.push_back(o.get());
    return out;
}

namespace {
// A plain name matches at any depth, first in creation order. A path must begin at a root; if
// several roots share the name, the next one is tried when the rest of the path is not found or
// not acceptable.
GameObject* FindImpl(const std::vector<std::unique_ptr<GameObject>>& objects,
                     std::string_view nameOrPath, bool activeOnly) {
    auto ok = [&](GameObject* o) {
        return o && !o->isDestroyPending() && (!activeOnly || o->activeInHierarchy());
    };
    size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (auto& o : objects)
            if (ok(o.get()) && o->name == nameOrPath) return o.get();
        return nullptr;
    }
    std::string_view rootName = nameOrPath.substr(0, slash);
    std::string_view rest = nameOrPath.substr(slash + 1);
    for (auto& o : objects) {
        if (!o || o->transform().parent() || o->name != rootName || o->isDestroyPending()) continue;
        // Find skips over inactivity, so activeOnly is applied to the object found;
        // activeInHierarchy covers the parents above it.
        if (Transform* t = o->transform().Find(rest); t && ok(t->gameObject()))
            return t->gameObject();
    }
    return nullptr;
}
}  // namespace

GameObject* World::Find(std::string_view nameOrPath) const {
    return FindImpl(objects_, nameOrPath, true);
}

GameObject* World::FindIncludingInactive(std::string_view nameOrPath) const {
    return FindImpl(objects_, nameOrPath, false);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o && !o->isDestroyPending() && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->isDestroyPending() && o->tag == tag && o->activeInHierarchy())
            out.push_back(o.get());
    return out;
}

std::vector<Component*> World::FindComponentsByTypeName(std::string_view typeName,
                                                        bool includeInactive) const {
    std::vector<Component*> out;
    const TypeInfo* want = Types().Find(typeName);
    if (!want) return out;
    for (Component* c : components_) {
        if (!c || c->isDestroyPending()) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        const TypeInfo* t = c->type();
        if (t && t->IsA(*want)) out.push_back(c);
    }
    return out;
}

void World::SendMessageToAll(std::string_view method, const MessageArg& argument, CallSite from) {
    // The receivers are fixed before the first call, so objects created by a handler get no
    // message and freed ones are skipped through their handles.
    std::vector<Ref<GameObject>> targets;
    for (auto& o : objects_)
        if (o && !o->isDestroyPending() && o->activeInHierarchy()) targets.emplace_back(o.get());
    Value arg = MessageArgToValue(argument);
    int received = 0;
    for (auto& t : targets)
        if (GameObject* o = t.get()) received += CallOperation(*o, method, arg);
    if (received == 0 && !method.empty())
        ReportUnansweredCall(method, OriginOf(from), "any object");
}

// ---- Scheduled calls ----

void World::Invoke(Component& owner, std::string name, std::function<void()> call, float delay,
                   float repeatRate) {
    // A negative delay counts as 0. The sequence number identifies the entry and settles ties, so
    // calls due at the same time run in the order they were scheduled.
    invocations_.push_back({Ref<Component>(&owner), std::move(name), std::move(call),
                            clock_.time + std::max(0.0f, delay), repeatRate, ++invokeSequence_});
}

void World::CancelInvoke(Component& owner) {
    std::erase_if(invocations_, [&](const Invocation& i) { return i.owner.get() == &owner; });
}

void World::CancelInvoke(Component& owner, std::string_view name) {
    std::erase_if(invocations_,
                  [&](const Invocation& i) { return i.owner.get() == &owner && i.name == name; });
}

bool World::IsInvoking(const Component& owner) const {
    return std::any_of(invocations_.begin(), invocations_.end(),
                       [&](const Invocation& i) { return i.owner.get() == &owner; });
}

bool World::IsInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) {
        return i.owner.get() == &owner && i.name == name;
    });
}

// Takes the due entries first, so a call scheduled by another one waits for the next run even with
// a delay of 0. The list is searched again for each entry, because calls may add or cancel others.
void World::RunInvokes() {
    std::vector<std::pair<double, std::uint64_t>> due;
    for (const Invocation& i : invocations_)
        if (i.due <= clock_.time) due.emplace_back(i.due, i.sequence);
    std::sort(due.begin(), due.end());
    for (auto& [when, seq] : due) {
        auto it = std::find_if(invocations_.begin(), invocations_.end(),
                               [seq = seq](const Invocation& i) { return i.sequence == seq; });
        if (it == invocations_.end()) continue;  // cancelled by an earlier call
        Component* owner = it->owner.get();
        if (!owner || owner->isDestroyPending()) {
            invocations_.erase(it);
            continue;
        }
        // Copied out, because the call may change invocations_ and so move or destroy the entry it
        // came from.
        std::function<void()> call = it->call;
        std::string name = it->name;
        // Moved on from the due time rather than from now, so the rhythm does not drift. Each
        // entry runs at most once per pass: with a repeat of 0.5 due at 2.0 and the clock at 3.2,
        // it runs once, becomes due at 2.5 and catches up in later frames. Advancing before the
        // call also lets the call cancel its own repetition.
        if (it->repeat > 0)
            it->due += it->repeat;
        else
            invocations_.erase(it);
        SafeCall(*owner, name.empty() ? "scheduled call" : name.c_str(), call);
    }
}

void World::CancelScheduled(Component& c) {
    CancelInvoke(c);
    // Routines are only flagged, since this can be reached while RunRoutines is walking the list;
    // it removes them at its end.
    for (RunningRoutine& r : routines_)
        if (r.owner.get() == &c) r.state->stopped = true;
}

// ---- Routines ----

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    auto state = routine.state();
    if (!state) return {};
    if (!owner.gameObject()->activeInHierarchy() || owner.isDestroyPending()) {
        Log::Warning(Str("StartRoutine: \"", owner.name(), "\" is inactive; routine not started"));
        return {};
    }
    // Listed before the first resume, so that if the routine's opening part deactivates its owner,
    // CancelScheduled finds it. That part runs at once, not on the next frame.
    routines_.push_back({Ref<Component>(&owner), state});
    ResumeRoutine(*state);
    return state;
}

void World::StopRoutine(const RoutineHandle& handle) {
    if (auto s = handle.lock()) s->stopped = true;
}

void World::StopAllRoutines(Component& owner) {
    for (RunningRoutine& r : routines_)
        if (r.owner.get() == &owner) r.state->stopped = true;
}

// Returns true once the routine is over, whether finished or stopped. The timed waits also demand
// a later frame: a wait set in frame 10 resumes in frame 11 at the earliest, even if its time has
// already passed.
bool World::Tick(RoutineState& s) {
    if (s.done || s.stopped) return true;
    const RoutineWait& w = s.wait;
    bool ready = false;
    switch (w.kind) {
        case RoutineWait::Kind::None:
            ready = true;
            break;
        case RoutineWait::Kind::NextFrame:
            ready = clock_.frameCount > w.frame;
            break;
        case RoutineWait::Kind::GameTime:
            ready = clock_.frameCount > w.frame && clock_.time >= w.until;
            break;
        case RoutineWait::Kind::RealTime:
            ready = clock_.frameCount > w.frame && clock_.realtimeSinceStartup >= w.until;
            break;
        case RoutineWait::Kind::Condition:
            // No frame check here: the condition is asked at each tick, and an empty one counts as
            // met.
            ready = !w.condition || w.condition();
            break;
        case RoutineWait::Kind::Child:
            // The waiting routine drives its child, so it goes on in the same tick in which the
            // child ends. A stopped child counts as ended and does not hold its parent up.
            ready = !w.child || Tick(*w.child);
            break;
    }
    if (ready && !s.stopped) ResumeRoutine(s);
    return s.done;
}

void World::RunRoutines() {
    // Routines started during this pass are appended beyond n and have already run their first
    // part, so they wait for the next frame. Indexing copes with the list growing.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        Component* owner = routines_[i].owner.get();
        std::shared_ptr<RoutineState> state = routines_[i].state;  // keeps the frame alive
        if (!owner || owner->isDestroyPending()) state->stopped = true;
        if (state->stopped || state->done) continue;
        Tick(*state);
    }
    std::erase_if(routines_, [](const RunningRoutine& r) {
        return r.state->done || r.state->stopped || !r.owner.get();
    });
}

// ---- The frame ----

void World::AdoptSystem(std::unique_ptr<System> system) {
    if (!system) return;
    systems_.push_back(system.get());
    owned_.push_back(std::move(system));
    // Sorted for the frame calls, with equal orders staying in installation order; owned_ keeps
    // the installation order that RemoveSystems undoes.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](System* a, System* b) { return a->order() < b->order(); });
}

void World::RemoveSystems() {
    // One at a time from the back: a system's destructor may still look up the ones it
    // was installed after, never one installed later.
    while (!owned_.empty()) {
        std::unique_ptr<System> last = std::move(owned_.back());
        owned_.pop_back();
        std::erase(systems_, last.get());
        last.reset();
    }
}

void World::RunPendingStarts() {
    // Cleared first: whatever becomes live during these Starts sets it again.
    if (!startsPending_) return;
    startsPending_ = false;
    // Components added by a Start are beyond n and wait for the next pass. started_ is set before
    // the call, so a Start that throws is not tried again.
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->live_ || c->started_ || c->isDestroyPending()) continue;
        c->started_ = true;
        SafeCall(*c, "Start", [c] { c->Start(); });
    }
}

// Runs one frame in a fixed order: clocks, starts, fixed steps, updates, scheduled calls,
// routines, late updates, destruction. A negative delta counts as 0.
void World::Frame(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    Clock& c = clock_;
    ++c.frameCount;
    c.unscaledDeltaTime = static_cast<float>(realDelta);
    c.unscaledTime += realDelta;
    c.realtimeSinceStartup += realDelta;
    // The limit applies before scaling and only to game time: with a delta of 2.0, a limit of 0.1
    // and a scale of 0.5, deltaTime is 0.05 while the unscaled clock advances by 2.0.
    c.deltaTime = static_cast<float>(std::min<double>(realDelta, c.maximumDeltaTime) * c.timeScale);
    c.time += c.deltaTime;

    auto systems = systems_;  // one installed during the frame joins at the next
    for (System* s : systems)
        s->BeginFrame();
    RunPendingStarts();

    fixedAccumulator_ += c.deltaTime;
    const double step = c.fixedDeltaTime;
    // Whole steps are taken out and the rest is carried over: 0.05 at a step of 0.02 gives two
    // steps and leaves 0.01, a fraction of 0.5. The small tolerance accepts a step that rounding
    // left just short, which can make the rest slightly negative, hence the clamp below.
    while (fixedAccumulator_ >= step - 1e-9) {
        fixedAccumulator_ -= step;
        c.inFixedStep = true;
        const std::vector<Component*>& fixed = hooked_[2];
        // Read anew for each step, so a component registered in one step can join the next,
        // provided it has been started.
        std::size_t n = fixed.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* comp = fixed[i];
            if (comp && comp->live_ && comp->started_ && !comp->isDestroyPending())
                SafeCall(*comp, "FixedUpdate", [comp] { comp->FixedUpdate(); });
        }
        for (System* s : systems)
            s->FixedStep(c.fixedDeltaTime);
        c.inFixedStep = false;
    }
    c.fixedStepFraction = static_cast<float>(std::clamp(fixedAccumulator_ / step, 0.0, 1.0));

    for (System* s : systems)
        s->PreUpdate();
    // A second pass, so components that became live during the fixed steps or PreUpdate get Start
    // before their first Update.
    RunPendingStarts();
    std::size_t n = hooked_[0].size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* comp = hooked_[0][i];
        if (comp && comp->live_ && comp->started_ && !comp->isDestroyPending())
            SafeCall(*comp, "Update", [comp] { comp->Update(); });
    }
    RunInvokes();
    RunRoutines();
    for (System* s : systems)
        s->PostUpdate();
    // The same variable now counts the late list, including components registered during the
    // updates; those not yet started are passed over until a later frame.
    n = hooked_[1].size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* comp = hooked_[1][i];
        if (comp && comp->live_ && comp->started_ && !comp->isDestroyPending())
            SafeCall(*comp, "LateUpdate", [comp] { comp->LateUpdate(); });
    }
    for (System* s : systems)
        s->PostLateUpdate();

    if (!delayedDestroys_.empty()) {
        std::vector<DelayedDestroy> due;
        std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
            if (d.due > c.time) return false;
            due.push_back(d);
            return true;
        });
        // An id whose object is already gone yields null, which Destroy ignores.
        for (auto& d : due)
            Destroy(Object::FromId(d.target));
    }
    // Freeing waits until the hooks are over, and the lists are packed before EndFrame.
    ApplyDestroys();
    Compact();
    for (System* s : systems)
        s->EndFrame();
}

// Works once; later calls return at the first line. Only live components are told, through handles
// because one hook may free another component.
void World::Quit() {
    if (quit_) return;
    quit_ = true;
    std::vector<Ref<Component>> live;
    for (Component* comp : components_)
        if (comp && comp->live_) live.emplace_back(comp);
    for (auto& r : live)
        if (Component* comp = r.get())
            SafeCall(*comp, "OnApplicationQuit", [comp] { comp->OnApplicationQuit(); });
}

// ---- Behaviour ----

void Behaviour::Invoke(std::string_view method, float delay) {
    // A repeat rate that is not positive means the call runs once.
    InvokeRepeating(method, delay, -1);
}

// The name is resolved now, so an unknown method or one that takes arguments is logged at once and
// nothing is scheduled.
void Behaviour::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    const TypeInfo* t = type();
    const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
    if (!m || m->arity != 0) {
        Log::Error(Str("Invoke: ", t ? t->name() : std::string("an unregistered class"),
                       " has no operation \"", method, "\" without arguments"));
        return;
    }
    Behaviour* self = this;
    // The raw pointer in the lambda is sound because RunInvokes checks the owner's handle before
    // calling. The cast to Component* comes before void*, the same form CloneTree passes to the
    // reflection functions.
    gameObject()->world().Invoke(
        *this, std::string(method),
        [self, m] {
            Value result;
            std::string error;
            if (!m->invoke(static_cast<void*>(static_cast<Component*>(self)), {},
                           DefaultResolveContext(), result, error))
                Log::Error(Str("Invoke ", m->name, ": ", error));
        },
        delay, repeatRate);
}

// The name is what CancelInvoke and IsInvoking match on; if it is empty, a failure is logged as
// "scheduled call".
void Behaviour::Schedule(std::function<void()> call, float delay, std::string name) {
    gameObject()->world().Invoke(*this, std::move(name), std::move(call), delay);
}

void Behaviour::CancelInvoke() {
    gameObject()->world().CancelInvoke(*this);
}
void Behaviour::CancelInvoke(std::string_view method) {
    gameObject()->world().CancelInvoke(*this, method);
}
bool Behaviour::IsInvoking() const {
    return gameObject()->world().IsInvoking(*this);
}
bool Behaviour::IsInvoking(std::string_view method) const {
    return gameObject()->world().IsInvoking(*this, method);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return gameObject()->world().StartRoutine(*this, std::move(routine));
}
void Behaviour::StopRoutine(const RoutineHandle& handle) {
    gameObject()->world().StopRoutine(handle);
}
void Behaviour::StopAllRoutines() {
    gameObject()->world().StopAllRoutines(*this);
}

}  // namespace engine
