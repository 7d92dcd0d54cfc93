// Every sound the game ships, by name, and how to render it.
#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/dsp.h"

namespace soundgen {

enum class Kind { Effect, Music };

struct Entry {
    const char* name;
    Kind kind;
    bool loop;  // plays seamlessly end to start
    Sound (*render)(Rng& rng);
};

// Effects first, then music; the order is the order of the files in the build.
const std::vector<Entry>& Catalogue();
const Entry* Find(const std::string& name);
// Path below an asset root: "sounds/click.wav" or "music/title.wav".
std::string RelativePath(const Entry& entry);
// Renders with the entry's own fixed seed, so the same name always gives the same samples.
Sound Render(const Entry& entry);
// Writes 16-bit PCM WAV at 44.1 kHz; returns an error text, empty on success.
std::string WriteWav(const std::string& path, const Sound& sound);

// The individual renderers (effects.cpp, music.cpp).
Sound BowDraw(Rng&);
Sound BowRelease(Rng&);
Sound ArrowWhoosh(Rng&);
Sound HitTarget(Rng&);
Sound HitProp(Rng&);
Sound HitGround(Rng&);
Sound WindLoop(Rng&);
Sound Click(Rng&);
Sound Popup(Rng&);
Sound Slide(Rng&);
Sound Tick(Rng&);
Sound Star1(Rng&);
Sound Star2(Rng&);
Sound Star3(Rng&);
Sound CountTick(Rng&);
Sound EndDing(Rng&);
Sound Fail(Rng&);
Sound NewBest(Rng&);
Sound Cheer(Rng&);
Sound Perfect(Rng&);
Sound Splash(Rng&);
Sound Pop(Rng&);
Sound Croak(Rng&);
Sound Leaves(Rng&);
Sound Bounce(Rng&);
Sound Inflate(Rng&);
Sound WaterLoop(Rng&);
Sound MusicTitle(Rng&);
Sound MusicMenu(Rng&);
Sound MusicGallery(Rng&);
// The menus' (menu_effects.cpp).
Sound Unlock(Rng&);

}  // namespace soundgen
