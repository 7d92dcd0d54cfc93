/*
 * Keeps open windows in one static list whose last entry is the front. Front first drops entries
 * whose owner is destroyed, so a window that dies without closing cannot block the rest.
 */
#include "ui/modal.h"

#include <algorithm>

namespace windshot {

using namespace engine;

std::vector<Modal::Entry>& Modal::Entries() {
    static std::vector<Entry> entries;
    return entries;
}

const Modal::Entry* Modal::Front() {
    auto& e = Entries();
    // A destroyed owner (a scene change, a dialog removed) must never freeze what is left.
    std::erase_if(e, [](const Entry& x) { return !x.owner; });
    return e.empty() ? nullptr : &e.back();
}

void Modal::Open(Component* owner, GameObject* root) {
    if (!owner) return;
    // Removing the old entry keeps one per owner: with A then B open, opening A again leaves B, A.
    Close(owner);
    Entries().push_back({Ref<Component>(owner), Ref<GameObject>(root)});
}

void Modal::Close(Component* owner) {
    std::erase_if(Entries(),
                  [owner](const Entry& x) { return !x.owner || x.owner.get() == owner; });
}

bool Modal::IsOpen() {
    return Front() != nullptr;
}

bool Modal::IsFront(const Component* owner) {
    const Entry* f = Front();
    return f && owner && f->owner.get() == owner;
}

bool Modal::InFront(const GameObject* object) {
    const Entry* f = Front();
    if (!f) return true;
    const GameObject* root = f->root.get();
    // A front with no root, or whose root is gone, puts every scene object behind it.
    if (!root || !object) return false;
    for (const Transform* t = &object->transform(); t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

void Modal::ResetForTesting() {
    Entries().clear();
}

}  // namespace windshot
