// Ease curves: each maps progress 0..1 to 0..1 (Back and Elastic overshoot in between).
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    Spring,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::EaseInOutElastic) + 1;

// The eased progress; `t` is clamped to 0..1, and the end points are exact.
float Evaluate(Ease ease, float t);
// "linear", "spring", "easeOutExpo", ... (case-insensitive). False for an unknown name.
bool ParseEase(std::string_view name, Ease& out);
// The canonical name ("easeInOutBack").
const char* EaseName(Ease ease);

}  // namespace engine
