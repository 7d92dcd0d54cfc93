// The hooks that join two modules, installed with the world's systems (app/modules.cpp).
#pragma once

#include "app/modules.h"
#include "engine/core/world.h"

namespace engine {
class Renderer;
}

namespace windshot {

// The automation protocol's screenshots and screen points through the renderer, pointer
// picking through the cameras, the joysticks and the developer overlay drawn by the GUI. It
// is installed after every system it calls, so it is the first to go and no hook outlives
// what it reaches. Without a renderer it sets nothing.
class ModuleHooks : public engine::System {
  public:
    ModuleHooks(engine::World& world, engine::Renderer* renderer, const ModuleOptions& options);
    ~ModuleHooks() override;

  private:
    engine::World& world_;
    bool installed_ = false;
};

}  // namespace windshot
