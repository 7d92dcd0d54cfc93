/*
 * Gives each Object a slot in a shared table and resolves handles back to pointers. The
 * constructor fills a slot, and the destructor empties it and raises its generation.
 */
#include "engine/core/object.h"

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Slot 0 stays unused so that a default ObjectId never resolves.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}

}  // namespace

Object::Object() {
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t slot;
    if (!free.empty()) {
        // Freed slots are used first. After the object with handle {5, 1} dies, the next one gets
        // {5, 2}, and the old handle no longer matches.
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[slot].object = this;
    id_ = {slot, slots[slot].generation};
}

// Runs after the derived destructors, so the handle still resolves while they run.
Object::~Object() {
    auto& slots = Slots();
    Slot& s = slots[id_.slot];
    s.object = nullptr;
    ++s.generation;  // every outstanding handle now reads empty
    FreeSlots().push_back(id_.slot);
}

Object* Object::FromId(ObjectId id) {
    auto& slots = Slots();
    if (id.slot == 0 || id.slot >= slots.size()) return nullptr;
    const Slot& s = slots[id.slot];
    return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace engine
