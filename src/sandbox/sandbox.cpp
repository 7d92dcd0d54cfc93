// The practice range's stand-in bow and camera.
#include "sandbox/sandbox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "ads/promo_popup.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "ui/modal.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

void FreeLookCamera::Start() {
    Vector3 e = transform().eulerAngles();
    // Angles can come back as 0 to 360, while the pitch limit is symmetric about 0. A start of 350
    // becomes -10; left as it was, the first Clamp would throw it to +maxPitch.
    yaw_ = e.y;
    pitch_ = e.x > 180 ? e.x - 360 : e.x;
}

void FreeLookCamera::Update() {
    float dt = Time::deltaTime();
    // Keys and sticks belong to a popup or window in front (typing "wasd" turns nothing).
    bool front = Modal::IsOpen();
    yaw_ += (front ? 0 : Input::GetAxis("Horizontal")) * turnSpeed * dt;
    pitch_ -= (front ? 0 : Input::GetAxis("Vertical")) * turnSpeed * dt;
    bool down = !front && (Input::GetMouseButton(0) || Input::touchCount() > 0);
    Vector2 p =
        Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2(Input::mousePosition());
    if (down && dragging_) {
        Vector2 d = p - last_;
        yaw_ -= d.x * dragDegrees;
        pitch_ += d.y * dragDegrees;
    }
    dragging_ = down && !GUI::pointerOverGui();
    last_ = p;
    pitch_ = Clamp(pitch_, -maxPitch, maxPitch);
    transform().SetEulerAngles({pitch_, yaw_, 0});
}

void SandboxShooter::Update() {
    bool pressed = Input::GetMouseButtonDown(0) ||
                   (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began);
    // Not through a popup or a window in front.
    if (pressed && !GUI::pointerOverGui() && !Modal::IsOpen()) {
        Vector2 p =
            Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2(Input::mousePosition());
        // Through the bow's own camera: an interface camera may be drawn on top of it.
        std::optional<Ray> ray;
        if (auto* own = GetComponent<Camera>())
            ray = own->ScreenPointToRay(Vector3(p, 0));
        else
            ray = Renderer::PointerRay(p);
        if (ray) {
            // Loosed from beside the eye, like a bow held off-centre, so the arrow is seen
            // side-on as it flies toward the point under the pointer.
            // Aim at the nearest board under the pointer, else 25 units out.
            float reach = std::numeric_limits<float>::infinity();
            for (GameObject* target : World::Current().FindGameObjectsWithTag("Target")) {
                Plane face(-target->transform().forward(), target->transform().position());
                float enter = 0;
                if (face.Raycast(*ray, enter) &&
                    glm::length(ray->GetPoint(enter) - target->transform().position()) <=
                        targetRadius &&
                    enter < reach)
                    reach = enter;
            }
            if (!std::isfinite(reach)) reach = 25;
            Vector3 aim = ray->GetPoint(reach);
            Transform& eye = transform();
            Vector3 from = ray->origin + eye.right() * 0.35f - eye.up() * 0.3f;
            Shoot({from, LaunchDirection(from, aim)});
        }
    }
    float dt = Time::deltaTime();
    World& world = World::Current();
    std::vector<GameObject*> targets = world.FindGameObjectsWithTag("Target");
    for (std::size_t i = 0; i < flights_.size();) {
        Flight& f = flights_[i];
        Transform& t = f.arrow->transform();
        Vector3 from = t.position();
        f.velocity.y -= gravity * dt;
        Vector3 to = from + f.velocity * dt;
        GameObject* struck = nullptr;
        for (GameObject* target : targets) {
            // The face is the target's plane through its position, facing -Z.
            Transform& tt = target->transform();
            Vector3 n = -tt.forward();
            float a = glm::dot(from - tt.position(), n), b = glm::dot(to - tt.position(), n);
            if (a >= 0 && b < 0) {
                Vector3 hit = from + (to - from) * (a / (a - b));
                if (glm::length(hit - tt.position()) <= targetRadius) {
                    to = hit;
                    struck = target;
                }
            }
        }
        bool grounded = !struck && to.y <= 0;
        if (grounded) to = from + (to - from) * (from.y / std::max(1e-6f, from.y - to.y));
        t.SetPositionAndRotation(to, LookRotation(Normalized(f.velocity)));
        if (struck || grounded) {
            // Carried along by the target from now on.
            if (struck) t.SetParent(&struck->transform(), true);
            Play(struck ? targetSound : groundSound);
            flights_.erase(flights_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The flatter of the two arcs at `speed` that come down on `aim`; straight at it when out of
// reach or without gravity.
Vector3 SandboxShooter::LaunchDirection(const Vector3& from, const Vector3& aim) const {
    Vector3 delta = aim - from;
    Vector3 flat(delta.x, 0, delta.z);
    float d = glm::length(flat), h = delta.y, v2 = speed * speed, g = gravity;
    // The term under the root in the launch-angle formula for a target d away and h higher; below
    // zero, no angle at this speed reaches it.
    float disc = v2 * v2 - g * (g * d * d + 2 * h * v2);
    // The tiny-distance test also guards the divisions by d below, for an aim point straight above
    // or below.
    if (g <= 0 || d < 1e-4f || disc < 0) return Normalized(delta);
    // Subtracting the root gives the flatter arc; adding it would give the steep one. At speed 30,
    // gravity 9.81, d = 25 and h = 0 the angle is about 7.9 degrees.
    float angle = std::atan((v2 - std::sqrt(disc)) / (g * d));
    return Normalized(flat / d * std::cos(angle) + Vector3(0, std::sin(angle), 0));
}

void SandboxShooter::Shoot(const Ray& ray) {
    World& world = World::Current();
    // Makes room before adding, oldest first. The minimum of 1 ends the loop once the list is
    // empty, so front() is not called on an empty list even when maxArrows is 0 or less.
    while (static_cast<int>(arrows_.size()) >= std::max(1, maxArrows)) {
        GameObject* old = arrows_.front();
        arrows_.erase(arrows_.begin());
        // A flight holds a plain pointer to its arrow, so it has to go before the arrow is
        // destroyed, or the next Update would use a dead object.
        flights_.erase(std::remove_if(flights_.begin(), flights_.end(),
                                      [&](const Flight& f) { return f.arrow == old; }),
                       flights_.end());
        world.Destroy(old);
    }
    // Static, so the meshes and materials are made on the first shot and shared by later arrows.
    static const auto shaftMesh = Meshes::Box({0.05f, 0.05f, 0.8f});
    static const auto tipMesh = Meshes::Cone(0.05f, 0.12f, 12);
    static const auto shaftMaterial = Material::Make(ShaderKind::Lit, Color(0.55f, 0.38f, 0.2f, 1));
    static const auto tipMaterial = Material::Make(ShaderKind::Lit, Color(0.75f, 0.75f, 0.8f, 1));
    GameObject* arrow = world.CreateGameObject("Arrow");
    arrow->tag = "Arrow";
    arrow->transform().SetPositionAndRotation(ray.origin, LookRotation(ray.direction));
    // The tip is the front: the shaft sits behind the arrow's origin.
    GameObject* shaft = world.CreateGameObject("Shaft", &arrow->transform());
    shaft->transform().SetLocalPosition({0, 0, -0.4f});
    shaft->AddComponent<MeshFilter>()->SetMesh(shaftMesh);
    shaft->AddComponent<MeshRenderer>()->SetMaterial(shaftMaterial);
    GameObject* tip = world.CreateGameObject("Tip", &arrow->transform());
    tip->transform().SetLocalEulerAngles({90, 0, 0});  // the cone points along +Z
    tip->transform().SetLocalPosition({0, 0, -0.06f});
    tip->AddComponent<MeshFilter>()->SetMesh(tipMesh);
    tip->AddComponent<MeshRenderer>()->SetMaterial(tipMaterial);
    // Bright crossed vanes at the back, so a stuck arrow reads from down the range.
    static const auto vaneMesh = Meshes::Box({0.3f, 0.02f, 0.3f});
    static const auto vaneMaterial =
        Material::Make(ShaderKind::Unlit, Color(0.2f, 0.95f, 0.85f, 1));
    for (float roll : {0.0f, 90.0f}) {
        GameObject* vane = world.CreateGameObject("Vane", &arrow->transform());
        vane->transform().SetLocalPosition({0, 0, -0.68f});
        vane->transform().SetLocalEulerAngles({0, 0, roll});
        vane->AddComponent<MeshFilter>()->SetMesh(vaneMesh);
        vane->AddComponent<MeshRenderer>()->SetMaterial(vaneMaterial);
    }
    // LaunchDirection returns a unit vector, so its arrows start at exactly `speed`. Other callers
    // should pass a unit direction too, since its length scales the velocity.
    flights_.push_back({arrow, ray.direction * speed});
    arrows_.push_back(arrow);
    Play(shootSound);
}

void SandboxShooter::Play(const Asset<AudioClip>& clip) {
    if (!clip) return;
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

void RangeMenu::Update() {
    // Typed letters belong to a text field; keys belong to whatever is in front.
    if (Modal::IsOpen() || GUI::textFieldEdited()) return;
    if (Input::GetKeyDown(KeyCode::L)) SceneManager::LoadScene(levelScene);
    if (Input::GetKeyDown(KeyCode::G)) SceneManager::LoadScene(galleryScene);
}

void RangeMenu::OnGUI() {
    // The 480 x 320 canvas, bottom-right, clear of the hint line and of a top banner.
    GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
    GuiStyle style = GuiStyle::Button();
    style.fontSize = 13;
    GUI::SetEnabled(!Modal::IsOpen());
    if (GUI::Button(Rect(480 - 134, 320 - 78, 124, 28), "Play level 1", style))
        SceneManager::LoadScene(levelScene);
    if (GUI::Button(Rect(480 - 134, 320 - 44, 124, 28), "Target gallery", style))
        SceneManager::LoadScene(galleryScene);
}

void RangeScreen::Awake() {
    // The range's camera keeps its whole view; the anchors are the interface camera's.
    Camera* camera = InterfaceCamera();
    if (!camera) return;
    Rect safe = Screen::safeArea();
    bottomPosition = camera->ScreenToWorldPoint({0, safe.y, 0});
    topPosition = camera->ScreenToWorldPoint({0, safe.yMax(), 0});
}

void RangeScreen::Start() {
    // The range's music and ads are set up by their own objects.
    mOriginalTimeScale = Time::timeScale();
    hint_ = World::Current().Find("Hint");
}

void RangeScreen::Update() {
    // The hint line sits where the popup rests; it makes way while something is in front.
    if (GameObject* hint = hint_.get(); hint && hint->activeSelf() == Modal::IsOpen())
        hint->SetActive(!Modal::IsOpen());
    if (Modal::IsOpen() || GUI::textFieldEdited()) return;
    if (Input::GetKeyDown(KeyCode::O)) GetPromo(promoAppName, promoFreeVersion, promoOs);
    if (Input::GetKeyDown(KeyCode::M)) OpenSignupPopup();
}

void RangeScreen::OnPromoImageLoaded(std::string imagePath) {
    ScreenController::OnPromoImageLoaded(imagePath);
    PromoPopupController::ShowPromo(*this);
}

void RegisterSandboxTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        RegisterAudioTypes();  // the shooter's sounds
        Class<SandboxShooter, Behaviour>("SandboxShooter")
            .Field("speed", &SandboxShooter::speed)
            .Field("gravity", &SandboxShooter::gravity)
            .Field("targetRadius", &SandboxShooter::targetRadius)
            .Field("maxArrows", &SandboxShooter::maxArrows)
            .Field("shootSound", &SandboxShooter::shootSound)
            .Field("targetSound", &SandboxShooter::targetSound)
            .Field("groundSound", &SandboxShooter::groundSound);
        RegisterUiTypes();
        Class<RangeScreen, ScreenController>("RangeScreen")
            .Field("promoAppName", &RangeScreen::promoAppName)
            .Field("promoFreeVersion", &RangeScreen::promoFreeVersion)
            .Field("promoOs", &RangeScreen::promoOs);
        Class<RangeMenu, Behaviour>("RangeMenu")
            .Field("levelScene", &RangeMenu::levelScene)
            .Field("galleryScene", &RangeMenu::galleryScene);
        Class<FreeLookCamera, Behaviour>("FreeLookCamera")
            .Field("turnSpeed", &FreeLookCamera::turnSpeed)
            .Field("dragDegrees", &FreeLookCamera::dragDegrees)
            .Field("maxPitch", &FreeLookCamera::maxPitch);
    });
}

}  // namespace windshot
