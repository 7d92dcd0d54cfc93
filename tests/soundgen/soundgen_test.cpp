/*
 * Checks the sound generator from its catalogue through rendering to the files the game loads. The
 * table kExpect drives two of the checks: its names must match the catalogue exactly, and each row
 * becomes one rendering test with its own length limits. Small helpers measure steps and loudness
 * on the interleaved samples, and the loop check is itself tried on a sine with a known jump.
 * Rendering is tested in memory, while the last test needs the generated folder to be filled
 * beforehand.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "tools/soundgen/catalogue.h"

namespace soundgen {
namespace {

// One row of limits; the name is both the catalogue key and the suffix of the row's test.
struct Expect {
    const char* name;
    // Both limits are inclusive. Loops get 3.9 to 4.1, a narrow band around 4 s.
    double minSeconds, maxSeconds;
};

// What the game expects of each clip: short UI blips, longer stings, loops of fixed length.
const Expect kExpect[] = {
    {"bow_draw", 0.8, 1.8},   {"bow_release", 0.3, 1.5}, {"arrow_whoosh", 0.3, 1.2},
    {"hit_target", 0.2, 1.0}, {"hit_prop", 0.15, 1.0},   {"hit_ground", 0.2, 1.0},
    {"wind_loop", 3.9, 4.1},  {"click", 0.03, 0.2},      {"popup", 0.15, 1.3},
    {"slide", 0.3, 1.2},      {"tick", 0.02, 0.15},      {"star1", 0.5, 3.0},
    {"star2", 0.5, 3.0},      {"star3", 0.5, 3.0},       {"count_tick", 0.02, 0.15},
    {"end_ding", 0.8, 4.0},   {"fail", 0.8, 2.5},        {"new_best", 0.5, 3.5},
    {"cheer", 1.5, 3.5},      {"perfect", 1.2, 3.5},     {"splash", 0.5, 2.0},
    {"pop", 0.1, 1.0},        {"croak", 0.3, 1.5},       {"leaves", 0.6, 2.0},
    {"bounce", 0.3, 1.5},     {"inflate", 0.8, 1.6},     {"water_loop", 3.9, 4.1},
    {"unlock", 0.6, 2.5},     {"title", 15, 30},         {"menu", 15, 30},
    {"gallery", 15, 30},
};

// Samples are interleaved by frame: in stereo, frame 3 of channel 1 is index 3 * 2 + 1 = 7.
// Nothing checks the range, so callers keep frame below frames().
float At(const Sound& s, std::size_t frame, int channel) {
    return s.samples[frame * s.channels + channel];
}

// The largest step between neighbouring samples in [from, to) of one channel.
double LargestStep(const Sound& s, int channel, std::size_t from, std::size_t to) {
    double step = 0;
    // Starts at from + 1 because each step looks one sample back. A range of fewer than two
    // samples gives 0.
    for (std::size_t i = from + 1; i < to; ++i)
        step = std::max(step, double(std::abs(At(s, i, channel) - At(s, i - 1, channel))));
    return step;
}

// A seamless loop steps from its last sample to its first no more than it steps nearby.
bool LoopsSeamlessly(const Sound& s, std::string& why) {
    // The sound must last at least the 0.01 s window, since n - window is unsigned and would wrap
    // round.
    const std::size_t n = s.frames(), window = Frames(0.01);
    for (int c = 0; c < s.channels; ++c) {
        double wrap = std::abs(At(s, 0, c) - At(s, n - 1, c));
        double nearby = std::max(LargestStep(s, c, 0, window), LargestStep(s, c, n - window, n));
        // The 1e-4 keeps near-silent ends, where the nearby steps are almost 0, from failing on a
        // tiny difference.
        if (wrap > 1.5 * nearby + 1e-4) {
            why = "channel " + std::to_string(c) + " jumps " + std::to_string(wrap) +
                  " at the loop point, nearby steps " + std::to_string(nearby);
            return false;
        }
    }
    return true;
}

double Rms(const Sound& s, int channel, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(At(s, i, channel)) * At(s, i, channel);
    // An empty range divides 0 by 1 and gives 0 instead of NaN.
    return std::sqrt(sum / double(std::max<std::size_t>(1, to - from)));
}

TEST(SoundCatalogue, EveryNameIsExpectedOnceAndMapsToItsFolder) {
    std::set<std::string> expected, seen;
    for (const Expect& e : kExpect)
        expected.insert(e.name);
    for (const Entry& e : Catalogue()) {
        EXPECT_TRUE(seen.insert(e.name).second) << e.name << " twice";
        EXPECT_TRUE(expected.count(e.name)) << e.name << " has no expectations";
        EXPECT_EQ(RelativePath(e),
                  std::string(e.kind == Kind::Music ? "music/" : "sounds/") + e.name + ".wav");
    }
    // Comparing whole sets also catches the opposite gap, a name in kExpect that the catalogue
    // lacks.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Find("no_such_sound"), nullptr);
    ASSERT_NE(Find("bow_draw"), nullptr);
    EXPECT_EQ(RelativePath(*Find("bow_draw")), "sounds/bow_draw.wav");
    EXPECT_EQ(RelativePath(*Find("title")), "music/title.wav");
}

class RenderedSound : public ::testing::TestWithParam<Expect> {};

TEST_P(RenderedSound, IsCleanAndTheRightLength) {
    const Expect& expect = GetParam();
    const Entry* entry = Find(expect.name);
    ASSERT_NE(entry, nullptr);
    Sound s = Render(*entry);

    EXPECT_EQ(s.channels, entry->kind == Kind::Music ? 2 : 1);
    // A partial last frame would break the per-channel indexing below, so the test stops here.
    ASSERT_EQ(s.samples.size() % std::size_t(s.channels), 0u);
    EXPECT_GE(s.seconds(), expect.minSeconds);
    EXPECT_LE(s.seconds(), expect.maxSeconds);

    // Normalised just under full scale: audible, and never clipped.
    float peak = 0;
    for (float v : s.samples) {
        // Checked before the peak because std::max(peak, NaN) keeps peak, so a NaN would otherwise
        // go unnoticed.
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_LE(peak, 0.9f);
    EXPECT_GE(peak, 0.85f);

    const std::size_t n = s.frames();
    for (int c = 0; c < s.channels; ++c) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += At(s, i, c);
        EXPECT_LT(std::abs(sum / double(n)), 0.002) << "DC offset on channel " << c;
    }

    if (entry->loop) {
        std::string why;
        EXPECT_TRUE(LoopsSeamlessly(s, why)) << why;
    } else {
        // One-shots start and end at rest, or they click when played.
        EXPECT_LT(std::abs(At(s, 0, 0)), 1e-3f);
        EXPECT_LT(std::abs(At(s, n - 1, 0)), 1e-3f);
        EXPECT_LT(Rms(s, 0, n - Frames(0.005), n), 0.01);
        // ...and have died away by themselves before the final fade, rather than being cut off.
        std::size_t tail = std::min(Frames(0.05), n / 4);
        // The tail is 50 ms, or a quarter of a shorter clip: a 0.02 s tick is measured over its
        // last 5 ms. The limit is stricter than the one above although the stretch is usually
        // longer.
        EXPECT_LT(Rms(s, 0, n - tail, n), 0.004);
    }
}

// A new row in kExpect gets its own test without further code. GoogleTest needs these suffixes to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllSounds, RenderedSound, ::testing::ValuesIn(kExpect),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundRendering, IsDeterministic) {
    for (const char* name : {"cheer", "wind_loop", "gallery"}) {
        const Entry* entry = Find(name);
        ASSERT_NE(entry, nullptr);
        // Renders twice and compares every sample exactly, so state carried from one render into
        // the next would show up here.
        EXPECT_EQ(Render(*entry).samples, Render(*entry).samples) << name;
    }
}

TEST(SoundRendering, LoopCheckCatchesAJump) {
    // The loop check must not pass everything: a sine cut mid-cycle jumps at the wrap.
    Sound s;
    s.channels = 1;
    for (std::size_t i = 0; i < Frames(0.5); ++i)
        s.samples.push_back(float(0.5 * std::sin(kTwoPi * 100.0 * double(i) / kRate)));
    std::string why;
    EXPECT_TRUE(LoopsSeamlessly(s, why)) << why;          // 50 whole cycles
    s.samples.resize(s.samples.size() - Frames(0.0025));  // a quarter cycle short
    // The sine now ends near -0.5 and wraps to 0, a jump far above its steps of at most 0.5 *
    // kTwoPi * 100 / kRate.
    EXPECT_FALSE(LoopsSeamlessly(s, why));
}

TEST(SoundFiles, WavIs16BitPcmAndRoundTrips) {
    Sound s;
    s.channels = 2;
    for (int i = 0; i < 1000; ++i) {
        s.samples.push_back(float(0.8 * std::sin(i * 0.05)));
        s.samples.push_back(float(-0.5 * std::cos(i * 0.03)));
    }
    s.samples[10] = 1.5f;  // out of range: clamped rather than wrapped
    auto path = std::filesystem::temp_directory_path() / "soundgen_roundtrip.wav";
    // WriteWav reports success as an empty string and failure as a message.
    ASSERT_EQ(WriteWav(path.string(), s), "");

    SF_INFO info{};
    SNDFILE* f = sf_open(path.string().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> back(s.samples.size());
    // libsndfile counts frames here, not samples: 1000 stereo frames fill all 2000 shorts.
    EXPECT_EQ(sf_readf_short(f, back.data(), 1000), 1000);
    sf_close(f);
    std::filesystem::remove(path);
    EXPECT_EQ(back[10], 32767);
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (i == 10) continue;
        // Allows one 16-bit step of rounding. Index 10 is left out because its 1.5 was clamped and
        // cannot come back.
        ASSERT_NEAR(back[i] / 32767.0, s.samples[i], 1.0 / 32767) << i;
    }

    EXPECT_NE(WriteWav("/nonexistent-folder/x.wav", s), "");
}

TEST(BuiltSounds, TheGameFindsAndDecodesEveryClipUnderTheGeneratedRoot) {
    // Drops roots left by other tests, so a clip can be found only under the generated folder.
    engine::Application::ClearAssetRoots();
    engine::Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
    for (const Entry& e : Catalogue()) {
        std::string path = engine::Application::ResolveAsset(RelativePath(e));
        ASSERT_FALSE(path.empty()) << RelativePath(e) << " was not built";
        std::string error;
        auto clip = engine::AudioClip::Load(RelativePath(e), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->frequency(), 44100) << e.name;
        EXPECT_EQ(clip->channels(), e.kind == Kind::Music ? 2 : 1) << e.name;
        EXPECT_GT(clip->frameCount(), 0u) << e.name;
    }
    engine::Application::ClearAssetRoots();
}

}  // namespace
}  // namespace soundgen
