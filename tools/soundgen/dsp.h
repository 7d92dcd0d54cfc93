// Small synthesis toolkit for the build-time sound generator: oscillators, noise,
// filters, envelopes and a reverb. Everything is deterministic so every build writes
// byte-identical files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Peak level every clip is normalised to (-1 dBFS).
constexpr double kPeak = 0.8912509381337456;

// A finished clip: interleaved samples in [-1, 1].
struct Sound {
    int channels = 1;
    std::vector<float> samples;
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
    double seconds() const { return double(frames()) / kRate; }
};

inline std::size_t Frames(double seconds) {
    return std::size_t(std::lround(seconds * kRate));
}
inline double MidiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}
inline double Cents(double c) {
    return std::pow(2.0, c / 1200.0);
}
inline double Clamp01(double x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}
inline double Smooth(double x) {
    x = Clamp01(x);
    return x * x * (3 - 2 * x);
}
// Exponential decay after a short linear attack; the usual shape of a struck sound.
inline double Strike(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}
inline double Bell(double x, double centre, double width) {
    double d = (x - centre) / width;
    return std::exp(-d * d);
}

// PCG-style generator; std distributions differ between library versions.
class Rng {
  public:
    explicit Rng(std::uint64_t seed);
    std::uint32_t Next();
    double Uniform();  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Bipolar() { return 2 * Uniform() - 1; }
    int Int(int lo, int hi) { return lo + int(Next() % std::uint32_t(hi - lo + 1)); }

  private:
    std::uint64_t state_;
};
std::uint64_t SeedFromName(const std::string& name);

// Roughly 1/f noise from white noise summed through octave-spaced one-pole lowpasses.
class PinkNoise {
  public:
    explicit PinkNoise(Rng& rng) : rng_(rng) {}
    double Next();

  private:
    Rng& rng_;
    double state_[6] = {};
};

// Brownish noise: leaky integral of white noise.
class BrownNoise {
  public:
    explicit BrownNoise(Rng& rng) : rng_(rng) {}
    double Next();

  private:
    Rng& rng_;
    double y_ = 0;
};

// Topology-preserving state-variable filter; stays stable while its cutoff moves.
class Svf {
  public:
    Svf() { Set(1000, 0.707); }
    Svf(double freq, double q) { Set(freq, q); }
    void Set(double freq, double q);
    struct Out {
        double lp, bp, hp;
    };
    Out Tick(double x);
    double Lp(double x) { return Tick(x).lp; }
    double Hp(double x) { return Tick(x).hp; }
    // Band-pass with unity gain at the centre frequency.
    double Bp(double x) { return Tick(x).bp * k_; }
    void Reset() { ic1_ = ic2_ = 0; }

  private:
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

class OnePole {
  public:
    explicit OnePole(double freq = 1000) { Set(freq); }
    void Set(double freq) { a_ = 1 - std::exp(-kTwoPi * freq / kRate); }
    double Lp(double x) { return y_ += a_ * (x - y_); }
    double Hp(double x) { return x - Lp(x); }

  private:
    double a_ = 0, y_ = 0;
};

// Phase-accumulating oscillator; saw and square are band-limited with polyBLEP.
class Osc {
  public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    double Sine(double freq);
    double Saw(double freq);
    double Square(double freq);
    double Triangle(double freq);
    double phase() const { return phase_; }

  private:
    double Advance(double freq);
    double phase_;
};

// Piecewise-linear envelope through (time, value) points.
class Env {
  public:
    struct Point {
        double t, v;
    };
    Env(std::initializer_list<Point> points) : points_(points) {}
    double At(double t) const;

  private:
    std::vector<Point> points_;
};

// A plate-like reverb: parallel damped combs into series all-passes, left and right
// decorrelated by different delay lengths.
class Reverb {
  public:
    // size in (0, 1): longer tail; damping in [0, 1): darker tail.
    Reverb(double size, double damping);
    void Tick(double in, double& left, double& right);

  private:
    struct Comb {
        std::vector<float> buf;
        std::size_t pos = 0;
        double store = 0;
        double Tick(double x, double feedback, double damp);
    };
    struct Allpass {
        std::vector<float> buf;
        std::size_t pos = 0;
        double Tick(double x);
    };
    Comb combs_[2][6];
    Allpass allpasses_[2][3];
    double feedback_, damp_;
};

// Mono helpers for one-shot effects.
using Mono = std::vector<double>;
// Adds a reverb tail (extending the buffer by tailSeconds) mixed at wet.
void AddReverb(Mono& x, double size, double damping, double wet, double tailSeconds);
// Removes DC, trims trailing silence, fades both ends and normalises: a one-shot ready to write.
Sound FinishOneShot(const Mono& x, double fadeOutSeconds = 0.02);
// Removes the mean of each channel and normalises; the signal must already loop seamlessly.
Sound FinishLoop(std::vector<float> interleaved, int channels);

}  // namespace soundgen
