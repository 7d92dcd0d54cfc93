/*
 * Turns linear progress into eased progress and converts curves to and from their names. Evaluate
 * treats the enum as a grid: after Linear and Spring come families of three, so the number alone
 * gives the family and its in, out or in-out form. Shape derives the three forms from one ease-in
 * function, except where Back and Elastic have an in-out formula of their own. The order of the
 * Ease enum is therefore shared by Evaluate and the name table.
 */
#include "engine/tween/ease.h"

#include <cctype>
#include <cmath>

#include "engine/math/math.h"

namespace engine {
namespace {

// Indexed by the enum's value, so a new curve needs its name at the same position here as in Ease.
constexpr const char* kNames[kEaseCount] = {
    "linear",         "spring",           "easeInQuad",     "easeOutQuad",     "easeInOutQuad",
    "easeInCubic",    "easeOutCubic",     "easeInOutCubic", "easeInQuart",     "easeOutQuart",
    "easeInOutQuart", "easeInQuint",      "easeOutQuint",   "easeInOutQuint",  "easeInSine",
    "easeOutSine",    "easeInOutSine",    "easeInExpo",     "easeOutExpo",     "easeInOutExpo",
    "easeInCirc",     "easeOutCirc",      "easeInOutCirc",  "easeInBack",      "easeOutBack",
    "easeInOutBack",  "easeInBounce",     "easeOutBounce",  "easeInOutBounce", "easeInElastic",
    "easeOutElastic", "easeInOutElastic",
};

// Back overshoot: about 10% past the end.
constexpr float kBack = 1.70158f;

// The added constants are the low points between hops, and neighbouring pieces meet at 1. For t =
// 0.5 the second piece applies: t becomes about -0.0455, and 7.5625 * t * t + 0.75 gives about
// 0.766.
float OutBounce(float t) {
    // Four parabolic hops, each a fraction of the last.
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1 / d) return k * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

// The three shapes of each power curve, from its ease-in form.
template <class In>
float Shape(int form, float t, In in) {
    // Out is the ease-in turned end for end; in-out plays each at half size. With x * x, t = 0.25
    // gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
    switch (form) {
        case 0:
            return in(t);
        case 1:
            return 1 - in(1 - t);
        default:
            return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
    }
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    // The ends return early because several formulas only come close to 0 and 1 there.
    if (t == 0) return 0;
    if (t == 1) return 1;
    const int index = static_cast<int>(ease);
    if (ease == Ease::Linear) return t;
    if (ease == Ease::Spring) {
        // A damped wobble that settles on the end.
        float s = std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t;
        return s * (1 + 1.2f * (1 - t));
    }
    // EaseInOutExpo is number 19, so 17 / 3 picks family 5 and 17 % 3 picks form 2. This holds
    // only while each family keeps its in, out, in-out order.
    const int family = (index - 2) / 3;
    const int form = (index - 2) % 3;
    switch (family) {
        case 0:
            return Shape(form, t, [](float x) { return x * x; });
        case 1:
            return Shape(form, t, [](float x) { return x * x * x; });
        case 2:
            return Shape(form, t, [](float x) { return x * x * x * x; });
        case 3:
            return Shape(form, t, [](float x) { return x * x * x * x * x; });
        case 4:
            return Shape(form, t, [](float x) { return 1 - std::cos(x * kPi / 2); });
        case 5:
            return Shape(form, t,
                         [](float x) { return x == 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); });
        case 6:
            return Shape(form, t, [](float x) { return 1 - std::sqrt(1 - x * x); });
        case 7:
            if (form == 2) {
                // Shape would halve the overshoot along with each half of the curve. The larger
                // constant makes up for that and keeps it near 10%.
                constexpr float c = kBack * 1.525f;
                return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                                : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
            }
            return Shape(form, t, [](float x) { return (kBack + 1) * x * x * x - kBack * x * x; });
        case 8:
            // Bounce is defined by its ease-out, so it is mirrored into an ease-in here and
            // Shape's form 1 mirrors it back.
            return Shape(form, t, [](float x) { return 1 - OutBounce(1 - x); });
        default: {
            if (form == 2) {
                // The in-out form has a longer wave than the single forms, and both halves reach
                // 0.5 at the middle.
                constexpr float c = 2 * kPi / 4.5f;
                return t < 0.5f
                           ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                           : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 +
                                 1;
            }
            constexpr float c = 2 * kPi / 3;
            return Shape(form, t, [](float x) {
                if (x == 0 || x == 1) return x;
                return -std::pow(2.0f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * c);
            });
        }
    }
}

bool ParseEase(std::string_view name, Ease& out) {
    for (int i = 0; i < kEaseCount; ++i) {
        std::string_view candidate = kNames[i];
        // Equal lengths are needed before the loop below, which indexes both strings with one
        // counter. On failure `out` is left as it was.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c)
            same = std::tolower(static_cast<unsigned char>(name[c])) ==
                   std::tolower(static_cast<unsigned char>(candidate[c]));
        if (same) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

const char* EaseName(Ease ease) {
    int i = static_cast<int>(ease);
    // A number outside the enum reads as "linear" instead of running off the table.
    return i >= 0 && i < kEaseCount ? kNames[i] : "linear";
}

}  // namespace engine
