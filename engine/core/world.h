// The world: every live object, the clocks, the lifecycle and the frame loop.
//
// One frame (World::Frame) runs, in this order:
//   1. the clocks advance; systems' BeginFrame
//   2. first-frame steps (Start) of components that became live
//   3. physics steps: while a whole 0.02 s of scaled game time is owed, FixedUpdate on every
//      live component, then systems' FixedStep (the physics world steps and delivers contacts)
//   4. systems' PreUpdate (bodies drawn between steps, pointer picking), then Start of
//      anything created since step 2
//   5. Update on every live component
//   6. scheduled calls that are due, then routines whose wait is over
//   7. systems' PostUpdate (tweens, animation)
//   8. LateUpdate on every live component
//   9. systems' PostLateUpdate (audio, rendering)
//  10. deferred destroys, then systems' EndFrame (scene switches)
// Structural changes asked for in any step (Destroy, scene loads) take effect in step 10.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

// Clock values of the current frame.
struct Clock {
    double time = 0;          // scaled game time since start
    double unscaledTime = 0;  // real frame time since start, unscaled
    double realtimeSinceStartup = 0;
    float deltaTime = 0;  // scaled, this frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long hitch never owes more game time than this
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    // Game time owed to the next physics step, as a fraction of a step (0 to 1); the
    // physics draws bodies this far between their last two steps.
    float fixedStepFraction = 0;
};

// A part of the engine that takes part in the frame (physics, rendering, audio, tweens,
// the scene manager). The world owns its systems: each is added once with AddSystem and
// destroyed by the world, the last added first. Systems run in ascending `order` within
// each phase.
class System {
  public:
    virtual ~System() = default;
    virtual int order() const { return 0; }
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void PreUpdate() {}
    virtual void PostUpdate() {}
    virtual void PostLateUpdate() {}
    virtual void EndFrame() {}
    // Called for each component just before it is freed.
    virtual void OnComponentDestroyed(Component&) {}
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that the static helpers (Time, Find, Destroy) act on: the last one made.
    static World& Current();
    static bool HasCurrent();

    // ---- Objects ----
    // A new active object at the root (or under `parent`), with identity local pose.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Deep copy of an object tree with its components' registered field values. References
    // inside the copied tree point at the copies; references outside keep their target.
    // Without a parent the copy keeps the original's world pose.
    GameObject* Instantiate(GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(GameObject& original, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);
    // Deferred to the end of the frame (or `delay` seconds of game time later). Destroying
    // a game object destroys its descendants; a component destroys only itself.
    void Destroy(Object* object, float delay = 0);
    // The object's root survives scene loads.
    void DontDestroyOnLoad(GameObject* object);
    bool SurvivesSceneLoad(const GameObject& object) const;
    // Destroys (deferred) every root object that does not survive scene loads.
    void DestroySceneObjects();
    // Destroys everything at once, running OnDisable/OnDestroy; for shutdown and tests.
    void Clear();

    // Objects created between Begin and End (a scene, a prefab) are created together:
    // every Awake runs at End, before any OnEnable of them, and Start comes later.
    void BeginCreation();
    void EndCreation();
    bool isCreating() const { return creationDepth_ > 0; }

    // ---- Queries ----
    std::vector<GameObject*> rootObjects() const;
    std::size_t objectCount() const { return objects_.size(); }
    // An active object by name, or by "/" path from a root ("Canvas/Panel/Button").
    GameObject* Find(std::string_view nameOrPath) const;
    // The same, inactive objects included.
    GameObject* FindIncludingInactive(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // Every component of type T, in creation order; live ones only unless includeInactive.
    // Each type's list is kept between calls and made again only after components were
    // added or freed, so asking every frame costs a walk over that type's components alone.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        const TypeList& list = ListOf<T>();
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const Component* c = list.owners[i];
            if (!c->isDestroyPending() && (includeInactive || c->gameObject()->activeInHierarchy()))
                out.push_back(static_cast<T*>(list.items[i]));
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        const TypeList& list = ListOf<T>();
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const Component* c = list.owners[i];
            if (!c->isDestroyPending() && (includeInactive || c->gameObject()->activeInHierarchy()))
                return static_cast<T*>(list.items[i]);
        }
        return nullptr;
    }
    // By registered type name, including derived types.
    std::vector<Component*> FindComponentsByTypeName(std::string_view typeName,
                                                     bool includeInactive = false) const;

    // Sends a message to every active object.
    void SendMessageToAll(std::string_view method, const MessageArg& argument = {},
                          CallSite from = {__builtin_FILE(), __builtin_LINE()});

    // ---- Scheduled calls (scaled game clock) ----
    void Invoke(Component& owner, std::string name, std::function<void()> call, float delay,
                float repeatRate = -1);
    void CancelInvoke(Component& owner);
    void CancelInvoke(Component& owner, std::string_view name);
    bool IsInvoking(const Component& owner) const;
    bool IsInvoking(const Component& owner, std::string_view name) const;

    // ---- Routines ----
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines(Component& owner);
    std::size_t routineCount() const { return routines_.size(); }

    // ---- Time and the frame ----
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    void SetTimeScale(float scale) { clock_.timeScale = scale < 0 ? 0 : scale; }
    // Runs one frame that took `realDeltaSeconds` of real time.
    void Frame(double realDeltaSeconds);
    // The application's quit: OnApplicationQuit on every live component, once.
    void Quit();
    bool hasQuit() const { return quit_; }

    // ---- Systems ----
    // Takes the system and returns it; it lives until RemoveSystems or the world's end.
    template <class T>
    T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        AdoptSystem(std::unique_ptr<System>(std::move(system)));
        return raw;
    }
    // Destroys every system, the last added first, each while those added before it still
    // run. The runner calls it after Clear and before the window goes.
    void RemoveSystems();
    template <class T>
    T* GetSystem() const {
        for (System* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    std::size_t systemCount() const { return owned_.size(); }

    // Calls a hook on a component, logging instead of propagating an exception.
    static void SafeCall(Component& c, const char* hook, const std::function<void()>& call);

  private:
    friend class GameObject;
    friend class Component;

    void AdoptSystem(std::unique_ptr<System> system);
    void RegisterComponent(Component* c);
    void Awaken(GameObject& root);
    void RefreshLive(GameObject& root);
    void UpdateLive(Component& c);
    void RunPendingStarts();
    void RunInvokes();
    void RunRoutines();
    void ApplyDestroys();
    void MarkDestroyPending(GameObject& o);
    void Compact();
    bool Tick(RoutineState& s);
    void FreeObject(GameObject* o);
    void FreeComponent(Component* c);
    void CancelScheduled(Component& c);
    GameObject* CloneTree(GameObject& original, Transform* parent);

    struct Invocation {
        Ref<Component> owner;
        std::string name;
        std::function<void()> call;
        double due;
        double repeat;
        std::uint64_t sequence;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        std::shared_ptr<RoutineState> state;
    };
    struct DelayedDestroy {
        ObjectId target;
        double due;
    };

    // The components of one type (as that type, and as components), in creation order.
    struct TypeList {
        std::uint64_t generation = ~0ull;
        std::vector<void*> items;
        std::vector<const Component*> owners;
    };
    template <class T>
    const TypeList& ListOf() const {
        TypeList& list = typeLists_[std::type_index(typeid(T))];  // nodes never move
        if (list.generation != componentGeneration_) {
            list.items.clear();
            list.owners.clear();
            for (Component* c : components_)
                if (c)
                    if (auto* t = dynamic_cast<T*>(c)) {
                        list.items.push_back(t);
                        list.owners.push_back(c);
                    }
            list.generation = componentGeneration_;
        }
        return list;
    }
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    std::uint64_t componentGeneration_ = 0;  // counts components added and freed
    // Something may be live and not started yet; something was freed since the last compact.
    bool startsPending_ = false;
    bool freedSinceCompact_ = false;

    Clock clock_;
    double fixedAccumulator_ = 0;
    bool quit_ = false;
    int creationDepth_ = 0;
    std::vector<GameObject*> createdInBatch_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order; nulls compacted at frame end
    // The components whose class overrides Update, LateUpdate and FixedUpdate, each in
    // creation order (nulls compacted with the rest), so the frame walks only those.
    std::vector<Component*> hooked_[3];
    std::vector<Object*> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Invocation> invocations_;
    std::uint64_t invokeSequence_ = 0;
    std::vector<RunningRoutine> routines_;
    std::vector<std::unique_ptr<System>> owned_;  // in the order they were added
    std::vector<System*> systems_;                // the same, by phase order
};

}  // namespace engine
