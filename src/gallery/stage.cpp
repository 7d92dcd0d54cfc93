/*
 * Runs a stage from the pointer press to the results screen. ShootPosition casts a press onto the
 * aiming grid, hands the hit point to ShootAtGrid and sends the grid "Shoot", which launches an
 * arrow and adds to the shared shot count. SpawnTargets waits out a start delay, then spawns
 * targets and handles lost lives until none are left, when EndStage adds the stage to PlayerStats
 * and saves. From then on Update drives a timer by which OnGUI reveals the results line by line.
 * The classes share SpawnTargets' static fields, so Start has to reset them for each stage.
 */
#include "gallery/stage.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"
#include "gallery/targets.h"

namespace windshot {

using engine::GameObject;
using engine::Rect;
using engine::Vector3;

namespace {
engine::Ref<SpawnTargets> gCurrent;

// Arrows live on their own layer, which passes through the aiming grid.
constexpr int kArrowLayer = 11;
constexpr int kGridLayer = 10;

using gallery::CopyOf;
GameObject* Copy(GameObject* original, const Vector3& position) {
    return CopyOf(original, position, engine::IdentityRotation());
}
}  // namespace

SpawnTargets* SpawnTargets::Current() {
    return gCurrent.get();
}

// Leaves occupied empty, so Start has to size it afterwards, once the spawn points are counted.
// Per-instance fields such as GUITimer and newHigh are not touched.
void SpawnTargets::ResetStageState() {
    occupied.clear();
    lostLife = false;
    gameOver = false;
    hits = chain = shots = timePlayed = 0;
    gameSpeed = 1;
    shootDelay = 0;
    bull = kills = score = 0;
    lives = 3;
}

void SpawnTargets::Start() {
    gCurrent = this;
    // A stage opened straight by name (--scene, tests) plays as the tile of that name would.
    if (int named = LevelSelectQuad::StageFromName(engine::SceneManager::activeSceneName());
        named >= 0 && named < PlayerStats::kStageCount)
        PlayerStats::levelPlaying = named;
    // Read after the name check above so that a stage opened by name gets its own ambient loop. A
    // name without a valid number keeps the stage chosen earlier.
    const int s = PlayerStats::levelPlaying;
    if (s == 1 || s == 3 || s == 4 || s == 9) ambientLoop = 1;
    ResetStageState();
    startDelay = 2;
    GUICount = 1;

    engine::World& world = engine::World::Current();
    spawnPoints.clear();
    for (GameObject* p : world.FindGameObjectsWithTag("SpawnPoint"))
        spawnPoints.emplace_back(p);
    spawnCount = static_cast<int>(spawnPoints.size());
    occupied.assign(static_cast<std::size_t>(spawnCount), 0);

    impactSounds = static_cast<int>(impactSound.size());
    popSounds = static_cast<int>(popSound.size());
    stickSounds = static_cast<int>(stickSound.size());
    foliageSounds = static_cast<int>(foliageSound.size());
    bounceSounds = static_cast<int>(bounceSound.size());
    splashSounds = static_cast<int>(splashSound.size());
    inflateSounds = static_cast<int>(inflateSound.size());

    if (ambientLoop >= 0 && ambientLoop < static_cast<int>(ambientLoops.size()) &&
        ambientLoops[ambientLoop])
        ambientLoops[ambientLoop]->SetActive(true);
    if (!musicLoops.empty()) {
        auto& m = musicLoops[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(musicLoops.size())))];
        if (m) m->SetActive(true);
    }
    if (GameObject* menuMusic = world.FindWithTag("Music")) world.Destroy(menuMusic);

    engine::Physics::IgnoreLayerCollision(kArrowLayer, kGridLayer, true);
    // Loaded before the count goes up, because Load replaces gamesPlayed with the stored value.
    // The new count reaches the store when EndStage saves.
    PlayerStats::Load();
    PlayerStats::gamesPlayed += 1;
}

void SpawnTargets::Update() {
    const float dt = engine::Time::deltaTime();
    showScore = PlayerStats::PadScore(score);
    if (startDelay > 0) {
        startDelay -= dt;
        return;
    }
    if (ended) return;
    if (gameOver)
        TickResults(dt);
    else
        TickPlay(dt);
}

void SpawnTargets::TickResults(float dt) {
    // The results clock runs 1.2 times as fast as game time, so the buttons due at 8 appear after
    // about 6.7 seconds.
    GUITimer += dt * 1.2f;
    const int whole = static_cast<int>(std::floor(GUITimer));
    // One tick as each of the five result lines appears.
    if (whole > 1 && GUICount < whole && GUICount <= 5) {
        ++GUICount;
        gallery::PlayClip(gameObject(), GUISound);
    }
    if (GUITimer >= 7 && newHigh && !newPlayed) {
        newPlayed = true;
        gallery::PlayClip(gameObject(), cheerSound);
    }
    if (GUITimer > 8) ended = true;
}

void SpawnTargets::TickPlay(float dt) {
    timePlayed += dt;
    // Shoot sets the delay to 1, so reloading takes one second at bow speed 1 and a third of a
    // second at speed 3.
    shootDelay -= dt * PlayerStats::bowSpeed;
    // The flag is consumed once a frame, so several losses flagged within one frame cost a single
    // life.
    if (lostLife) {
        chain = 0;
        lives -= 1;
        lostLife = false;
    }
    if (chain > longestChain) longestChain = chain;
    if (lives <= 0) {
        gallery::PlayClip(gameObject(), gameOverSound);
        gameOver = true;
        LoadNextScene::showingStats = true;
        if (hearts) hearts->SetActive(false);
        // Reached once per stage, since gameOver sends later frames to TickResults. A second run
        // would add the stage's totals again.
        EndStage();
        return;
    }
    // countDown starts at 0, so the first target is tried on the first frame of play. After that
    // Spawn sets 5, which lasts 5 seconds at gameSpeed 1 and 2.5 at gameSpeed 2.
    if (countDown > 0) {
        countDown -= dt * gameSpeed;
    } else if (spawnCount > 0) {
        nextPoint = engine::Random::Range(0, spawnCount);
        // A taken point is simply tried again next frame.
        if (!occupied[static_cast<std::size_t>(nextPoint)]) Spawn(nextPoint);
    }
}

bool SpawnTargets::Spawn(int point) {
    const int s = PlayerStats::levelPlaying;
    if (point < 0 || point >= spawnCount || !spawnPoints[point]) return false;
    if (s < 0 || s >= static_cast<int>(targets.size()) || !targets[s]) {
        engine::Log::Error("SpawnTargets::Spawn no target template for stage " + std::to_string(s));
        // Without this wait the error would be logged again every frame.
        countDown = 5;
        return false;
    }
    engine::Transform& p = spawnPoints[point]->transform();
    const Vector3 at = p.position();
    GameObject* target = Copy(targets[s].get(), at);
    newTarget = target;
    auto* script = target->GetComponent<TargetMove>();
    newScript = script;
    newButt.reset();

    const Vector3 front = at - p.forward() * 0.5f;
    if (s == 0 || s == 1 || s == 3 || s == 5 || s == 6 || s == 9) {
        if (GameObject* board = Copy(targetButt.get(), front)) {
            engine::Transform& b = board->transform();
            if (s == 0 || s == 6) {
                b.Translate(Vector3(0, 0.5f, 0.45f));
                b.Rotate(Vector3(15, 0, 0));
            } else if (s == 1) {
                b.Translate(Vector3(0, -1.5f, 0.45f));
            } else if (s == 5) {
                b.Translate(Vector3(0, -2, 0.35f));
            } else if (s == 9) {
                b.Translate(Vector3(0, 1, 0.45f));
                b.Rotate(Vector3(15, 0, 0));
            }
            // The board is attached to the target so that it moves along with it. Stage 3 prefers
            // the frog's body and falls back to the target's root when that child is not found.
            engine::Transform* parent = &target->transform();
            if (s == 3) {
                if (engine::Transform* body = target->transform().Find("Frog/FrogBody"))
                    parent = body;
            }
            b.SetParent(parent, true);
            newButt = board;
        }
    }
    if (s == 0 || s == 6) {
        if (GameObject* base = Copy(targetBase.get(), front)) {
            base->transform().Translate(Vector3(0, 0, 0.5f));
            base->transform().SetParent(&target->transform(), true);
        }
        if (GameObject* door = Copy(opener.get(), at)) {
            newOpener = door;
            if (auto* rb = door->GetComponent<engine::Rigidbody>())
                rb->AddForce(Vector3(static_cast<float>(engine::Random::Range(-20, 20)),
                                     static_cast<float>(engine::Random::Range(700, 1100)),
                                     static_cast<float>(engine::Random::Range(-20, 20))));
            engine::World::Current().Destroy(door, 2);
        }
    }
    if (s == 1 && script) script->butt = newButt;
    if (s == 8) target->transform().SetParent(&p, true);
    if (script) {
        script->thisPoint = point;
        script->mainScript = this;
    }
    countDown = 5;
    // Makes TickPlay skip this point until the entry goes back to 0. thisPoint, set above, tells
    // the target which entry is its own.
    occupied[static_cast<std::size_t>(point)] = 1;
    return true;
}

void SpawnTargets::EndStage() {
    using S = PlayerStats;
    // The counts are floats, so 7 hits from 10 shots give 70 without integer division. No shots
    // give 0 rather than a division by zero.
    accuracy = shots > 0 ? hits / shots * 100 : 0;
    const int s = S::levelPlaying;
    const bool valid = s >= 0 && s < S::kStageCount;
    if (valid && score > S::highScore[s]) {
        newHigh = true;
        S::highScore[s] = score;
    }
    S::shotsFired += shots;
    S::shotsHit += hits;
    S::targetsDestroyed += kills;
    S::bullsHit += bull;
    S::timePlayed += timePlayed;
    // Recomputed from the lifetime totals after this stage is added, so it is weighted by shots:
    // 30 of 50 earlier plus 7 of 10 now gives 37 of 60, about 61.7, not the average of 60 and 70.
    S::accuracy = S::shotsFired > 0 ? S::shotsHit / S::shotsFired * 100 : 0;
    // This opens the next stage, as IsStageOpen looks at the flag of the stage before.
    if (valid) S::hasPlayed[s] = 1;
    if (longestChain > S::longestChain) S::longestChain = longestChain;
    S::Save();
}

void SpawnTargets::PressOK() {
    if (LoadNextScene::loading) return;
    LoadNextScene::Load("LevelSelect");
    gallery::PlayClip(gameObject(), menuSound);
}

void SpawnTargets::PressRetry() {
    if (LoadNextScene::loading) return;
    // Started straight into a stage (--scene), the fader has no scene to return to yet.
    std::string scene = LoadNextScene::nextScene.empty() ? engine::SceneManager::activeSceneName()
                                                         : LoadNextScene::nextScene;
    LoadNextScene::Load(scene);
    gallery::PlayClip(gameObject(), menuSound);
}

void SpawnTargets::OnGUI() {
    gallery::UseCanvas();
    engine::GUI::SetColor({1, 1, 1, LoadNextScene::textAlpha});
    if (!gameOver) {
        gallery::ShadowLabel(Rect(0, 10, 480, 40), showScore, midGUI);
        if (shootDelay > 0) gallery::ShadowLabel(Rect(0, 40, 480, 40), ": Reloading :", midGUI);
        return;
    }
    if (GUITimer > 1) gallery::ShadowLabel(Rect(0, 10, 480, 40), "STAGE OVER", midGUI);
    struct Line {
        float after;
        const char* label;
        std::string value;
        float y;
    };
    const Line lines[] = {
        {2, "Targets Hit", std::to_string(kills), 60},
        {3, "Bull's Eyes", std::to_string(bull), 90},
        {4, "Longest Chain", std::to_string(static_cast<int>(longestChain)), 120},
        {5, "Accuracy", gallery::AccuracyText(shots, hits, accuracy), 150},
    };
    for (const Line& l : lines) {
        if (GUITimer <= l.after) continue;
        gallery::ShadowLabel(Rect(100, l.y, 200, 40), l.label, leftGUI);
        gallery::ShadowLabel(Rect(180, l.y, 200, 40), l.value, rightGUI);
    }
    if (GUITimer > 6) {
        gallery::ShadowLabel(Rect(100, 180, 200, 40), "Final Score", leftGUI);
        gallery::ShadowLabel(
            Rect(180, 180, 200, 40), showScore,
            gallery::Tinted(rightGUI, gallery::MedalColour(PlayerStats::MedalIndex(score))));
    }
    if (GUITimer > 7)
        gallery::ShadowLabel(Rect(0, 230, 480, 40),
                             newHigh ? "New High Score!" : "Play again to beat your highscore!",
                             midGUI);
    if (GUITimer >= 8) {
        if (engine::GUI::Button(Rect(150, 280, 80, 40), "OK")) PressOK();
        if (engine::GUI::Button(Rect(270, 280, 80, 40), "RETRY")) PressRetry();
    }
}

// ---- The bow ----

void ShootAtGrid::Start() {
    startPos = Vector3(0, 1, -10);
}

void ShootAtGrid::Shoot() {
    if (SpawnTargets::gameOver || SpawnTargets::shootDelay > 0) return;
    SpawnTargets::shootDelay = 1;
    SpawnTargets::shots += 1;
    gallery::PlayRandom(gameObject(), shootSound);
    // Also protects the clamp below, whose upper bound would be -1 for an empty list.
    if (arrows.empty()) return;
    const int level =
        engine::Clamp(PlayerStats::arrowLevel, 0, static_cast<int>(arrows.size()) - 1);
    GameObject* arrow = Copy(arrows[static_cast<std::size_t>(level)].get(), startPos);
    if (!arrow) return;
    auto* script = arrow->GetComponent<ArrowSpin>();
    arrowScript = script;
    if (script) script->mainScript = SpawnTargets::Current();
    const bool upgradedBow = PlayerStats::upgraded == 1;
    // Aim wider than the point under the finger: the arrow starts behind the camera.
    const float k = upgradedBow ? 0.3f : engine::Random::Range(0.25f, 0.35f);
    engine::Transform& t = arrow->transform();
    // Only x is widened: at x = 2 the upgraded bow aims at 2.6, while the plain one varies between
    // 2.5 and 2.7.
    t.LookAt(newPosition + Vector3(newPosition.x * k, 0, 0));
    float pitch = script ? script->angle : 85;
    // The integer range leaves out its upper end, so the plain bow's pitch is off by -1, 0 or 1
    // degree.
    if (!upgradedBow) pitch += static_cast<float>(engine::Random::Range(-1, 2));
    t.Rotate(Vector3(pitch, 0, 0));
    if (auto* rb = arrow->GetComponent<engine::Rigidbody>()) {
        const float power = script ? script->power : 1000;
        // The push follows the arrow's up axis, which the near quarter turn above brings close to
        // the aim direction. With the fallback power of 1000, an upgraded bow applies 1200.
        rb->AddForce(t.up() * power * PlayerStats::bowPower);
        rb->AddTorque(Vector3(1, 0, 0));
    }
}

// ---- Aiming input ----

void ShootPosition::Start() {
    if (!cam) cam = engine::Camera::main();
}

bool ShootPosition::AimAt(const engine::Vector2& screen) {
    if (!cam) return false;
    engine::Ray ray = cam->ScreenPointToRay(Vector3(screen, 0));
    if (!engine::Physics::Raycast(ray, hit, 5, kLayerMask)) return false;
    // Stored before the message goes out, because Shoot reads newPosition to aim.
    if (gridScript) gridScript->newPosition = hit.point;
    if (GameObject* grid = hit.gameObject()) grid->SendMessage("Shoot");
    return true;
}

void ShootPosition::Update() {
    namespace In = engine::Input;
    if (In::GetMouseButtonDown(0)) {
        Vector3 m = In::mousePosition();
        // A press that meets the grid ends this frame's aiming. One that misses it still lets the
        // touches be tried.
        if (AimAt({m.x, m.y})) return;
    }
    for (cnt = 0; cnt < In::touchCount(); ++cnt) {
        engine::Touch touch = In::GetTouch(cnt);
        // Only a touch that has just begun counts, so holding a finger down does not keep
        // shooting.
        if (touch.phase == engine::TouchPhase::Began && AimAt(touch.position)) return;
    }
}

}  // namespace windshot
