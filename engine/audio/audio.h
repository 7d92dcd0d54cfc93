// Audio clips, players and the listener. Backends: OpenAL Soft, or a null backend (headless
// runs, tests, no sound device) that advances playback on the clock so that isPlaying and
// time behave as with real sound.
//
//   InstallAudio(world, headless);                      // the world owns it
//   auto* music = object->AddComponent<AudioSource>();
//   music->clip = LoadAsset<AudioClip>("music/title.wav", error);
//   music->loop = true;
//   music->Play();
//
// Sources are 2D (heard the same wherever they are). Without a sound device the game
// plays silently on the null backend and says so in one log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

namespace audio {
class Backend;
class Voice;
}  // namespace audio

// Decoded sound (WAV or Ogg Vorbis), loaded once and shared.
class AudioClip {
  public:
    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    const std::vector<short>& samples() const { return samples_; }  // interleaved
    std::size_t frameCount() const {
        return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0;
    }
    // Loads a file by path (absolute, or relative to the asset folders); nullptr on failure.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);
    // A clip made in memory (1 or 2 channels, interleaved 16-bit samples).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<short> samples);

    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    std::vector<short> samples_;
    unsigned backendBuffer_ = 0;  // unused: backends keep their own buffer per clip
};

class AudioSource : public Component {
  public:
    AudioSource();
    ~AudioSource() override;

    Asset<AudioClip> clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate, clamped to 0..4
    bool loop = false;
    bool playOnAwake = true;  // plays each time it becomes live with a clip set
    bool mute = false;

    // From the start; a position set with SetTime while stopped is kept, and a paused
    // player resumes where it was.
    void Play();
    // The clip once more on top, at volume × volumeScale; Stop ends these too.
    void PlayOneShot(Asset<AudioClip> clip, float volumeScale = 1);
    void Stop();
    void Pause();
    void UnPause();
    // True from Play until Stop or the end of a non-looping clip; also while paused by the
    // listener (it will resume), not while paused by Pause.
    bool isPlaying() const;
    bool isPaused() const;
    float time() const;  // playback position in seconds
    void SetTime(float seconds);

    // The OpenAL source id behind the main voice, 0 on the null backend (tests).
    unsigned backendSource() const;

    void OnEnable() override;
    void OnDisable() override;

    // Pushes the public fields (volume, pitch, loop, mute, a changed clip) to the voice; the
    // audio system does this every frame, and each operation above does it first.
    void Sync() const;

  private:
    audio::Voice& voice() const;
    void DropFinishedOneShots() const;

    mutable std::shared_ptr<audio::Voice> voice_;
    mutable std::vector<std::shared_ptr<audio::Voice>> oneShots_;
    mutable std::vector<float> oneShotScales_;
};

namespace AudioListener {
// The master volume 0..1 of everything heard.
void SetVolume(float volume);
float volume();
// Pauses every player (an ad on screen, the app in the background).
void SetPause(bool paused);
bool paused();
}  // namespace AudioListener

// The audio engine: owns the backend and applies players' settings once per frame (after
// LateUpdate), watches the sound device and reopens it when it was lost.
class AudioSystem : public System {
  public:
    AudioSystem(World& world, bool headless);
    ~AudioSystem() override;
    int order() const override { return 100; }
    void PostLateUpdate() override;
    // "openal" or "null".
    const char* backendName() const;
    const std::shared_ptr<audio::Backend>& backend() const { return backend_; }

  private:
    World& world_;
    std::shared_ptr<audio::Backend> backend_;
};

// Adds the audio engine to the world, which owns it (the null backend when headless, or when
// no sound device opens). Once; later calls return the same one.
AudioSystem& InstallAudio(World& world, bool headless);

// Registers AudioSource and the AudioClip asset loader ("sounds/click.wav").
void RegisterAudioTypes();

}  // namespace engine
