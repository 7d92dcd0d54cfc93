// The game's sound effects. Each renders a dry mono signal in seconds-based loops,
// adds a short room where it helps, and is finished (DC, fades, -1 dBFS peak).
#include <algorithm>
#include <cmath>

#include "tools/soundgen/catalogue.h"

namespace soundgen {

namespace {

Mono Silence(double seconds) {
    return Mono(Frames(seconds), 0.0);
}
double T(std::size_t i) {
    return double(i) / kRate;
}

// A decaying sine whose pitch falls from start to end: thumps and kicks.
void AddThump(Mono& x, double at, double startHz, double endHz, double sweepTau, double tau,
              double gain) {
    Osc osc;
    std::size_t from = Frames(at);
    std::size_t len = Frames(tau * 8);
    x.resize(std::max(x.size(), from + len), 0.0);
    for (std::size_t i = 0; i < len; ++i) {
        double t = T(i);
        double f = endHz + (startHz - endHz) * std::exp(-t / sweepTau);
        x[from + i] += gain * Strike(t, 0.002, tau) * osc.Sine(f);
    }
}

// A sum of decaying partials (ratio to the fundamental, level, decay time).
struct Partial {
    double ratio, level, tau;
};
void AddModes(Mono& x, double at, double hz, std::initializer_list<Partial> partials, double gain,
              double detuneHz = 0, double attack = 0.001) {
    std::size_t from = Frames(at);
    for (const Partial& p : partials) {
        for (int side = 0; side < (detuneHz > 0 ? 2 : 1); ++side) {
            double f = hz * p.ratio + (side ? detuneHz : -detuneHz);
            if (f >= 0.45 * kRate) continue;
            Osc osc(0.25 * side);
            double level = p.level * (detuneHz > 0 ? 0.5 : 1.0);
            std::size_t len = Frames(p.tau * 9 + attack);
            x.resize(std::max(x.size(), from + len), 0.0);
            for (std::size_t i = 0; i < len; ++i)
                x[from + i] += gain * level * Strike(T(i), attack, p.tau) * osc.Sine(f);
        }
    }
}

// A burst of filtered noise (band-pass centre, Q) with a strike envelope.
void AddNoiseBurst(Mono& x, Rng& rng, double at, double hz, double q, double attack, double tau,
                   double gain) {
    Svf bp(hz, q);
    std::size_t from = Frames(at);
    std::size_t len = Frames(attack + tau * 8);
    x.resize(std::max(x.size(), from + len), 0.0);
    for (std::size_t i = 0; i < len; ++i)
        x[from + i] += gain * Strike(T(i), attack, tau) * bp.Bp(rng.Bipolar());
}

// A bright chime: slightly inharmonic partials, beating pairs for shimmer.
void AddChime(Mono& x, double at, double hz, double gain, double length = 1) {
    AddModes(x, at, hz,
             {{1, 1, 0.55 * length},
              {2.0, 0.35, 0.3 * length},
              {3.01, 0.18, 0.16 * length},
              {4.18, 0.1, 0.09 * length},
              {5.43, 0.06, 0.05 * length}},
             gain, 1.3, 0.0015);
}

}  // namespace

Sound BowDraw(Rng& rng) {
    // Stick-slip impulses of the string and limbs, getting faster as the tension rises,
    // ring wooden body resonances; a faint tension tone and stretch noise rise with it.
    const double pull = 0.8;
    Mono x = Silence(0.95);
    Svf body[3] = {{310, 12}, {760, 16}, {1850, 18}};
    Svf stretch, wood(4200, 0.7);
    OnePole toneLp(700);
    Osc tone;
    double nextClick = 0.01;
    double click = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double p = Clamp01(t / pull);
        double env = Smooth(t / 0.06) * (1 - Smooth((t - pull) / 0.1));
        if (t >= nextClick && t < pull) {
            click = (0.4 + 0.6 * rng.Uniform()) * (0.35 + 0.65 * p);
            double rate = 22 + 75 * std::pow(p, 1.4);
            nextClick += (0.6 + 0.8 * rng.Uniform()) / rate;
        }
        double excite = click * rng.Bipolar();
        click *= 0.96;  // each slip is a short burst of grit, not a single sample
        double creak =
            body[0].Bp(excite) * 0.6 + body[1].Bp(excite) * 0.5 + body[2].Bp(excite) * 0.3;
        double hz = 92 + 60 * p;
        double string = toneLp.Lp(tone.Saw(hz)) * 0.015 * p;
        stretch.Set(900 + 1700 * p, 1.6);
        double hiss = stretch.Bp(rng.Bipolar()) * 0.012 * (0.3 + p);
        x[i] = wood.Lp(env * (2 * creak + string + hiss));
    }
    AddReverb(x, 0.3, 0.5, 0.1, 0.6);
    return FinishOneShot(x);
}

Sound BowRelease(Rng& rng) {
    Mono x = Silence(1.3);
    // Twang: a low string whose pitch settles as it unloads; upper partials die first.
    for (int k = 1; k <= 12; ++k) {
        Osc osc(0.13 * k);
        double level = 1.0 / std::pow(k, 1.15);
        double tau = 0.2 / (1 + 0.55 * (k - 1));
        double stretch = 1 + 0.0012 * k * k;
        for (std::size_t i = 0; i < x.size(); ++i) {
            double t = T(i);
            double f = 118 * (1 + 0.12 * std::exp(-t / 0.025)) * k * stretch;
            double wobble = 1 + 0.15 * std::sin(kTwoPi * 9 * t) * std::exp(-t / 0.15);
            x[i] += 0.32 * level * wobble * Strike(t, 0.0015, tau) * osc.Sine(f);
        }
    }
    // Thump of the limbs stopping, and the snap of the string leaving the fingers.
    AddThump(x, 0, 85, 48, 0.03, 0.07, 0.9);
    Mono snap = Silence(0.05);
    Svf hp(2600, 0.7);
    for (std::size_t i = 0; i < snap.size(); ++i)
        x[i] += 0.45 * Strike(T(i), 0.0005, 0.006) * hp.Hp(rng.Bipolar());
    AddReverb(x, 0.35, 0.5, 0.12, 0.6);
    return FinishOneShot(x);
}

Sound ArrowWhoosh(Rng& rng) {
    // The arrow leaves the bow: loud and bright at once, then darker and fainter as it flies off.
    Mono x = Silence(1.0);
    Svf band, body;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double env = Smooth(t / 0.05) * std::exp(-std::max(0.0, t - 0.07) / 0.14);
        double fc = 650 + 2600 * std::exp(-t / 0.13);
        band.Set(fc, 2.2);
        body.Set(fc * 0.4, 0.8);
        double flutter = 1 + 0.22 * std::sin(kTwoPi * 36 * t);  // the fletching
        double n = rng.Bipolar();
        x[i] = env * flutter * (band.Bp(n) + 0.35 * body.Lp(n));
    }
    AddReverb(x, 0.4, 0.6, 0.08, 0.6);
    return FinishOneShot(x);
}

Sound HitTarget(Rng& rng) {
    Mono x = Silence(0.4);
    // The solid thock: a falling low thump with a boxy resonance, then the straw crunch.
    AddThump(x, 0, 170, 82, 0.018, 0.055, 1.0);
    Mono strike = Silence(0.003);
    for (double& s : strike)
        s = rng.Bipolar();
    Svf box1(420, 4), box2(1150, 6);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double e = i < strike.size() ? strike[i] : 0;
        x[i] += 0.5 * box1.Tick(e).bp + 0.2 * box2.Tick(e).bp;
    }
    Svf crunch(2300, 1.1);
    OnePole soften(4500);
    double grain = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double density = std::exp(-t / 0.03);
        if (rng.Uniform() < 0.06 * density) grain = rng.Range(0.3, 1.0) * density;
        grain *= 0.9;
        double n = rng.Bipolar();
        x[i] += soften.Lp(0.5 * crunch.Bp(n * grain) + 0.18 * Strike(t, 0.001, 0.02) * n);
    }
    AddReverb(x, 0.3, 0.6, 0.07, 0.5);
    return FinishOneShot(x);
}

Sound HitProp(Rng& rng) {
    // A wooden knock: free bar modes (ratios of a bar struck in the middle), upper ones damped
    // fast.
    Mono x = Silence(0.35);
    AddModes(x, 0, 470,
             {{1, 1, 0.07}, {2.756, 0.5, 0.03}, {5.404, 0.25, 0.015}, {8.933, 0.12, 0.008}}, 0.8);
    AddModes(x, 0, 190, {{1, 0.4, 0.04}}, 0.8);
    AddNoiseBurst(x, rng, 0, 3200, 1.0, 0.0003, 0.002, 0.5);
    AddNoiseBurst(x, rng, 0, 900, 1.5, 0.0005, 0.012, 0.35);  // the hollow of the prop
    AddReverb(x, 0.3, 0.6, 0.06, 0.5);
    return FinishOneShot(x);
}

Sound HitGround(Rng& rng) {
    Mono x = Silence(0.55);
    AddThump(x, 0, 68, 42, 0.04, 0.09, 1.0);
    BrownNoise brown(rng);
    Svf dirt(320, 0.7), crumbleLp(1800, 0.7), crumbleHp(300, 0.7);
    double grain = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        x[i] += 2.5 * Strike(t, 0.003, 0.05) * dirt.Lp(brown.Next());
        double density = std::exp(-t / 0.1);
        if (rng.Uniform() < 0.012 * density) grain = rng.Range(0.2, 1.0) * density;
        grain *= 0.93;
        x[i] += 0.3 * crumbleHp.Hp(crumbleLp.Lp(grain * rng.Bipolar()));
    }
    AddReverb(x, 0.3, 0.7, 0.06, 0.15);
    return FinishOneShot(x, 0.03);
}

Sound WindLoop(Rng& rng) {
    // Gusts are sums of sines with whole cycles per loop, so they repeat exactly; the noise does
    // not, so the last second is crossfaded over the first with equal power.
    const double loop = 4.0, fade = 0.8, preroll = 0.5;
    const std::size_t n = Frames(loop), nf = Frames(fade), npre = Frames(preroll);
    std::vector<double> s(npre + n + nf);
    PinkNoise pink(rng);
    Svf body, whistle1, whistle2, air;
    air.Set(2500, 0.9);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = (double(i) - double(npre)) / kRate;
        double w = kTwoPi * t / loop;
        double gust = 0.62 + 0.22 * std::sin(w + 0.3) + 0.12 * std::sin(2 * w + 1.7) +
                      0.06 * std::sin(3 * w + 4.1);
        body.Set(220 + 650 * gust, 0.8);
        whistle1.Set(560 + 380 * gust, 14);
        whistle2.Set(910 + 300 * gust, 18);
        double p = pink.Next();
        double wn = rng.Bipolar();
        s[i] = std::pow(gust, 1.6) * body.Lp(p) * 1.4 + 0.05 * gust * gust * whistle1.Bp(wn) +
               0.03 * gust * gust * gust * whistle2.Bp(wn) + 0.02 * gust * air.Bp(wn);
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = s[npre + i];
        if (i < nf) {
            double u = (double(i) + 0.5) / double(nf);
            v = v * std::sin(0.5 * kPi * u) + s[npre + n + i] * std::cos(0.5 * kPi * u);
        }
        out[i] = float(v);
    }
    return FinishLoop(std::move(out), 1);
}

Sound Click(Rng& rng) {
    Mono x = Silence(0.16);
    Osc tone, body;
    OnePole soft(5500);
    Svf tick(4200, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double v =
            0.6 * Strike(t, 0.0006, 0.011) * tone.Sine(1350 * (1 + 0.3 * std::exp(-t / 0.004))) +
            0.4 * Strike(t, 0.0008, 0.018) * body.Sine(690) +
            0.3 * Strike(t, 0.0002, 0.0018) * tick.Bp(rng.Bipolar());
        x[i] = soft.Lp(v);
    }
    return FinishOneShot(x, 0.01);
}

Sound Popup(Rng&) {
    // One bubble rising: an exponential pitch sweep with a fast wobble.
    Mono x = Silence(0.5);
    Osc osc;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double f =
            320 * std::pow(2.0, 1.7 * Smooth(t / 0.15)) * (1 + 0.05 * std::sin(kTwoPi * 30 * t));
        double env = Smooth(t / 0.006) * (t < 0.11 ? 1 : std::exp(-(t - 0.11) / 0.045));
        double phase = osc.Sine(f);
        x[i] = env * (phase + 0.25 * phase * phase * phase);
    }
    AddReverb(x, 0.45, 0.5, 0.15, 0.7);
    return FinishOneShot(x);
}

Sound Slide(Rng& rng) {
    // A board sliding in: a rising-then-falling swoosh with a little friction grain, and a soft
    // stop.
    const double dur = 0.45;
    Mono x = Silence(0.6);
    Svf band, body, soft(6500, 0.7);
    OnePole grit(30);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double u = Clamp01(t / dur);
        double s = std::sin(kPi * u);
        double env = std::pow(s, 1.5);
        band.Set(380 + 1500 * s * s, 1.3);
        body.Set(300 + 500 * s, 0.7);
        double friction = 1 + 2.5 * grit.Lp(rng.Bipolar());
        double n = rng.Bipolar();
        x[i] = soft.Lp(env * friction * (band.Bp(n) + 0.4 * body.Lp(n)));
    }
    AddThump(x, dur - 0.03, 160, 105, 0.02, 0.04, 0.35);
    AddReverb(x, 0.35, 0.6, 0.08, 0.6);
    return FinishOneShot(x);
}

Sound Tick(Rng& rng) {
    Mono x = Silence(0.1);
    AddModes(x, 0, 2250, {{1, 1, 0.007}, {1.49, 0.3, 0.004}}, 0.7, 0, 0.0004);
    AddNoiseBurst(x, rng, 0, 5000, 1.2, 0.0002, 0.0012, 0.25);
    return FinishOneShot(x, 0.008);
}

namespace {
Sound Star(double hz, int sparkles, Rng& rng) {
    Mono x = Silence(1.5);
    AddChime(x, 0, hz, 0.8, 0.65);
    AddChime(x, 0.07, hz * 2, 0.3, 0.45);
    for (int k = 0; k < sparkles; ++k)
        AddModes(x, rng.Range(0.02, 0.22), hz * rng.Range(2.5, 4.0), {{1, 1, 0.05}}, 0.08);
    AddReverb(x, 0.6, 0.4, 0.22, 0.6);
    return FinishOneShot(x, 0.05);
}
}  // namespace

// The three stars climb a major triad so that earning all three sounds like a little tune.
Sound Star1(Rng& rng) {
    return Star(MidiHz(84), 3, rng);
}
Sound Star2(Rng& rng) {
    return Star(MidiHz(88), 4, rng);
}
Sound Star3(Rng& rng) {
    return Star(MidiHz(91), 6, rng);
}

Sound CountTick(Rng&) {
    // Repeats quickly while the score counts up, so it is short, pitched and soft-edged.
    Mono x = Silence(0.12);
    Osc osc;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double v = osc.Sine(1760);
        x[i] = Strike(t, 0.001, 0.014) * (v - 0.2 * v * v * v);
    }
    return FinishOneShot(x, 0.01);
}

Sound EndDing(Rng&) {
    // FM bell: the modulation index falls faster than the level, so the tone mellows as it rings.
    Mono x = Silence(4.5);
    Osc carrier, modulator, hum;
    const double fc = 880, fm = fc * 1.4;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double index = 2.6 * std::exp(-t / 0.25) + 0.35;
        double m = modulator.Sine(fm) * index * fm;
        x[i] = Strike(t, 0.001, 0.45) * carrier.Sine(fc + m) +
               0.2 * Strike(t, 0.004, 0.5) * hum.Sine(fc * 0.5);
    }
    AddReverb(x, 0.6, 0.4, 0.2, 0.6);
    return FinishOneShot(x, 0.08);
}

Sound Fail(Rng&) {
    // Three falling notes on one voice; each opens and closes a resonant filter ("wah").
    struct Note {
        double at, len, midi;
    };
    const Note notes[] = {{0, 0.24, 64}, {0.26, 0.24, 62}, {0.52, 0.75, 60}};
    Mono x = Silence(1.6);
    Osc a, b, sub;
    Svf filter;
    double hz = MidiHz(64);
    const double end = 0.52 + 0.75;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        const Note* note = &notes[0];
        for (const Note& n : notes)
            if (t >= n.at) note = &n;
        double local = t - note->at;
        double target = MidiHz(note->midi) *
                        (note == &notes[2] ? Cents(-35 * Smooth((local - 0.25) / 0.5)) : 1);
        hz += (target - hz) * 0.004;  // a short glide between notes
        double vib =
            note == &notes[2] ? 1 + 0.006 * std::sin(kTwoPi * 5 * local) * Smooth(local / 0.3) : 1;
        double f = hz * vib;
        double wah = Smooth(local / 0.09) * std::exp(-std::max(0.0, local - 0.09) / 0.18);
        filter.Set(350 + 1500 * wah, 3.0);
        double src = a.Saw(f * Cents(-6)) + b.Saw(f * Cents(6)) + 0.6 * sub.Sine(f * 0.5);
        // Dip between the notes without a step, so the voice never clicks.
        double dip = 1 - 0.55 * Bell(t, notes[1].at - 0.005, 0.018) -
                     0.55 * Bell(t, notes[2].at - 0.005, 0.018);
        double level = Smooth(t / 0.02) * (1 - Smooth((t - end + 0.25) / 0.3)) * dip;
        x[i] = level * filter.Lp(src);
    }
    AddReverb(x, 0.5, 0.5, 0.18, 0.5);
    return FinishOneShot(x, 0.06);
}

Sound NewBest(Rng&) {
    // A quick rising arpeggio of bright plucks; the top note rings on with a bell overtone.
    const double midi[] = {72, 76, 79, 84};
    Mono x = Silence(3.2);
    for (int k = 0; k < 4; ++k) {
        bool last = k == 3;
        double at = 0.075 * k, hz = MidiHz(midi[k]);
        Osc saw(0.1 * k), square(0.3 * k), bell;
        Svf filter;
        std::size_t from = Frames(at);
        for (std::size_t i = 0; from + i < x.size(); ++i) {
            double t = T(i);
            filter.Set(900 + 6000 * std::exp(-t / 0.07), 1.2);
            double src = 0.6 * saw.Saw(hz) + 0.4 * square.Square(hz * 1.003);
            double v = Strike(t, 0.002, last ? 0.45 : 0.18) * filter.Lp(src) +
                       0.25 * Strike(t, 0.002, last ? 0.5 : 0.2) * bell.Sine(hz * 2);
            x[from + i] += 0.5 * v;
        }
    }
    AddReverb(x, 0.6, 0.45, 0.22, 0.5);
    return FinishOneShot(x, 0.06);
}

Sound Cheer(Rng& rng) {
    // A crowd: many breathy voices (noise through two vowel formants, a little voicing), then
    // claps.
    const double dur = 2.6;
    Mono x = Silence(dur);
    for (int v = 0; v < 34; ++v) {
        double start = 0.35 * rng.Uniform() * rng.Uniform();
        double len = rng.Range(1.1, 1.9);
        double attack = rng.Range(0.08, 0.25);
        double level = rng.Range(0.4, 1.0);
        double pitch = rng.Range(170, 420);
        double f1 = rng.Range(620, 850), f2 = rng.Range(1050, 1600);
        double vibRate = rng.Range(4.5, 7);
        double voicing = rng.Range(0.1, 0.35);
        Svf form1, form2;
        Osc glottis;
        std::size_t from = Frames(start);
        std::size_t n = std::min(x.size() - from, Frames(len));
        for (std::size_t i = 0; i < n; ++i) {
            double t = T(i);
            if (i % 32 == 0) {
                // "ay" opening to "ah"
                double open = Smooth(t / 0.3);
                form1.Set(f1 * (0.8 + 0.2 * open), 5);
                form2.Set(f2 * (1.25 - 0.25 * open), 7);
            }
            double contour = 1 + 0.18 * Smooth(t / 0.15) - 0.25 * Smooth((t - 0.3) / (len - 0.3));
            double f = pitch * contour * (1 + 0.02 * std::sin(kTwoPi * vibRate * t));
            double src = rng.Bipolar() + voicing * glottis.Saw(f);
            double env = Smooth(t / attack) * (1 - Smooth((t - len * 0.55) / (len * 0.45)));
            x[from + i] += 0.12 * level * env * (form1.Bp(src) + 0.6 * form2.Bp(src));
        }
    }
    // Claps: each a cluster of three short bursts, thinning out as the cheer fades.
    for (int c = 0; c < 70; ++c) {
        double at = 0.1 + 1.9 * std::pow(rng.Uniform(), 1.4);
        double hz = rng.Range(1100, 2600);
        double level = rng.Range(0.15, 0.4) * (1 - 0.4 * at / 2.0);
        for (int b = 0; b < 3; ++b)
            AddNoiseBurst(x, rng, at + 0.004 * b + rng.Range(0, 0.002), hz, 1.4, 0.0004, 0.011,
                          level * (1 - 0.25 * b));
    }
    AddReverb(x, 0.55, 0.5, 0.18, 0.5);
    return FinishOneShot(x, 0.1);
}

Sound Perfect(Rng& rng) {
    // Ta-ta-ta-taaa: three stabs of a G chord resolving to a held C chord, brass from detuned saws.
    struct Chord {
        double at, len;
        std::vector<double> midi;
    };
    const Chord chords[] = {{0.0, 0.11, {67, 71, 74}},
                            {0.14, 0.11, {67, 71, 74}},
                            {0.28, 0.11, {67, 71, 74}},
                            {0.42, 1.05, {60, 72, 76, 79}}};
    Mono x = Silence(2.4);
    for (const Chord& chord : chords) {
        bool held = chord.len > 0.5;
        for (double note : chord.midi) {
            double hz = MidiHz(note);
            Osc saws[3] = {Osc(rng.Uniform()), Osc(rng.Uniform()), Osc(rng.Uniform())};
            const double detune[3] = {Cents(-9), 1, Cents(8)};
            Svf filter;
            std::size_t from = Frames(chord.at);
            std::size_t n = std::min(x.size() - from, Frames(chord.len + 0.25));
            for (std::size_t i = 0; i < n; ++i) {
                double t = T(i);
                // Brass: the filter opens with the breath and settles a little lower.
                double breath = Smooth(t / 0.05) * (1 - 0.35 * Smooth((t - 0.05) / 0.2));
                double release = 1 - Smooth((t - chord.len) / (held ? 0.22 : 0.035));
                if (i % 16 == 0)
                    filter.Set(std::min(hz * (1.2 + 7 * breath * release), 12000.0), 0.9);
                double vib =
                    held ? 1 + 0.005 * std::sin(kTwoPi * 5.5 * t) * Smooth((t - 0.3) / 0.3) : 1;
                double src = 0;
                for (int k = 0; k < 3; ++k)
                    src += saws[k].Saw(hz * detune[k] * vib);
                double level = Smooth(t / 0.025) * release * (held ? 1 : 0.85);
                x[from + i] += 0.16 * level * filter.Lp(src);
            }
        }
    }
    AddReverb(x, 0.6, 0.45, 0.22, 0.6);
    return FinishOneShot(x, 0.08);
}

Sound Splash(Rng& rng) {
    Mono x = Silence(1.6);
    // Impact: a wide noise burst whose brightness drops quickly, under a low plunge.
    Svf impact, sheet;
    OnePole spray(40);
    sheet.Set(2200, 0.6);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        impact.Set(800 + 4500 * std::exp(-t / 0.08), 0.8);
        double n = rng.Bipolar();
        x[i] += 0.9 * Strike(t, 0.002, 0.1) * impact.Lp(n) +
                0.25 * Strike(t, 0.01, 0.15) * sheet.Hp(n) * (0.6 + 3 * spray.Lp(rng.Bipolar()));
    }
    AddThump(x, 0, 150, 60, 0.03, 0.06, 0.4);
    // Droplets falling back: short rising sine chirps, thinning out.
    for (int d = 0; d < 48; ++d) {
        double at = 0.02 + 0.85 * std::pow(rng.Uniform(), 2.0);
        double f0 = rng.Range(700, 1900), rise = rng.Range(1.7, 2.7),
               sweep = rng.Range(0.015, 0.04);
        double tau = rng.Range(0.008, 0.02), level = rng.Range(0.1, 0.32) * (1 - 0.6 * at);
        Osc osc;
        std::size_t from = Frames(at);
        std::size_t n = std::min(x.size() - from, Frames(tau * 8));
        for (std::size_t i = 0; i < n; ++i) {
            double t = T(i);
            double f = f0 * std::pow(rise, 1 - std::exp(-t / sweep));
            x[from + i] += level * Strike(t, 0.001, tau) * osc.Sine(f);
        }
    }
    AddReverb(x, 0.35, 0.5, 0.1, 0.2);
    return FinishOneShot(x, 0.05);
}

Sound Pop(Rng& rng) {
    Mono x = Silence(0.3);
    Svf band(1800, 0.7), flap(800, 0.7);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double n = rng.Bipolar();
        x[i] = 0.9 * Strike(t, 0.0003, 0.011) * (0.6 * band.Bp(n) + 0.4 * n) +
               0.2 * Strike(t, 0.002, 0.04) * flap.Lp(n);
    }
    AddThump(x, 0, 190, 90, 0.01, 0.02, 0.3);
    AddReverb(x, 0.35, 0.4, 0.15, 0.6);
    return FinishOneShot(x);
}

Sound Croak(Rng& rng) {
    // "Rib-bit": two buzzy calls; a fast pulse train shapes a reedy tone through two formants.
    struct Call {
        double at, len, hz, pulses;
    };
    const Call calls[] = {{0, 0.15, 235, 34}, {0.24, 0.2, 205, 30}};
    Mono x = Silence(0.65);
    Svf f1(480, 5), f2(1250, 6);
    OnePole warm(2500);
    Osc reed;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double src = 0;
        for (const Call& c : calls) {
            double local = t - c.at;
            if (local < 0 || local > c.len + 0.03) continue;
            double env = Smooth(local / 0.012) * (1 - Smooth((local - c.len) / 0.03));
            double ph = std::fmod(local * c.pulses, 1.0);
            double throb = std::exp(-ph * 5.0);  // each pulse snaps open then fades
            double f = c.hz * (1 - 0.08 * local / c.len);
            src += env * throb * (reed.Saw(f) + 0.15 * rng.Bipolar());
        }
        x[i] = warm.Lp(f1.Tick(src).bp * 0.5 + f2.Tick(src).bp * 0.3 + 0.15 * src);
    }
    AddReverb(x, 0.4, 0.5, 0.12, 0.7);
    return FinishOneShot(x, 0.04);
}

Sound Leaves(Rng& rng) {
    // Many tiny crackles into three bands of leaf resonance, over a soft bed of hiss.
    const double dur = 1.1;
    Mono x = Silence(1.25);
    Mono excite[3] = {Silence(1.25), Silence(1.25), Silence(1.25)};
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double density = std::pow(std::max(0.0, std::sin(kPi * Clamp01(t / dur))), 1.2);
        if (rng.Uniform() < 1700.0 / kRate * density) {
            Mono& e = excite[rng.Int(0, 2)];
            double level = std::pow(rng.Uniform(), 2) * density;
            std::size_t len = Frames(rng.Range(0.002, 0.012));
            for (std::size_t k = 0; k < len && i + k < e.size(); ++k)
                e[i + k] += level * std::exp(-double(k) / double(len) * 3) * rng.Bipolar();
        }
    }
    Svf bands[3] = {{2200, 1.5}, {3800, 1.8}, {6200, 2.0}};
    Svf bed(3000, 0.7), soft(9000, 0.7);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double density = std::pow(std::max(0.0, std::sin(kPi * Clamp01(t / dur))), 1.2);
        x[i] = soft.Lp(0.7 * bands[0].Bp(excite[0][i]) + 0.6 * bands[1].Bp(excite[1][i]) +
                       0.4 * bands[2].Bp(excite[2][i]) + 0.05 * density * bed.Bp(rng.Bipolar()));
    }
    AddReverb(x, 0.3, 0.6, 0.06, 0.1);
    return FinishOneShot(x, 0.04);
}

Sound Bounce(Rng&) {
    // Boing: a rubbery tone that springs upward with a decaying wobble.
    Mono x = Silence(1.4);
    Osc osc;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double t = T(i);
        double f = 150 * (1 + 1.15 * (1 - std::exp(-t / 0.1))) *
                   (1 + 0.2 * std::sin(kTwoPi * 9 * t) * std::exp(-t / 0.25));
        double s = osc.Sine(f);
        x[i] = Strike(t, 0.003, 0.13) * std::tanh(1.6 * (s + 0.3 * s * s - 0.15));
    }
    AddThump(x, 0, 95, 60, 0.015, 0.03, 0.5);
    AddReverb(x, 0.4, 0.5, 0.1, 0.7);
    return FinishOneShot(x, 0.05);
}

}  // namespace soundgen
