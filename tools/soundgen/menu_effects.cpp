// The menus' own sounds: a padlock springing open, for a level bought with carrots.
#include <cmath>

#include "tools/soundgen/catalogue.h"

namespace soundgen {

namespace {
double T(std::size_t i) {
    return double(i) / kRate;
}
}  // namespace

Sound Unlock(Rng& rng) {
    // Two rattles of the shackle, the snap of the lock and a rising shimmer of little bells
    // while it swells and fades.
    Mono x(Frames(1.5), 0.0);
    auto knock = [&](double at, double hz, double gain) {
        Osc ring, body;
        Svf click(3800, 1.4);
        std::size_t from = Frames(at);
        for (std::size_t i = 0; from + i < x.size() && i < Frames(0.25); ++i) {
            double t = T(i);
            x[from + i] += gain * (0.5 * Strike(t, 0.0005, 0.035) * ring.Sine(hz) +
                                   0.35 * Strike(t, 0.0008, 0.02) * body.Sine(hz * 0.53) +
                                   0.4 * Strike(t, 0.0002, 0.004) * click.Bp(rng.Bipolar()));
        }
    };
    knock(0.0, 2300, 0.6);
    knock(0.09, 2150, 0.55);
    knock(0.2, 2450, 0.5);
    knock(0.31, 1650, 1.0);  // the snap
    const double midi[] = {79, 83, 86, 91, 95};
    for (int k = 0; k < 5; ++k) {
        Osc bell, partial;
        double at = 0.36 + 0.06 * k, hz = MidiHz(midi[k]);
        std::size_t from = Frames(at);
        for (std::size_t i = 0; from + i < x.size(); ++i) {
            double t = T(i);
            x[from + i] +=
                0.22 * Strike(t, 0.002, 0.35) * (bell.Sine(hz) + 0.3 * partial.Sine(hz * 2.76));
        }
    }
    AddReverb(x, 0.5, 0.5, 0.2, 0.4);
    return FinishOneShot(x, 0.05);
}

}  // namespace soundgen
