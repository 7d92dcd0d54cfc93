// One level's configuration inside a level scene. The object that carries it is shown only
// while its level is played, with the level's targets below it.
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace windshot {

class LevelData : public engine::Behaviour {
  public:
    int numberOfArrows = 3;
    // Its sign is rolled at level start; shown divided by 100.
    float windSpeed = 0;
    std::string weatherCondition = "CLEAR";
    float gravity = -9.8f;
    bool useTimer = false;
    engine::Ref<engine::GameObject> mainTarget;

    // mainTarget = the first object at or below this one that carries a TargetRange.
    void SetupMainTarget();
};

}  // namespace windshot
