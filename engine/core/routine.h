// Routines: C++20 coroutines that wait across frames.
//
//   Routine Blink() {
//       while (true) {
//           co_await WaitForSeconds(0.5f);   // scaled game clock: stands still at scale 0
//           Toggle();
//       }
//   }
//   StartRoutine(Blink());
//
// A routine runs up to its first wait at once when started, then resumes on later frames
// after the frame step. It stops when its owner is deactivated or destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime, Condition, Child } kind = Kind::None;
    double until = 0;                 // GameTime / RealTime: clock value to reach
    std::int64_t frame = 0;           // NextFrame: resume once the frame count passes this
    std::function<bool()> condition;  // Condition
    std::shared_ptr<struct RoutineState> child;  // Child: resume when it is done
};

struct RoutineState {
    std::coroutine_handle<> handle;
    RoutineWait wait;
    bool done = false;
    bool stopped = false;
    std::exception_ptr error;
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};

class Routine {
  public:
    struct promise_type {
        // Not owning: the state owns the coroutine frame, and the frame holds this promise.
        RoutineState* state = nullptr;
        Routine get_return_object() {
            auto s = std::make_shared<RoutineState>();
            s->handle = std::coroutine_handle<promise_type>::from_promise(*this);
            state = s.get();
            return Routine(std::move(s));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    const std::shared_ptr<RoutineState>& state() const { return state_; }

    // Awaiting a routine from another runs it as a child; the parent resumes when it ends.
    bool await_ready();
    template <class P>
    void await_suspend(std::coroutine_handle<P> parent) {
        parent.promise().state->wait = {RoutineWait::Kind::Child, 0, 0, {}, state_};
    }
    void await_resume() {}

  private:
    std::shared_ptr<RoutineState> state_;
};

// Base for the simple awaitables below: suspend and record the wait in the promise.
struct WaitBase {
    RoutineWait wait;
    bool await_ready() const { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        h.promise().state->wait = std::move(wait);
    }
    void await_resume() {}
};

// Resumes on the next frame.
WaitBase NextFrame();
// Resumes once `seconds` of the scaled game clock have passed.
WaitBase WaitForSeconds(float seconds);
// Resumes once `seconds` of real time have passed, whatever the time scale.
WaitBase WaitForRealSeconds(float seconds);
// Resumes on the first frame on which `condition` is true (checked each frame).
WaitBase WaitUntil(std::function<bool()> condition);
WaitBase WaitWhile(std::function<bool()> condition);

// A handle to a started routine, for stopping it.
using RoutineHandle = std::weak_ptr<RoutineState>;

// Resumes a routine once and records its wait; used by the world's scheduler.
void ResumeRoutine(RoutineState& state);

}  // namespace engine
