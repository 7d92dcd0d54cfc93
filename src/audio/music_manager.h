// The background music: one player on the manager's own object that survives scene
// changes. Whether music is on is process-wide and outlives any one manager object.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"

namespace windshot {

class MusicManager : public engine::Behaviour {
  public:
    static inline const std::string MUSIC_IS_ON_KEY = "musicIsOn";
    static inline const std::string MUSIC_VOLUME_KEY = "musicVolume";
    static constexpr float kDefaultVolume = 0.7f;

    static inline engine::Ref<MusicManager> mInstance;
    static inline bool mIsOn = true;
    // The player was started on a track since the last stop or track change.
    static inline bool mAudioHasBegin = false;
    static inline bool mWasOnBeforeLosingFocus = true;

    float globalVolume = 1;
    std::vector<SoundClip> defaultMusicAudioClip;
    std::vector<SoundClip> levelMusic;

    static MusicManager* GetInstance() { return mInstance.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Starts the current track once however often it is called while on. Without a track it
    // only records the switch; a later swap starts the music.
    void TurnOn(bool shouldTurnOn, bool shouldSaveToPref);
    void StopMusic();
    void SwapMusic(const engine::Asset<engine::AudioClip>& musicClip, float time);
    void SwapToDefaultMusic();
    engine::Asset<engine::AudioClip> GetPlayingAudioClip() const;
    engine::AudioSource* GetAudioSource() const;
    // True only while a track is really sounding (not after a stop, at the end of a track
    // that does not loop, or when the player has no track).
    bool IsPlaying() const;
    bool IsOn() const { return mIsOn; }
    void SetGlobalVolume(float volume);
    void OnMusicVolumeChanged(float percent);
    void FadeOutMusic();
    void StopFading();

    // Statics back to a fresh process; tests only.
    static void ResetForTesting();

  private:
    engine::Routine FadeOutRoutine();
    engine::RoutineHandle fade_;
};

}  // namespace windshot
