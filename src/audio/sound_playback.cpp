/*
 * Scene components that turn events such as start, collision, press or a timer into sound. Loops,
 * random clips and the start sound go through the SoundFxManager instance and stay silent without
 * one; the others act on AudioSource components directly. LoopingSoundPlayback holds on to the
 * pooled players it borrows and must stop them to give them back, while RandomDelaySoundPlayback
 * keeps itself going by rescheduling after each clip.
 */
#include "audio/sound_playback.h"

#include "audio/sound_fx_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"

namespace windshot {

namespace {
// The result points into the list and is null for an empty one, so callers that dereference it at
// once check for that first. With 3 entries the index is 0, 1 or 2.
template <class T>
const T* PickOne(const std::vector<T>& list) {
    if (list.empty()) return nullptr;
    return &list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}
}  // namespace

// ---- LoopingSoundPlayback ----

void LoopingSoundPlayback::Awake() {
    audioSources.assign(sounds.size(), {});
}

void LoopingSoundPlayback::Start() {
    if (shouldAutostart) Play();
}

void LoopingSoundPlayback::OnDestroy() {
    Stop();
}

void LoopingSoundPlayback::Play() {
    // The list of sounds may have changed since Awake, and each one needs a slot at its own index.
    audioSources.resize(sounds.size());
    SoundFxManager* manager = SoundFxManager::GetInstance();
    if (!manager) return;
    // A filled slot is skipped, so calling Play twice does not stack loops. If the manager has no
    // player to give, the slot stays empty and the next Play tries again.
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (!audioSources[i] && sounds[i]) audioSources[i] = manager->Loop(sounds[i]);
}

void LoopingSoundPlayback::Stop() {
    for (auto& slot : audioSources) {
        if (slot) slot->Stop();
        // Emptying the slot lets a later Play start the loop again.
        slot.reset();
    }
}

// ---- RandomDelaySoundPlayback ----

void RandomDelaySoundPlayback::Start() {
    // Three sounds give four chains: three after a random delay and one after the initial delay.
    // Every chain draws from the whole list, so none is tied to a particular sound.
    for (std::size_t i = 0; i < sounds.size(); ++i)
        ScheduleNext(engine::Random::Range(minDelayInSeconds, maxDelayInSeconds));
    Schedule([this] { PlaySound(); }, initialDelayInSeconds, "PlaySound");
}

void RandomDelaySoundPlayback::ScheduleNext(float delay) {
    Schedule([this] { PlaySound(); }, delay, "PlaySound");
}

void RandomDelaySoundPlayback::PlaySound() {
    // An empty list ends the chain, since nothing is rescheduled.
    if (sounds.empty()) return;
    if (SoundFxManager* manager = SoundFxManager::GetInstance()) manager->Play(*PickOne(sounds));
    // Rescheduled even without a manager, so the chain is still running if one appears later.
    ScheduleNext(engine::Random::Range(minDelayInSeconds, maxDelayInSeconds));
}

// ---- Small players ----

void TrapDoorSound::OnCollisionEnter(const engine::Collision&) {
    PlayOnce();
}

void TrapDoorSound::PlayOnce() {
    if (hasPlayed) return;
    // Set before the player and clip are checked, so a trap door lacking either uses up its one
    // chance too.
    hasPlayed = true;
    if (auto* player = GetComponent<engine::AudioSource>(); player && sound)
        player->PlayOneShot(sound);
}

void SASPlaySound::Start() {
    // The tag is merely tested for being set; it does not choose a player.
    if (audioSourceTag.empty() || audioList.empty()) return;
    if (SoundFxManager* manager = SoundFxManager::GetInstance()) manager->Play(*PickOne(audioList));
}

void SASToggleSound::Awake() {
    // The current index is the fallback when nothing is stored. The value is not range-checked
    // here, as Press does that.
    currentIndex = engine::Prefs::GetInt(playerPref, currentIndex);
}

void SASToggleSound::Press() {
    // The click comes before the check for states, so a switch without any still clicks.
    if (soundSource)
        if (auto* player = soundSource->GetComponent<engine::AudioSource>(); player && soundClick)
            player->PlayOneShot(soundClick);
    if (soundStates.empty()) return;
    // With 3 states the index runs 0, 1, 2, 0. A stored index out of range, such as 7 or -1, also
    // leads to 0.
    currentIndex = currentIndex + 1 >= static_cast<int>(soundStates.size()) || currentIndex < 0
                       ? 0
                       : currentIndex + 1;
    engine::Prefs::SetInt(playerPref, currentIndex);
    const SoundState& state = soundStates[static_cast<std::size_t>(currentIndex)];
    if (!state.soundSprite.empty())
        if (auto* picture = GetComponent<engine::SpriteRenderer>()) {
            std::string error;
            picture->texture = engine::LoadAsset<engine::Texture>(state.soundSprite, error);
            picture->spriteRect = {0, 0, 0, 0};  // the whole picture
            if (!error.empty()) engine::Log::Error(engine::Str("SASToggleSound: ", error));
        }
    if (soundObject)
        if (auto* player = soundObject->GetComponent<engine::AudioSource>())
            player->volume = state.soundVolume;
}

void SASToggleSound::StartSound() {
    if (soundObject)
        if (auto* player = soundObject->GetComponent<engine::AudioSource>()) player->Play();
}

void SoundOptions::Start() {
    // Must come before the scene change below, which would otherwise take this object with it.
    gameObject()->world().DontDestroyOnLoad(gameObject());
    isMuted = false;
    engine::SceneManager::LoadScene("menu");
}

void SoundOptions::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::M)) isMuted = !isMuted;
    // Written every frame, so a volume set on this player elsewhere does not last.
    if (auto* player = GetComponent<engine::AudioSource>()) player->volume = isMuted ? 0 : 0.25f;
}

}  // namespace windshot
