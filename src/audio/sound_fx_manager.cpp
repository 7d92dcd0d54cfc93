/*
 * Plays sound effects through a fixed pool of players that Awake builds under the manager's
 * object. A request for a clip takes a player from GetFreeAudioSource, which may cut off a running
 * sound when all are busy. One-shots are dropped while the switch is off, but pooled loops are
 * started and paused so that TurnOn can resume them. The overloads that take an AudioSource work
 * on the caller's player and leave the pool alone.
 */
#include "audio/sound_fx_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace windshot {

using engine::Asset;
using engine::AudioClip;

void SoundFxManager::Awake() {
    mIsOn = engine::Prefs::GetString(SOUND_IS_ON_KEY, "true") == "true";
    engine::Log::Info(std::string("SoundFxManager::Awake mIsOn=") + (mIsOn ? "true" : "false"));
    // A later manager leaves before it builds a pool or replaces the instance.
    if (mInstance && mInstance.get() != this) {
        engine::Log::Info("Destroying SoundFXManager");
        gameObject()->world().Destroy(gameObject());
        return;
    }
    mInstance = this;
    currentAudioSourceIndex = 0;
    // References to players that no longer exist are dropped first; a new pool is made only if
    // nothing is left.
    std::erase_if(audioSources, [](const engine::Ref<PooledAudioSource>& r) { return !r; });
    if (audioSources.empty()) CreatePool();
    globalVolume = engine::Prefs::GetFloat(SOUND_VOLUME_KEY, 1);
    gameObject()->world().DontDestroyOnLoad(gameObject());
}

void SoundFxManager::CreatePool() {
    engine::World& world = gameObject()->world();
    for (int i = 0; i < kPoolSize; ++i) {
        engine::GameObject* o = world.CreateGameObject("PooledAudioSource", &transform());
        auto* pooled = o->AddComponent<PooledAudioSource>();
        pooled->isAvailable = true;
        pooled->Init();
        audioSources.emplace_back(pooled);
    }
}

void SoundFxManager::Start() {
    // A duplicate has no use for a music player.
    if (mInstance.get() != this) return;
    musicAudioSource = GetComponent<engine::AudioSource>();
    engine::Log::Info(std::string("SoundFxManager::Start musicAudioSource=") +
                      (musicAudioSource ? "yes" : "none"));
}

void SoundFxManager::OnDestroy() {
    // Destroying a duplicate must not unregister the manager in use.
    if (mInstance.get() == this) mInstance.reset();
}

// Searches in two passes. The first walks once round the ring for an idle player: with 4 players
// and the cursor at 3 it tries 3, 0, 1, 2. If all are busy it is back at the start, and the second
// pass looks for a one-shot to cut off rather than a loop.
PooledAudioSource* SoundFxManager::GetFreeAudioSource() {
    const int n = static_cast<int>(audioSources.size());
    if (n == 0) return nullptr;
    auto at = [&](int i) { return audioSources[static_cast<std::size_t>(i)].get(); };
    // Brings any index into range, negative ones included: with 4 players, 5 becomes 1 and -1
    // becomes 3.
    int cursor = ((currentAudioSourceIndex % n) + n) % n;
    const int start = cursor;
    while (!(at(cursor) && at(cursor)->isAvailable)) {
        cursor = (cursor + 1) % n;
        if (cursor == start) break;
    }
    auto loops = [&](int i) {
        PooledAudioSource* p = at(i);
        // An empty slot is treated like a loop, so the second pass steps over it as well.
        return !p || (p->audioSource && p->audioSource->loop);
    };
    if (loops(cursor)) {
        for (int step = 1; step < n; ++step) {
            int next = (cursor + step) % n;
            if (!loops(next)) {
                cursor = next;
                break;
            }
        }
    }
    // The next search begins after this player, which spreads reuse round the pool.
    currentAudioSourceIndex = (cursor + 1) % n;
    // Still null if every slot is empty, so callers must check.
    return at(cursor);
}

void SoundFxManager::Play(const Asset<AudioClip>& clip) {
    Play(clip, globalVolume);
}

void SoundFxManager::Play(const Asset<AudioClip>& clip, float volume) {
    // Tested before a player is taken, so a silent request cannot cut off another sound.
    if (!mIsOn || !clip) return;
    engine::Log::Info("Play " + ClipName(clip));
    if (PooledAudioSource* p = GetFreeAudioSource()) p->Play(clip, volume);
}

void SoundFxManager::Play(const Asset<AudioClip>& clip, float volume, float pitch) {
    if (!mIsOn || !clip) return;
    PooledAudioSource* p = GetFreeAudioSource();
    if (!p) return;
    // Guarantees that audioSource exists before the lines below use it.
    p->Init();
    p->audioSource->pitch = pitch;
    p->audioSource->volume = volume == -1 ? globalVolume : volume;
    // PlayOnly keeps the pitch and volume just set; the pooled Play would reset the pitch to 1.
    p->PlayOnly(clip);
}

void SoundFxManager::PlayRandomPitch(const Asset<AudioClip>& clip, bool shouldRandomizePitch,
                                     float volume) {
    if (!mIsOn || !clip) return;
    PooledAudioSource* p = GetFreeAudioSource();
    if (!p) return;
    p->Init();
    // The random pitch lies between 0.9 and 1.65; a draw of 0.3 gives 1.35.
    p->audioSource->pitch = shouldRandomizePitch ? 1.65f - engine::Random::Range(0.0f, 0.75f) : 1;
    p->audioSource->volume = volume == -1 ? globalVolume : volume;
    p->PlayOnly(clip);
}

void SoundFxManager::PlayClickSound() {
    engine::Log::Info("PlayClickSound");
    Play(buttonClickSound);
}

void SoundFxManager::Play(engine::AudioSource* player) {
    if (!mIsOn || !player) return;
    player->volume = globalVolume;
    player->Play();
}

void SoundFxManager::Play(engine::AudioSource* player, float volume) {
    if (!mIsOn || !player) return;
    player->volume = volume == -1 ? globalVolume : volume;
    player->Play();
}

void SoundFxManager::Loop(engine::AudioSource* player, float volume) {
    if (!player) return;
    player->loop = true;
    player->pitch = 1;
    player->volume = volume;
    player->Play();
}

PooledAudioSource* SoundFxManager::Loop(const Asset<AudioClip>& clip) {
    return Loop(clip, globalVolume);
}

PooledAudioSource* SoundFxManager::Loop(const Asset<AudioClip>& clip, float volume) {
    if (!clip) return nullptr;
    PooledAudioSource* p = GetFreeAudioSource();
    if (!p) return nullptr;
    p->Loop(clip, volume);
    // Pausing keeps the clip and the loop flag, which is how TurnOn recognises the player later.
    if (!mIsOn) p->Pause(true);
    return p;
}

void SoundFxManager::StopAllSounds() {
    for (auto& r : audioSources)
        if (r) r->Stop();
}

void SoundFxManager::FadeOut(const Asset<AudioClip>& clip) {
    // Without this, an empty clip would match every pooled player that holds no clip.
    if (!clip) return;
    // Clips are matched by the loaded object, and several players may be fading the same one.
    for (auto& r : audioSources)
        if (r && r->audioSource && r->audioSource->clip.get() == clip.get()) r->FadeOut();
}

// The busy check is needed because a stopped player keeps its clip. A one-shot still counts as
// playing until its completion runs, half a second after the clip's length.
PooledAudioSource* SoundFxManager::GetAudioSourcePlaying(const Asset<AudioClip>& clip) const {
    if (!clip) return nullptr;
    for (auto& r : audioSources)
        if (r && !r->isAvailable && r->audioSource && r->audioSource->clip.get() == clip.get())
            return r.get();
    return nullptr;
}

bool SoundFxManager::IsPlaying(const Asset<AudioClip>& clip) const {
    return GetAudioSourcePlaying(clip) != nullptr;
}

void SoundFxManager::TurnOn(bool shouldTurnOn) {
    mIsOn = shouldTurnOn;
    // One-shots already running are left to finish; loops are paused or resumed.
    for (auto& r : audioSources)
        if (r && r->IsLooping()) r->Pause(!shouldTurnOn);
    engine::Prefs::SetString(SOUND_IS_ON_KEY, shouldTurnOn ? "true" : "false");
}

void SoundFxManager::SetGlobalVolume(float volume) {
    // Applies to sounds started from now on; those already playing keep their volume.
    globalVolume = volume;
    engine::Prefs::SetFloat(SOUND_VOLUME_KEY, volume);
}

void SoundFxManager::OnSoundVolumeChanged(float percent) {
    // A percent of 50 is stored as 0.5.
    SetGlobalVolume(percent / 100);
}

void SoundFxManager::PlayMusic() {
    // Music that is already playing is not started over. The effects switch is not consulted here.
    if (!musicAudioSource || musicAudioSource->isPlaying()) return;
    musicAudioSource->volume = globalVolume;
    musicAudioSource->Play();
}

void SoundFxManager::StopMusic() {
    if (musicAudioSource && musicAudioSource->isPlaying()) musicAudioSource->Stop();
}

}  // namespace windshot
