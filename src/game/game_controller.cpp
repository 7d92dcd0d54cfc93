/*
 * Runs a level from its start to the last arrow. Awake gathers the scene's objects, and StartLevel
 * picks the level's data, clears scores and old arrows, sets wind and gravity and calls NextArrow.
 * Update then turns pointer, keys and timer into a draw and a release; ReleaseArrow clones the
 * spare arrow and ShootArrow sends it off with the camera behind it. When the arrow has come to
 * rest it calls NextArrow, which resets the view for another shot or ends the game. isShooting and
 * isDrawingBow keep these phases apart, and NextArrow does nothing unless isShooting is set.
 */
#include "game/game_controller.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "audio/sound_fx_manager.h"
#include "audio/sound_playback.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/aiming.h"
#include "game/anim_calls.h"
#include "game/arrow_handler.h"
#include "game/camera_follow_arrow.h"
#include "game/game_event_manager.h"
#include "game/hud_text.h"
#include "game/level_data.h"
#include "game/target_hit_handler.h"
#include "progress/level_manager.h"
#include "screens/game_screen_controller.h"
#include "screens/loading_screen_controller.h"

namespace windshot {

using engine::GameObject;
using engine::KeyCode;
using engine::Input::GetButton;
using engine::Input::GetButtonDown;
using engine::Input::GetButtonUp;
namespace Log = engine::Log;
using engine::Str;
using engine::Vector3;

namespace {

// Enter, Space, keypad Enter and pad A draw like the pointer does: remotes and pads have no
// pointer, and their players expect the select button to shoot.
constexpr KeyCode kFireKeys[] = {KeyCode::Return, KeyCode::Space, KeyCode::KeypadEnter,
                                 KeyCode::JoystickButton0};

// The caller passes the query, so pressed, held and released share one list of keys.
bool AnyFireKey(bool (*query)(KeyCode)) {
    for (KeyCode k : kFireKeys)
        if (query(k)) return true;
    return false;
}

void PlaySound(const SoundClip& clip) {
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(clip);
}

void Show(const engine::Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// A stream drops trailing zeros, so 0.5 gives "0.5" and 2 gives "2", where std::to_string would
// give "0.500000".
std::string FormatFloat(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

GameController* GameController::Find() {
    if (!engine::World::HasCurrent()) return nullptr;
    return engine::World::Current().FindObjectOfType<GameController>(true);
}

void GameController::Awake() {
    engine::World& world = gameObject()->world();
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->StopAllSounds();

    // Each handler is removed before it is added, so running Awake again on this object does not
    // make one event call it twice.
    GameEventManager::GameInitialize.Remove(this, &GameController::OnGameInitialize);
    GameEventManager::GameInitialize.Add(this, &GameController::OnGameInitialize);
    GameEventManager::GamePause.Remove(this, &GameController::PauseGame);
    GameEventManager::GamePause.Add(this, &GameController::PauseGame);
    GameEventManager::GameUnpause.Remove(this, &GameController::UnpauseGame);
    GameEventManager::GameUnpause.Add(this, &GameController::UnpauseGame);

    // References that are already set are kept; the lookups by name here and below fill the empty
    // ones.
    if (!aimCam) aimCam = engine::Camera::main();
    engine::Transform* camTransform = aimCam ? &aimCam->transform() : nullptr;

    if (!windWarningLeft) windWarningLeft = world.FindIncludingInactive("WindWarningLeft");
    if (!windWarningRight) windWarningRight = world.FindIncludingInactive("WindWarningRight");
    Show(windWarningLeft, false);
    Show(windWarningRight, false);
    if (GameObject* o = world.FindIncludingInactive("WindSound"))
        windSoundLoop = o->GetComponent<LoopingSoundPlayback>();
    for (auto [name, slot] :
         {std::pair{"ParticleLeft", &particleLeft}, std::pair{"ParticleRight", &particleRight}}) {
        GameObject* o = world.FindIncludingInactive(name);
        if (!o) continue;
        *slot = o->GetComponent<engine::ParticleSystem>();
        // Emission stays off until MakeWind knows the side the wind comes from. The emitter then
        // hangs on the camera, so it travels with the view.
        if (*slot) (*slot)->SetEmissionEnabled(false);
        if (camTransform) o->transform().SetParent(camTransform, true);
    }
    Show(touchPad, true);

    timerCircle = world.FindObjectOfType<TimerCircle>(true);
    progressBarScript = world.FindObjectOfType<RadialProgress>(true);
    // The camera's own field of view is both the value restored after a shot and the upper limit
    // for the zoom.
    if (aimCam) defaultAimCamFOV = fovMax = aimCam->fieldOfView;
    fovAkt = defaultAimCamFOV;

    if (!arrowPrefab) arrowPrefab = world.FindIncludingInactive("ArrowPrefab");
    if (arrowPrefab) {
        if (engine::Transform* sphere = arrowPrefab->transform().Find("Sphere"))
            sphere->gameObject()->SetActive(false);
        // The arrow on the bow is only for show. Its handler stays off, and clones of the spare
        // copy are what fly.
        if (auto* h = arrowPrefab->GetComponent<ArrowHandler>()) h->SetEnabled(false);
        // The spare copy keeps its body and collider; it waits out of play (inactive, so it
        // neither falls nor collides) until a shot clones it.
        GameObject* copy =
            world.Instantiate(*arrowPrefab, Vector3(0), engine::Quaternion(1, 0, 0, 0));
        copy->name = "ArrowPrefabCopy";
        copy->transform().SetPosition({0, -9000, 0});
        if (auto* h = copy->GetComponent<ArrowHandler>()) h->SetEnabled(false);
        copy->SetActive(false);
        arrowPrefabCopy = copy;
    }

    if (!windDirectionIcon)
        windDirectionIcon = world.FindIncludingInactive("LevelNumber/WindStat/WindIcon");
    if (!windSpeedTextField)
        windSpeedTextField = world.FindIncludingInactive("LevelNumber/WindStat/WindSpeedText");
    if (!weatherText) weatherText = world.FindIncludingInactive("LevelNumber/WindStat/WeatherText");

    // When no level was chosen beforehand, the number comes from the active scene. Levels can
    // share a scene, so the lowest matching number wins; with no match up to 200 the number stays
    // as it was.
    if (LevelManager::levelNo <= 0) {
        const std::string& scene = engine::SceneManager::activeSceneName();
        for (int n = 1; n <= 200; ++n)
            if (LevelManager::GetGameSceneName(n) == scene) {
                LevelManager::levelNo = n;
                break;
            }
    }

    isShooting = isDrawingBow = false;
    if (!crosshair) crosshair = world.FindIncludingInactive("Crosshair");
    if (!bow) bow = world.FindIncludingInactive("Bow");
    if (!joystick) joystick = world.FindObjectOfType<engine::Joystick>(true);
    // The stick's canvas is preferred, and the touch pad's canvas takes its place when there is
    // none.
    if (!joystickCanvas) joystickCanvas = world.FindIncludingInactive(kJoystickCanvasName);
    if (!joystickCanvas) joystickCanvas = world.FindIncludingInactive(kTouchPadCanvasName);
    if (aimCam && !mouseLookScript) mouseLookScript = aimCam->GetComponent<MouseLookArrow>();
}

void GameController::Start() {
    // A clip that is already set wins; otherwise the one held by the scene's ArrowFiringSound is
    // used.
    if (!arrowFiringSound) {
        if (auto* s = gameObject()->world().FindObjectOfType<ArrowFiringSound>(true))
            arrowFiringSound = s->arrowAudioClip;
    }
}

void GameController::OnDestroy() {
    engine::World& world = gameObject()->world();
    for (auto* j : world.FindObjectsOfType<engine::Joystick>(true))
        world.Destroy(j->gameObject());
    for (auto* p : world.FindObjectsOfType<engine::TouchPad>(true))
        world.Destroy(p->gameObject());
}

void GameController::OnGameInitialize() {
    StartLevel(LevelManager::levelNo);
}

void GameController::SetJoystickCanvasActive(bool active) {
    // Without a Joystick in the scene the canvas is left as it is, even when one was found.
    if (joystick && joystickCanvas) joystickCanvas->SetActive(active);
}

void GameController::StartLevel(int levelNumber) {
    engine::World& world = gameObject()->world();
    Log::Info(Str("GameController::StartLevel ", levelNumber));
    // A restart in mid-flight must first bring the camera home, because its position is recorded
    // further down as the starting pose. Otherwise the chase position would become the new home.
    if (isShooting) ResetCameraToInitialPosition();
    LevelManager::SetUnlocked(levelNumber);

    const std::string sceneName = LevelManager::GetGameSceneName(levelNumber);
    // A level in another scene is reached through the loading screen, which gets the target's name
    // in nextSceneName. The setup below is skipped, as it would work on the wrong scene.
    if (sceneName != engine::SceneManager::activeSceneName()) {
        LoadingScreenController::nextSceneName = sceneName;
        if (!engine::SceneManager::LoadScene("LoadingScene"))
            Log::Warning(
                Str("GameController::StartLevel cannot load LoadingScene towards ", sceneName));
        return;
    }

    // The results hid the banner; every later start of this scene brings it back (the level
    // screen shows it for the first).
    if (levelStartsInScene_++ > 0)
        if (GameScreenController* screen = GameScreenController::instance.get())
            screen->ShowBannerAd(true);

    if (mouseLookScript) mouseLookScript->SetEnabled(false);
    // NextArrow at the end of this method adds one, so the first arrow is number 1.
    currentArrowNumber = 0;
    PlaySound(startLevelSound);
    // Set although nothing flies yet, because NextArrow returns at once when it is false.
    isShooting = true;
    gameState = GameStates::game;
    if (aimCam) aimCam->SetEnabled(true);

    SetObjectText(world.FindIncludingInactive("LevelNumber/Text"),
                  Str("LVL ", LevelManager::levelNo));
    SetJoystickCanvasActive(false);

    for (auto& data : levelData)
        if (data) data->gameObject()->SetActive(false);
    // The index counts within the scene, not over the whole game. An index outside levelData or an
    // empty slot ends the start here, before targets, scores or wind are touched.
    const int index = LevelManager::GetLevelIndexInGameScene(levelNumber);
    if (index < 0 || index >= static_cast<int>(levelData.size()) || !levelData[index]) {
        Log::Error(Str("GameController::StartLevel no level data at index ", index));
        return;
    }
    currentLevelData = levelData[index];
    currentLevelData->gameObject()->SetActive(true);
    currentLevelData->SetupMainTarget();

    Show(bow, true);
    for (auto* t : world.FindObjectsOfType<TargetHitHandler>())
        t->ResetPosition();

    InitScores();

    Show(arrowPrefab, true);
    if (mouseLookScript) mouseLookScript->LookAtTarget(currentLevelData->mainTarget.get());

    // These poses must be stored before NextArrow below, which already puts the bow and camera
    // back to them.
    if (bow) initialBowPos = bow->transform().position();
    if (aimCam) {
        aimCamInitialPosition = aimCam->transform().position();
        aimCamInitialRotation = aimCam->transform().eulerAngles();
        if (auto* follow = aimCam->GetComponent<CameraFollowArrow>()) follow->RecordStartPosition();
    }

    // Arrows stuck in the targets of levels that are hidden now go too, or they would be
    // back when that level is played again.
    std::vector<GameObject*> arrows = world.FindGameObjectsWithTag("Arrow");
    // This search can find arrows that the tag search also found. The pending test below keeps an
    // arrow listed twice from being destroyed twice.
    for (auto* h : world.FindObjectsOfType<ArrowHandler>(true))
        if (h->gameObject()->tag == "Arrow") arrows.push_back(h->gameObject());
    for (GameObject* o : arrows)
        if (o != arrowPrefab.get() && o != arrowPrefabCopy.get() && !o->isDestroyPending())
            world.Destroy(o);

    MakeWind();
    Show(waveMessageObject, false);
    NextArrow();
}

void GameController::RestartLevel() {
    StartLevel(LevelManager::levelNo);
}

void GameController::InitScores() {
    // A missing level or a negative count gives no scores. The labels count from 1 and the vector
    // from 0: three arrows use Score1Text to Score3Text and scores[0] to scores[2].
    const int n = currentLevelData ? std::max(0, currentLevelData->numberOfArrows) : 0;
    scores.assign(n, 0);
    for (int i = 1; i <= n; ++i)
        SetObjectText(gameObject()->world().FindIncludingInactive(Str("Score", i, "Text")), "0");
}

// Called at level start and after each arrow's rest wait. With three arrows the calls make the
// number 1, 2, 3 and then 4, and 4 being more than 3 ends the game.
void GameController::NextArrow() {
    if (!isShooting) return;
    if (mouseLookScript) mouseLookScript->SetEnabled(true);
    isShooting = false;
    for (auto* t : gameObject()->world().FindObjectsOfType<TargetHitHandler>())
        t->StartNewArrow();
    ResetCameraToInitialPosition();
    currentArrowNumber += 1;
    if (currentLevelData && currentArrowNumber > currentLevelData->numberOfArrows) {
        gameState = GameStates::gameOver;
        // The camera reset above has just shown the stick and the crosshair, so they must be
        // hidden after it, not before.
        SetJoystickCanvasActive(false);
        Show(crosshair, false);
        GameEventManager::TriggerGameOverWin();
    }
}

void GameController::ResetCameraToInitialPosition() {
    engine::Time::SetTimeScale(1);
    if (aimCam) {
        // The follow script lets go first; with a target still set it would pull the camera away
        // again on its next update.
        if (auto* follow = aimCam->GetComponent<CameraFollowArrow>()) follow->target.reset();
        engine::Transform& t = aimCam->transform();
        t.SetPosition(aimCamInitialPosition);
        t.SetEulerAngles(aimCamInitialRotation);
        t.SetLocalScale(Vector3(1));
    }
    // Undoes the zoom that Update built up while the bow was drawn.
    fovAkt = defaultAimCamFOV;
    if (aimCam) aimCam->fieldOfView = fovAkt;
    Show(arrowPrefab, true);
    SetJoystickCanvasActive(true);
    if (timerCircle) timerCircle->StopTimer();
    if (progressBarScript) progressBarScript->SetValue(0);
    if (bow) {
        bow->SetActive(true);
        bow->transform().SetPosition(initialBowPos);
        if (auto* b = bow->GetComponent<Bow>()) b->ResetAnimation();
    }
    Show(crosshair, true);
    if (mouseLookScript) {
        mouseLookScript->SetEnabled(true);
        mouseLookScript->LookAtTarget(currentLevelData ? currentLevelData->mainTarget.get()
                                                       : nullptr);
    }
}

// Tests a circle around the stick's centre by squared distance. With radius 50 and scale 1.5 the
// reach is 75; a press 60 across and 40 up gives 5200, which is below 5625, so it is on the stick.
// A hidden stick catches nothing.
bool GameController::PointerOnJoystick() const {
    if (!joystick || !joystickCanvas || !joystickCanvas->activeInHierarchy()) return false;
    const engine::Vector3 p = engine::Input::mousePosition();
    const engine::Vector2 c = joystick->center();
    const float reach = joystick->radius * joystick->touchAreaScale;
    const float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= reach * reach;
}

// Runs while the player can aim, which is when mouse look is enabled; a flight switches that off.
// Releases are handled before new presses and before the top bar test, so a drawn bow can also be
// let go over the bar.
void GameController::Update() {
    if (isPaused || gameState != GameStates::game || !mouseLookScript ||
        !mouseLookScript->isActiveAndEnabled())
        return;
    const float t = engine::Time::time();
    const float d = t - timeWhenBowWasDrawn;

    const bool pointerDown = GetButtonDown("Fire1");
    const bool pointerHeld = GetButton("Fire1");
    const bool pointerUp = GetButtonUp("Fire1");
    const bool keyDown = AnyFireKey(engine::Input::GetKeyDown);
    const bool keyHeld = AnyFireKey(engine::Input::GetKey);
    const bool keyUp = AnyFireKey(engine::Input::GetKeyUp);

    // A release before kMinimumDrawSeconds does not shoot. The bow stays drawn and its time still
    // counts from the first press.
    if ((pointerUp || keyUp) && !isShooting && d > kMinimumDrawSeconds && isDrawingBow) {
        pressOnJoystick_ = false;
        ReleaseArrow();
        return;
    }
    // On levels with a timer, a full circle lets the arrow go without waiting for the player.
    if (timerCircle && timerCircle->IsComplete() && currentLevelData &&
        currentLevelData->useTimer && !isShooting && d > kMinimumDrawSeconds && isDrawingBow) {
        ReleaseArrow();
        return;
    }

    // A press that lands on the stick aims; it does not draw.
    if (pointerDown) pressOnJoystick_ = PointerOnJoystick();
    if (!pointerHeld && !pointerDown) pressOnJoystick_ = false;
    const bool usesKeys = keyDown || keyHeld;
    // The top bar sits in the top quarter: presses there belong to it. Keys have no position.
    if (!usesKeys && engine::Input::mousePosition().y >= 0.75f * engine::Screen::height()) return;

    const bool down = keyDown || (pointerDown && !pressOnJoystick_);
    const bool held = keyHeld || (pointerHeld && !pressOnJoystick_);

    // Testing isDrawingBow keeps a second press from restarting the draw time, the sound and the
    // timer.
    if (down && !isDrawingBow) {
        PlaySound(drawBowSound);
        isDrawingBow = true;
        timeWhenBowWasDrawn = t;
        if (bow)
            if (auto* b = bow->GetComponent<Bow>()) b->PlayPullAnimation();
        if (timerCircle && currentLevelData && currentLevelData->useTimer)
            timerCircle->StartTimer();
    }
    if (held) {
        // The view narrows by a fixed amount per frame while held and stops at fovMin.
        fovAkt = std::clamp(fovAkt - kZoomPerFrame, fovMin, fovMax);
        if (aimCam) aimCam->fieldOfView = fovAkt;
    }
    // The draw indicator fills only while the bow is drawn, so it reads as draw time.
    if (progressBarScript)
        progressBarScript->SetValue(
            isDrawingBow ? std::floor((t - timeWhenBowWasDrawn) * 100 / aimTimeLimitInSeconds) : 0);

    if (bow && aimCam) {
        const float y = aimCam->transform().eulerAngles().y;
        // The shift grows with the turn away from straight ahead, to either side: 90 degrees gives
        // 0.0045 and 350 degrees, 10 short of a full turn, gives 0.0005. It is added to the stored
        // start position, so it does not build up over frames.
        const float sway = (y > 0 && y <= 180) ? y / 20000 : (360 - y) / 20000;
        bow->transform().SetPosition(initialBowPos + Vector3(sway, 0, 0));
    }
    if (arrowLookAt && crosshair && aimCam) {
        if (auto* body = arrowLookAt->GetComponent<engine::Rigidbody>()) {
            auto* h = arrowLookAt->GetComponent<ArrowHandler>();
            if (h)
                body->AddForce(aimCam->transform().rotation() * h->initialVelocity,
                               engine::ForceMode::VelocityChange);
        }
        arrowLookAt->transform().LookAt(crosshair->transform().position());
        Vector3 e = arrowLookAt->transform().eulerAngles();
        arrowLookAt->transform().SetEulerAngles({e.x, e.y - 90, e.z});
    }
    // This also sets the shot's direction, since ShootArrow launches along the bow's angles.
    if (bow && crosshair) bow->transform().LookAt(crosshair->transform().position());
}

void GameController::ReleaseArrow() {
    PlaySound(releaseBowSound);
    if (SoundFxManager* fx = SoundFxManager::GetInstance())
        fx->PlayRandomPitch(arrowFiringSound, true, -1);
    if (!arrowPrefabCopy || !arrowPrefab) {
        Log::Error("GameController::ReleaseArrow no arrow template");
        return;
    }
    engine::World& world = gameObject()->world();
    const engine::Transform& nocked = arrowPrefab->transform();
    // The clone comes from the spare copy but takes the place and angle of the arrow on the bow,
    // so the flight seems to start from there.
    GameObject* clone = world.Instantiate(*arrowPrefabCopy, nocked.position(),
                                          engine::EulerToQuaternion(nocked.eulerAngles()));
    clone->name = "Arrow";
    // The spare copy is inactive, so its clone has to be switched on before it can be launched.
    clone->SetActive(true);
    ShootArrow(clone);
    // From here until NextArrow, Update cannot release another arrow.
    isShooting = true;
    isDrawingBow = false;
}

void GameController::ShootArrow(GameObject* arrow) {
    if (timerCircle) timerCircle->StopTimer();
    Show(crosshair, false);
    // Without a bow the arrow leaves along its unrotated initialVelocity.
    const Vector3 bowAngles = bow ? bow->transform().eulerAngles() : Vector3(0);
    Show(bow, false);
    Show(arrowPrefab, false);
    // Applies for the length of the flight; ResetCameraToInitialPosition sets the scale back to 1.
    // The arrow's own time-out is scaled to match.
    engine::Time::SetTimeScale(aimCamTimeScale);
    if (auto* h = arrow->GetComponent<ArrowHandler>()) {
        // The handler was switched off on the template, so the clone's is off too and would not
        // steer or time out unless enabled.
        h->SetEnabled(true);
        h->ShootArrow(bowAngles.x, bowAngles.y, bowAngles.z);
        h->SetWindSpeed(windSpeed);
    }
    SetJoystickCanvasActive(false);
    if (aimCam)
        if (auto* follow = aimCam->GetComponent<CameraFollowArrow>()) {
            const GameObject* target =
                currentLevelData ? currentLevelData->mainTarget.get() : nullptr;
            if (target)
                follow->maxDistanceFromLaunchPoint =
                    engine::Distance(arrow->transform().position(),
                                     target->transform().position()) +
                    5;
            follow->target = arrow;
        }
    if (mouseLookScript) mouseLookScript->SetEnabled(false);
}

// The second arrow writes scores[1] and Score2Text. A number outside the list stores nothing, but
// the message is still shown.
void GameController::SetCurrentShotScore(int score) {
    if (currentArrowNumber >= 1 && static_cast<int>(scores.size()) >= currentArrowNumber) {
        scores[currentArrowNumber - 1] = score;
        SetObjectText(
            gameObject()->world().FindIncludingInactive(Str("Score", currentArrowNumber, "Text")),
            Str(score));
    }
    ShowMessage(Str(score, " POINTS"));
}

int GameController::GetTotalScore() const {
    int total = 0;
    for (int s : scores)
        total += s;
    return total;
}

void GameController::ShowMessage(std::string text) {
    if (!waveMessageObject) return;
    waveMessageObject->SetActive(true);
    if (engine::Transform* t = waveMessageObject->transform().Find("Text"))
        SetObjectText(t->gameObject(), text);
    // Starting from the beginning lets a new message play in full even if the last one is still
    // moving.
    RewindAndPlayDefault(waveMessageObject.get());
}

void GameController::ShowStartLevelMessage() {
    ShowMessage("BEGIN");
    StartRoutine([]() -> engine::Routine { co_await engine::WaitForSeconds(0.5f); }());
}

void GameController::CheckHighScore() {
    const int level = LevelManager::levelNo;
    const int total = GetTotalScore();
    SetObjectText(skillLevel.get(), Str("Skill level: ", level));
    // The best score is read before SaveIfHighScore runs, so after a record the screen still shows
    // the mark that was beaten.
    SetObjectText(bestScore.get(), Str("Best score: ", LevelManager::GetBestScore(level)));
    SetObjectText(yourScore.get(), Str("Your Score: ", total));
    LevelManager::SaveIfHighScore(level, total);
}

// The side is drawn by chance once per level number and kept on a restart, so replaying a level
// meets the same wind. A negative speed uses the left warning and emitter, a positive one the
// right.
void GameController::MakeWind() {
    if (!currentLevelData) return;
    if (previousLevelNumber != LevelManager::levelNo) {
        windSpeed = currentLevelData->windSpeed;
        if (engine::Random::Range(0, 100) >= 50) windSpeed = -windSpeed;
    }
    previousLevelNumber = LevelManager::levelNo;
    if (windSpeed != 0) ShowWindWarning();

    SetObjectText(weatherText.get(), currentLevelData->weatherCondition);
    // This gravity is global, and ArrowHandler reads it on each step of a flight.
    engine::Physics::SetGravity({0, currentLevelData->gravity, 0});

    // The sign is dropped because the icon shows the direction: a speed of -250 reads as 2.5.
    const std::string shown = FormatFloat(std::fabs(windSpeed / 100));
    auto emit = [](const engine::Ref<engine::ParticleSystem>& p, bool on) {
        if (!p) return;
        p->SetEmissionEnabled(on);
        if (on && !p->isPlaying()) p->Play();
    };
    if (windSpeed != 0) {
        if (windSoundLoop) windSoundLoop->Play();
        if (windDirectionIcon) {
            windDirectionIcon->SetActive(true);
            Vector3 s = windDirectionIcon->transform().localScale();
            // The size is taken without its sign first, so repeated calls set the direction and do
            // not flip it back and forth.
            s.x = windSpeed < 0 ? -std::fabs(s.x) : std::fabs(s.x);
            windDirectionIcon->transform().SetLocalScale(s);
        }
        SetObjectText(windSpeedTextField.get(), "WIND: " + shown);
        emit(particleLeft, windSpeed < 0);
        emit(particleRight, windSpeed > 0);
    } else {
        // Calm levels switch everything off explicitly, since an earlier windy level in the same
        // scene may have left it running.
        if (windSoundLoop) windSoundLoop->Stop();
        Show(windDirectionIcon, false);
        emit(particleLeft, false);
        emit(particleRight, false);
        SetObjectText(windSpeedTextField.get(), "");
    }
}

void GameController::ShowWindWarning() {
    const int count = engine::Prefs::GetInt("windWarningCount", 0);
    // The count is kept in the preferences. The first ten warnings appear on any level, later ones
    // only up to level 9: with a count of 10, level 9 still warns and level 10 does not.
    if (count >= 10 && LevelManager::levelNo > 9) return;
    engine::Prefs::SetInt("windWarningCount", count + 1);
    const engine::Ref<GameObject>& warning = windSpeed < 0 ? windWarningLeft : windWarningRight;
    if (!warning) return;
    warning->SetActive(true);
    if (auto* blink = warning->GetComponent<BlinkXTimes>()) blink->ShowThenBlink(1.0f);
}

void GameController::PauseGame() {
    isPaused = true;
    SetJoystickCanvasActive(false);
}

void GameController::UnpauseGame() {
    engine::Time::SetTimeScale(1);
    // The short delay keeps Update idle a little longer, so the press that closes the pause does
    // not draw the bow as well. The method is named by a string, which has to change with it.
    Invoke("TurnOffPauseFlag", 0.15f);
}

void GameController::TurnOffPauseFlag() {
    // After the last arrow the stick stays hidden, as NextArrow left it.
    if (gameState != GameStates::gameOver) SetJoystickCanvasActive(true);
    isPaused = false;
}

}  // namespace windshot
