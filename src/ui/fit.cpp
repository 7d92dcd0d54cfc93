/*
 * Scales objects to a camera's visible area, draws a pressable GUI button and turns touches into
 * control flags. A fit runs when the screen size differs from the one last recorded: it applies
 * the aspect ratio, measures the visible world size and the object at scale 1, then steps a scale
 * down until the object is strictly smaller. TouchControl places its pads once in Start and works
 * out its movement flags anew each frame by casting a ray per touch.
 */
#include "ui/fit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "progress/util.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {

// Ends searches whose condition cannot come true: with a width and a target of zero, 0 < 0 stays
// false at any scale.
constexpr long kMaxSteps = 10'000'000;

// Measures a collider as if enabled, then restores its flag.
template <class C>
Vector2 MeasureCollider(C* collider) {
    bool was = collider->enabled();
    collider->SetEnabled(true);
    Vector3 size = collider->bounds().size();
    collider->SetEnabled(was);
    return {size.x, size.y};
}

}  // namespace

// A box on a FitBounds child wins over the object's own colliders, so the fitted area can differ
// from the collision area. Without any of them the size is zero, and with a visible area above
// zero FitBoth then settles on maxScaling.
Vector2 FitToScreen::MeasureBounds(GameObject* object) {
    if (!object) return {0, 0};
    if (GameObject* bounds = DirectChild(object, "FitBounds"))
        if (auto* box = bounds->GetComponent<BoxCollider2D>()) return MeasureCollider(box);
    if (auto* box = object->GetComponent<BoxCollider2D>()) return MeasureCollider(box);
    if (auto* collider = object->GetComponent<Collider>()) return MeasureCollider(collider);
    return {0, 0};
}

// Steps are counted, not subtracted one by one, so the result sits exactly on the grid.
float FitToScreen::FitBoth(float myWidth, float myHeight, float targetWidth, float targetHeight,
                           float maxScaling) {
    // Starts from the larger ratio and steps down until both sides fit, so the smaller ratio
    // decides. An object of 10 by 5 in 20 by 20 has ratios 2 and 4; with maxScaling 3 the search
    // starts at 3 and stops just below 2.
    float start = std::max(targetWidth / myWidth, targetHeight / myHeight);
    // Zero divided by zero gives NaN, which the std::min below would pass on.
    if (std::isnan(start)) start = maxScaling;
    start = std::min(start, maxScaling);
    float scale = start;
    for (long k = 1;
         k <= kMaxSteps && !(scale * myWidth < targetWidth && scale * myHeight < targetHeight); ++k)
        scale = start - static_cast<float>(k) * kScaleStep;
    return scale;
}

float FitToScreen::FitWidth(float myWidth, float targetWidth, float maxScaling) {
    // The extra 0.01 starts the search just above the exact ratio: 10 into 20 starts at 2.01. The
    // comparison is strict, so an exact fill of 20 is still stepped past.
    float start = std::min(targetWidth / myWidth + 0.01f, maxScaling);
    if (std::isnan(start)) start = maxScaling;
    float scale = start;
    for (long k = 1; k <= kMaxSteps && !(myWidth * scale < targetWidth); ++k)
        scale = start - static_cast<float>(k) * kScaleStep;
    return scale;
}

void FitToScreen::Awake() {
    Camera* main = MainCameraForCreation();
    if (!theCamera) theCamera = main;
    // With a main camera that is not orthographic, GUICamera replaces even a camera assigned
    // beforehand. If it is not found, the earlier choice stands.
    if (main && !main->orthographic)
        if (GameObject* gui = World::Current().Find("GUICamera"))
            if (auto* c = gui->GetComponent<Camera>()) theCamera = c;
}

void FitToScreen::Update() {
    if (static_cast<float>(Screen::width()) != lastScreenWidth ||
        static_cast<float>(Screen::height()) != lastScreenHeight)
        AdjustPositions();
}

// Subtracts opposite edges in world units, so the camera's own position cancels out: edges at -7
// and 7 give a width of 14. Without a camera the size is zero.
Vector2 FitToScreen::VisibleSize() const {
    Camera* c = theCamera.get();
    if (!c) return {0, 0};
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float left = c->ScreenToWorldPoint({0, h, 0}).x;
    float right = c->ScreenToWorldPoint({w, h, 0}).x;
    float top = c->ScreenToWorldPoint({w, h, 0}).y;
    float bottom = c->ScreenToWorldPoint({w, 0, 0}).y;
    return {right - left, top - bottom};
}

void FitToScreen::AdjustPositions() {
    // Comes before VisibleSize so that the measurement sees the camera as this call leaves it.
    Util::FitAspectRatio(14, 10, theCamera.get());
    lastScreenWidth = static_cast<float>(Screen::width());
    lastScreenHeight = static_cast<float>(Screen::height());
    Vector2 target = VisibleSize();
    // The measurement needs scale 1, or the previous fit would count twice: an object 10 wide at
    // scale 2 measures 20, and a target of 20 would then give ratio 1 instead of 2.
    transform().SetLocalScale(Vector3(1));
    Vector2 mine = MeasureBounds(gameObject());
    float scale = FitBoth(mine.x, mine.y, target.x, target.y, maxScaling);
    transform().SetLocalScale({scale, scale, 1});
    Log::Info(Str("FitToScreen ", name(), " target=", target.x, "x", target.y, " mine=", mine.x,
                  "x", mine.y));
}

void FitWidthToScreen::Awake() {
    FitToScreen::Awake();
}

// A change of height alone does not trigger a new fit.
void FitWidthToScreen::Update() {
    if (static_cast<float>(Screen::width()) != lastScreenWidth) AdjustPositions();
}

void FitWidthToScreen::AdjustPositions() {
    Util::FitAspectRatio(14, 10, theCamera.get());
    lastScreenWidth = static_cast<float>(Screen::width());
    Vector2 target = VisibleSize();
    transform().SetLocalScale(Vector3(1));
    Vector2 mine = MeasureBounds(gameObject());
    // Used for the log only; FitWidth works out the same starting value itself.
    float initial = std::min(target.x / mine.x + 0.01f, maxScaling);
    float scale = FitWidth(mine.x, target.x, maxScaling);
    transform().SetLocalScale({scale, scale, 1});
    Log::Info(Str("FitWidthToScreen ", name(), " target=", target.x, "x", target.y,
                  " mine=", mine.x, " initialScaling=", initial));
}

// ---- GGUIButton ----

void GGUIButton::AddPressListener(std::function<void()> listener) {
    pressListeners_.push_back(std::move(listener));
}
void GGUIButton::RemovePressListeners() {
    pressListeners_.clear();
}

void GGUIButton::Press() {
    Log::Info("GGUIButton " + name() + " onMouseDown");
    // Iterates over a copy, so a listener may add or remove listeners during the press; such
    // changes count from the next press.
    auto listeners = pressListeners_;
    for (auto& l : listeners)
        if (l) l();
}

void GGUIButton::OnGUI() {
    GUI::SetNextControlName("GGUIButton");
    bool pressed = texture ? GUI::TextureButton(position, texture.get(), GuiStyle::None())
                           : GUI::Button(position, buttonText);
    if (pressed) Press();
}

// ---- TouchControl ----

void TouchControl::Start() {
    if (GameObject* gui = World::Current().Find("GUICamera"))
        guiCamera = gui->GetComponent<Camera>();
    Util::FitAspectRatio(14, 10, guiCamera.get());
    jumpTouchButtonStartTime = Time::time();
    Camera* c = guiCamera.get();
    // Without a camera the pads stay where the scene put them.
    if (!c) return;
    bottomLeftPosition = c->ScreenToWorldPoint({0, 0, 0});
    bottomRightPosition = c->ScreenToWorldPoint({static_cast<float>(Screen::width()), 0, 0});
    auto place = [](const Ref<GameObject>& o, Vector3 p, bool zeroLocalZ) {
        GameObject* g = o.get();
        if (!g) return;
        g->transform().SetPosition(p);
        // The position set above is in world space; zeroing the local z afterwards puts the pad at
        // its parent's depth.
        if (zeroLocalZ) {
            Vector3 local = g->transform().localPosition();
            local.z = 0;
            g->transform().SetLocalPosition(local);
        }
    };
    // Offsets are world units from the bottom corners: with the left edge at -7, guiLeft lands at
    // x = -3.5 and guiRight at 3.5.
    place(guiLeft, {bottomLeftPosition.x + 3.5f, bottomLeftPosition.y + 3.5f, 1}, false);
    place(guiRight, {bottomLeftPosition.x + 10.5f, bottomLeftPosition.y + 3.5f, 1}, false);
    place(guiJump, {bottomRightPosition.x - 3.5f, bottomRightPosition.y + 3.5f, 1}, true);
    place(guiShoot, {bottomLeftPosition.x + 3.5f, bottomLeftPosition.y + 3.5f, 1}, true);
}

void TouchControl::Update() {
    // These flags hold for one frame. shouldStopJump is not among them: it stays set after a
    // release until the next touch begins on the jump pad.
    moveLeft = moveRight = doJump = doSmallJump = isFiring = false;
    Camera* c = guiCamera.get();
    // Each finger is tested on its own, so two touches can set moveLeft and doSmallJump in the
    // same frame.
    for (int i = 0; c && i < Input::touchCount(); ++i) {
        Touch touch = Input::GetTouch(i);
        RaycastHit hit;
        if (!Physics::Raycast(c->ScreenPointToRay({touch.position.x, touch.position.y, 0}), hit))
            continue;
        GameObject* o = hit.gameObject();
        if (!o) continue;
        Log::Info("touched " + o->name);
        if (o == guiLeft.get()) moveLeft = true;
        if (o == guiRight.get()) moveRight = true;
        if (o == guiShoot.get()) isFiring = true;
        if (o == guiJump.get()) {
            bool held = touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary ||
                        touch.phase == TouchPhase::Ended;
            // Pushing the start time far ahead makes this fire once per press. A touch begun at
            // 10.0 s passes at 10.2 s; the difference is then hugely negative until the next Began
            // resets it.
            if (held && Time::time() - jumpTouchButtonStartTime > 0.15f)
                jumpTouchButtonStartTime = Time::time() + 3'600'000.0f;
            if (touch.phase == TouchPhase::Ended) shouldStopJump = true;
            if (touch.phase == TouchPhase::Began) {
                doSmallJump = true;
                shouldStopJump = false;
                jumpTouchButtonStartTime = Time::time();
            }
        }
    }
    // The mouse only logs what it hits and sets no control flag.
    if (Input::GetMouseButtonDown(0))
        if (Camera* main = Camera::main()) {
            RaycastHit hit;
            if (Physics::Raycast(main->ScreenPointToRay(Input::mousePosition()), hit) &&
                hit.gameObject())
                Log::Info(hit.gameObject()->name);
        }
}

void TouchControl::Show(bool shouldShow) {
    gameObject()->SetActive(shouldShow);
}

}  // namespace windshot
