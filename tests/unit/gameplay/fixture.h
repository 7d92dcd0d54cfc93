// A headless world with the engine's modules and the game's types, and helpers to run frames
// with input; GameScene1 can be loaded from the real assets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace gameplay_test {

class GameplayWorld : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a scene from the game's assets; the first-frame steps run in the next Frame.
    void LoadScene(const std::string& name);
    // One frame of 1/30 s of real time, after `input` has fed this frame's events.
    void Frame(int count = 1);
    void FrameSeconds(float realSeconds);
    // Runs frames until `done` or `maxFrames`; true when done.
    template <class F>
    bool RunUntil(F done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Pointer input for the next frame, in pixels from the bottom-left.
    void PointerDown(engine::Vector2 at);
    void PointerUp(engine::Vector2 at);
    void PointerMove(engine::Vector2 at);

    std::unique_ptr<engine::World> world;
};

}  // namespace gameplay_test
