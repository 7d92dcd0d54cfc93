#include "game/hud_text.h"

#include "engine/render/renderers.h"

namespace windshot {

bool SetObjectText(engine::GameObject* object, std::string_view text) {
    if (!object) return false;
    if (auto* label = object->GetComponent<engine::TextLabel>()) {
        label->text = std::string(text);
        return true;
    }
    if (auto* mesh = object->GetComponent<engine::TextMesh>()) {
        mesh->text = std::string(text);
        return true;
    }
    return false;
}

std::string GetObjectText(engine::GameObject* object) {
    if (!object) return {};
    if (auto* label = object->GetComponent<engine::TextLabel>()) return label->text;
    if (auto* mesh = object->GetComponent<engine::TextMesh>()) return mesh->text;
    return {};
}

}  // namespace windshot
