/*
 * Places menu objects in world space against the visible screen and turns key presses into scene
 * names or focus moves. ScreenEdges asks the camera at the moment of the call and the layout
 * helpers build on its answer, so a camera fitted afterwards leaves the objects where they were.
 * The key and focus helpers keep no state of their own; they read the dialog flag, the input and
 * the controller's button list.
 */
#include "selectscreens/screen_layout.h"

#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "selectscreens/select_screens.h"
#include "ui/button_controller.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"
#include "ui/ui_common.h"

namespace windshot::select_layout {

using namespace engine;

Edges ScreenEdges() {
    Camera* camera = Camera::main();
    if (!camera) camera = MainCameraForCreation();
    if (!camera) return {};
    Edges e;
    e.bottom = camera->ScreenToWorldPoint({0, 0, 0}).y;
    e.top = camera->ScreenToWorldPoint({0, static_cast<float>(Screen::height()), 0}).y;
    return e;
}

// With edges at -5 and 5, bars of half height 0.5 and a plane of half height 3, the bottom bar
// goes to -4.5, the top bar to 5 and the plane to 1.5, its upper edge meeting the top bar's lower
// edge at 4.5.
void LayOutAgainstEdges(GameObject* bottomBar, GameObject* topBar, GameObject* plane) {
    Edges e = ScreenEdges();
    SetWorldY(bottomBar, e.bottom + HalfExtents(bottomBar).y);
    SetWorldY(topBar, e.top);
    SetWorldY(plane, e.top - (HalfExtents(topBar).y + HalfExtents(plane).y));
}

void ParkInMiddle(GameObject* dialog) {
    Edges e = ScreenEdges();
    SetWorldY(dialog, e.top + (e.bottom - e.top) * 0.5f);
}

// An empty entry switches its key off. When several keys go down in one frame, the first test that
// matches decides.
std::string BackKeyScene(const BackKeyScenes& keys) {
    if (GenericDialogController::isDialogVisible) return {};
    if (!keys.escape.empty() && Input::GetKeyDown(KeyCode::Escape)) return keys.escape;
    if (!keys.padB.empty() && Input::GetKeyDown(KeyCode::JoystickButton1)) return keys.padB;
    if (!keys.bButton.empty() && Input::GetButtonDown("BButton")) return keys.bButton;
    if (!keys.homeOrMenu.empty() &&
        (Input::GetKeyDown(KeyCode::Home) || Input::GetKeyDown(KeyCode::Menu)))
        return keys.homeOrMenu;
    return {};
}

bool FocusNearest(ButtonController* controller, GenericButton* from, float dx, float dy) {
    // The one case that answers false: there is nothing to move from or in.
    if (!controller || !from) return false;
    const Vector3 p = from->transform().position();
    GenericButton* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (auto& ref : controller->listOfButtons) {
        GenericButton* b = ref.get();
        if (!b || b == from || !b->gameObject()->activeInHierarchy() || !b->IsEnabled()) continue;
        const Vector3 q = b->transform().position();
        const float along = (q.x - p.x) * dx + (q.y - p.y) * dy;
        // Drops buttons behind the start or level with it, so small differences in position do not
        // count as a step.
        if (along <= 0.05f) continue;
        const float across = std::fabs((q.x - p.x) * dy - (q.y - p.y) * dx);
        // A button in line wins over a nearer one off to the side.
        const float score = along + 3 * across;
        // Going right from (0, 0), a button at (3, 0) scores 3 and one at (1, 1) scores 1 + 3 = 4,
        // so the farther one in line wins. On a tie the earlier button in the list stays.
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (!best) best = from;
    controller->activeButton = best;
    best->Highlight();
    return true;
}

}  // namespace windshot::select_layout
