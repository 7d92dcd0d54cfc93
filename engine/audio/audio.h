// Audio clips, players and the listener. Backends: OpenAL Soft, or a null backend (headless
// runs, tests, no sound device) that advances playback on the clock so that isPlaying and
// time behave as with real sound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/data/asset.h"

namespace engine {

// Decoded sound (WAV or Ogg Vorbis), loaded once and shared.
class AudioClip {
public:
    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    const std::vector<short>& samples() const { return samples_; }  // interleaved
    // Loads a file by path (absolute, or relative to the asset folder); nullptr on failure.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);

    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    std::vector<short> samples_;
    unsigned backendBuffer_ = 0;  // the backend's buffer id, if any
};

class AudioSource : public Component {
public:
    Asset<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;

    void Play();
    void PlayOneShot(const Asset<AudioClip>& clip, float volumeScale = 1);
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    float time() const;  // playback position in seconds
    void SetTime(float seconds);
};

namespace AudioListener {
// The master volume 0..1 of everything heard.
void SetVolume(float volume);
float volume();
// Pauses every player (an ad on screen, the app in the background).
void SetPause(bool paused);
bool paused();
}  // namespace AudioListener

}  // namespace engine
