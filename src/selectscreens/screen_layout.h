// What the smaller menu screens share: bars laid against the screen's edges, the keys that
// lead back, and focus moves by position for lists too long to link by hand.
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace windshot {

class ButtonController;
class GenericButton;
struct BackKeyScenes;

namespace select_layout {

// The world y of the screen's lower and upper edge through the main camera (not the safe
// area); {0, 0} without a camera.
struct Edges {
    float bottom = 0;
    float top = 0;
};
Edges ScreenEdges();

// A bottom bar rests on the bottom edge, a top bar's middle on the top edge, the plane hangs
// just under the top bar. Any of them may be missing.
void LayOutAgainstEdges(engine::GameObject* bottomBar, engine::GameObject* topBar,
                        engine::GameObject* plane);
// A dialog parked in the vertical middle of the screen.
void ParkInMiddle(engine::GameObject* dialog);

// The scene the keys of this frame ask for; empty when none (or while a dialog is up: the
// dialog closes first).
std::string BackKeyScene(const BackKeyScenes& keys);

// Moves the focus to the nearest usable button of `controller` in direction (dx, dy),
// preferring buttons in line with `from`. Stays on `from` when there is none. Always true,
// so the navigation does not look for links of its own.
bool FocusNearest(ButtonController* controller, GenericButton* from, float dx, float dy);

}  // namespace select_layout
}  // namespace windshot
