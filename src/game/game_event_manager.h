// The process-wide hub through which the level screen and the archery controller tell each
// other that a level is initialised, started, paused, resumed or over. Everything is static
// and outlives scene changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/game_event.h"
#include "game/game_states.h"

namespace windshot {

using GameEvent = GameEventList<>;
// The argument is the object that reports itself started (null for the all-started event).
using MonoStartedEvent = GameEventList<engine::Object*>;

class GameEventManager {
  public:
    static inline GameEvent GameStart;
    static inline GameEvent GameOverLost;
    static inline GameEvent BossDefeat;
    static inline GameEvent GameOverWin;
    static inline GameEvent GameInitialize;
    static inline GameEvent GamePause;
    static inline GameEvent GameUnpause;
    static inline MonoStartedEvent MonoStarted;
    static inline MonoStartedEvent MonoAllObjectWaitingHadBeenStarted;

    static inline const std::string GameStateGenerating = "GameStateGenerating";
    static inline const std::string GameStatePlaying = "GameStatePlaying";
    static inline const std::string GameStatePaused = "GameStatePaused";
    static inline const std::string GameStateGameOverLost = "GameStateGameOverLost";
    static inline const std::string GameStateSolving = "GameStateSolving";
    static inline const std::string GameStateGameOverWin = "GameStateGameOverWin";

    static inline std::string state = GameStateGenerating;
    static inline bool dialogIsVisible = false;
    // Game time of the last click that closed or dismissed an in-level dialog.
    static inline float timeSinceLastClick = 0;
    static inline float timeWhenGameActionStarted = 0;
    // Created by the first registration and kept for the whole process.
    static inline std::optional<std::vector<engine::ObjectId>> monoStartedEventObjectsToWaitFor;

    static void TriggerGameStart();
    static void TriggerGameInitialize();
    static void TriggerGamePause();
    static void TriggerGameUnpause();
    static void TriggerBossDefeat();
    static void TriggerGameOverLost();
    static void TriggerGameOverWin();

    // The started-objects barrier. An awaited object that is destroyed before it reports is
    // dropped from the list at the next report or count, as dead subscribers are.
    static void AddMonoObjectStartedToWaitFor(engine::Object* object);
    static void TriggerMonoStartedEvent(engine::Object* object);
    // Objects still awaited and still there (0 when the list was never created).
    static int WaitingObjectCount();

    // Empties the scene-scoped events. BossDefeat, the all-started event, `state` and the
    // wait list stay as they are.
    static void RemoveAllDelegates();
    static void ListDelegates();

    // Back to the state of a fresh process; tests only.
    static void ResetForTesting();
};

// Registers the hub's statics and operations and the GameStates enum. Idempotent.
void RegisterGameEventTypes();

}  // namespace windshot
