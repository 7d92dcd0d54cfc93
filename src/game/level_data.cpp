/*
 * Points a level at its main target, keeping the old one when none is found.
 */
#include "game/level_data.h"

#include "game/target_hit_handler.h"

namespace windshot {

void LevelData::SetupMainTarget() {
    if (auto* range = gameObject()->GetComponentInChildren<TargetRange>(true))
        mainTarget = range->gameObject();
}

}  // namespace windshot
