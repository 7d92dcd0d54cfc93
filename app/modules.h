// Which engine modules and game subsystems the application is made of: one place that
// registers every reflected type and installs every world system and every hook that joins
// two modules, so the runner, the screenshot tool and the tests all see the same game.
#pragma once

namespace engine {
class World;
class Window;
}  // namespace engine

namespace windshot {

// Every component type of the engine and the game, before any scene is read. Idempotent.
void RegisterAllTypes();

struct ModuleOptions {
    // No sound device; the automation protocol answers that screenshots are unavailable.
    bool headless = true;
    // The renderer draws here; nullptr: the null renderer (cameras and picking still work).
    engine::Window* window = nullptr;
    // Without it, no renderer and no hooks that need one (tests of the other systems).
    bool renderer = true;
    // The developer overlay (F3) shows from the first frame.
    bool devOverlay = false;
};

// Adds every system to `world` in the order below; the world owns them and destroys them in
// the reverse order (World::RemoveSystems, or the world's end). Call once per world.
void InstallModules(engine::World& world, const ModuleOptions& options);

}  // namespace windshot
