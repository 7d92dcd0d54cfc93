// Runs frames of the world: the free-running loop and automation's `step` share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {
class World;
class Window;
}  // namespace engine

namespace windshot {

class FrameDriver {
  public:
    FrameDriver(engine::World& world, bool headless) : world_(world), headless_(headless) {}

    // One frame: input edges reset, `afterNewInputFrame` (queued scripted input), then the
    // world's frame. A headless frame lasts `headlessStep` seconds; a windowed one the real
    // time since the last frame, paced to the target frame rate.
    void Run(double headlessStep);

    std::function<void()> afterNewInputFrame;
    // Polled each frame for input, resizing and closing (nullptr when headless).
    engine::Window* window = nullptr;
    std::int64_t count() const { return count_; }
    bool headless() const { return headless_; }

  private:
    engine::World& world_;
    bool headless_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::int64_t count_ = 0;
};

}  // namespace windshot
