/*
 * Plays, rewinds or freezes a game object's animation, and returns false when the object is null,
 * has no animation or lacks the clip to be posed.
 */
#include "game/anim_calls.h"

#include "engine/anim/animation.h"

namespace windshot {

bool RewindAndPlayDefault(engine::GameObject* object) {
    auto* anim = object ? object->GetComponent<engine::Animation>() : nullptr;
    if (!anim) return false;
    anim->Rewind();
    return anim->Play();
}

bool PlayDefault(engine::GameObject* object) {
    auto* anim = object ? object->GetComponent<engine::Animation>() : nullptr;
    return anim && anim->Play();
}

bool PlayClipFromStart(engine::GameObject* object, const std::string& clip) {
    auto* anim = object ? object->GetComponent<engine::Animation>() : nullptr;
    if (!anim) return false;
    anim->Rewind(clip);
    return anim->Play(clip);
}

bool ResetClipToStart(engine::GameObject* object, const std::string& clip) {
    auto* anim = object ? object->GetComponent<engine::Animation>() : nullptr;
    engine::AnimationState* state = anim ? anim->GetState(clip) : nullptr;
    if (!state) return false;
    // The state is enabled just long enough for Sample to apply the pose at time 0. Disabling it
    // afterwards stops the clip there instead of letting it play on.
    state->time = 0;
    state->enabled = true;
    anim->Play(clip);
    anim->Sample();
    state->enabled = false;
    return true;
}

}  // namespace windshot
