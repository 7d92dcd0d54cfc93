/*
 * Raises the hub's events by running the matching subscriber list inside the call, so the handlers
 * have finished when a trigger returns. The start, lost and won triggers store the new state
 * first, so their handlers read the value that belongs to the event. A second path counts objects
 * in: registrations fill a wait list, reports shorten it, and a report that leaves it empty raises
 * the all-started event.
 */
#include "game/game_event_manager.h"

#include <algorithm>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace windshot {

namespace {
float GameTimeNow() {
    // Without a current world the time is 0, so a level start can be triggered outside a scene.
    return engine::World::HasCurrent() ? engine::Time::time() : 0.0f;
}

// An object destroyed before it reported never will; waiting for it would hold the barrier
// shut for the rest of the process. Null registrations are kept: a null report answers them.
void DropGone(std::vector<engine::ObjectId>& list) {
    // An empty id tests false and stays: {A, null, B} with B destroyed becomes {A, null}.
    std::erase_if(list, [](engine::ObjectId id) { return id && !engine::Object::FromId(id); });
}
}  // namespace

void GameEventManager::TriggerGameStart() {
    state = GameStatePlaying;
    timeWhenGameActionStarted = GameTimeNow();
    GameStart.Invoke();
}

void GameEventManager::TriggerGameInitialize() {
    GameInitialize.Invoke();
}
// Pausing and resuming only run their handlers; `state` is not written here.
void GameEventManager::TriggerGamePause() {
    GamePause.Invoke();
}
void GameEventManager::TriggerGameUnpause() {
    GameUnpause.Invoke();
}
void GameEventManager::TriggerBossDefeat() {
    BossDefeat.Invoke();
}

void GameEventManager::TriggerGameOverLost() {
    state = GameStateGameOverLost;
    GameOverLost.Invoke();
}

void GameEventManager::TriggerGameOverWin() {
    state = GameStateGameOverWin;
    GameOverWin.Invoke();
}

void GameEventManager::AddMonoObjectStartedToWaitFor(engine::Object* object) {
    // Only an absent list is created; emplace on an existing one would throw away the objects
    // gathered so far.
    if (!monoStartedEventObjectsToWaitFor) monoStartedEventObjectsToWaitFor.emplace();
    monoStartedEventObjectsToWaitFor->push_back(object ? object->id() : engine::ObjectId{});
}

void GameEventManager::TriggerMonoStartedEvent(engine::Object* object) {
    // Handlers run before the list is examined, so one that registers another live object here
    // keeps the barrier shut.
    MonoStarted.Invoke(object);
    // An absent list reads as empty: a report before any registration releases the barrier.
    if (monoStartedEventObjectsToWaitFor) {
        auto& list = *monoStartedEventObjectsToWaitFor;
        DropGone(list);
        engine::ObjectId id = object ? object->id() : engine::ObjectId{};
        auto it = std::find(list.begin(), list.end(), id);
        // One entry goes per report, so an object registered twice must report twice: {A, A}
        // becomes {A} and the barrier stays shut.
        if (it != list.end()) list.erase(it);
        // A report that matches nothing also gets this far, so while the list is empty further
        // reports raise the event again.
        if (!list.empty()) return;
    }
    MonoAllObjectWaitingHadBeenStarted.Invoke(nullptr);
}

int GameEventManager::WaitingObjectCount() {
    // Pruning can bring the count to 0 without raising the all-started event; that still takes a
    // report.
    if (monoStartedEventObjectsToWaitFor) DropGone(*monoStartedEventObjectsToWaitFor);
    return monoStartedEventObjectsToWaitFor
               ? static_cast<int>(monoStartedEventObjectsToWaitFor->size())
               : 0;
}

void GameEventManager::RemoveAllDelegates() {
    // Invoke walks a copy, so a handler may call this, and live subscribers later in that copy are
    // still called.
    GameUnpause.Clear();
    GamePause.Clear();
    GameInitialize.Clear();
    GameOverWin.Clear();
    GameOverLost.Clear();
    GameStart.Clear();
    MonoStarted.Clear();
    dialogIsVisible = false;
}

void GameEventManager::ListDelegates() {
    auto labels = GameInitialize.Labels();
    engine::Log::Info(engine::Str("GameEventManager::ListDelegates GameInitialize has ",
                                  labels.size(), " subscriber(s)"));
    for (auto& l : labels)
        engine::Log::Info("GameEventManager::ListDelegates " + l);
}

void GameEventManager::ResetForTesting() {
    for (GameEvent* e : {&GameStart, &GameOverLost, &BossDefeat, &GameOverWin, &GameInitialize,
                         &GamePause, &GameUnpause})
        e->Clear();
    MonoStarted.Clear();
    MonoAllObjectWaitingHadBeenStarted.Clear();
    state = GameStateGenerating;
    dialogIsVisible = false;
    timeSinceLastClick = 0;
    timeWhenGameActionStarted = 0;
    monoStartedEventObjectsToWaitFor.reset();
}

void RegisterGameEventTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Class;
        // The numbers repeat those in game_states.h by hand, so a changed enumerator must be
        // changed here too.
        engine::Enum<GameStates>("GameStates", {{"menu", 0}, {"game", 1}, {"gameOver", 2}});
        using M = GameEventManager;
        Class<GameEventManager>("GameEventManager")
            .StaticField("state", &M::state)
            .StaticField("dialogIsVisible", &M::dialogIsVisible)
            .StaticField("timeSinceLastClick", &M::timeSinceLastClick)
            .StaticField("timeWhenGameActionStarted", &M::timeWhenGameActionStarted)
            .StaticMethod("TriggerGameStart", &M::TriggerGameStart)
            .StaticMethod("TriggerGameInitialize", &M::TriggerGameInitialize)
            .StaticMethod("TriggerGamePause", &M::TriggerGamePause)
            .StaticMethod("TriggerGameUnpause", &M::TriggerGameUnpause)
            .StaticMethod("TriggerBossDefeat", &M::TriggerBossDefeat)
            .StaticMethod("TriggerGameOverLost", &M::TriggerGameOverLost)
            .StaticMethod("TriggerGameOverWin", &M::TriggerGameOverWin)
            .StaticMethod("AddMonoObjectStartedToWaitFor", &M::AddMonoObjectStartedToWaitFor)
            .StaticMethod("TriggerMonoStartedEvent", &M::TriggerMonoStartedEvent)
            .StaticMethod("WaitingObjectCount", &M::WaitingObjectCount)
            .StaticMethod("RemoveAllDelegates", &M::RemoveAllDelegates)
            .StaticMethod("ListDelegates", &M::ListDelegates);
    });
}

}  // namespace windshot
