// Kept apart: the animation and texture headers cannot share a translation unit.
#include <string>
#include "engine/anim/animation.h"

namespace windshot::gallery {

void PlayAnimation(engine::GameObject* object, const std::string& clip, bool restart);

void PlayAnimation(engine::GameObject* object, const std::string& clip, bool restart) {
    if (!object) return;
    auto* a = object->GetComponent<engine::Animation>();
    if (!a) return;
    if (restart) a->Rewind(clip);
    a->Play(clip);
}

}  // namespace windshot::gallery
