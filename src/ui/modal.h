// The one thing in front: a dialog, popup or window that the screen behind it must not hear.
// Those opened stack up and the last one opened is the front. While any is open, navigation of
// everything outside the front is frozen (one focus on screen, arrows move only the front) and
// buttons outside it take no pointer, so a click meant for the front never also presses a
// button behind it.
#pragma once

#include <vector>

#include "engine/core/game_object.h"

namespace windshot {

class Modal {
  public:
    // `owner` stays in front until Close(owner) or until it is destroyed. `root` is the scene
    // object its own buttons sit under; none for a GUI window, which has no scene buttons, so
    // every scene button is behind it. Opening again brings it to the front.
    static void Open(engine::Component* owner, engine::GameObject* root);
    static void Close(engine::Component* owner);
    static bool IsOpen();
    static bool IsFront(const engine::Component* owner);
    // True when nothing is open, or `object` is the front's root or lies under it.
    static bool InFront(const engine::GameObject* object);
    // Forgets everything; tests only.
    static void ResetForTesting();

  private:
    struct Entry {
        engine::Ref<engine::Component> owner;
        engine::Ref<engine::GameObject> root;
    };
    static std::vector<Entry>& Entries();
    static const Entry* Front();
};

}  // namespace windshot
