// One level of archery: picks the level's configuration in the loaded scene, rolls and shows
// the wind, turns press-hold-release into drawing, zooming and firing, keeps one score per
// arrow and ends the level after the last arrow by raising GameOverWin on the hub.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"
#include "engine/joystick/joystick.h"
#include "engine/math/math.h"
#include "game/game_states.h"

namespace engine {
class Camera;
class ParticleSystem;
}  // namespace engine

namespace windshot {

class LevelData;
class TimerCircle;
class RadialProgress;
class MouseLookArrow;
class LoopingSoundPlayback;

class GameController : public engine::Behaviour {
  public:
    using GameStates = windshot::GameStates;

    // Canvas names of the on-screen joystick: the stick, and the touch-pad variant.
    static inline const std::string kJoystickCanvasName = "JoystickCanvas";
    static inline const std::string kTouchPadCanvasName = "TouchPadCanvas";
    static constexpr float kMinimumDrawSeconds = 1;
    static constexpr float kZoomPerFrame = 0.5f;

    engine::Ref<engine::Camera> aimCam;
    float aimCamTimeScale = 0.35f;
    float fovMax = 100;
    float fovMin = 50;
    float fovAkt = 80;
    float defaultAimCamFOV = 80;
    float aimTimeLimitInSeconds = 10;
    int currentArrowNumber = 0;
    std::vector<int> scores;
    float windSpeed = 0;
    int previousLevelNumber = 0;
    bool isShooting = false;
    bool isDrawingBow = false;
    bool isPaused = false;
    float timeWhenBowWasDrawn = 0;
    GameStates gameState = GameStates::game;
    bool joystickControls = true;
    std::vector<engine::Ref<LevelData>> levelData;
    engine::Ref<LevelData> currentLevelData;
    engine::Ref<engine::GameObject> arrowPrefab;
    engine::Ref<engine::GameObject> arrowPrefabCopy;
    engine::Ref<engine::GameObject> bow;
    engine::Ref<engine::GameObject> crosshair;
    engine::Vector3 initialBowPos{0};
    engine::Vector3 aimCamInitialPosition{0};
    engine::Vector3 aimCamInitialRotation{0};
    SoundClip drawBowSound;
    SoundClip releaseBowSound;
    SoundClip startLevelSound;
    SoundClip arrowFiringSound;
    engine::Ref<engine::GameObject> windWarningLeft;
    engine::Ref<engine::GameObject> windWarningRight;
    engine::Ref<LoopingSoundPlayback> windSoundLoop;
    engine::Ref<engine::ParticleSystem> particleLeft;
    engine::Ref<engine::ParticleSystem> particleRight;
    engine::Ref<engine::GameObject> windDirectionIcon;
    engine::Ref<engine::GameObject> windSpeedTextField;
    engine::Ref<engine::GameObject> weatherText;
    engine::Ref<engine::GameObject> waveMessageObject;
    engine::Ref<TimerCircle> timerCircle;
    engine::Ref<RadialProgress> progressBarScript;
    engine::Ref<MouseLookArrow> mouseLookScript;
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<engine::GameObject> joystickCanvas;
    engine::Ref<engine::GameObject> touchPad;
    engine::Ref<engine::GameObject> arrowLookAt;
    engine::Ref<engine::GameObject> bestScore;
    engine::Ref<engine::GameObject> yourScore;
    engine::Ref<engine::GameObject> skillLevel;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartLevel(int levelNumber);
    void RestartLevel();
    void NextArrow();
    void SetCurrentShotScore(int score);
    int GetTotalScore() const;
    void ResetCameraToInitialPosition();
    void ReleaseArrow();
    void RadialProgressDone() { ReleaseArrow(); }
    void ShowMessage(std::string text);
    void ShowStartLevelMessage();
    void CheckHighScore();
    void MakeWind();
    void ShowWindWarning();
    void PauseGame();
    void UnpauseGame();
    void TurnOffPauseFlag();
    void ShootArrow(engine::GameObject* arrow);

    // The game's handlers on the hub.
    void OnGameInitialize();

    static GameController* Find();

  private:
    void InitScores();
    void SetJoystickCanvasActive(bool active);
    bool PointerOnJoystick() const;
    // Whether the press that is held now began on the joystick (it aims, it does not draw).
    bool pressOnJoystick_ = false;
    int levelStartsInScene_ = 0;
};

}  // namespace windshot
