// The music loops: a tiny arranger that writes notes into a stereo loop buffer.
// Everything that sounds past the loop end wraps onto its start, and the reverb runs over
// the loop twice keeping the second pass, so the loop point is seamless.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/soundgen/catalogue.h"

namespace soundgen {

namespace {

double T(std::size_t i) {
    return double(i) / kRate;
}

// Times are in beats, not seconds. The beat counts from the start of the bar until Bars turns it
// into a position in the loop. The length matters only to sustained voices such as Whistle;
// PlayMallet ignores it, since a struck bar rings for as long as its own decay lasts.
struct Note {
    double beat, len;
    int midi;
    double vel = 1;
};

// Holds one loop's worth of dry left, dry right and a mono reverb feed. Every voice is added to
// what is already there, so the order of placing doesn't affect the balance, but all placing must
// come before Finish, which reads the buffers once.
class Mix {
  public:
    // The loop length follows from the tempo: 32 beats at 96 bpm are 32 * 60 / 96 = 20 seconds. It
    // must come to at least one frame, because the placing methods take remainders by it.
    Mix(double bpm, int beats) : bpm_(bpm), frames_(Frames(beats * 60.0 / bpm)) {
        left_.assign(frames_, 0.0);
        right_.assign(frames_, 0.0);
        send_.assign(frames_, 0.0);
    }
    double Seconds(double beats) const { return beats * 60.0 / bpm_; }
    // Each onset is worked out from its absolute beat instead of by adding up step lengths, so
    // rounding can't build up into drift along the loop.
    std::size_t FrameOf(double beat) const { return Frames(Seconds(beat)); }

    // Places a rendered mono voice; pan in [-1, 1], send is the share sent to the reverb.
    void Place(const std::vector<double>& voice, double beat, double pan, double send) {
        // Equal-power panning, scaled so that the centre is unity: pan 0 gives 45 degrees and a
        // gain of 0.707 * 1.414 = 1 on both sides, while pan -1 gives 1.414 on the left and 0 on
        // the right.
        double angle = (Clamp01(0.5 * (pan + 1))) * 0.5 * kPi;
        double gl = std::cos(angle) * std::sqrt(2.0), gr = std::sin(angle) * std::sqrt(2.0);
        // A beat beyond the end is folded back too. The gallery tune's last note is at beat 31.5,
        // so its echo at 32.25 lands at about beat 0.25.
        std::size_t at = FrameOf(beat) % frames_;
        for (std::size_t i = 0; i < voice.size(); ++i) {
            std::size_t k = (at + i) % frames_;
            left_[k] += gl * voice[i];
            right_[k] += gr * voice[i];
            // The send is an addition to the dry signal and takes nothing away from it, so raising
            // it makes a voice wetter without making its dry part quieter.
            send_[k] += send * voice[i];
        }
    }
    // For voices that already carry their own stereo image, so no pan gain is applied. Both sides
    // must have the same length, since the left one's size bounds the reads of both.
    void PlaceStereo(const std::vector<double>& l, const std::vector<double>& r, double beat,
                     double send) {
        std::size_t at = FrameOf(beat) % frames_;
        for (std::size_t i = 0; i < l.size(); ++i) {
            std::size_t k = (at + i) % frames_;
            left_[k] += l[i];
            right_[k] += r[i];
            // The reverb input is mono, so it gets the mean of the two sides; a plain sum would
            // double the send of a centred voice.
            send_[k] += send * 0.5 * (l[i] + r[i]);
        }
    }

    Sound Finish(double size, double damping, double wet) {
        // One reverb serves both passes. Building it inside the loop would throw away the ringing
        // state that the first pass leaves for the second.
        Reverb reverb(size, damping);
        std::vector<float> out(frames_ * 2);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < frames_; ++i) {
                double l, r;
                // The reverb must run on the first pass as well, though its output is dropped:
                // that is how the tail of the last bars comes to be sounding under the first ones.
                reverb.Tick(send_[i], l, r);
                if (pass == 1) {
                    out[2 * i] = float(left_[i] + wet * l);
                    out[2 * i + 1] = float(right_[i] + wet * r);
                }
            }
        }
        // The samples are interleaved left then right, hence twice the frame count above and a
        // channel count of 2 here.
        return FinishLoop(std::move(out), 2);
    }

  private:
    double bpm_;
    std::size_t frames_;
    std::vector<double> left_, right_, send_;
};

// --- Instruments: each returns the dry voice, starting at the note's onset.

std::vector<double> Mallet(double hz, double vel, Rng& rng) {
    // Marimba-like bar: partials near 1:4:10, the upper ones short; a soft mallet tick.
    double tau = 0.42 * std::pow(440.0 / hz, 0.35);
    // Lower bars ring longer: tau is 0.42 s at 440 Hz but about 0.33 s at 880 Hz, so the buffer
    // shrinks from 2.94 s to about 2.31 s.
    std::vector<double> v(Frames(tau * 7));
    Osc p1, p2, p3;
    OnePole tickLp(3000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        // Each partial needs its own oscillator, because the phase is carried from one call to the
        // next. The second partial's decay scales with tau, while the third and the tick have
        // fixed times at every pitch.
        v[i] = vel * (Strike(t, 0.001, tau) * p1.Sine(hz) +
                      0.22 * Strike(t, 0.001, tau * 0.16) * p2.Sine(hz * 3.98) +
                      0.05 * Strike(t, 0.0005, 0.02) * p3.Sine(hz * 9.9) +
                      0.12 * Strike(t, 0.0003, 0.003) * tickLp.Lp(rng.Bipolar()));
    }
    return v;
}

// A saw and a square through a lowpass that closes quickly, which gives the bright attack and dull
// tail of a plucked string. The tone has no length argument: tau alone sets how long it rings.
std::vector<double> Pluck(double hz, double vel, double tau) {
    std::vector<double> v(Frames(tau * 6));
    Osc saw, sq;
    Svf filter;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        // The cutoff is refreshed every 16 samples, starting at sample 0 so that the filter is set
        // before its first use. At 440 Hz it falls from 3660 Hz towards 660 Hz, passing about 1764
        // Hz after 0.08 s; the cap holds very high notes at 12 kHz.
        if (i % 16 == 0) filter.Set(std::min(hz * 1.5 + 3000 * std::exp(-t / 0.08), 12000.0), 0.9);
        // The square is 0.2% sharp, so the two waves drift slowly against each other, by 0.88 Hz
        // for a 440 Hz note.
        v[i] = vel * Strike(t, 0.003, tau) *
               filter.Lp(0.6 * saw.Saw(hz) + 0.4 * sq.Square(hz * 1.002));
    }
    return v;
}

std::vector<double> Whistle(double hz, double seconds, double vel, Rng& rng) {
    // A soft flute-like lead: near-sine tone, delayed vibrato, a breath of noise.
    std::vector<double> v(Frames(seconds + 0.12));
    Osc osc;
    Svf breath(hz * 2, 6);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        // The vibrato starts at 0.15 s and reaches its full depth of 0.5% at 0.4 s, so short notes
        // stay almost straight.
        double vib = 1 + 0.005 * std::sin(kTwoPi * 5.2 * t) * Smooth((t - 0.15) / 0.25);
        double s = osc.Sine(hz * vib);
        // The release begins at the nominal length and takes 0.1 s, inside the extra 0.12 s of
        // buffer, so the voice has faded out before the buffer ends.
        double env =
            Smooth(t / 0.04) * (1 - Smooth((t - seconds) / 0.1)) * (1 - 0.15 * Smooth(t / 0.6));
        // For a sine s, 2s² - 1 is a pure tone at twice the frequency, so this adds an octave
        // harmonic that follows the vibrato without a second oscillator.
        v[i] = vel * env * (s + 0.1 * (2 * s * s - 1) + 0.06 * breath.Bp(rng.Bipolar()));
    }
    return v;
}

std::vector<double> Bass(double hz, double seconds, double vel) {
    // The extra 0.08 s leaves room for the 0.07 s release after the note's nominal length.
    std::vector<double> v(Frames(seconds + 0.08));
    Osc fund, saw;
    OnePole lp(700);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        double s = fund.Sine(hz);
        double env = Smooth(t / 0.006) * (0.7 + 0.3 * std::exp(-t / 0.12)) *
                     (1 - Smooth((t - seconds) / 0.07));
        // The velocity is applied outside the tanh, so a louder note has the same amount of
        // saturation and the same timbre, and the output never exceeds vel times the envelope.
        v[i] = vel * env * std::tanh(1.3 * (s + 0.25 * (2 * s * s - 1) + 0.2 * lp.Lp(saw.Saw(hz))));
    }
    return v;
}

// A chord pad: two detuned saws per note, one to each side, through a gentle lowpass.
void Pad(Mix& mix, const std::vector<int>& notes, double beat, double beats, double vel) {
    double seconds = mix.Seconds(beats);
    // The tail outlasts the 0.55 s release, so a chord is still fading while the next one takes
    // 0.3 s to rise, and the harmony changes without a gap.
    std::size_t n = Frames(seconds + 0.6);
    std::vector<double> l(n, 0.0), r(n, 0.0);
    for (int note : notes) {
        double hz = MidiHz(note);
        // The oscillators' starting values depend on the note and differ between the sides. Pad
        // therefore needs no random source, and calling it doesn't shift the random sequence of
        // the other instruments.
        Osc a(0.1 * note), b(0.37 * note);
        Svf fl, fr;
        for (std::size_t i = 0; i < n; ++i) {
            double t = T(i);
            if (i % 32 == 0) {
                // The cutoff sways between 500 and 1300 Hz once every 4 seconds, counted from the
                // chord's own start; the right side sits 10% higher.
                double cutoff = 900 + 400 * std::sin(kTwoPi * 0.25 * t);
                fl.Set(cutoff, 0.8);
                fr.Set(cutoff * 1.1, 0.8);
            }
            double env = Smooth(t / 0.3) * (1 - Smooth((t - seconds) / 0.55));
            // The notes of a chord are summed without scaling, so a chord with more notes is
            // louder at the same vel.
            l[i] += vel * env * fl.Lp(a.Saw(hz * Cents(-7)));
            r[i] += vel * env * fr.Lp(b.Saw(hz * Cents(7)));
        }
    }
    mix.PlaceStereo(l, r, beat, 0.5);
}

std::vector<double> Kick(double vel) {
    std::vector<double> v(Frames(0.4));
    Osc osc;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        // The pitch drops from 132 Hz towards 47 Hz, reaching about 78 Hz after 25 ms; this fast
        // fall makes the thump.
        v[i] = vel * Strike(t, 0.002, 0.13) * osc.Sine(47 + 85 * std::exp(-t / 0.025));
    }
    return v;
}

std::vector<double> Rim(double vel, Rng& rng) {
    std::vector<double> v(Frames(0.25));
    Svf band(1900, 0.9);
    Osc tone;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        v[i] = vel * (0.6 * Strike(t, 0.001, 0.05) * band.Bp(rng.Bipolar()) +
                      0.4 * Strike(t, 0.001, 0.03) * tone.Sine(205));
    }
    return v;
}

// Three noise bursts start 0, 7 and 14 ms in, like hands not quite together. The first two are
// short and at 0.6 level, and the last is full and carries the tail.
std::vector<double> Clap(double vel, Rng& rng) {
    std::vector<double> v(Frames(0.2), 0.0);
    for (int b = 0; b < 3; ++b) {
        Svf band(1500, 1.2);
        std::size_t from = Frames(0.007 * b);
        for (std::size_t i = 0; from + i < v.size(); ++i)
            v[from + i] += vel * (b == 2 ? 1 : 0.6) * Strike(T(i), 0.0004, b == 2 ? 0.03 : 0.006) *
                           band.Bp(rng.Bipolar());
    }
    return v;
}

std::vector<double> Hat(double vel, double tau, Rng& rng) {
    std::vector<double> v(Frames(tau * 7));
    Svf hp(7500, 0.8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = vel * Strike(T(i), 0.0005, tau) * hp.Hp(rng.Bipolar());
    return v;
}

std::vector<double> Shaker(double vel, Rng& rng) {
    std::vector<double> v(Frames(0.12));
    Svf band(6000, 1.4);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double t = T(i);
        // The max keeps the decay at 1 during the 14 ms rise, so the level swells first and only
        // then falls.
        v[i] = vel * Smooth(t / 0.014) * std::exp(-std::max(0.0, t - 0.014) / 0.025) *
               band.Bp(rng.Bipolar());
    }
    return v;
}

// A small bird far off: a few quick whistled chirps, each sweeping up and falling back.
std::vector<double> BirdCall(double vel, Rng& rng) {
    int chirps = rng.Int(2, 4);
    double base = rng.Range(2800, 4200);
    // Long enough for the worst case: with 3 chirps the last starts by 0.24 s and ends by 0.32 s,
    // inside 0.46 s.
    std::vector<double> v(Frames(0.12 * chirps + 0.1), 0.0);
    for (int c = 0; c < chirps; ++c) {
        double len = rng.Range(0.05, 0.08), lift = rng.Range(1.2, 1.45),
               f0 = base * rng.Range(0.92, 1.08);
        // The spacing is drawn afresh for each chirp, so the gaps are uneven. A chirp at 0.12 s
        // may be followed by one at 0.18 s and overlap it, which is why the samples are added.
        std::size_t from = Frames(c * rng.Range(0.09, 0.12));
        Osc osc;
        for (std::size_t i = 0; i < Frames(len) && from + i < v.size(); ++i) {
            double u = T(i) / len;
            double f = f0 * (1 + (lift - 1) * std::sin(kPi * u)) *
                       (1 + 0.03 * std::sin(kTwoPi * 60 * T(i)));
            // The squared sine is zero at both ends of the chirp, so it starts and stops without a
            // click.
            v[from + i] += vel * std::pow(std::sin(kPi * u), 2) * osc.Sine(f);
        }
    }
    return v;
}

// Drum patterns: one character per sixteenth, 'X' accented, 'x' normal, '.' rest.
struct Drums {
    const char* kick;
    const char* snare;
    const char* hat;
    const char* shaker;
    bool clap;  // claps instead of the rim
};

void PlayDrums(Mix& mix, const Drums& d, int bars, Rng& rng, double level) {
    for (int bar = 0; bar < bars; ++bar) {
        for (int s = 0; s < 16; ++s) {
            double beat = bar * 4 + s * 0.25;
            auto vel = [&](char c) { return c == 'X' ? 1.0 : (c == 'x' ? 0.65 : 0.0); };
            // Drawn on every step, rests included, giving a factor from 0.9 to 1.1 that the kick
            // doesn't use. The noise voices draw from the same generator, so adding a snare, hat
            // or shaker hit also changes the random values that follow.
            double humanise = 0.9 + 0.2 * rng.Uniform();
            if (double k = vel(d.kick[s]); k > 0) mix.Place(Kick(level * 0.9 * k), beat, 0, 0.05);
            if (double sn = vel(d.snare[s]); sn > 0)
                mix.Place(d.clap ? Clap(level * 0.5 * sn * humanise, rng)
                                 : Rim(level * 0.35 * sn * humanise, rng),
                          beat, -0.1, 0.3);
            if (double h = vel(d.hat[s]); h > 0)
                mix.Place(Hat(level * 0.2 * h * humanise, 0.02, rng), beat, 0.35, 0.1);
            if (double sh = vel(d.shaker[s]); sh > 0)
                mix.Place(Shaker(level * 0.14 * sh * humanise, rng), beat, -0.4, 0.15);
        }
    }
}

// MIDI notes for one bar. The title and menu figures index the pad notes up to 2, so a chord there
// needs at least three.
struct Chord {
    int bass;
    std::vector<int> pad;
};

void PlayChords(Mix& mix, const std::vector<Chord>& chords, double padLevel) {
    for (std::size_t bar = 0; bar < chords.size(); ++bar)
        Pad(mix, chords[bar].pad, bar * 4.0, 4.0, padLevel);
}

// Bass patterns: (beat within the bar, length, semitones above the chord's bass note).
struct BassStep {
    double beat, len;
    int offset;
};

// Repeats the one-bar pattern under every chord, transposed to its bass note: offset 7 over bass
// 43 plays note 50.
void PlayBass(Mix& mix, const std::vector<Chord>& chords, const std::vector<BassStep>& pattern,
              double level) {
    for (std::size_t bar = 0; bar < chords.size(); ++bar)
        for (const BassStep& st : pattern)
            mix.Place(Bass(MidiHz(chords[bar].bass + st.offset), mix.Seconds(st.len), level),
                      bar * 4.0 + st.beat, 0, 0.03);
}

void PlayMallet(Mix& mix, const std::vector<Note>& notes, Rng& rng, double level, double pan) {
    for (const Note& n : notes)
        mix.Place(Mallet(MidiHz(n.midi), level * n.vel * (0.92 + 0.08 * rng.Uniform()), rng),
                  n.beat, pan, 0.35);
}

// Notes written bar by bar: offsets the beats by the bar.
std::vector<Note> Bars(std::initializer_list<std::vector<Note>> bars) {
    std::vector<Note> out;
    int bar = 0;
    for (const auto& notes : bars) {
        // The note is copied because the elements of an initializer list are const. Beat 1.5 in
        // the second bar becomes 5.5, and an empty bar still moves the count on, so it acts as a
        // rest.
        for (Note n : notes) {
            n.beat += 4.0 * bar;
            out.push_back(n);
        }
        ++bar;
    }
    return out;
}

}  // namespace

// Eight chords of four beats fill the 32-beat loop exactly; the chord list, tune and drum bar
// count must change together with it. The parts share one generator, so reordering the calls that
// use it alters the result.
Sound MusicTitle(Rng& rng) {
    // G major, bright and open: mallet melody over pad, walking bass and soft drums.
    Mix mix(96, 32);
    const std::vector<Chord> chords = {{43, {59, 62, 67}}, {38, {57, 62, 66}}, {40, {59, 64, 67}},
                                       {36, {60, 64, 67}}, {43, {59, 62, 67}}, {47, {59, 62, 66}},
                                       {36, {60, 64, 67}}, {38, {57, 62, 66}}};
    PlayChords(mix, chords, 0.05);
    PlayBass(mix, chords, {{0, 0.9, 0}, {1.5, 0.4, 12}, {2, 0.9, 7}, {3.5, 0.4, 0}}, 0.32);
    PlayMallet(
        mix,
        Bars({{{0, 1, 74}, {1, .5, 71}, {1.5, .5, 74}, {2, 1, 79}, {3, .5, 78}, {3.5, .5, 76}},
              {{0, 1.5, 74}, {1.5, .5, 69}, {2, .5, 69}, {2.5, .5, 74}, {3, 1, 78}},
              {{0, 1, 76}, {1, .5, 79}, {1.5, .5, 78}, {2, .5, 76}, {2.5, .5, 74}, {3, 1, 71}},
              {{0, 1.5, 72}, {1.5, .5, 76}, {2, 1, 79}, {3, .5, 76}, {3.5, .5, 74}},
              {{0, 1, 71}, {1, .5, 74}, {1.5, .5, 79}, {2, 1, 83}, {3, .5, 81}, {3.5, .5, 79}},
              {{0, 1.5, 78}, {1.5, .5, 74}, {2, 1, 71}, {3, 1, 74}},
              {{0, .5, 76},
               {.5, .5, 79},
               {1, .5, 76},
               {1.5, .5, 72},
               {2, 1, 76},
               {3, .5, 74},
               {3.5, .5, 72}},
              {{0, 1, 69}, {1, .5, 71}, {1.5, .5, 72}, {2, 1.5, 74}, {3.5, .5, 66, 0.7}}}),
        rng, 0.42, 0.15);
    // Off-beat plucks of the chord keep the title moving between the tune's notes.
    const int offbeat[4] = {1, 2, 0, 2};
    // The first bar's pad 59, 62, 67 is played as 74, 79, 71, 79, on the half beats between the
    // main pulses.
    for (std::size_t bar = 0; bar < chords.size(); ++bar)
        for (int k = 0; k < 4; ++k)
            mix.Place(Pluck(MidiHz(chords[bar].pad[offbeat[k]] + 12),
                            0.07 * (0.9 + 0.1 * rng.Uniform()), 0.16),
                      bar * 4.0 + k + 0.5, -0.4, 0.4);
    for (double beat : {6.5, 21.0, 27.5})
        mix.Place(BirdCall(0.05, rng), beat, beat < 20 ? 0.7 : -0.6, 0.6);
    PlayDrums(
        mix,
        {"X.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "..x...x...x...x.", false}, 8,
        rng, 1.0);
    return mix.Finish(0.6, 0.45, 0.35);
}

Sound MusicMenu(Rng& rng) {
    // F major, calm: a plucked arpeggio and a sparse whistled tune, brushes of shaker.
    Mix mix(84, 32);
    const std::vector<Chord> chords = {{41, {60, 65, 69}}, {45, {60, 64, 69}}, {46, {62, 65, 70}},
                                       {48, {60, 64, 67}}, {41, {60, 65, 69}}, {38, {62, 65, 69}},
                                       {46, {62, 65, 70}}, {48, {60, 64, 67}}};
    PlayChords(mix, chords, 0.045);
    PlayBass(mix, chords, {{0, 1.8, 0}, {2, 1.4, 7}, {3.5, 0.45, 12}}, 0.3);
    const int arp[8] = {0, 1, 2, 3, 2, 1, 0, 2};
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        // A copy, since the arpeggio needs a fourth note, the lowest one an octave up, which the
        // pad itself must not play. The first bar then runs 72, 77, 81, 84, 81, 77, 72, 81.
        std::vector<int> tones = chords[bar].pad;
        tones.push_back(tones[0] + 12);
        for (int s = 0; s < 8; ++s)
            mix.Place(Pluck(MidiHz(tones[arp[s]] + 12),
                            (s % 2 ? 0.12 : 0.16) * (0.9 + 0.1 * rng.Uniform()), 0.22),
                      bar * 4.0 + s * 0.5, -0.35, 0.4);
    }
    const std::vector<Note> tune = Bars({{{0, 2, 72}, {2, 1, 69}, {3, 1, 72}},
                                         {{0, 2, 76}, {2, 2, 72}},
                                         {{0, 1.5, 74}, {1.5, .5, 72}, {2, 2, 70}},
                                         {{0, 2, 67}, {3, .5, 69}, {3.5, .5, 70}},
                                         {{0, 2, 72}, {2, 1, 77}, {3, 1, 76}},
                                         {{0, 2, 74}, {2, 2, 69}},
                                         {{0, 1, 70}, {1, 1, 74}, {2, 1, 77}, {3, 1, 74}},
                                         {{0, 2, 76}, {2, 1, 79}, {3, 1, 76}}});
    // Whistle is sustained, so lengths count here: two beats at 84 bpm, cut to 95%, are about 1.36
    // s. The release slightly overlaps a note that follows directly.
    for (const Note& n : tune)
        mix.Place(Whistle(MidiHz(n.midi), mix.Seconds(n.len) * 0.95, 0.22, rng), n.beat, 0.2, 0.45);
    for (double beat : {3.0, 14.5, 25.0})
        mix.Place(BirdCall(0.045, rng), beat, beat < 20 ? -0.7 : 0.6, 0.6);
    PlayDrums(
        mix,
        {"x.........x.....", "............x...", "................", "x.x.x.x.x.x.x.x.", false}, 8,
        rng, 0.8);
    return mix.Finish(0.7, 0.5, 0.4);
}

Sound MusicGallery(Rng& rng) {
    // D major and quicker: bouncy octave bass, claps on two and four, mallet with a plucked echo.
    Mix mix(112, 32);
    const std::vector<Chord> chords = {{38, {62, 66, 69}}, {35, {59, 62, 66}}, {43, {59, 62, 67}},
                                       {45, {61, 64, 69}}, {38, {62, 66, 69}}, {42, {61, 66, 69}},
                                       {43, {59, 62, 67}}, {45, {61, 64, 69}}};
    PlayChords(mix, chords, 0.04);
    PlayBass(mix, chords,
             {{0, 0.4, 0},
              {0.5, 0.3, 12},
              {1, 0.4, 0},
              {1.5, 0.3, 12},
              {2, 0.4, 0},
              {2.5, 0.3, 12},
              {3, 0.4, 7},
              {3.5, 0.3, 12}},
             0.28);
    // Kept in a variable because it is played twice, by the mallet and by the delayed pluck.
    const std::vector<Note> lead =
        Bars({{{0, .5, 69},
               {.5, .5, 74},
               {1, .5, 78},
               {1.5, .5, 76},
               {2, .5, 74},
               {2.5, .5, 78},
               {3, 1, 81}},
              {{0, .5, 78}, {.5, .5, 74}, {1, 1, 71}, {2, .5, 74}, {2.5, .5, 76}, {3, 1, 78}},
              {{0, .5, 79}, {.5, .5, 78}, {1, .5, 76}, {1.5, .5, 74}, {2, 1, 71}, {3, 1, 74}},
              {{0, 1.5, 76}, {1.5, .5, 73}, {2, 1, 69}, {3, .5, 73}, {3.5, .5, 76}},
              {{0, .5, 69},
               {.5, .5, 74},
               {1, .5, 78},
               {1.5, .5, 76},
               {2, .5, 74},
               {2.5, .5, 78},
               {3, .5, 81},
               {3.5, .5, 83}},
              {{0, 1, 81}, {1, .5, 78}, {1.5, .5, 76}, {2, 1, 73}, {3, 1, 78}},
              {{0, .5, 79},
               {.5, .5, 83},
               {1, .5, 81},
               {1.5, .5, 79},
               {2, .5, 78},
               {2.5, .5, 76},
               {3, 1, 74}},
              {{0, 1, 76}, {1, .5, 69}, {1.5, .5, 73}, {2, 1, 76}, {3, .5, 73}, {3.5, .5, 76}}});
    PlayMallet(mix, lead, rng, 0.4, 0.1);
    // The plucked echo: the tune an octave up, a dotted eighth late, quiet and to the left.
    for (const Note& n : lead)
        mix.Place(Pluck(MidiHz(n.midi + 12), 0.06, 0.15), n.beat + 0.75, -0.5, 0.5);
    PlayDrums(
        mix, {"X.....x.X.......", "....X.......X...", "x.xXx.xXx.xXx.xX", "................", true},
        8, rng, 0.95);
    return mix.Finish(0.55, 0.45, 0.3);
}

}  // namespace soundgen
