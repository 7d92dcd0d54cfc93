// Kept apart: the animation and texture headers cannot share a translation unit.
#include <string>
#include "engine/anim/animation.h"
#include "engine/anim/clip.h"

namespace windshot::gallery {

void PlayAnimation(engine::GameObject* object, const std::string& clip, bool restart);
void RegisterAnimation();

// The frog's leap is an Animation clip; gallery scenes need the kind registered.
void RegisterAnimation() {
    engine::RegisterAnimTypes();
}

void PlayAnimation(engine::GameObject* object, const std::string& clip, bool restart) {
    if (!object) return;
    auto* a = object->GetComponent<engine::Animation>();
    if (!a) return;
    if (restart) a->Rewind(clip);
    a->Play(clip);
}

}  // namespace windshot::gallery
