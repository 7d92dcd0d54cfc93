/*
 * Produces sound one sample at a time from noise, filters, oscillators, envelopes and reverb, then
 * turns whole rendered buffers into clips at a common peak level. The generators and filters keep
 * state between calls, so each instance should be ticked once per output sample, in order. Noise
 * sources hold a reference to a caller's Rng, so adding or reordering draws changes everything
 * drawn after them. Effects usually pass through AddReverb and then FinishOneShot, while loops go
 * to FinishLoop.
 */
#include "tools/soundgen/dsp.h"

#include <algorithm>

namespace soundgen {

Rng::Rng(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {
    Next();
}

std::uint32_t Rng::Next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
    auto xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    auto rot = std::uint32_t(old >> 59u);
    // A rotate right by rot. The mask turns the left shift into 0 when rot is 0, since shifting a
    // 32-bit value by 32 is undefined.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

double Rng::Uniform() {
    // The largest draw, 4294967295, still maps just below 1, because a double holds the quotient
    // exactly.
    return Next() * (1.0 / 4294967296.0);
}

std::uint64_t SeedFromName(const std::string& name) {
    std::uint64_t h = 1469598103934665603ULL;
    // Reading bytes as unsigned keeps seeds for non-ASCII names the same whether or not plain char
    // is signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

double PinkNoise::Next() {
    // Octave-spaced poles from 40 Hz up; each stage adds energy below its corner.
    static const double kA[6] = {0.0057, 0.0113, 0.0226, 0.0451, 0.0898, 0.178};
    double w = rng_.Bipolar();
    double sum = 0;
    for (int i = 0; i < 6; ++i) {
        state_[i] += kA[i] * (w - state_[i]);
        // A one-pole stage passes noise power roughly proportional to its coefficient, so dividing
        // by the square root gives the stages about equal weight.
        sum += state_[i] / std::sqrt(kA[i]);
    }
    return 0.25 * (sum * 0.35 + 0.15 * w);
}

double BrownNoise::Next() {
    // The leak bounds the walk: with input within 1, the output cannot pass 0.06 / 0.004 = 15.
    y_ = 0.996 * y_ + 0.06 * rng_.Bipolar();
    return y_;
}

// Recomputes coefficients only and leaves the integrator state alone, so callers can move the
// cutoff every sample. The clamp keeps tan() short of its pole at half the sample rate; q must not
// be zero.
void Svf::Set(double freq, double q) {
    freq = std::clamp(freq, 5.0, 0.49 * kRate);
    double g = std::tan(kPi * freq / kRate);
    k_ = 1 / q;
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

Svf::Out Svf::Tick(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

double Osc::Advance(double freq) {
    double p = phase_;
    phase_ += freq / kRate;
    // Taking the floor also wraps negative steps, which FM can cause: -0.25 becomes 0.75.
    phase_ -= std::floor(phase_);
    return p;
}

namespace {
// Smooths the step of a naive waveform at phase 0 over one sample either side.
double Blep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}
}  // namespace

double Osc::Sine(double freq) {
    return std::sin(kTwoPi * Advance(freq));
}

double Osc::Saw(double freq) {
    double dt = std::abs(freq) / kRate;
    double t = Advance(freq);
    // At t = 0 the naive value -1 is corrected to 0, the middle of the jump.
    return 2 * t - 1 - Blep(t, dt);
}

double Osc::Square(double freq) {
    double dt = std::abs(freq) / kRate;
    double t = Advance(freq);
    // Shifting by half a cycle puts the falling edge at phase 0, where Blep expects it.
    double half = t + 0.5;
    half -= std::floor(half);
    return (t < 0.5 ? 1 : -1) + Blep(t, dt) - Blep(half, dt);
}

double Osc::Triangle(double freq) {
    double t = Advance(freq);
    return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
}

// Points must be in ascending time; outside them the end values hold. Two points at one time make
// a jump, with the earlier value returned at that exact time.
double Env::At(double t) const {
    if (points_.empty()) return 0;
    if (t <= points_.front().t) return points_.front().v;
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const Point& a = points_[i - 1];
        const Point& b = points_[i];
        if (t <= b.t) {
            double u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1;
            return a.v + (b.v - a.v) * u;
        }
    }
    return points_.back().v;
}

// Feedback runs from 0.7 to 0.98, staying below 1 so the tail dies away. Delay lengths are in
// samples.
Reverb::Reverb(double size, double damping)
    : feedback_(0.7 + 0.28 * Clamp01(size)), damp_(Clamp01(damping) * 0.95) {
    static const int kComb[6] = {1213, 1297, 1361, 1447, 1531, 1613};
    static const int kAllpass[3] = {557, 433, 337};
    for (int c = 0; c < 2; ++c) {
        int spread = c ? 29 : 0;
        for (int i = 0; i < 6; ++i)
            combs_[c][i].buf.assign(std::size_t(kComb[i] + spread), 0.f);
        for (int i = 0; i < 3; ++i)
            allpasses_[c][i].buf.assign(std::size_t(kAllpass[i] + spread / 2), 0.f);
    }
}

double Reverb::Comb::Tick(double x, double feedback, double damp) {
    double out = buf[pos];
    // The lowpass sits inside the feedback loop, so highs lose more on each pass than lows.
    store = out * (1 - damp) + store * damp;
    buf[pos] = float(x + store * feedback);
    if (++pos == buf.size()) pos = 0;
    return out;
}

double Reverb::Allpass::Tick(double x) {
    double delayed = buf[pos];
    buf[pos] = float(x + delayed * 0.5);
    if (++pos == buf.size()) pos = 0;
    return delayed - x;
}

void Reverb::Tick(double in, double& left, double& right) {
    double* outs[2] = {&left, &right};
    double x = in * 0.08;
    for (int c = 0; c < 2; ++c) {
        double sum = 0;
        for (auto& comb : combs_[c])
            sum += comb.Tick(x, feedback_, damp_);
        for (auto& ap : allpasses_[c])
            sum = ap.Tick(sum);
        *outs[c] = sum;
    }
}

void AddReverb(Mono& x, double size, double damping, double wet, double tailSeconds) {
    // Grow first, so the loop feeds silence into the reverb and the tail has room to ring.
    x.resize(x.size() + Frames(tailSeconds), 0.0);
    Reverb reverb(size, damping);
    for (double& s : x) {
        double l, r;
        reverb.Tick(s, l, r);
        s += wet * 0.5 * (l + r);
    }
}

namespace {
void Normalise(std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    // Silence is left as it is rather than divided by zero.
    if (peak <= 0) return;
    float gain = float(kPeak / peak);
    for (float& s : samples)
        s *= gain;
}
}  // namespace

Sound FinishOneShot(const Mono& x, double fadeOutSeconds) {
    // A DC blocker (about 15 Hz) keeps thumps from leaving the cone offset.
    std::vector<double> y(x.size());
    double prevIn = 0, prevOut = 0;
    const double r = 1 - kTwoPi * 15.0 / kRate;
    double peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        prevOut = x[i] - prevIn + r * prevOut;
        prevIn = x[i];
        y[i] = prevOut;
        peak = std::max(peak, std::abs(prevOut));
    }
    // Cut where the tail has decayed below -66 dB, leaving the fade-out to finish it.
    std::size_t end = y.size();
    const double floor = peak * 0.0005;
    // The strict comparison means an all-zero clip, whose floor is 0, keeps its full length.
    while (end > 0 && std::abs(y[end - 1]) < floor)
        --end;
    // Gives back up to one fade length, so the fade-out falls mostly on the quiet tail; 0.02 s is
    // 882 frames.
    end = std::min(y.size(), end + Frames(fadeOutSeconds));
    y.resize(end);

    Sound out;
    out.channels = 1;
    out.samples.resize(y.size());
    const std::size_t fadeIn = std::min<std::size_t>(y.size(), Frames(0.0015));
    const std::size_t fadeOut = std::min<std::size_t>(y.size(), Frames(fadeOutSeconds));
    for (std::size_t i = 0; i < y.size(); ++i) {
        double g = 1;
        if (i < fadeIn) g *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(fadeIn));
        // Counts down to 0 on the last sample, so the clip ends at exactly zero gain.
        std::size_t fromEnd = y.size() - 1 - i;
        if (fromEnd < fadeOut) g *= 0.5 - 0.5 * std::cos(kPi * double(fromEnd) / double(fadeOut));
        out.samples[i] = float(y[i] * g);
    }
    // Must follow the fades, which can lower the peak.
    Normalise(out.samples);
    return out;
}

// channels must be non-zero. Subtracting a constant per channel leaves the loop seam intact, where
// a fade would break it, and the single gain afterwards preserves the balance between channels.
Sound FinishLoop(std::vector<float> interleaved, int channels) {
    std::size_t frames = interleaved.size() / std::size_t(channels);
    for (int c = 0; c < channels; ++c) {
        double sum = 0;
        for (std::size_t i = 0; i < frames; ++i)
            sum += interleaved[i * channels + c];
        float mean = float(sum / double(frames));
        for (std::size_t i = 0; i < frames; ++i)
            interleaved[i * channels + c] -= mean;
    }
    Normalise(interleaved);
    return Sound{channels, std::move(interleaved)};
}

}  // namespace soundgen
