// A sound clip field that tolerates a missing file.
//
// The game's sounds are made at build time; a build without them (or with one missing) must
// still load its scenes. A SoundClip written in a scene whose file cannot be loaded logs one
// warning and stays empty, so playing it does nothing. Everywhere else it is an ordinary
// Asset<AudioClip> and converts to one.
#pragma once

#include <string>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"

namespace windshot {

struct SoundClip : engine::Asset<engine::AudioClip> {
    SoundClip() = default;
    SoundClip(engine::Asset<engine::AudioClip> a) : Asset(std::move(a)) {}
    // The path written in the scene, even when the file was missing.
    const std::string& writtenPath() const { return path; }
};

// The clip's name for the log ("none" for an empty clip).
std::string ClipName(const engine::Asset<engine::AudioClip>& clip);

// Declares SoundClip as a field type. Idempotent.
void RegisterSoundClipType();

}  // namespace windshot
