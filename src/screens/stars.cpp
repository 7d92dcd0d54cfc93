/*
 * Runs two star effects: the staged reveal of earned stars, and a star that vanishes when the
 * player touches it. The reveal is a chain of routines: ShowStars waits, AnimateStar starts one
 * star with its sound and message, and DoneAnimatingStar advances currentStarIndex and calls
 * AnimateStar again until numOfStars is reached. OnEnable has to run first, as it stores the sizes
 * the stars grow back to.
 */
#include "screens/stars.h"

#include <algorithm>
#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"

namespace windshot {

using namespace engine;

namespace {
// Searches depth-first below self, which is not checked itself; a child's whole subtree is tried
// before its next sibling.
template <class T>
T* FirstInChildren(GameObject* self) {
    for (Transform* child : self->transform().children()) {
        if (T* t = child->gameObject()->GetComponent<T>()) return t;
        if (T* t = FirstInChildren<T>(child->gameObject())) return t;
    }
    return nullptr;
}
}  // namespace

void StarDisplayController::Awake() {
    messageTextMesh = FirstInChildren<TextMesh>(gameObject());
    if (messageTextMesh) messageTextMesh->text.clear();
}

void StarDisplayController::OnEnable() {
    originalScale.clear();
    for (auto& star : starObjs) {
        GameObject* s = star.get();
        // A null star still adds an entry, which keeps originalScale aligned by index with
        // starObjs.
        originalScale.push_back(s ? s->transform().localScale() : Vector3(1));
        if (s) s->transform().SetLocalScale(Vector3(0));
    }
}

void StarDisplayController::ShowStars(int count, std::vector<std::string> newMessages) {
    messages = std::move(newMessages);
    // A count of 5 becomes 3; -1 becomes 0, which returns below without starting a routine.
    numOfStars = std::clamp(count, 0, 3);
    if (numOfStars <= 0) return;
    // self is a parameter, not a capture: a coroutine keeps its parameters in its own frame, while
    // the lambda object is gone by the time the wait ends.
    StartRoutine([](StarDisplayController* self) -> Routine {
        co_await WaitForSeconds(2);
        self->AnimateStar();
    }(this));
}

void StarDisplayController::AnimateStar() {
    const int i = currentStarIndex;
    if (i < static_cast<int>(starSounds.size()) && starSounds[i])
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(starSounds[i]);
    if (messageTextMesh) {
        GameObject* m = messageTextMesh->gameObject();
        m->transform().SetLocalScale(Vector3(0));
        Tween::ScaleTo(m, {1, 1, 1}, 1.0f).Ease("easeInExpo");
        messageTextMesh->text = i < static_cast<int>(messages.size()) ? messages[i] : "";
    }
    if (i < static_cast<int>(starObjs.size()) && starObjs[i]) {
        GameObject* s = starObjs[i].get();
        s->transform().SetLocalScale(Vector3(0));
        const Vector3 to =
            i < static_cast<int>(originalScale.size()) ? originalScale[i] : Vector3(1);
        Tween::ScaleTo(s, to, 2.0f).Ease("easeInOutBack");
    }
    // The wait equals the star's 2-second growth, so the next star begins once this one is full
    // size. Three stars start about 2, 4 and 6 seconds after ShowStars.
    StartRoutine([](StarDisplayController* self) -> Routine {
        co_await WaitForSeconds(2);
        self->DoneAnimatingStar();
    }(this));
}

void StarDisplayController::DoneAnimatingStar() {
    if (messageTextMesh) messageTextMesh->text.clear();
    // With numOfStars at 2, index 0 goes on because 1 < 2, and index 1 ends the chain because 2 <
    // 2 fails.
    if (currentStarIndex + 1 < numOfStars) {
        ++currentStarIndex;
        AnimateStar();
    }
}

void StarScript::Start() {
    hitParticleSystem = FirstInChildren<ParticleSystem>(gameObject());
}

void StarScript::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject() || other.gameObject()->tag != "Player") return;
    if (auto* source = GetComponent<AudioSource>())
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(source);
    if (hitParticleSystem) hitParticleSystem->Play();
    // Turning the collider off keeps the star from being collected twice. It is hidden at once,
    // but its destruction is delayed so the sound and particles have time to play.
    if (auto* c = GetComponent<Collider2D>()) c->SetEnabled(false);
    if (auto* r = GetComponent<RendererComponent>()) r->SetEnabled(false);
    gameObject()->world().Destroy(gameObject(), 8);
}

void RegisterStarTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        using D = StarDisplayController;
        Class<D, Behaviour>("StarDisplayController")
            .Field("starObjs", &D::starObjs)
            .Field("originalScale", &D::originalScale)
            .Field("messages", &D::messages)
            .Field("messageTextMesh", &D::messageTextMesh)
            .Field("numOfStars", &D::numOfStars)
            .Field("currentStarIndex", &D::currentStarIndex)
            .Field("starSounds", &D::starSounds)
            .Field("ButtonGroup", &D::ButtonGroup)
            .Method("ShowStars", &D::ShowStars)
            .Method("AnimateStar", &D::AnimateStar)
            .Method("DoneAnimatingStar", &D::DoneAnimatingStar);
        Class<StarScript, Behaviour>("StarScript")
            .Field("hitParticleSystem", &StarScript::hitParticleSystem);
    });
}

}  // namespace windshot
