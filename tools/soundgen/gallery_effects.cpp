// The target gallery's own sounds: a balloon blown up at a fair stall, and the lapping of a
// pond for the water stages' ambience.
#include <cmath>

#include "tools/soundgen/catalogue.h"

namespace soundgen {

namespace {
double T(std::size_t i) {
    return double(i) / kRate;
}
}  // namespace

Sound Inflate(Rng& rng) {
    // Three pump strokes of breathy air, under a rubbery squeal that rises as the skin fills.
    const double dur = 1.35;
    Mono x(Frames(dur), 0.0);
    Svf air, squeal;
    Osc osc;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double stroke = std::fmod(t, 0.42) / 0.42;
        double puff = std::pow(std::sin(kPi * Clamp01(stroke * 1.3)), 2) * (t < 1.26 ? 1 : 0);
        air.Set(900 + 1400 * stroke, 1.2);
        double fill = Clamp01(t / dur);
        double f = 320 + 520 * fill * fill + 14 * std::sin(kTwoPi * 23 * t);
        squeal.Set(f * 2, 6);
        double tone = 0.5 * osc.Saw(f);
        x[i] = 0.55 * puff * air.Bp(rng.Bipolar()) + 0.22 * puff * (0.4 + fill) * squeal.Bp(tone);
    }
    return FinishOneShot(x, 0.06);
}

Sound WaterLoop(Rng& rng) {
    // Slow swells are sines with whole cycles per loop, so they repeat exactly; the noise does
    // not, so the last part is crossfaded over the first with equal power.
    const double loop = 4.0, fade = 0.8;
    const std::size_t n = Frames(loop), nf = Frames(fade);
    std::vector<double> s(n + nf);
    PinkNoise pink(rng);
    Svf wash, lap;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = T(i);
        double w = kTwoPi * t / loop;
        double swell = 0.6 + 0.25 * std::sin(2 * w + 0.4) + 0.15 * std::sin(5 * w + 2.1);
        wash.Set(300 + 500 * swell, 0.7);
        lap.Set(700 + 900 * swell, 3);
        double p = pink.Next();
        // Small laps against the bank: short bright bursts at random moments.
        double plip = rng.Uniform() < 6.0 / kRate ? rng.Range(0.5, 1.0) : 0;
        s[i] = swell * wash.Lp(p) * 0.9 + 0.25 * swell * lap.Bp(p) + 0.3 * plip * rng.Bipolar();
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = s[i];
        if (i < nf) {
            double u = (double(i) + 0.5) / double(nf);
            v = v * std::sin(0.5 * kPi * u) + s[n + i] * std::cos(0.5 * kPi * u);
        }
        out[i] = float(v);
    }
    return FinishLoop(std::move(out), 1);
}

}  // namespace soundgen
