// What the screen suites (menus, worlds, select screens) share: frames at 30 a second with the
// input moved on, a key tapped over two frames, the errors of a scene load reported, and an ad
// routing that records the interstitials asked for.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "ui/screen_controller.h"

namespace screentest {

inline void StepFrames(engine::World& world, int n) {
    for (int i = 0; i < n; ++i) {
        world.Frame(1.0 / 30);
        engine::Input::NewFrame();
    }
}

// Down for one frame, up for the next.
inline void TapKey(engine::World& world, engine::KeyCode key) {
    engine::Input::FeedKey(key, true);
    StepFrames(world, 1);
    engine::Input::FeedKey(key, false);
    StepFrames(world, 1);
}

inline void ReportLoadErrors(const std::vector<engine::LoadError>& errors) {
    for (const engine::LoadError& e : errors)
        ADD_FAILURE() << e.ToString();
}

// Records what the screens ask of the ads; an interstitial is "open" while `open` is set.
struct RecordingRouting : windshot::AdRouting {
    std::vector<bool> interstitials;  // the ignore-pacing flag of each request
    bool open = false;
    void ShowInterstitial(windshot::ScreenController&, bool ignore) override {
        interstitials.push_back(ignore);
    }
    bool IsInterstitialOpen(windshot::ScreenController&) override { return open; }
};

}  // namespace screentest
