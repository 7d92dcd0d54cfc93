// A gallery stage: the controller on the main camera that spawns targets at free spawn
// points, keeps the stage's score, chain and lives and shows the results; the aiming input
// that casts the pointer onto the aiming grid; and the bow on that grid.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "gallery/gallery_util.h"

namespace windshot {

class ArrowSpin;
class TargetMove;

class SpawnTargets : public engine::Behaviour, public engine::GuiListener {
  public:
    // Stage state, reset at every stage start and shared with the targets and arrows.
    static inline std::vector<int> occupied;  // 1 while a target stands at that spawn point
    static inline bool lostLife = false;
    static inline bool gameOver = false;
    static inline float hits = 0;
    static inline float chain = 0;
    static inline float shots = 0;
    static inline float timePlayed = 0;
    static inline float gameSpeed = 1;
    static inline float shootDelay = 0;
    static inline int bull = 0;
    static inline int kills = 0;
    static inline int score = 0;
    static inline int lives = 3;

    std::vector<engine::Ref<engine::GameObject>> targets;
    engine::Ref<engine::GameObject> targetButt;
    engine::Ref<engine::GameObject> targetBase;
    engine::Ref<engine::GameObject> opener;
    std::vector<engine::Ref<engine::GameObject>> spawnPoints;
    int spawnCount = 0;
    std::vector<engine::Ref<engine::GameObject>> ambientLoops;
    std::vector<engine::Ref<engine::GameObject>> musicLoops;
    engine::Ref<engine::GameObject> hearts;
    gallery::ClipPool impactSound, popSound, stickSound, foliageSound, bounceSound, splashSound,
        inflateSound;
    int impactSounds = 0, popSounds = 0, stickSounds = 0, foliageSounds = 0, bounceSounds = 0,
        splashSounds = 0, inflateSounds = 0;
    gallery::Clip gameOverSound, cheerSound, GUISound, menuSound;
    engine::GuiStyle midGUI, leftGUI, rightGUI;
    int ambientLoop = 0;
    int nextPoint = 0;
    float countDown = 0;
    float startDelay = 2;
    float longestChain = 0;
    float accuracy = 0;
    float GUITimer = 0;
    int GUICount = 1;
    bool newHigh = false;
    bool newPlayed = false;
    bool ended = false;
    std::string showScore;
    engine::Ref<engine::GameObject> newTarget, newButt, newOpener;
    engine::Ref<TargetMove> newScript;

    // The controller of the running stage, or nullptr.
    static SpawnTargets* Current();
    static void ResetStageState();

    void Start() override;
    void Update() override;
    void OnGUI() override;

    // Makes a target (with its board, base and trap door as the stage asks) at spawn point
    // `point`; false when there is no such point or no template for the stage.
    bool Spawn(int point);
    // The results overlay's buttons, also reachable by name.
    void PressOK();
    void PressRetry();

  private:
    void EndStage();
    void TickPlay(float dt);
    void TickResults(float dt);
};

// The bow: on the aiming grid, a large collider on layer 10 in front of the camera.
class ShootAtGrid : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> arrows;  // by arrow level
    gallery::ClipPool shootSound;
    engine::Vector3 newPosition{0};
    engine::Vector3 startPos{0, 1, -10};
    engine::Ref<ArrowSpin> arrowScript;

    void Start() override;
    void Shoot();
};

// Casts the press onto the grid and sends it "Shoot".
class ShootPosition : public engine::Behaviour {
  public:
    static constexpr int kLayerMask = 1 << 10;
    engine::Ref<engine::Camera> cam;
    engine::Ref<ShootAtGrid> gridScript;
    engine::RaycastHit hit;
    int cnt = 0;

    void Start() override;
    void Update() override;
    // Aims at a screen point (pixels from the bottom-left); true when it met the grid.
    bool AimAt(const engine::Vector2& screen);
};

}  // namespace windshot
