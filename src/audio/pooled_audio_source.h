// One reusable player of the sound-effect pool, on its own object under the manager.
#pragma once

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"

namespace windshot {

class PooledAudioSource : public engine::Behaviour {
  public:
    engine::Ref<engine::AudioSource> audioSource;
    bool isAvailable = true;  // idle

    // Adds the player to this object (once), not playing on creation.
    void Init();
    // A one-shot at volume 1, pitch 1, from the start.
    void Play(const engine::Asset<engine::AudioClip>& clip);
    void Play(const engine::Asset<engine::AudioClip>& clip, float volume);
    // A one-shot with the pitch and volume the caller set on the player.
    void PlayOnly(const engine::Asset<engine::AudioClip>& clip);
    // Loops until stopped; no completion is scheduled.
    void Loop(const engine::Asset<engine::AudioClip>& clip, float volume);
    // Pauses, or resumes where it was.
    void Pause(bool shouldPause);
    void Stop();
    bool IsLooping() const;
    // Back to idle once a one-shot has had time to finish.
    void OnDonePlaying();
    // Lowers the volume by an eighth per second, then stops.
    void FadeOut();

    void OnDestroy() override;

  private:
    void StopPlayback();
    void ScheduleDone(const engine::Asset<engine::AudioClip>& clip);
    engine::Routine FadeOutRoutine();
    engine::RoutineHandle fade_;
};

}  // namespace windshot
