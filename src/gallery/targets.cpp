/*
 * Moves the stage's targets, judges what an arrow touched, and shows or clears away the outcome.
 * An arrow's trigger contact picks a branch by tag, passes damage to the owning TargetMove, then
 * adds to the static counters in SpawnTargets. A killing hit does not remove the target: it cuts
 * the target's patience, and a later Update plays the exit and calls Remove, which frees the spawn
 * point. Kills raise SpawnTargets::gameSpeed, which some movements copy in Start and others read
 * each frame. Solid collisions take a separate path and count as a miss unless the arrow is
 * already spent.
 */
#include "gallery/targets.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"
#include "gallery/stage.h"

namespace windshot {

using engine::GameObject;
using engine::Vector3;

namespace {
engine::World& W() {
    return engine::World::Current();
}

// Board triggers sit two levels below the object that carries TargetMove, so hits on them are
// passed up through here. A missing parent at either level gives null, which Damage accepts.
GameObject* Grandparent(GameObject* o) {
    if (!o) return nullptr;
    engine::Transform* p = o->transform().parent();
    p = p ? p->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

// The stage's clips are played from the main camera, so they outlive the target or arrow.
GameObject* SoundHost(SpawnTargets* stage, GameObject* fallback) {
    return stage ? stage->gameObject() : fallback;
}

void DestroyColliders(GameObject* o) {
    if (!o) return;
    for (auto* c : o->GetComponents<engine::Collider>())
        W().Destroy(c);
}
}  // namespace

// ---- TargetMove ----

void TargetMove::Awake() {
    // A stage assigned beforehand is kept. The lookup may still leave this null, so later uses
    // check it.
    if (!mainScript) mainScript = SpawnTargets::Current();
}

// Each channel is drawn from 0.5 to 1, which keeps the colours light. The object's own renderer is
// preferred over one on a child.
void TargetMove::RandomColour() {
    auto* r = GetComponent<engine::RendererComponent>();
    if (!r) r = gameObject()->GetComponentInChildren<engine::RendererComponent>();
    if (r)
        r->SetColor({engine::Random::Range(0.5f, 1.0f), engine::Random::Range(0.5f, 1.0f),
                     engine::Random::Range(0.5f, 1.0f), 1});
}

// Sets the pose, patience and speed that Update relies on. Speeds stored here keep the gameSpeed
// of the moment of spawning, so a later kill does not hurry these targets. Types that leave
// patience alone use the value already in the field.
void TargetMove::Start() {
    startPos = transform().position();
    const float speedUp = SpawnTargets::gameSpeed;
    switch (type) {
        case kSwingingBoard: {
            // Update treats 0 as one way round and anything else as the mirrored way, just as the
            // branch below does.
            direction = engine::Random::Range(0, 2);
            patience = 2;
            targetSpeed = 20 * speedUp;
            Vector3 e = transform().localEulerAngles();
            if (direction == 0) {
                transform().SetLocalEulerAngles({e.x, e.y, 45});
            } else {
                transform().SetLocalEulerAngles({e.x, e.y, -45});
                Vector3 s = transform().localScale();
                transform().SetLocalScale({-s.x, s.y, s.z});
            }
            break;
        }
        case kBalloon:
            transform().Rotate(Vector3(0, static_cast<float>(engine::Random::Range(0, 360)), 0));
            targetSpeed = engine::Random::Range(0.5f, 0.8f) * speedUp;
            RandomColour();
            break;
        case kFallingFruit:
            // Fruit never waits: it falls at once, and the bounds check at the end of Update
            // applies to it from its first frame.
            patience = 0;
            targetSpeed = engine::Random::Range(0.8f, 1.0f) * speedUp;
            break;
        case kFrog: {
            Vector3 p = transform().position();
            // The first leap aims 1.5 up and 1.5 towards lower z. Update eases towards this point
            // while patience lasts.
            targetPosition = Vector3(p.x, startPos.y + 1.5f, p.z - 1.5f);
            if (engine::Transform* f = transform().Find("Frog")) model = f->gameObject();
            gallery::PlayAnimation(model.get(), "Jump", false);
            break;
        }
        case kInflatingBalloon:
            scale = 0;
            transform().SetLocalScale(Vector3(0));
            transform().Rotate(Vector3(0, static_cast<float>(engine::Random::Range(0, 360)), 0));
            if (mainScript) gallery::PlayRandom(mainScript->gameObject(), mainScript->inflateSound);
            // Growth takes one second from scale 0 to 1, so 1.5 leaves half a second at full size
            // before release.
            patience = 1.5f;
            targetSpeed = engine::Random::Range(0.5f, 0.8f) * speedUp;
            RandomColour();
            break;
        case kDriftingTarget:
            // The drifting movement does not look at patience. It only holds back the shared
            // bounds check at the end of Update.
            patience = 15;
            break;
        default:
            break;
    }
}

// The ripple is placed at height 0.1 whatever the height of the given point. Sound and ripple are
// independent: the first needs a stage, the second a prefab.
void TargetMove::Splash(const Vector3& at, bool ripple) {
    SpawnTargets* stage = mainScript.get();
    if (stage) gallery::PlayRandom(stage->gameObject(), stage->splashSound);
    if (ripple && ripplePrefab)
        gallery::CopyOf(ripplePrefab.get(), Vector3(at.x, 0.1f, at.z), engine::IdentityRotation());
}

bool TargetMove::TakeDamage(int damage, bool oneHitKill) {
    // A target that is already down returns here, so a second arrow cannot count the same kill
    // twice.
    if (life <= 0) return false;
    life = oneHitKill ? 0 : life - damage;
    if (life > 0) return true;
    // A destroyed frog still jumps away, only sooner.
    if (type == kFrog)
        patience *= 0.1f;
    else
        patience = 0;
    // Balloons and fruit are removed by their next Update because of this flag; the other types
    // leave by their usual exit movement.
    wasDestroyed = true;
    SpawnTargets::kills += 1;
    SpawnTargets::chain += 1;
    SpawnTargets::gameSpeed += 0.2f;
    return true;
}

// A repeated call does nothing, because removed_ is set before any work. A thisPoint outside the
// table, such as the default -1, means no spawn point to free.
void TargetMove::Remove() {
    if (removed_) return;
    removed_ = true;
    auto& occ = SpawnTargets::occupied;
    if (thisPoint >= 0 && thisPoint < static_cast<int>(occ.size()))
        occ[static_cast<std::size_t>(thisPoint)] = 0;
    if (type == kFallingFruit) {
        // The fruit stays where it is (in the pond, or on the arrow that caught it).
        DestroyColliders(gameObject());
        W().Destroy(this);
    } else {
        W().Destroy(gameObject());
    }
}

void TargetMove::Update() {
    if (removed_) return;
    // This comes before any movement. A fruit just caught by an arrow is now its child, and moving
    // it here would pull it off the shaft.
    if (wasDestroyed && (type == kBalloon || type == kFallingFruit || type == kInflatingBalloon)) {
        Remove();
        return;
    }
    const float dt = engine::Time::deltaTime();
    const float speedUp = SpawnTargets::gameSpeed;
    engine::Transform& t = transform();
    // Sampled before the subtraction, so the frame in which patience runs out still counts as
    // waiting, both in the branches and in the bounds check below.
    const bool waiting = patience > 0;
    if (waiting) patience -= dt;
    // This is the position before this frame's step. Tests on p see the old place, while tests on
    // t.position() see the new one.
    Vector3 p = t.position();

    switch (type) {
        // Rises one unit a second to about 0.98 and holds there until patience ends, then sinks.
        // It has no Remove of its own: the check after the switch takes it away at -2.
        case kRisingBoard:
            if (waiting) {
                if (p.y < 0.98f) t.Translate(Vector3(0, dt, 0));
            } else if (p.y > -2) {
                t.Translate(Vector3(0, -dt, 0));
            }
            break;
        case kSwingingBoard: {
            const float step = targetSpeed * dt * (direction == 0 ? 1.0f : -1.0f);
            t.Rotate(Vector3(0, 0, step));
            const float roll = t.localEulerAngles().z;
            // Splashes appear at the butt, not at the pivot. Without a butt the flags are still
            // set, but nothing is played.
            const Vector3 at = butt ? butt->transform().position() : p;
            if (direction == 0) {
                // Roll starts at 45 and grows: first splash past 80, second past 240, removal past
                // 350. At gameSpeed 1 the step is 20 degrees a second, so the first splash comes
                // after 35 degrees, or 1.75 seconds.
                if (!startSplash && roll > 80 && roll < 180) {
                    startSplash = true;
                    if (butt) Splash(at, true);
                }
                if (!waiting && !endSplash && roll > 240) {
                    endSplash = true;
                    if (butt) Splash(at, true);
                }
                if (roll > 350) Remove();
            } else {
                // The mirror image of the other direction. Roll starts at -45, read back as 315,
                // and falls, so each threshold is 360 minus its counterpart: 280 for 80, 120 for
                // 240 and 10 for 350.
                if (!startSplash && roll < 280 && roll > 180) {
                    startSplash = true;
                    if (butt) Splash(at, true);
                }
                if (!waiting && !endSplash && roll < 120) {
                    endSplash = true;
                    if (butt) Splash(at, true);
                }
                if (roll < 10) Remove();
            }
            break;
        }
        case kBalloon:
            t.Translate(Vector3(0, targetSpeed * dt, 0));
            t.Rotate(Vector3(0, 10 * dt, 0));
            if (p.y > 20) Remove();
            break;
        case kFallingFruit:
            // Falls to -0.2, then drifts along world x, so the way the fruit is turned does not
            // bend its course.
            if (p.y > -0.2f)
                t.Translate(Vector3(0, -targetSpeed * dt, 0));
            else
                t.Translate(Vector3(0.5f * dt, 0, 0), engine::Space::World);
            // Losing the colliders here means that fruit in the water can no longer be hit.
            if (!startSplash && t.position().y < -0.1f) {
                startSplash = true;
                DestroyColliders(gameObject());
                Splash(t.position(), true);
            }
            if (t.position().x > 15) Remove();
            break;
        case kFrog:
            if (waiting) {
                // Covers a share of the remaining distance each frame, so the leap slows near its
                // end: a 0.1 second frame covers a fifth. The cap at 1 stops a long frame from
                // overshooting.
                t.SetPosition(p + (targetPosition - p) * std::min(1.0f, 2 * dt));
                if (!startSplash && t.position().y > 0) {
                    startSplash = true;
                    Splash(t.position(), true);
                }
            } else {
                // Runs once, on the first frame after patience ends, and sets the goal for the
                // dive. Easing slows near its goal, so the goal must lie below the removal height
                // of -2; being 4 units down, that holds when the dive starts below 2.
                if (!croaked) {
                    croaked = true;
                    if (mainScript) gallery::PlayClip(mainScript->gameObject(), croakSound);
                    gallery::PlayAnimation(model.get(), "Jump", true);
                    targetPosition = Vector3(p.x, p.y - 4, p.z - 4);
                    frogWait_ = 0.2f;
                }
                // Holds the frog still for 0.2 seconds after the croak before it moves.
                if (frogWait_ > 0) {
                    frogWait_ -= dt;
                } else {
                    t.SetPosition(p + (targetPosition - p) * std::min(1.0f, 0.8f * dt));
                    Vector3 q = t.position();
                    if (!endSplash && q.y < -0.3f) {
                        endSplash = true;
                        SpawnTargets* stage = mainScript.get();
                        if (stage) gallery::PlayRandom(stage->gameObject(), stage->splashSound);
                        // Splash is not used here because this ripple lies 1.1 behind the frog in
                        // z.
                        if (ripplePrefab)
                            gallery::CopyOf(ripplePrefab.get(), Vector3(q.x, 0.1f, q.z - 1.1f),
                                            engine::IdentityRotation());
                    }
                }
                if (t.position().y <= -2) Remove();
            }
            break;
        case kLoweredTarget:
            // Comes down to 4.5 at twice gameSpeed and goes back up at gameSpeed itself. Both are
            // read each frame, so a kill elsewhere speeds up targets already in view.
            if (waiting) {
                if (p.y > 4.5f) t.Translate(Vector3(0, -2 * speedUp * dt, 0));
            } else {
                t.Translate(Vector3(0, speedUp * dt, 0));
            }
            if (t.position().y > 10) Remove();
            break;
        case kInflatingBalloon:
            if (waiting) {
                scale = std::min(1.0f, scale + dt);
                t.SetLocalScale(Vector3(scale));
                // Clearing x and z keeps the balloon upright however its parent is tilted, while
                // its yaw is kept.
                Vector3 e = t.eulerAngles();
                t.SetEulerAngles({0, e.y, 0});
            } else {
                // Released from its parent first, so that the parent's movement no longer carries
                // it as it climbs.
                if (t.parent()) t.SetParent(nullptr, true);
                t.Translate(Vector3(0, targetSpeed * dt, 0), engine::Space::World);
                t.Rotate(Vector3(0, 10 * dt, 0));
            }
            if (t.position().y > 20) Remove();
            break;
        case kDriftingTarget: {
            t.Translate(Vector3(0.5f * speedUp * dt, 0, 0), engine::Space::World);
            // A shot-down raft drifts on, but its point takes a new target at once.
            auto& occ = SpawnTargets::occupied;
            if (wasDestroyed && thisPoint >= 0 && thisPoint < static_cast<int>(occ.size()))
                occ[static_cast<std::size_t>(thisPoint)] = 0;
            if (t.position().x > 15) Remove();
            break;
        }
        default:
            break;
    }
    // Shared exit for targets that are done waiting, and the only one for the rising board. Fruit
    // has no patience to shield it, so it must spawn within these bounds or it goes at once.
    if (!waiting && !removed_) {
        Vector3 q = t.position();
        if (q.y <= -2 || q.y > 20 || q.x > 15) Remove();
    }
}

// ---- ArrowSpin ----

GameObject* ArrowSpin::host() const {
    return SoundHost(mainScript.get(), gameObject());
}

void ArrowSpin::Start() {
    if (!mainScript) mainScript = SpawnTargets::Current();
    transform().Rotate(Vector3(0, static_cast<float>(engine::Random::Range(0, 360)), 0));
    Vector3 p = transform().position();
    // The shadow becomes a child of the arrow and so goes with it. The reference is kept so that
    // Update can place it and Stick can tell it from the other children.
    if (GameObject* s = gallery::CopyOf(shadowPrefab.get(), Vector3(p.x, 0.5f, p.z),
                                        engine::IdentityRotation())) {
        s->transform().SetParent(&transform(), true);
        s->transform().SetLocalScale(Vector3(0.2f, 1, 1));
        shadow = s;
    }
    // A whole number that may be negative or zero, so arrows spin either way or not at all. Update
    // turns 200 degrees a second per unit: -3 gives -600.
    turnSpeed = engine::Random::Range(-3, 4);
}

void ArrowSpin::DestroyShadow() {
    if (shadow) W().Destroy(shadow.get());
    shadow.reset();
    removedShadow = true;
}

void ArrowSpin::Update() {
    const Vector3 p = transform().position();
    // Arrows that passed everything fall out of the world; nothing would ever find them.
    if (p.y < -30) {
        W().Destroy(gameObject());
        return;
    }
    if (stuck || missed) return;
    transform().Rotate(Vector3(0, turnSpeed * 200 * engine::Time::deltaTime(), 0));
    if (!shadow) return;
    if (p.y > 0) {
        engine::Transform& s = shadow->transform();
        // As a child the shadow would follow the arrow's height and tilt, so its place and
        // rotation are set again each frame: fixed height, flat heading.
        s.SetPosition(Vector3(p.x, 0.5f, p.z));
        Vector3 along = transform().up();
        // An arrow pointing straight up or down leaves almost no length here, and so no heading to
        // look along. The identity rotation stands in for it.
        along.y = 0;
        s.SetRotation(glm::length(along) > 1e-4f ? engine::LookRotation(along)
                                                 : engine::IdentityRotation());
    } else {
        DestroyShadow();
    }
}

// Scoring goes through triggers, so a solid contact is a miss. A NoStick surface lets the arrow
// bounce on, and it may still stick elsewhere later; the missed flag keeps that from costing a
// second life.
void ArrowSpin::OnCollisionEnter(const engine::Collision& collision) {
    if (stuck) return;
    GameObject* other = collision.gameObject.get();
    if (other && !other->CompareTag("NoStick"))
        Stick(other);
    else if (mainScript)
        gallery::PlayRandom(host(), mainScript->bounceSound);
    if (!missed) {
        missed = true;
        SpawnTargets::lostLife = true;
        CreateMessage("Missed!");
    }
}

void ArrowSpin::OnTriggerEnter(engine::Collider& other) {
    if (GameObject* o = other.gameObject()) TouchTrigger(*o);
}

void ArrowSpin::TouchTrigger(GameObject& trigger) {
    const std::string& tag = trigger.tag;
    SpawnTargets* stage = mainScript.get();
    const bool fruitOrBalloon = tag == "Apple" || tag == "Balloon";
    // Switching the colliders off limits the arrow to this one contact. Fruit and balloons are
    // exempt, because the arrow flies on through them and must still land somewhere.
    if (!fruitOrBalloon)
        for (auto* c : gameObject()->GetComponents<engine::Collider>())
            c->SetEnabled(false);
    // These two flags describe the present contact only, whereas stuck and missed last for the
    // arrow's life.
    noPenalty = false;
    skipHit = false;
    if (stuck || missed) {
        if (tag == "DeleteAll") W().Destroy(gameObject());
        return;
    }
    lastHit = &trigger;
    if (tag == "Balloon") {
        if (stage) gallery::PlayRandom(host(), stage->popSound);
        noPenalty = true;
        Damage(&trigger, true);
        CreateMessage("Hit!");
    } else if (tag == "Target") {
        // Boards are damaged by the arrow's damage value and may survive, unlike balloons and
        // fruit, which fall to any hit.
        Damage(Grandparent(&trigger), false);
        CreateMessage("Hit!");
    } else if (tag == "Bull") {
        Damage(Grandparent(&trigger), false);
        SpawnTargets::bull += 1;
        CreateMessage("Bull's Eye!");
    } else if (tag == "Apple") {
        // Fastens the fruit to the arrow first. Damage then marks it destroyed, and its own Update
        // drops the script while the fruit stays on the shaft.
        Connect(&trigger);
        noPenalty = true;
        Damage(&trigger, true);
        CreateMessage("Hit!");
    } else if (tag == "Foliage") {
        if (stage) gallery::PlayRandom(host(), stage->foliageSound);
        noPenalty = true;
        // Foliage neither scores nor costs a life: skipHit passes over the count and noPenalty
        // keeps the arrow from sticking.
        skipHit = true;
    } else if (tag == "Water") {
        if (!missed) {
            if (stage) gallery::PlayRandom(host(), stage->splashSound);
            missed = true;
            noPenalty = true;
            skipHit = true;
            SpawnTargets::lostLife = true;
            Vector3 p = transform().position();
            if (ripplePrefab)
                gallery::CopyOf(ripplePrefab.get(), Vector3(p.x, 0.1f, p.z),
                                engine::IdentityRotation());
            CreateMessage("Missed!");
        }
    } else if (tag == "DeleteAll") {
        if (!missed) {
            skipHit = true;
            missed = true;
            SpawnTargets::lostLife = true;
            CreateMessage("Missed!");
        }
    }
    if (missed) return;
    if (!skipHit) {
        // With a chain of 2.5, a bull's-eye that destroys its target raises it to 3.5 and scores
        // 50 * 3 = 150. If the target survives, the chain stays at 2.5 and the score is 100.
        SpawnTargets::hits += 1;
        // The chain already counts a target this very hit destroyed.
        SpawnTargets::score +=
            (tag == "Bull" ? 50 : 10) * static_cast<int>(std::floor(SpawnTargets::chain));
    }
    // It flies on through fruit and balloons, but scores no more and costs no life.
    if (fruitOrBalloon) missed = true;
    if (!noPenalty) {
        // Attaches to the trigger's parent where there is one, so the arrow moves along with the
        // board.
        engine::Transform* parent = trigger.transform().parent();
        Stick(parent ? parent->gameObject() : &trigger);
    }
}

// Looks for the target on the object itself, then two levels above it, so callers may pass either
// the trigger or the target's root.
void ArrowSpin::Damage(GameObject* hit, bool oneHitKill) {
    if (!hit) return;
    auto* target = hit->GetComponent<TargetMove>();
    if (!target)
        if (GameObject* g = Grandparent(hit)) target = g->GetComponent<TargetMove>();
    if (target) target->TakeDamage(damage, oneHitKill);
}

void ArrowSpin::Stick(GameObject* stickTo) {
    if (PlayerStats::levelPlaying == 5) DestroyShadow();
    stuck = true;
    if (stickTo) transform().SetParent(&stickTo->transform(), true);
    if (mainScript) gallery::PlayRandom(host(), mainScript->impactSound);
    // The first child is destroyed unless it is the shadow, which is why the shadow reference has
    // to be kept up to date.
    if (engine::Transform* first = transform().GetChild(0);
        first && first->gameObject() != shadow.get())
        W().Destroy(first->gameObject());
    DestroyColliders(gameObject());
    // Without colliders and body, physics lets go of the arrow and it simply rides on its new
    // parent.
    if (auto* rb = GetComponent<engine::Rigidbody>()) W().Destroy(rb);
}

// The reverse of Stick: the touched object joins the arrow, and the arrow keeps its body and flies
// on.
void ArrowSpin::Connect(GameObject* stickTo) {
    if (!stickTo) return;
    stickTo->transform().SetParent(&transform(), true);
    DestroyColliders(stickTo);
    if (mainScript) gallery::PlayRandom(host(), mainScript->stickSound);
}

void ArrowSpin::CreateMessage(std::string text) {
    GameObject* m =
        gallery::CopyOf(messagePrefab.get(), transform().position(), engine::IdentityRotation());
    if (!m) return;
    if (auto* msg = m->GetComponent<ArrowMessage>()) msg->message = std::move(text);
}

// ---- ArrowMessage ----

void ArrowMessage::Start() {
    // Projected once, so the word keeps its place on the screen even if the camera moves
    // afterwards.
    if (auto* cam = engine::Camera::main())
        screenPosition = cam->WorldToScreenPoint(transform().position());
}

void ArrowMessage::Update() {
    const float dt = engine::Time::deltaTime();
    screenPosition.y += 10 * dt;
    // From an alpha of 1 the word lasts about two thirds of a second and climbs some 7 pixels in
    // that time.
    myAlpha -= 1.5f * dt;
    if (myAlpha <= 0) W().Destroy(gameObject());
}

void ArrowMessage::OnGUI() {
    gallery::UsePixels();
    engine::GUI::SetColor({1, 1, 1, LoadNextScene::textAlpha * myAlpha});
    // The box is in pixels; the words grow with the screen so they read on a phone too.
    engine::GuiStyle style = customGUI;
    // Height 1440 doubles the font size; below 720 it keeps its set size.
    style.fontSize *= std::max(1.0f, engine::Screen::height() / 720.0f);
    const float h = static_cast<float>(engine::Screen::height());
    // Screen points count y from the bottom and the GUI from the top. At height 720, a y of 300
    // puts the top edge at 400, centring the 40 pixel box on 420.
    gallery::ShadowLabel(engine::Rect(screenPosition.x - 100, h - (screenPosition.y + 20), 200, 40),
                         message, style);
}

// ---- Heart ----

void Heart::Update() {
    // Hearts count from 1: with 2 lives, hearts 1 and 2 are full and heart 3 is empty.
    const bool empty = SpawnTargets::lives < index_;
    if (auto* r = GetComponent<engine::RendererComponent>()) {
        const auto& m = empty ? emptyHeart : fullHeart;
        // The material is set only when it differs, not on each frame.
        if (m && r->drawMaterial() != m.get()) r->SetMaterial(m.ptr);
    }
    if (effect && effect->activeSelf() == empty) effect->SetActive(!empty);
}

// ---- DeleteAll ----

void DeleteAll::OnTriggerEnter(engine::Collider& other) {
    // Prefers the object that owns the rigidbody, so touching with a child collider removes the
    // whole thing and not just that part.
    engine::Rigidbody* body = other.attachedRigidbody();
    GameObject* o = body ? body->gameObject() : other.gameObject();
    if (o) W().Destroy(o);
}

}  // namespace windshot
