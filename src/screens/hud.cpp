/*
 * Drives the widgets around the play field: score popups, the health bar, the top bar, the row of
 * HUD elements and the sliding pause and win boards. The layout classes fit the "GUICamera" first
 * and then turn screen pixels into world positions through it, repeating this when the screen
 * changes. TopBar also reads the top inset that GameScreenController publishes in HudLayout, and
 * reports to the start barrier after each layout. Popups share one static delay that staggers
 * them, and the boards move on tweens that ignore the time scale, so they still slide while the
 * game is stopped.
 */
#include "screens/hud.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "game/game_event_manager.h"
#include "game/hud_text.h"
#include "progress/util.h"
#include "screens/game_screen_controller.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

// A dialog assigned by the scene is kept; the search by name is a fallback and includes inactive
// objects, because the dialog is usually hidden at this point.
void OptionsButton::Awake() {
    RubberButton::Awake();
    if (!optionsDialog)
        optionsDialog = gameObject()->world().FindIncludingInactive("OptionsDialog");
}

// Just logs; GameScreenController::HandleButtonClick opens the dialog for a button named
// "OptionsButton".
void OptionsButton::DoneZoomOut() {
    Log::Info("OptionsButton::DoneZoomOut");
}

// The delay is shared by the popups, so each one that starts sets the stagger back to its first
// step. The zero scale keeps the popup unseen until ZoomIn.
void ScorePopupItem::Start() {
    delay = 0.05f;
    transform().SetLocalScale({0, 0, 1});
}

// Writes the score to the text and its two shadows, any of which may be missing, and schedules the
// zoom. Calls made in a row wait 0.05, 0.10 and 0.15 seconds, so the popups appear one after
// another.
void ScorePopupItem::BringItForward(int score) {
    const std::string text = std::to_string(score);
    for (TextMesh* t : {myTextMesh.get(), myShadowTextMeshLeft.get(), myShadowTextMeshRight.get()})
        if (t) t->text = text;
    // The lambda takes its values as parameters, not captures. Parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone by the time
    // the wait ends.
    StartRoutine([](ScorePopupItem* self, float wait) -> Routine {
        co_await WaitForSeconds(wait);
        self->ZoomIn();
    }(this, delay));
    // The routine already has its own copy of the old value, so this affects the next popup and
    // not this one.
    delay += 0.05f;
}

// The scale-up and the wait both last 0.3 seconds, so ZoomOut takes over as growth ends. The
// upward move is set for a full second and is still running then.
void ScorePopupItem::ZoomIn() {
    PlayInterfaceSound(&SoundFxManager::scoreSound);
    Tween::ScaleTo(gameObject(), {1, 1, 1}, 0.3f);
    Tween::MoveBy(gameObject(), {0, 1.05f, 0}, 1.0f);
    StartRoutine([](ScorePopupItem* self) -> Routine {
        co_await WaitForSeconds(0.3f);
        self->ZoomOut();
    }(this));
}

void ScorePopupItem::ZoomOut() {
    Tween::ScaleTo(gameObject(), {0, 0, 0}, 0.5f);
    // Destruction comes 0.2 seconds into the 0.5 second shrink, so the popup vanishes before
    // reaching zero size. Counted from ZoomIn it lives about 0.3 + 0.2 = 0.5 seconds.
    gameObject()->world().Destroy(gameObject(), 0.2f);
}

// Takes the bar's scale in the scene as its full width, so it must be read before UpdateBar first
// changes it. Without a "Bar" child a bar assigned by the scene stays in use.
void HealthBar::Awake() {
    if (Transform* t = transform().Find("Bar")) {
        bar = t->gameObject()->GetComponent<SpriteRenderer>();
        scalingFactor = t->localScale();
    }
}

void HealthBar::SetValue(int v) {
    value = static_cast<float>(v);
    UpdateBar();
}

// Doesn't redraw; the new maximum shows at the next SetValue or UpdateBar, so set it before the
// value.
void HealthBar::SetDefaultValue(int v) {
    defaultValue = static_cast<float>(v);
}

// Rounds to the nearest whole percent: 1 of 3 gives 33 and 2 of 3 gives 67. It divides by
// defaultValue, which must not be zero.
int HealthBar::GetPercentValue() const {
    return static_cast<int>(std::lround(value / defaultValue * 100));
}

// Colours and scales the bar from value and defaultValue. Negative values are stored back as 0, so
// GetPercentValue sees the clamped value as well; there is no upper limit.
void HealthBar::UpdateBar() {
    if (value < 0) value = 0;
    // Guards the divisions below and the case of a missing bar.
    if (defaultValue <= 0 || !bar) return;
    const float half = defaultValue / 2;
    // Blends in two halves that meet at midColor. With a maximum of 100, a value of 75 lies
    // halfway between midColor and startColor, 50 is exactly midColor, and 25 lies halfway to
    // endColor.
    bar->color = value > half ? Color::Lerp(midColor, startColor, (value - half) / half)
                              : Color::Lerp(midColor, endColor, (half - value) / half);
    bar->transform().SetLocalScale({scalingFactor.x * value / defaultValue, 1, 1});
}

// Flips the flag on release of the key, so holding P down toggles it once.
void Pauser::Update() {
    if (Input::GetKeyUp(KeyCode::P)) paused = !paused;
}

void TopBar::Start() {
    AdjustPosition();
}

// Compares against what the last layout used, so the lookups and the camera fit run only after a
// change. GameScreenController writes the inset in LateUpdate, so a banner that appears is picked
// up at a following Update.
void TopBar::Update() {
    if (Screen::width() != lastScreenWidth || Screen::height() != lastScreenHeight ||
        HudLayout::topInsetPixels != lastTopInset_ || Screen::safeArea() != lastSafeArea_)
        AdjustPosition();
}

// Anchors the bar, its children and the keypad to the usable screen area, in this order: remember
// the inputs, fit the camera, convert the edges to world positions, place the objects. Missing
// objects are skipped one by one.
void TopBar::AdjustPosition() {
    World& world = gameObject()->world();
    // Recorded before anything can be skipped, so a scene without the GUI camera doesn't repeat
    // the layout each frame.
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
    lastTopInset_ = HudLayout::topInsetPixels;
    lastSafeArea_ = Screen::safeArea();
    const float tvOffset = Util::isTV() ? kTvOffset : 0.0f;
    GameObject* guiCamera = world.FindIncludingInactive("GUICamera");
    Camera* camera = guiCamera ? guiCamera->GetComponent<Camera>() : nullptr;
    if (!topBar) topBar = world.FindIncludingInactive("TopBar");
    if (!keypad) keypad = world.FindIncludingInactive("KeypadButtons");
    if (camera) {
        // Has to come before the ScreenToWorldPoint calls, since the fit changes what they return.
        Util::FitAspectRatio(14, 10, camera);
        const float w = static_cast<float>(lastScreenWidth);
        const float h = static_cast<float>(lastScreenHeight);
        // Inside the safe area's edges (a cut-out, rounded corners) and below a top banner.
        Rect safe = lastSafeArea_;
        // An empty safe area is taken as unknown and replaced by the whole screen.
        if (safe.width <= 0 || safe.height <= 0) safe = {0, 0, w, h};
        // Pixel y grows upwards, so the inset is subtracted from the top edge. A full 1920 pixel
        // screen with a 100 pixel banner puts the top at 1820; a negative inset counts as 0.
        const float top = safe.y + safe.height - std::max(0.0f, lastTopInset_);
        const float left = safe.x;
        const float right = safe.x + safe.width;
        const Vector3 centerTop = camera->ScreenToWorldPoint({float(lastScreenWidth / 2), top, 0});
        const Vector3 topLeft = camera->ScreenToWorldPoint({left, top, 0});
        const Vector3 topRight = camera->ScreenToWorldPoint({right, top, 0});
        const Vector3 bottomRight = camera->ScreenToWorldPoint({right, safe.y, 0});
        centerTopPosition = centerTop;
        // The edges are world positions while the children below get local ones, so this object's
        // x is subtracted from them.
        const float selfX = transform().position().x;
        if (topBar) {
            auto* box = topBar->GetComponent<BoxCollider2D>();
            const float barHeight = box ? box->size.y : 0;
            Transform& t = topBar->transform();
            t.SetPosition({centerTop.x, centerTop.y - 0.4f * barHeight - 3.85f, t.position().z});
            if (Transform* score = t.Find("ScoreStat")) {
                auto* c = score->gameObject()->GetComponent<BoxCollider2D>();
                const float width = c ? c->size.x : 0;
                score->SetLocalPosition(
                    {(topRight.x - selfX) - 0.5f * width, score->localPosition().y, 1});
            }
            // The button's own half width and a small margin in from the edge, so all of it
            // is on the screen.
            if (Transform* b = t.Find("OptionsButton")) {
                auto* c = b->gameObject()->GetComponent<BoxCollider2D>();
                // The collider size is in the button's unscaled units, so half width and margin
                // are multiplied by its scale. A collider 2 wide at scale 0.5 contributes 0.5.
                const float inset = ((c ? 0.5f * c->size.x : 0) + kEdgeMargin) * b->localScale().x;
                b->SetLocalPosition(
                    {tvOffset + (topLeft.x - selfX) + inset, b->localPosition().y, 1});
            }
            if (Transform* d = t.Find("DistanceBar"))
                d->SetLocalPosition(
                    {tvOffset + (topLeft.x - selfX) / d->localScale().x, d->localPosition().y, 1});
        }
        if (keypad)
            keypad->transform().SetPosition(
                {topRight.x, bottomRight.y, keypad->transform().position().z});
    }
    // Sent after every layout, even when no camera was found, so the barrier is not left waiting
    // for the bar. Repeated reports can't restart the level, because GameScreenController acts on
    // the first all-started event alone.
    GameEventManager::TriggerMonoStartedEvent(gameObject());
}

void GameUI::Start() {
    AdjustPosition();
}

void GameUI::LateUpdate() {
    if (Screen::width() != lastScreenWidth || Screen::height() != lastScreenHeight)
        AdjustPosition();
}

// Places the row in world space from the top of the safe area. The objects are looked up by name
// on each layout, so ones that were replaced or are inactive are still handled.
void GameUI::AdjustPosition() {
    World& world = gameObject()->world();
    GameObject* gui = world.FindIncludingInactive("GUICamera");
    cameraObject = gui ? gui->GetComponent<Camera>() : nullptr;
    const float tvOffset = Util::isTV() ? 1.5f : 0.25f;
    const Rect safe = Screen::safeArea();
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // A cut-out pushes the row a little further down.
    const float rowOffset = safe.height == h ? -1.9f : -2.3f;
    Util::FitAspectRatio(14, 10, Camera::main());
    if (cameraObject) {
        // The conversions below depend on this fit, so it must stay ahead of them.
        Util::FitAspectRatio(14, 10, cameraObject);
        const float safeTop = safe.y + safe.height;
        const Vector3 centerTop =
            cameraObject->ScreenToWorldPoint({float(Screen::width() / 2), safeTop, 0});
        const float left = cameraObject->ScreenToWorldPoint({0, safeTop, 0}).x;
        const float right = cameraObject->ScreenToWorldPoint({w, h, 0}).x;
        centerTopPosition = centerTop;
        // Moves x and y but keeps z, so the drawing depth set in the scene survives. Returns null
        // for a missing object, which lets the result go straight into disableBox.
        auto place = [&](const char* name, float x, float y) -> GameObject* {
            GameObject* o = world.FindIncludingInactive(name);
            if (!o) return nullptr;
            o->transform().SetPosition({x, y, o->transform().position().z});
            return o;
        };
        // Accepts null and objects without a BoxCollider. The options button is not passed through
        // it, so its collider is left as it is and can take presses.
        auto disableBox = [](GameObject* o) {
            if (auto* box = o ? o->GetComponent<BoxCollider>() : nullptr) box->SetEnabled(false);
        };
        // With the safe top at world y 5 and no cut-out, the row lies at 5 - 1.9 = 3.1.
        disableBox(place("ScoreStat", left, centerTop.y + rowOffset));
        GameObject* options = world.FindIncludingInactive("OptionsButton");
        auto* optionsBox = options ? options->GetComponent<BoxCollider2D>() : nullptr;
        const float optionsWidth = optionsBox ? optionsBox->size.x : 0;
        place("OptionsButton", tvOffset + right - 0.5f * optionsWidth,
              centerTop.y + 1.15f * rowOffset);
        disableBox(place("LevelNumber", centerTop.x, centerTop.y + rowOffset));
        disableBox(
            place("PlayerHealthBar", tvOffset + left + optionsWidth, centerTop.y + rowOffset));
    }
    lastScreenWidth = Screen::width();
    lastScreenHeight = Screen::height();
}

namespace {
// Moves the board to the centre at its own depth. Ignoring the time scale lets it arrive even when
// the scale is 0.
void SlideIn(GameObject* board) {
    PlayInterfaceSound(&SoundFxManager::menuSlidingSound);
    Tween::MoveTo(board, {0, 0, board->transform().position().z}, 0.5f)
        .Ease("easeInOutBack")
        .IgnoreTimeScale();
}
// Moves to the given distance below the current height and centres x; the distance is in world
// units.
void SlideDown(GameObject* board, float by) {
    const Vector3 p = board->transform().position();
    Tween::MoveTo(board, {0, p.y - by, p.z}, 3.5f).Ease("easeOutElastic").IgnoreTimeScale();
}
}  // namespace

void PauseBoardController::Awake() {
    gameScreenController = gameObject()->world().FindObjectOfType<GameScreenController>(true);
}

// Activated first so the board is visible while it slides in.
void PauseBoardController::Show() {
    gameObject()->SetActive(true);
    SlideIn(gameObject());
}

void PauseBoardController::Hide() {
    gameObject()->SetActive(false);
    SlideDown(gameObject(), 220);
}

// Jumps to the same resting place SlideIn leads to, keeping z.
void PauseBoardController::ShowWithoutTween() {
    gameObject()->SetActive(true);
    transform().SetPosition({0, 0, transform().position().z});
}

void WinBoardController::Awake() {
    gameScreenController = gameObject()->world().FindObjectOfType<GameScreenController>(true);
}

// Stops the effect at the start so that it plays when Show asks for it. A board without a
// "Particle" child works without one.
void WinBoardController::Start() {
    if (GameObject* p = Util::FindInChildren(gameObject(), "Particle"))
        particle = p->GetComponent<ParticleSystem>();
    if (particle) particle->Stop();
}

void WinBoardController::Show() {
    gameObject()->SetActive(true);
    if (particle) particle->Play();
    SlideIn(gameObject());
}

void WinBoardController::Hide() {
    gameObject()->SetActive(false);
    if (particle) particle->Stop();
    SlideDown(gameObject(), 120);
}

// Just places the board; unlike the pause board's version it leaves the active state and the
// particles as they are.
void WinBoardController::ShowWithoutTween() {
    transform().SetPosition({0, 0, transform().position().z});
}

// Reacts to "HomeButton" alone, and needs the level screen that Awake looked up to show the ad.
void WinBoardController::HandleButtonClick(GenericButton* button) {
    if (button && button->name() == "HomeButton" && gameScreenController)
        gameScreenController->ShowInterstitial();
}

// The shared UI types come first, then the HUD's own, with HealthBar ahead of HealthTextBar, which
// names it as its base.
void RegisterHudTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUiTypes();
        Class<OptionsButton, RubberButton>("OptionsButton")
            .Field("optionsDialog", &OptionsButton::optionsDialog);
        using P = ScorePopupItem;
        Class<P, Behaviour>("ScorePopupItem")
            .Field("myTextMesh", &P::myTextMesh)
            .Field("myShadowTextMeshLeft", &P::myShadowTextMeshLeft)
            .Field("myShadowTextMeshRight", &P::myShadowTextMeshRight)
            .StaticField("delay", &P::delay)
            .StaticMethod("ResetDelay", &P::ResetDelay)
            .Method("BringItForward", &P::BringItForward)
            .Method("ZoomIn", &P::ZoomIn)
            .Method("ZoomOut", &P::ZoomOut);
        using H = HealthBar;
        // SetValue is cast to its int signature so that its address refers to that one overload.
        Class<H, Behaviour>("HealthBar")
            .Field("defaultValue", &H::defaultValue)
            .Field("value", &H::value)
            .Field("bar", &H::bar)
            .Field("scalingFactor", &H::scalingFactor)
            .Field("startColor", &H::startColor)
            .Field("midColor", &H::midColor)
            .Field("endColor", &H::endColor)
            .Method("SetValue", static_cast<void (H::*)(int)>(&H::SetValue))
            .Method("SetDefaultValue", &H::SetDefaultValue)
            .Method("GetDefaultValue", &H::GetDefaultValue)
            .Method("GetPercentValue", &H::GetPercentValue)
            .Method("UpdateBar", &H::UpdateBar);
        Class<HealthTextBar, HealthBar>("HealthTextBar");
        Class<Pauser, Behaviour>("Pauser").Field("paused", &Pauser::paused);
        Class<TopBar, Behaviour>("TopBar")
            .Field("topBar", &TopBar::topBar)
            .Field("centerTopPosition", &TopBar::centerTopPosition)
            .Field("keypad", &TopBar::keypad)
            .Field("lastScreenWidth", &TopBar::lastScreenWidth)
            .Field("lastScreenHeight", &TopBar::lastScreenHeight)
            .Field("DEBUG", &TopBar::DEBUG)
            .Field("scoreTextMeshOriginalScale", &TopBar::scoreTextMeshOriginalScale)
            .Method("AdjustPosition", &TopBar::AdjustPosition)
            .Method("SetScore", &TopBar::SetScore)
            .Method("SetTime", &TopBar::SetTime)
            .Method("ZoomInScore", &TopBar::ZoomInScore)
            .Method("ZoomOutScore", &TopBar::ZoomOutScore);
        // A plain record without a base class, declared before GameUI, which has a customAspect
        // field.
        Record<CustomAspect>("CustomAspect")
            .Field("aspect", &CustomAspect::aspect)
            .Field("cameraSize", &CustomAspect::cameraSize)
            .Field("backgroundScale", &CustomAspect::backgroundScale)
            .Field("topUIOffsetY", &CustomAspect::topUIOffsetY)
            .Field("bottomUIOffsetY", &CustomAspect::bottomUIOffsetY);
        Class<GameUI, Behaviour>("GameUI")
            .Field("centerTopPosition", &GameUI::centerTopPosition)
            .Field("cameraObject", &GameUI::cameraObject)
            .Field("lastScreenWidth", &GameUI::lastScreenWidth)
            .Field("lastScreenHeight", &GameUI::lastScreenHeight)
            .Field("backgroundObject", &GameUI::backgroundObject)
            .Field("topUI", &GameUI::topUI)
            .Field("bottomUI", &GameUI::bottomUI)
            .Field("customAspect", &GameUI::customAspect)
            .Field("topBar", &GameUI::topBar)
            .Method("AdjustPosition", &GameUI::AdjustPosition);
        using PB = PauseBoardController;
        Class<PB, ScreenController>("PauseBoardController")
            .Field("gameScreenController", &PB::gameScreenController)
            .Method("ShowWithoutTween", &PB::ShowWithoutTween);
        using WB = WinBoardController;
        Class<WB, ScreenController>("WinBoardController")
            .Field("gameScreenController", &WB::gameScreenController)
            .Field("particle", &WB::particle)
            .Field("activeCamera", &WB::activeCamera)
            .Field("cameraOriginalPosition", &WB::cameraOriginalPosition)
            .Method("ShowWithoutTween", &WB::ShowWithoutTween);
    });
}

}  // namespace windshot
