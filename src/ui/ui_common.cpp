/*
 * Answers small questions the interface components share: which camera to use, where the pointer
 * lands, which child or size an object has. InterfaceCamera feeds PointerHitOnPlane, and
 * DirectChild feeds ShowInputHint. Nothing is cached, so each call reads the current world, input
 * and touch flag afresh.
 */
#include "ui/ui_common.h"

#include "audio/sound_fx_manager.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "progress/util.h"

namespace windshot {

using namespace engine;

Camera* InterfaceCamera() {
    if (!World::HasCurrent()) return nullptr;
    if (GameObject* gui = World::Current().Find("GUICamera"))
        if (auto* c = gui->GetComponent<Camera>(); c && c->enabled()) return c;
    // Also reached when "GUICamera" exists but its camera component is absent or disabled.
    return Camera::main();
}

Camera* MainCameraForCreation() {
    if (Camera* main = Camera::main()) return main;
    if (!World::HasCurrent()) return nullptr;
    // Camera::main() found nothing, so scan by tag; the first enabled match not awaiting
    // destruction wins.
    for (Camera* c : World::Current().FindObjectsOfType<Camera>())
        if (c->enabled() && !c->isDestroyPending() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

Vector3 PointerHitOnPlane(const Plane& plane) {
    Camera* camera = InterfaceCamera();
    if (!camera) return Vector3(0);
    Ray ray = camera->ScreenPointToRay(Input::mousePosition());
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return Vector3(0);
    return ray.GetPoint(enter);
}

void PlayInterfaceSound(SoundClip SoundFxManager::*clip) {
    // The clip member is read through the instance, so the null test must come first.
    if (SoundFxManager* m = SoundFxManager::GetInstance()) m->Play(m->*clip);
}

bool ActivationKeyDown() {
    return Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
           Input::GetKeyDown(KeyCode::JoystickButton0);
}

GameObject* DirectChild(GameObject* object, std::string_view name) {
    if (!object) return nullptr;
    for (Transform* c : object->transform().children())
        if (c->gameObject()->name == name) return c->gameObject();
    return nullptr;
}

Vector3 HalfExtents(GameObject* object) {
    if (!object) return Vector3(0);
    // The 2D box wins if both exist. Size 4 x 2 at scale (-0.5, 3) gives (1, 3, 0); abs keeps
    // mirrored objects positive.
    if (auto* box = object->GetComponent<BoxCollider2D>()) {
        Vector3 s = object->transform().lossyScale();
        return {0.5f * box->size.x * std::abs(s.x), 0.5f * box->size.y * std::abs(s.y), 0};
    }
    if (auto* box = object->GetComponent<BoxCollider>()) {
        Vector3 s = object->transform().lossyScale();
        return 0.5f * box->size * glm::abs(s);
    }
    return Vector3(0);
}

void SetWorldY(GameObject* object, float y) {
    if (!object) return;
    Vector3 p = object->transform().position();
    p.y = y;
    object->transform().SetPosition(p);
}

void ShowInputHint(GameObject* bar) {
    // Both children test one flag with opposite sense, so they are never both switched on here.
    if (GameObject* tv = DirectChild(bar, "TV")) tv->SetActive(!Util::isTouchDetected);
    if (GameObject* touch = DirectChild(bar, "NonTV")) touch->SetActive(Util::isTouchDetected);
}

}  // namespace windshot
