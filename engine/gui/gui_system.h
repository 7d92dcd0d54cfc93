// The immediate-mode GUI as a world system: it sets the GUI up and draws it as the renderer's
// overlay pass. Installed after the renderer (app/modules.cpp), so it goes first, while the
// GL context is still there.
#pragma once

#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace engine {

class GuiSystem : public System, public RenderOverlay {
  public:
    explicit GuiSystem(Renderer& renderer);
    ~GuiSystem() override;

    void InitGraphics() override;
    void ShutdownGraphics() override;
    void RunFrame(float deltaTime) override;
    void Draw() override;

  private:
    Renderer& renderer_;
};

// Registers the GUI's types and adds the GUI to the world (once), over the world's renderer;
// a world without one gets the null renderer first.
GuiSystem& InstallGui(World& world);

}  // namespace engine
