// Scene components that play through the sound-effect manager: a set of loops (a level's
// wind) and random clips at random intervals (ambience), plus a few small players.
#pragma once

#include <string>
#include <vector>

#include "audio/pooled_audio_source.h"
#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"

namespace windshot {

class LoopingSoundPlayback : public engine::Behaviour {
  public:
    std::vector<SoundClip> sounds;
    // One slot per clip: the pooled player looping it, or empty.
    std::vector<engine::Ref<PooledAudioSource>> audioSources;
    bool shouldAutostart = true;

    void Awake() override;
    void Start() override;
    // The loops would otherwise keep a pooled player busy after the scene is gone.
    void OnDestroy() override;

    // Starts every clip that is not looping yet.
    void Play();
    void Stop();
};

class RandomDelaySoundPlayback : public engine::Behaviour {
  public:
    std::vector<SoundClip> sounds;
    float minDelayInSeconds = 5;
    float maxDelayInSeconds = 5;
    float initialDelayInSeconds = 0;

    // One chain per clip plus one after the initial delay.
    void Start() override;
    // Plays a random clip and schedules the next one of this chain.
    void PlaySound();

  private:
    void ScheduleNext(float delay);
};

// The firing sound the game controller falls back on.
class ArrowFiringSound : public engine::Behaviour {
  public:
    SoundClip arrowAudioClip;
};

// Plays its sound once, on the first collision, on its own player.
class TrapDoorSound : public engine::Behaviour {
  public:
    SoundClip sound;
    bool hasPlayed = false;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void PlayOnce();
};

// Plays one random clip of its list through the manager before its first frame.
class SASPlaySound : public engine::Behaviour {
  public:
    std::string audioSourceTag = "GameController";
    std::vector<SoundClip> audioList;
    void Start() override;
};

struct SoundState {
    float soundVolume = 1;
    // Texture path of the state's picture, shown by the object's SpriteRenderer (optional).
    std::string soundSprite;
};

// A pressable switch stepping through volume states, stored under `playerPref`.
class SASToggleSound : public engine::Behaviour {
  public:
    std::vector<SoundState> soundStates;
    std::string playerPref = "MusicVolume";
    SoundClip soundClick;
    engine::Ref<engine::GameObject> soundSource;
    engine::Ref<engine::GameObject> soundObject;
    int currentIndex = 0;

    void Awake() override;
    void OnPointerUpAsButton() override { Press(); }
    void Press();
    void StartSound();
};

// A standalone mute switch (M key) that survives scene loads and opens the "menu" scene.
class SoundOptions : public engine::Behaviour {
  public:
    bool isMuted = false;
    void Start() override;
    void Update() override;
};

}  // namespace windshot
