// Tools for checks that drive the game through automation: a component that records the
// input it sees, and world operations callable by name, so a check can build the objects it
// needs even where no scene file holds them.
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

// Counts what reaches components through the input queries, each frame in Update.
class InputProbe : public Component {
  public:
    int updates = 0;
    int keyDowns = 0;  // every key that went down, summed over frames
    int keyUps = 0;
    int lastKeyDown = 0;  // the code of the last key that went down
    int heldFrames = 0;   // frames in which lastKeyDown was held
    int buttonDowns = 0;  // mouse button 0 (or a touch acting as it)
    int buttonUps = 0;
    Vector2 lastPress{0};  // pointer position at the last button press
    int touchesBegan = 0;
    int touchCount = 0;    // touches down this frame
    float horizontal = 0;  // the "Horizontal" axis this frame
    float vertical = 0;
    int pointerDowns = 0;   // presses on this object's colliders (pointer picking)
    int pointerClicks = 0;  // releases over this object after a press on it
    float noise = 0;        // a draw from the random source each frame: shows seeded runs repeat
    static int created;     // probes created since start

    void Awake() override { ++created; }

    void Update() override;
    void OnPointerDown() override { ++pointerDowns; }
    void OnPointerUpAsButton() override { ++pointerClicks; }
    void ResetCounts();
};

// "World.CreateObject", "World.AddComponent", ... and InputProbe. Idempotent.
void RegisterAutomationTypes();

}  // namespace engine
