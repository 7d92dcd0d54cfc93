/*
 * Animates the scenery of the gallery stages with small independent components. Those that turn,
 * drift or scroll scale a per-second rate by the frame time, so frame rate does not change their
 * speed, and several pick a random roll, mirror or direction once in Start. The two spawners count
 * a timer down, draw a new wait and copy a template into the world. FitCameraWidth and
 * StageLighting shape the view and the light instead of moving anything.
 */
#include "gallery/decor.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "gallery/gallery_util.h"
#include "gallery/menus.h"
#include "gallery/stage.h"

namespace windshot {

using engine::Vector3;

namespace {
float Dt() {
    return engine::Time::deltaTime();
}
void RandomRoll(engine::Transform& t) {
    t.Rotate(Vector3(0, 0, static_cast<float>(engine::Random::Range(0, 360))));
}
}  // namespace

void Windmill::Start() {
    direction = engine::Random::Range(0, 2) == 0 ? -1 : 1;
}
void Windmill::Update() {
    transform().Rotate(Vector3(0, 0, 5.0f * direction * SpawnTargets::gameSpeed * Dt()));
}

void TrapDoorRotate::Start() {
    // Negating x mirrors the door in one of the two outcomes and keeps its size.
    if (engine::Random::Range(0, 2) == 0) {
        Vector3 s = transform().localScale();
        transform().SetLocalScale({-s.x, s.y, s.z});
    }
}

void TurnBeam::Start() {
    RandomRoll(transform());
}
void TurnBeam::Update() {
    transform().Rotate(Vector3(0, 0, 0.25f * Dt()));
}

void TurnEffect::Start() {
    RandomRoll(transform());
}
void TurnEffect::Update() {
    transform().Rotate(Vector3(0, 0, 25 * Dt()));
}

void TargetRotate::Start() {
    RandomRoll(transform());
}

void Leaf::Start() {
    // Leaves placed in the scene rest; the ones that fall later tumble.
    if (engine::Time::time() - LoadNextScene::sceneStartedAt <= 1) return;
    if (auto* rb = GetComponent<engine::Rigidbody>())
        rb->AddTorque(Vector3(static_cast<float>(engine::Random::Range(-2, 2)),
                              static_cast<float>(engine::Random::Range(-2, 2)),
                              static_cast<float>(engine::Random::Range(-2, 2))));
}

void SpawnLeaves::Start() {
    nextLeaf = engine::Random::Range(3.0f, 15.0f);
}
void SpawnLeaves::Update() {
    nextLeaf -= Dt();
    if (nextLeaf > 0) return;
    nextLeaf = engine::Random::Range(3.0f, 15.0f);
    gallery::CopyOf(leaf.get(),
                    Vector3(engine::Random::Range(-3.0f, 3.0f), engine::Random::Range(8.0f, 12.0f),
                            engine::Random::Range(-3.0f, 3.0f)),
                    engine::IdentityRotation());
}

void SpawnDebris::Update() {
    nextDebris -= Dt();
    if (nextDebris > 0) return;
    nextDebris = engine::Random::Range(30.0f, 60.0f);
    // The wait is redrawn before this check, so an empty list is looked at once per interval, not
    // every frame.
    if (debris.empty()) return;
    // Indexing by this draw relies on the integer Range leaving out its upper bound.
    auto& pick =
        debris[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(debris.size())))];
    gallery::CopyOf(pick.get(), transform().position(),
                    engine::EulerToQuaternion(
                        Vector3(0, static_cast<float>(engine::Random::Range(0, 360)), 0)));
}

void MoveDebris::Update() {
    // World space keeps the drift along +x whatever yaw the object was given.
    transform().Translate(Vector3(0.5f * Dt(), 0, 0), engine::Space::World);
    if (transform().position().x > 15) engine::World::Current().Destroy(gameObject());
}

void ScrollWater::Update() {
    if (auto* r = GetComponent<engine::RendererComponent>()) {
        engine::Material* m = r->material();
        m->mainTextureOffset.x -= 0.1f * Dt();
    }
}

void SinusWiggle::Update() {
    if (!animate) return;
    // The y angle is set outright from the clock, not added up, so it cannot creep; the defaults
    // swing it 5 degrees either way.
    Vector3 e = transform().localEulerAngles();
    transform().SetLocalEulerAngles(
        {e.x, std::sin(engine::Time::time() * timeFactor) * multiplier, e.z});
}

void HideOnStart::Start() {
    if (auto* r = GetComponent<engine::RendererComponent>()) r->SetEnabled(false);
}

void FitCameraWidth::Start() {
    // The scene's angle must be saved before LateUpdate overwrites it, or the lower limit would be
    // lost.
    if (auto* cam = GetComponent<engine::Camera>()) baseFieldOfView = cam->fieldOfView;
    LateUpdate();
}

void FitCameraWidth::LateUpdate() {
    auto* cam = GetComponent<engine::Camera>();
    if (!cam || distance <= 0 || cam->aspect() <= 0) return;
    // With width 15 and distance 10, a 4:3 view needs 2 * atan(7.5 / 13.33), about 58.7 degrees,
    // and a 16:9 view about 45.7.
    const float needed = 2 * std::atan(width / 2 / (distance * cam->aspect())) * engine::kRadToDeg;
    cam->fieldOfView = std::max(baseFieldOfView, needed);
}

StageLighting::StageLighting() {
    skyTopColor = engine::Color(0.35f, 0.6f, 0.92f, 1);
    skyHorizonColor = engine::Color(0.85f, 0.92f, 1, 1);
    skyGroundColor = engine::Color(0.4f, 0.42f, 0.4f, 1);
    ambientSkyColor = engine::Color(0.6f, 0.7f, 0.85f, 1);
    ambientGroundColor = engine::Color(0.35f, 0.3f, 0.25f, 1);
    fog = false;
    fogColor = engine::Color(0.5f, 0.5f, 0.55f, 1);
    fogDensity = 0.01f;
}

}  // namespace windshot
