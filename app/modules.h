// Which engine modules and game subsystems the application is made of: one place that
// registers every reflected type and installs every world system, so the runner, the asset
// check and the tests all see the same game.
#pragma once

#include <memory>

namespace engine {
class World;
class AudioSystem;
class NetSystem;
class AdSystem;
}  // namespace engine

namespace windshot {

// Every component type of the engine and the game, before any scene is read. Idempotent.
void RegisterAllTypes();

// The systems a running game needs; destroyed with the runner before the world clears.
struct InstalledModules {
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::NetSystem> net;
    std::unique_ptr<engine::AdSystem> ads;
    InstalledModules();
    InstalledModules(InstalledModules&&) noexcept;
    InstalledModules& operator=(InstalledModules&&) noexcept;
    ~InstalledModules();
};

InstalledModules InstallModules(engine::World& world, bool headless);
// After the world is cleared: releases what InstallModules set up.
void UninstallModules(engine::World& world, InstalledModules& modules);

}  // namespace windshot
