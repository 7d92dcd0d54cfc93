// The game's one sound-effect player. It outlives scene changes, owns a pool of reusable
// players, plays one-shots and loops through them at a global volume and honours the stored
// sound switch. A manager placed in a later scene removes itself when it is created.
#pragma once

#include <string>
#include <vector>

#include "audio/pooled_audio_source.h"
#include "audio/sound_clip.h"
#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"

namespace windshot {

class SoundFxManager : public engine::Behaviour {
  public:
    static constexpr int kPoolSize = 32;
    static inline const std::string SOUND_IS_ON_KEY = "soundIsOn";
    static inline const std::string SOUND_VOLUME_KEY = "soundVolume";

    static inline engine::Ref<SoundFxManager> mInstance;

    bool mIsOn = true;
    float globalVolume = 1;
    std::vector<engine::Ref<PooledAudioSource>> audioSources;
    int currentAudioSourceIndex = 0;
    engine::Ref<engine::AudioSource> musicAudioSource;

    // The clips other components play by name.
    SoundClip popupOpenSound;
    SoundClip joystickNavSound;
    SoundClip buttonClickSound;
    SoundClip startLevelSound;
    SoundClip levelClearSound;
    SoundClip levelFailSound;
    SoundClip menuSlidingSound;
    SoundClip newHighScoreSound;
    SoundClip wallCollisionSound;
    SoundClip perfectScoreSound;
    SoundClip perfectScoreSound2;
    SoundClip perfectScoreSound3;
    SoundClip scoreSound;

    static SoundFxManager* GetInstance() { return mInstance.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // One-shots through the pool; nothing while effects are off or without a clip.
    void Play(const engine::Asset<engine::AudioClip>& clip);
    void Play(const engine::Asset<engine::AudioClip>& clip, float volume);
    // volume -1 means the global volume.
    void Play(const engine::Asset<engine::AudioClip>& clip, float volume, float pitch);
    void PlayRandomPitch(const engine::Asset<engine::AudioClip>& clip, bool shouldRandomizePitch,
                         float volume);
    void PlayClickSound();
    // A player owned by the caller.
    void Play(engine::AudioSource* player);
    void Play(engine::AudioSource* player, float volume);
    void Loop(engine::AudioSource* player, float volume);
    // Loops through the pool; started paused while effects are off, so TurnOn(true) resumes
    // it. The returned player lets the caller stop it.
    PooledAudioSource* Loop(const engine::Asset<engine::AudioClip>& clip);
    PooledAudioSource* Loop(const engine::Asset<engine::AudioClip>& clip, float volume);

    void StopAllSounds();
    void FadeOut(const engine::Asset<engine::AudioClip>& clip);
    bool IsPlaying(const engine::Asset<engine::AudioClip>& clip) const;
    PooledAudioSource* GetAudioSourcePlaying(const engine::Asset<engine::AudioClip>& clip) const;

    // Pauses or resumes every loop and stores the switch.
    void TurnOn(bool shouldTurnOn);
    bool IsOn() const { return mIsOn; }
    void SetGlobalVolume(float volume);
    void OnSoundVolumeChanged(float percent);

    void PlayMusic();
    void StopMusic();

    // The next pooled player to use: an idle one from the cursor on, else the one under the
    // cursor, skipping loops unless every player loops. nullptr for an empty pool.
    PooledAudioSource* GetFreeAudioSource();

  private:
    void CreatePool();
};

// Declares every audio component of the game. Idempotent.
void RegisterGameAudioTypes();

}  // namespace windshot
