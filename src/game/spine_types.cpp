/*
 * Runs the event, progress and audio registrations a single time; threads that call during the
 * first run wait for it.
 */
#include "game/spine_types.h"

#include <mutex>

#include "audio/sound_fx_manager.h"
#include "game/game_event_manager.h"
#include "progress/level_manager.h"

namespace windshot {

void RegisterGameSpineTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterGameEventTypes();
        RegisterProgressTypes();
        RegisterGameAudioTypes();
    });
}

}  // namespace windshot
