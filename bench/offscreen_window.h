// The offscreen window the drawing benchmarks share; without offscreen GL the benchmark is
// skipped with the reason, not failed.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/render/window.h"

namespace bench {

inline std::unique_ptr<engine::Window> OpenOffscreenWindow(benchmark::State& state,
                                                           int width = 1280, int height = 720) {
    auto window = std::make_unique<engine::Window>();
    engine::WindowOptions o;
    o.offscreen = true;
    o.width = width;
    o.height = height;
    if (std::string error; !window->Open(o, error)) {
        state.SkipWithError(("no offscreen GL: " + error).c_str());
        return nullptr;
    }
    return window;
}

}  // namespace bench
