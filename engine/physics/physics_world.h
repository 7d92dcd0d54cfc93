// The physics system of one World: owns the simulation, steps it on the core's fixed step,
// delivers contacts, and picks colliders under the pointer every frame (casting only when the
// answer may have changed).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/picking.h"

namespace engine {

class PhysicsWorld final : public System {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    int order() const override { return -100; }  // before other systems in each phase
    void BeginFrame() override;
    void FixedStep(float dt) override;
    void PreUpdate() override;
    void OnComponentDestroyed(Component& c) override;

    World& world() const { return world_; }

    // The rays PreUpdate picks along; none: nothing is picked. Physics::SetPickRaysProvider
    // sets the current world's.
    void SetPickRaysProvider(Physics::PickRaysProvider provider) {
        pickRays_ = std::move(provider);
    }
    const Physics::PickRaysProvider& pickRaysProvider() const { return pickRays_; }

    // Called by the components as they become live or stop being live.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(Collider2D& c);
    void Remove(Collider2D& c);
    void Add(Rigidbody2D& rb);
    void Remove(Rigidbody2D& rb);

    bool RaycastAll(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& hits, bool firstOnly);
    // Nearest flat 2D collider the ray meets.
    Collider2D* RaycastFlat(const Ray& ray, float maxDistance, int layerMask, float& distance);

    // Counts for tests and benchmarks.
    int bodyCount() const;
    int colliderObjectCount() const;
    // How many rays pointer picking has cast (a ray whose answer could not have changed is
    // not cast again).
    int pickCasts() const;

    struct Impl;

  private:
    World& world_;
    std::unique_ptr<Impl> impl_;
    Physics::PickRaysProvider pickRays_;
};

// Adds the physics system to `world`, which owns it (once; a second call returns the same
// one). Colliders and bodies already live are picked up.
PhysicsWorld& InstallPhysics(World& world);
// The physics system of `world`, or nullptr.
PhysicsWorld* FindPhysics(World& world);

}  // namespace engine
