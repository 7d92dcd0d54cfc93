/*
 * Adds up the input edges seen in each frame so that a check can read totals afterwards, and makes
 * a few world operations callable by name. Update raises the counters and overwrites the per-frame
 * readings, and ResetCounts starts a new measurement on the same probe. Both become reachable by
 * name only once RegisterAutomationTypes has run.
 */
#include "engine/automation/probe.h"

#include <mutex>

#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {

int InputProbe::created = 0;

void InputProbe::Update() {
    ++updates;
    // Scanning starts at 1, which leaves 0 in lastKeyDown free to mean that no key was pressed.
    // When codes 10 and 20 go down in one frame, keyDowns rises by 2 and lastKeyDown ends as 20.
    for (int k = 1; k < kMaxKeyCode; ++k) {
        auto key = static_cast<KeyCode>(k);
        if (Input::GetKeyDown(key)) {
            ++keyDowns;
            lastKeyDown = k;
        }
        if (Input::GetKeyUp(key)) ++keyUps;
    }
    // Checked after the scan, so the frame of the press counts too: a key down in frame 1 and held
    // through frame 3 gives 3. A newer key takes over the count without resetting it.
    if (lastKeyDown && Input::GetKey(static_cast<KeyCode>(lastKeyDown))) ++heldFrames;
    if (Input::GetMouseButtonDown(0)) {
        ++buttonDowns;
        Vector3 p = Input::mousePosition();
        lastPress = {p.x, p.y};
    }
    if (Input::GetMouseButtonUp(0)) ++buttonUps;
    touchCount = Input::touchCount();
    // Only the Began phase counts, so a finger resting for ten frames adds one.
    for (int i = 0; i < touchCount; ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began) ++touchesBegan;
    horizontal = Input::GetAxis("Horizontal");
    vertical = Input::GetAxis("Vertical");
    noise = Random::Value();
}

// Clearing lastKeyDown stops heldFrames until another key goes down, even if the old one is still
// held. The axes, touchCount and noise are left out because the next Update overwrites them.
void InputProbe::ResetCounts() {
    updates = keyDowns = keyUps = lastKeyDown = heldFrames = 0;
    buttonDowns = buttonUps = touchesBegan = pointerDowns = pointerClicks = 0;
    lastPress = {0, 0};
}

namespace {

// Static operations on the current world, for `call` with "static": "World".
struct WorldOps {
    // A new active object under the object at `parentPath` ("" for the root); its path.
    static std::string CreateObject(std::string name, std::string parentPath) {
        World& w = World::Current();
        Transform* parent = nullptr;
        // An unknown parent throws instead of falling back to the root. Inactive parents are found
        // too.
        if (!parentPath.empty()) {
            GameObject* p = w.FindIncludingInactive(parentPath);
            if (!p) throw std::runtime_error("no object at \"" + parentPath + "\"");
            parent = &p->transform();
        }
        return w.CreateGameObject(std::move(name), parent)->transform().path();
    }
    // A null object throws, while a type name that is unknown or no component gives false.
    static bool AddComponent(GameObject* object, std::string typeName) {
        if (!object) throw std::runtime_error("no such object");
        return object->AddComponent(typeName) != nullptr;
    }
    static void Destroy(GameObject* object) {
        if (object) World::Current().Destroy(object);
    }
    static int ObjectCount() { return static_cast<int>(World::Current().objectCount()); }
};

}  // namespace

void RegisterAutomationTypes() {
    static std::once_flag once;
    // A concurrent second caller waits here until the first has finished registering.
    std::call_once(once, [] {
        RegisterCoreTypes();
        Class<InputProbe, Component>("InputProbe")
            .Field("updates", &InputProbe::updates)
            .Field("keyDowns", &InputProbe::keyDowns)
            .Field("keyUps", &InputProbe::keyUps)
            .Field("lastKeyDown", &InputProbe::lastKeyDown)
            .Field("heldFrames", &InputProbe::heldFrames)
            .Field("buttonDowns", &InputProbe::buttonDowns)
            .Field("buttonUps", &InputProbe::buttonUps)
            .Field("lastPress", &InputProbe::lastPress)
            .Field("touchesBegan", &InputProbe::touchesBegan)
            .Field("touchCount", &InputProbe::touchCount)
            .Field("horizontal", &InputProbe::horizontal)
            .Field("vertical", &InputProbe::vertical)
            .Field("pointerDowns", &InputProbe::pointerDowns)
            .Field("pointerClicks", &InputProbe::pointerClicks)
            .Field("noise", &InputProbe::noise)
            .Method("ResetCounts", &InputProbe::ResetCounts)
            .StaticField("created", &InputProbe::created);
        Class<WorldOps>("World")
            .StaticMethod("CreateObject", &WorldOps::CreateObject)
            .StaticMethod("AddComponent", &WorldOps::AddComponent)
            .StaticMethod("Destroy", &WorldOps::Destroy)
            .StaticMethod("ObjectCount", &WorldOps::ObjectCount);
    });
}

}  // namespace engine
