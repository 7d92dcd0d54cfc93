// What moves in a gallery stage: the targets with their eight movements, the arrow that
// decides by the tag of what it touches whether a shot scores, passes or misses, the
// floating word that reports it, the life display and the kill volume.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "gallery/gallery_util.h"

namespace windshot {

class SpawnTargets;

class TargetMove : public engine::Behaviour {
  public:
    enum Type {
        kRisingBoard = 1,
        kSwingingBoard,
        kBalloon,
        kFallingFruit,
        kFrog,
        kLoweredTarget,
        kInflatingBalloon,
        kDriftingTarget
    };

    int type = 0;
    int life = 1;
    engine::Ref<engine::GameObject> ripplePrefab;
    gallery::Clip croakSound;
    int thisPoint = -1;
    engine::Ref<engine::GameObject> butt;
    float patience = 5;
    float targetSpeed = 1;
    int direction = 0;
    float scale = 1;
    bool startSplash = false, endSplash = false, croaked = false, wasDestroyed = false;
    engine::Vector3 targetPosition{0};
    engine::Vector3 startPos{0};
    engine::Ref<engine::GameObject> model;
    engine::Ref<SpawnTargets> mainScript;

    // Frees the spawn point and takes the target out of play.
    void Remove();
    // Takes `damage` hit points (all of them for a one-hit kill). When that destroys it the
    // target starts leaving and the stage counts the kill. False when it was already down.
    bool TakeDamage(int damage, bool oneHitKill);
    bool removed() const { return removed_; }

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void Splash(const engine::Vector3& at, bool ripple);
    void RandomColour();
    float frogWait_ = 0;
    bool removed_ = false;
};

class ArrowSpin : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> shadowPrefab;
    engine::Ref<engine::GameObject> messagePrefab;
    engine::Ref<engine::GameObject> ripplePrefab;
    float power = 1000;
    float angle = 85;
    int damage = 1;
    int turnSpeed = 0;
    bool stuck = false, noPenalty = false, skipHit = false, missed = false, removedShadow = false;
    engine::Ref<engine::GameObject> shadow;
    engine::Ref<engine::GameObject> lastHit;
    engine::Ref<SpawnTargets> mainScript;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Damage(engine::GameObject* hit, bool oneHitKill);
    void Stick(engine::GameObject* stickTo);
    void Connect(engine::GameObject* stickTo);
    void CreateMessage(std::string text);

    // The outcome of touching a trigger with this tag, as the stage keeps it.
    void TouchTrigger(engine::GameObject& trigger);

  private:
    void DestroyShadow();
    engine::GameObject* host() const;
};

class ArrowMessage : public engine::Behaviour, public engine::GuiListener {
  public:
    std::string message;
    engine::GuiStyle customGUI;
    engine::Vector3 screenPosition{0};
    float myAlpha = 1;

    void Start() override;
    void Update() override;
    void OnGUI() override;
};

class Heart : public engine::Behaviour {
  public:
    int index_ = 1;
    engine::Asset<engine::Material> fullHeart;
    engine::Asset<engine::Material> emptyHeart;
    engine::Ref<engine::GameObject> effect;

    void Update() override;
};

// Destroys whatever enters its trigger.
class DeleteAll : public engine::Behaviour {
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace windshot
