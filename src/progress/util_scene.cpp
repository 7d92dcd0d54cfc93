// The parts of Util that use scene objects and the platform.
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/data/reflect.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "progress/util.h"

namespace windshot {

bool Util::IsTablet() {
    return IsTabletScreen(static_cast<float>(engine::Screen::width()), engine::Screen::dpi());
}

void Util::CustomApplicationQuit() {
    engine::Prefs::Save();
    engine::Application::Quit();
}

engine::GameObject* Util::FindInChildren(engine::GameObject* object, std::string name) {
    if (!object) return nullptr;
    if (engine::Transform* t = object->transform().Find(name)) return t->gameObject();
    engine::GameObject* found = nullptr;
    object->VisitTree(false, [&](engine::GameObject& o) {
        if (o.name == name) found = &o;
        return found == nullptr;
    });
    return found;
}

engine::Component* Util::CopyComponent(engine::Component* source,
                                       engine::GameObject* destination) {
    if (!source || !destination || !source->type()) return nullptr;
    engine::Component* copy = destination->AddComponent(*source->type());
    if (copy) engine::CopyComponent(*source, *copy);
    return copy;
}

}  // namespace windshot
