// Small ready-made GUI components for sandboxes and tools.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"

namespace engine {

// A window in a corner of the 480 x 320 canvas with the frame time and the draw counts.
class FrameStatsWindow : public Behaviour, public GuiListener {
  public:
    std::string title = "Frame";
    Rect rect{8, 8, 132, 52};
    void OnGUI() override;

  private:
    float smoothed_ = 0;
};

// Registers these with the reflection (once).
void RegisterGuiTypes();

}  // namespace engine
