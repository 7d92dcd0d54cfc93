/*
 * Passes the world's graphics and frame hooks on to the static GUI functions, and occupies the
 * renderer's overlay slot from construction to destruction.
 */
#include "engine/gui/gui_system.h"

#include "engine/gui/dev_widgets.h"
#include "engine/gui/gui.h"

namespace engine {

GuiSystem::GuiSystem(Renderer& renderer) : renderer_(renderer) {
    GUI::Init();
    renderer_.SetOverlay(this);
}

GuiSystem::~GuiSystem() {
    // Detached before the GUI shuts down, so the renderer is not left pointing at an object that
    // is going away.
    renderer_.SetOverlay(nullptr);
    GUI::Shutdown();
}

void GuiSystem::InitGraphics() {
    GUI::InitGraphics();
}
void GuiSystem::ShutdownGraphics() {
    GUI::ShutdownGraphics();
}
void GuiSystem::RunFrame(float deltaTime) {
    GUI::RunFrame(deltaTime);
}
void GuiSystem::Draw() {
    GUI::RenderDrawData();
}

GuiSystem& InstallGui(World& world) {
    RegisterGuiTypes();
    // A repeated call returns the system already installed.
    if (auto* existing = world.GetSystem<GuiSystem>()) return *existing;
    Renderer* renderer = world.GetSystem<Renderer>();
    if (!renderer) renderer = &InstallRenderer(world, nullptr);
    return *world.AddSystem(std::make_unique<GuiSystem>(*renderer));
}

}  // namespace engine
