/*
 * Joins the automation protocol, physics picking and the joysticks to the renderer and GUI by
 * handing callbacks to setters when a ModuleHooks is constructed, and takes them back when it is
 * destroyed. A flag set at the end of construction tells the destructor whether there is anything
 * to undo.
 */
#include "app/module_hooks.h"

#include <string>
#include <vector>

#include "engine/automation/automation.h"
#include "engine/gui/gui.h"
#include "engine/joystick/joystick.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"

namespace windshot {

ModuleHooks::ModuleHooks(engine::World& world, engine::Renderer* renderer,
                         const ModuleOptions& options)
    : world_(world) {
    using namespace engine;
    if (!renderer) return;
    // Headless there is no picture: the protocol then says screenshots are unavailable.
    if (renderer->hasGL())
        Automation::SetScreenshotHook([renderer](const std::string& path) -> std::string {
            // An empty result means the screenshot was saved; otherwise it is the reason. The
            // lambda keeps the bare renderer pointer, so the hook must be cleared before the
            // renderer goes.
            std::string error;
            return renderer->SaveScreenshot(path, error) ? std::string() : error;
        });
    Automation::SetScreenPointHook(&ScreenPointOf);
    // Pointer picking: every camera under the pointer, the top one first.
    if (auto* physics = world.GetSystem<PhysicsWorld>())
        physics->SetPickRaysProvider([](Vector2 p) {
            std::vector<PickRay> rays;
            for (const CameraRay& c : CameraRaysThrough(p))
                rays.push_back({c.ray, c.maxDistance, c.layerMask});
            return rays;
        });
    SetJoystickPainter(&GUI::JoystickOverlay());
    GUI::SetOverlayVisible(options.devOverlay);
    installed_ = true;
}

ModuleHooks::~ModuleHooks() {
    using namespace engine;
    if (!installed_) return;
    GUI::SetOverlayVisible(false);
    // Cleared only while it is still the GUI's overlay, so a painter set by someone else since
    // then stays.
    if (GetJoystickPainter() == &GUI::JoystickOverlay()) SetJoystickPainter(nullptr);
    if (auto* physics = world_.GetSystem<PhysicsWorld>()) physics->SetPickRaysProvider({});
    Automation::SetScreenPointHook({});
    Automation::SetScreenshotHook({});
}

}  // namespace windshot
