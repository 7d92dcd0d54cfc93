// Starts the scene's level when the scene is opened on its own, and moves on to the next level
// when one ends, standing in for the level screen until that screen exists. It raises the
// hub's events exactly as the level screen does: GameStart, then GameInitialize.
#pragma once

#include "engine/core/behaviour.h"

namespace windshot {

class StandaloneLevelStarter : public engine::Behaviour {
  public:
    // Seconds (real time) the result stays on screen before the next level starts.
    float secondsBeforeNextLevel = 3;
    bool advanceToNextLevel = true;

    void Awake() override;
    void Start() override;
    void OnLevelWon();
    void StartNextLevel();
};

}  // namespace windshot
