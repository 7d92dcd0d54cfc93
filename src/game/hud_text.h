// Writing the text of a HUD object, whichever text component it carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace windshot {

// Sets the text of the object's TextLabel or TextMesh; false when it has neither.
bool SetObjectText(engine::GameObject* object, std::string_view text);
// The text shown by the object, or "" when it has no text component.
std::string GetObjectText(engine::GameObject* object);

// Keeps the screen labels below it the same size relative to the screen height and places
// them in the safe area: positions written in the scene are fractions of the safe area, and
// sizes and offsets are pixels on a screen `referenceHeight` pixels high. Labels under an object
// with an Animation are left to it (a clip may drive their size).
class HudLayout : public engine::Behaviour {
  public:
    float referenceHeight = 720;
    // Pixels at the top of the safe area taken by something drawn over the game (a top
    // banner); the labels keep below it. The level screen keeps it up to date.
    static inline float topInsetPixels = 0;
    // Pixels kept free at each side of the safe area (a TV's overscan, where the level
    // screen's options button sits further in).
    static inline float sideInsetPixels = 0;
    void Start() override;
    void LateUpdate() override;
    void Apply();

  private:
    struct Base {
        engine::Ref<engine::Component> label;
        engine::Vector2 position{0};
        engine::Vector2 pixelOffset{0};
        float fontSize = 0;
    };
    std::vector<Base> bases_;
    engine::Rect appliedFor_{-1, -1, -1, -1};
    int appliedHeight_ = -1;
    float appliedInset_ = -1;
    float appliedSideInset_ = -1;
};

// Shows the level's running total ("TOTAL 27") on its own label.
class TotalScoreLabel : public engine::Behaviour {
  public:
    std::string prefix = "TOTAL ";
    void LateUpdate() override;
};

// Shows which arrow is being shot ("ARROW 2/3") on its own label; empty once they are spent.
class ArrowCountLabel : public engine::Behaviour {
  public:
    std::string prefix = "ARROW ";
    void LateUpdate() override;
};

// Shows its label only while the level in play has at least `arrow` arrows, so a HUD can hold
// score slots for the longest level and a three-arrow level shows three.
class ArrowScoreSlot : public engine::Behaviour {
  public:
    int arrow = 1;
    void LateUpdate() override;
};

}  // namespace windshot
