// Connects Util's layout and object helpers to cameras, colliders, renderers and bodies.
// They go through Util::Backends() so the rules can be tested without a renderer.
#include "progress/util.h"

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"

namespace windshot {

namespace {
engine::Vector2 Flat(const engine::Bounds& b) {
    engine::Vector3 s = b.size();
    return {s.x, s.y};
}
}  // namespace

void InstallUtilBackends() {
    UtilBackends& b = Util::Backends();
    b.mainCamera = [] { return engine::Camera::main(); };
    b.getViewport = [](engine::Camera* c) { return c->rect; };
    b.setViewport = [](engine::Camera* c, const engine::Rect& r) { c->rect = r; };
    // Collider bounds hold whether or not the collider is enabled.
    b.measureObject = [](engine::GameObject* o) {
        if (auto* box2d = o->GetComponent<engine::BoxCollider2D>()) return Flat(box2d->bounds());
        if (auto* collider = o->GetComponent<engine::Collider>()) return Flat(collider->bounds());
        return engine::Vector2(0, 0);
    };
    b.boxSize = [](engine::BoxCollider* box) { return Flat(box->bounds()); };
    b.disableRenderers = [](engine::GameObject* o) {
        for (auto* r : o->GetComponentsInChildren<engine::RendererComponent>())
            r->SetEnabled(false);
    };
    b.resetPhysic = [](engine::GameObject* o) {
        auto* body = o->GetComponent<engine::Rigidbody>();
        if (!body || body->isKinematic) return;
        // Forces queued for the next step go too, or the body would move on after a reset.
        body->ResetVelocities();
    };
}

}  // namespace windshot
