// The base of the game's own components: a component with scheduled calls and routines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

class Behaviour : public Component {
  public:
    // Calls the registered operation `method` (no arguments) after `delay` seconds of game
    // time, then every `repeatRate` seconds if that is positive. Unknown names are logged.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    // The same for a piece of code; `name` lets CancelInvoke/IsInvoking find it.
    void Schedule(std::function<void()> call, float delay, std::string name = {});
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
};

}  // namespace engine
