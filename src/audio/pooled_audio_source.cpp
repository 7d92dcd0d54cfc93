/*
 * Plays one clip at a time on its own AudioSource and tracks through isAvailable whether the pool
 * may hand it out. Starting a clip ends a running fade and marks the player busy. One-shots then
 * schedule OnDonePlaying to free it, while a loop stays busy until it is stopped or faded out.
 */
#include "audio/pooled_audio_source.h"

#include <algorithm>

#include "engine/core/time.h"

namespace windshot {

namespace {
// Schedule and CancelInvoke must use the same name, or an old completion could not be withdrawn.
constexpr const char* kDone = "OnDonePlaying";
// How long after a one-shot's end its player is given back.
constexpr float kDoneMargin = 0.5f;
// From full volume a fade lasts 8 seconds.
constexpr float kFadePerSecond = 0.125f;
}  // namespace

void PooledAudioSource::Init() {
    if (audioSource) return;
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    audioSource = source;
}

void PooledAudioSource::ScheduleDone(const engine::Asset<engine::AudioClip>& clip) {
    // A reused player must not be released by the completion of the clip it played before.
    CancelInvoke(kDone);
    // A clip of 2 seconds frees the player after 2.5 seconds; without a clip it is freed after
    // 0.5.
    float length = clip ? clip->length() : 0.0f;
    Schedule([this] { OnDonePlaying(); }, length + kDoneMargin, kDone);
}

void PooledAudioSource::Play(const engine::Asset<engine::AudioClip>& clip) {
    Play(clip, 1.0f);
}

void PooledAudioSource::Play(const engine::Asset<engine::AudioClip>& clip, float volume) {
    Init();
    // A leftover fade would keep lowering the new clip's volume and finally stop it.
    StopRoutine(fade_);
    isAvailable = false;
    auto* s = audioSource.get();
    s->loop = false;
    s->volume = volume;
    s->clip = clip;
    s->SetTime(0);
    s->pitch = 1;
    s->Play();
    ScheduleDone(clip);
}

// Volume, pitch and position are left alone, so the caller must set what it wants before this
// call.
void PooledAudioSource::PlayOnly(const engine::Asset<engine::AudioClip>& clip) {
    Init();
    StopRoutine(fade_);
    isAvailable = false;
    auto* s = audioSource.get();
    s->loop = false;
    s->clip = clip;
    s->Play();
    ScheduleDone(clip);
}

void PooledAudioSource::Loop(const engine::Asset<engine::AudioClip>& clip, float volume) {
    Init();
    StopRoutine(fade_);
    // The pending completion of an earlier one-shot would otherwise cut the loop off.
    CancelInvoke(kDone);
    isAvailable = false;
    auto* s = audioSource.get();
    s->loop = true;
    s->pitch = 1;
    s->volume = volume;
    s->clip = clip;
    s->SetTime(0);
    s->Play();
}

void PooledAudioSource::Pause(bool shouldPause) {
    // Pausing does not change isAvailable, so a paused loop stays reserved.
    if (!audioSource) return;
    if (shouldPause)
        audioSource->Pause();
    else if (!audioSource->isPlaying())
        audioSource->Play();  // resumes where it was; a playing loop is left alone, not restarted
}

void PooledAudioSource::Stop() {
    StopRoutine(fade_);
    StopPlayback();
}

// Shared by Stop and the end of a fade. The fade calls this rather than Stop, so the routine does
// not stop itself while it is running.
void PooledAudioSource::StopPlayback() {
    isAvailable = true;
    CancelInvoke(kDone);
    if (!audioSource) return;
    // Clearing the flag makes IsLooping false, even though the clip stays on the player.
    audioSource->loop = false;
    audioSource->Stop();
}

bool PooledAudioSource::IsLooping() const {
    return audioSource && audioSource->clip && audioSource->loop;
}

void PooledAudioSource::OnDonePlaying() {
    isAvailable = true;
    if (!audioSource) return;
    audioSource->Stop();
    audioSource->clip = {};
    audioSource->loop = false;
    // The next user starts from normal speed after a one-shot that changed the pitch.
    audioSource->pitch = 1;
}

void PooledAudioSource::FadeOut() {
    StopRoutine(fade_);
    fade_ = StartRoutine(FadeOutRoutine());
}

engine::Routine PooledAudioSource::FadeOutRoutine() {
    // The reference is tested again after each wait, as the player can disappear between frames.
    while (audioSource && audioSource->volume > 0) {
        audioSource->volume =
            std::max(audioSource->volume - kFadePerSecond * engine::Time::deltaTime(), 0.0f);
        co_await engine::NextFrame();
    }
    StopPlayback();
}

void PooledAudioSource::OnDestroy() {
    // Scheduled calls capture this object, so none may remain once it is gone.
    CancelInvoke();
}

}  // namespace windshot
