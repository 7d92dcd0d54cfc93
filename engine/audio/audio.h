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

// Sound (WAV or Ogg Vorbis), loaded once and shared. A clip read from a file holds only what
// its header says until its samples are wanted, and lets go of them once the sound device has
// its own copy; a long one (music) is never decoded whole but played from the file in pieces.
class AudioClip {
  public:
    // Longer clips read from a file are streamed.
    static constexpr float kStreamAboveSeconds = 8;

    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Interleaved; a clip read from a file decodes them (whole, streamed or not) when asked.
    const std::vector<short>& samples() const;
    std::size_t frameCount() const { return frames_; }
    // Played from the file in small pieces rather than from one decoded buffer.
    bool streamed() const { return streamed_; }
    // The file the clip reads from; empty for a clip made in memory.
    const std::string& path() const { return path_; }
    // Frees the decoded samples when the file can give them again; true if it did.
    bool ReleaseSamples() const;
    bool holdsSamples() const { return !samples_.empty(); }

    // Loads a file by path (absolute, or relative to the asset folders); nullptr on failure.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);
    // A clip made in memory (1 or 2 channels, interleaved 16-bit samples), kept as given.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<short> samples);

  private:
    std::string name_;
    std::string path_;
    int channels_ = 1;
    int frequency_ = 44100;
    std::size_t frames_ = 0;
    bool streamed_ = false;
    mutable std::vector<short> samples_;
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
