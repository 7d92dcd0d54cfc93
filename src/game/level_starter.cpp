/*
 * Drives a level scene through events: Start raises game start and then initialize, and a win
 * saves the total, shows it and, after a wait, starts another level on the same GameController.
 * LevelManager::levelNo carries the current level between these steps.
 */
#include "game/level_starter.h"

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/data/scene_manager.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "progress/level_manager.h"

namespace windshot {

using engine::Str;

void StandaloneLevelStarter::Awake() {
    // Removing first keeps a repeated Awake from subscribing twice, which would handle each win
    // twice.
    GameEventManager::GameOverWin.Remove(this, &StandaloneLevelStarter::OnLevelWon);
    GameEventManager::GameOverWin.Add(this, &StandaloneLevelStarter::OnLevelWon);
}

void StandaloneLevelStarter::Start() {
    GameEventManager::TriggerGameStart();
    GameEventManager::TriggerGameInitialize();
}

void StandaloneLevelStarter::OnLevelWon() {
    GameController* controller = GameController::Find();
    if (!controller) return;
    const int total = controller->GetTotalScore();
    LevelManager::SaveIfHighScore(LevelManager::levelNo, total);
    controller->ShowMessage(Str("TOTAL ", total));
    engine::Log::Info(
        Str("StandaloneLevelStarter::OnLevelWon level ", LevelManager::levelNo, " total ", total));
    if (!advanceToNextLevel) return;
    // The values go in as parameters because a coroutine keeps copies of those, while captures
    // would die with the temporary lambda.
    StartRoutine([](StandaloneLevelStarter* self, float wait) -> engine::Routine {
        co_await engine::WaitForRealSeconds(wait);
        self->StartNextLevel();
    }(this, secondsBeforeNextLevel));
}

void StandaloneLevelStarter::StartNextLevel() {
    GameController* controller = GameController::Find();
    if (!controller) return;
    int next = LevelManager::levelNo + 1;
    // Past the scene's last level, play its first again: later scenes are not built yet.
    const std::string& scene = engine::SceneManager::activeSceneName();
    // If a scene holds levels 11 to 20, winning 20 gives 21, whose scene differs, so play returns
    // to 11.
    if (LevelManager::GetGameSceneName(next) != scene) next -= 10;
    if (next < 1) next = 1;
    LevelManager::levelNo = next;
    controller->StartLevel(next);
}

}  // namespace windshot
