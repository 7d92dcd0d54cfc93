/*
 * Advances coroutines one step at a time and builds the objects they wait on. Each resume runs the
 * body to its next co_await, which stores the new wait in the shared RoutineState, or to its end,
 * which sets done.
 */
#include "engine/core/routine.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

void ResumeRoutine(RoutineState& state) {
    if (state.done || state.stopped || !state.handle) return;
    // Cleared before resuming, because the body writes its next wait during resume().
    state.wait = {};
    state.handle.resume();
    if (state.error) {
        try {
            std::rethrow_exception(state.error);
        } catch (const std::exception& e) {
            Log::Error(Str("Routine failed: ", e.what()));
        } catch (...) {
            Log::Error("Routine failed");
        }
        // The exception ends here, so a parent awaiting this routine carries on normally.
        state.error = nullptr;
        state.done = true;
    }
}

bool Routine::await_ready() {
    if (!state_) return true;
    ResumeRoutine(*state_);  // a child runs up to its first wait at once
    // True means the child finished without waiting, so the parent continues without suspending.
    return state_->done;
}

namespace {
WaitBase Make(RoutineWait::Kind kind, double until = 0) {
    WaitBase w;
    w.wait.kind = kind;
    w.wait.until = until;
    w.wait.frame = World::HasCurrent() ? World::Current().clock().frameCount : 0;
    return w;
}
}  // namespace

WaitBase NextFrame() {
    return Make(RoutineWait::Kind::NextFrame);
}

WaitBase WaitForSeconds(float seconds) {
    // The deadline is fixed at the call, not at the co_await: at time 10, 0.5 seconds gives 10.5.
    return Make(RoutineWait::Kind::GameTime, World::Current().clock().time + seconds);
}

WaitBase WaitForRealSeconds(float seconds) {
    return Make(RoutineWait::Kind::RealTime,
                World::Current().clock().realtimeSinceStartup + seconds);
}

WaitBase WaitUntil(std::function<bool()> condition) {
    WaitBase w = Make(RoutineWait::Kind::Condition);
    w.wait.condition = std::move(condition);
    return w;
}

WaitBase WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

}  // namespace engine
