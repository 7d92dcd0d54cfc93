/*
 * Maps sound names to their renderers and turns a rendered clip into a WAV file on disk. A caller
 * takes an entry from the table, directly or by a name lookup, renders it to float samples, and
 * passes the result to the writer with a path. The relative path leaves out the asset root, so the
 * caller has to prepend it.
 */
#include "tools/soundgen/catalogue.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace soundgen {

const std::vector<Entry>& Catalogue() {
    // Built once, on the first call, and const afterwards, so the pointers Find returns stay valid
    // while the program runs.
    static const std::vector<Entry> kEntries = {
        {"bow_draw", Kind::Effect, false, BowDraw},
        {"bow_release", Kind::Effect, false, BowRelease},
        {"arrow_whoosh", Kind::Effect, false, ArrowWhoosh},
        {"hit_target", Kind::Effect, false, HitTarget},
        {"hit_prop", Kind::Effect, false, HitProp},
        {"hit_ground", Kind::Effect, false, HitGround},
        {"wind_loop", Kind::Effect, true, WindLoop},
        {"click", Kind::Effect, false, Click},
        {"popup", Kind::Effect, false, Popup},
        {"slide", Kind::Effect, false, Slide},
        {"tick", Kind::Effect, false, Tick},
        {"star1", Kind::Effect, false, Star1},
        {"star2", Kind::Effect, false, Star2},
        {"star3", Kind::Effect, false, Star3},
        {"count_tick", Kind::Effect, false, CountTick},
        {"end_ding", Kind::Effect, false, EndDing},
        {"fail", Kind::Effect, false, Fail},
        {"new_best", Kind::Effect, false, NewBest},
        {"cheer", Kind::Effect, false, Cheer},
        {"perfect", Kind::Effect, false, Perfect},
        {"splash", Kind::Effect, false, Splash},
        {"pop", Kind::Effect, false, Pop},
        {"croak", Kind::Effect, false, Croak},
        {"leaves", Kind::Effect, false, Leaves},
        {"bounce", Kind::Effect, false, Bounce},
        {"inflate", Kind::Effect, false, Inflate},
        {"water_loop", Kind::Effect, true, WaterLoop},
        {"unlock", Kind::Effect, false, Unlock},
        {"title", Kind::Music, true, MusicTitle},
        {"menu", Kind::Music, true, MusicMenu},
        {"gallery", Kind::Music, true, MusicGallery},
    };
    return kEntries;
}

// Linear scan with an exact, case-sensitive match; an unknown name gives nullptr.
const Entry* Find(const std::string& name) {
    for (const Entry& e : Catalogue())
        if (name == e.name) return &e;
    return nullptr;
}

std::string RelativePath(const Entry& entry) {
    return std::string(entry.kind == Kind::Music ? "music/" : "sounds/") + entry.name + ".wav";
}

Sound Render(const Entry& entry) {
    // A fresh generator per call keeps a clip independent of what was rendered before it.
    // Reordering the table changes no samples, but renaming an entry changes its seed.
    Rng rng(SeedFromName(entry.name));
    return entry.render(rng);
}

std::string WriteWav(const std::string& path, const Sound& sound) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = sound.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open, so the null argument asks libsndfile for its global
    // error.
    if (!file) return path + ": " + sf_strerror(nullptr);
    // Round ourselves rather than rely on the library's float conversion, so output is exact.
    std::vector<short> pcm(sound.samples.size());
    std::transform(sound.samples.begin(), sound.samples.end(), pcm.begin(), [](float s) {
        // Clamping first keeps the result within short: 1.0 gives 32767, -1.0 gives -32767, and
        // 0.5 gives 16383.5, which rounds away from zero to 16384.
        return short(std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0));
    });
    // sf_writef_short counts frames, not samples: a stereo frame takes two shorts from pcm.
    sf_count_t frames = sf_count_t(sound.frames());
    sf_count_t written = sf_writef_short(file, pcm.data(), frames);
    // The error text is fetched before sf_close, which frees the handle it is read from.
    std::string error = written == frames ? "" : path + ": " + sf_strerror(file);
    sf_close(file);
    return error;
}

}  // namespace soundgen
