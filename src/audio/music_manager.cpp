/*
 * Drives the background track through a single AudioSource on the manager's object. Awake settles
 * which manager is the instance and reads the stored switch and volume, then Start begins the
 * music if the switch is on. The swaps end in TurnOn, which starts the player unless
 * mAudioHasBegin is already set, so that flag must be cleared before a new track can begin. The
 * switch and the flag are static and shared across manager objects, while globalVolume belongs to
 * each object.
 */
#include "audio/music_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace windshot {

namespace {
// A fade from the default volume of 0.7 takes 70 seconds at this rate.
constexpr float kFadePerSecond = 0.01f;
const char* Flag(bool b) {
    return b ? "true" : "false";
}
}  // namespace

void MusicManager::Awake() {
    std::string stored = engine::Prefs::GetString(MUSIC_IS_ON_KEY, "true");
    // Any stored text other than "true" counts as off; a key that was never written counts as on.
    mIsOn = stored == "true";
    mWasOnBeforeLosingFocus = mIsOn;
    engine::Log::Info("MusicManager::Awake musicIsOn=" + stored);
    // A second manager destroys itself here, before it can replace the instance or mark its object
    // to outlive the scene.
    if (mInstance && mInstance.get() != this) {
        engine::Log::Info("MusicManager Destroying new instance");
        gameObject()->world().Destroy(gameObject());
        return;
    }
    engine::Log::Info("MusicManager Assigning instance");
    mInstance = this;
    globalVolume = engine::Prefs::GetFloat(MUSIC_VOLUME_KEY, kDefaultVolume);
    gameObject()->world().DontDestroyOnLoad(gameObject());
}

void MusicManager::Start() {
    // A duplicate must not start a player of its own beside the instance's.
    if (mInstance.get() != this) return;
    engine::Log::Info("MusicManager Start");
    if (mIsOn) TurnOn(true, true);
}

void MusicManager::OnDestroy() {
    // When a duplicate goes away, the surviving manager keeps its registration and its begun flag.
    if (mInstance.get() != this) return;
    mInstance.reset();
    // The next manager starts from silence.
    mAudioHasBegin = false;
}

engine::AudioSource* MusicManager::GetAudioSource() const {
    return GetComponent<engine::AudioSource>();
}

void MusicManager::TurnOn(bool shouldTurnOn, bool shouldSaveToPref) {
    engine::Log::Info(std::string("MusicManager::TurnOn ") + Flag(shouldTurnOn) +
                      " mAudioHasBegin=" + Flag(mAudioHasBegin));
    // The switch is recorded before the player is looked up, so it holds even when there is
    // nothing to play yet.
    mIsOn = shouldTurnOn;
    if (shouldSaveToPref) engine::Prefs::SetString(MUSIC_IS_ON_KEY, Flag(shouldTurnOn));
    if (!shouldTurnOn) {
        StopMusic();
        return;
    }
    engine::AudioSource* player = GetAudioSource();
    // Nothing to play is not "begun": otherwise a track given later would never start.
    if (mAudioHasBegin || !player || !player->clip) return;
    mAudioHasBegin = true;
    player->volume = globalVolume;
    player->Play();
}

bool MusicManager::IsPlaying() const {
    engine::AudioSource* player = GetAudioSource();
    return mAudioHasBegin && player && player->clip && player->isPlaying();
}

void MusicManager::StopMusic() {
    if (!mAudioHasBegin) return;
    mAudioHasBegin = false;
    if (engine::AudioSource* player = GetAudioSource()) player->Stop();
}

void MusicManager::SwapMusic(const engine::Asset<engine::AudioClip>& musicClip, float time) {
    // Stopping comes first because StopMusic does nothing once the begun flag is cleared.
    StopMusic();
    engine::AudioSource* player = GetAudioSource();
    if (!player) return;
    player->clip = musicClip;
    mAudioHasBegin = false;
    player->loop = true;
    player->SetTime(time);
    player->volume = globalVolume;
    // Passing the current switch starts the new track if music is on and leaves it silent if not;
    // false keeps the stored preference untouched.
    TurnOn(mIsOn, false);
}

// Draws one of the loaded default tracks and starts it if music is on. With none loaded the player
// keeps its old clip, and TurnOn plays that again.
void MusicManager::SwapToDefaultMusic() {
    engine::AudioSource* player = GetAudioSource();
    if (player) player->Stop();
    // Tracks whose file is missing are left out of the draw.
    std::vector<const SoundClip*> loaded;
    // The pointers refer to elements of defaultMusicAudioClip, so that vector must not change
    // before the pick is copied.
    for (const SoundClip& c : defaultMusicAudioClip)
        if (c) loaded.push_back(&c);
    if (player && !loaded.empty()) {
        int pick = engine::Random::Range(0, static_cast<int>(loaded.size()));
        player->clip = *loaded[static_cast<std::size_t>(pick)];
        player->loop = true;
        player->volume = globalVolume;
    }
    // TurnOn returns early while this is set, which would leave the new track silent.
    mAudioHasBegin = false;
    TurnOn(mIsOn, false);
}

engine::Asset<engine::AudioClip> MusicManager::GetPlayingAudioClip() const {
    engine::AudioSource* player = GetAudioSource();
    if (!mAudioHasBegin || !player) return {};
    return player->clip;
}

void MusicManager::SetGlobalVolume(float volume) {
    if (engine::AudioSource* player = GetAudioSource()) {
        player->volume = volume;
        globalVolume = volume;
        engine::Prefs::SetFloat(MUSIC_VOLUME_KEY, volume);
    } else {
        engine::Prefs::SetFloat(MUSIC_VOLUME_KEY, globalVolume);
    }
}

void MusicManager::OnMusicVolumeChanged(float percent) {
    engine::Log::Info(engine::Str("MusicManager::OnMusicVolumeChanged ", percent));
    // A percent of 70 becomes 0.7, the scale kDefaultVolume uses.
    globalVolume = percent / 100;
    engine::Prefs::SetFloat(MUSIC_VOLUME_KEY, globalVolume);
    StopFading();
}

void MusicManager::FadeOutMusic() {
    if (!GetAudioSource()) return;
    // Two fades running together would lower the volume twice as fast.
    StopRoutine(fade_);
    fade_ = StartRoutine(FadeOutRoutine());
}

void MusicManager::StopFading() {
    if (!GetAudioSource()) return;
    StopRoutine(fade_);
    fade_.reset();
}

// Each frame takes off a step scaled by the frame time, 0.0002 for a frame of 0.02 seconds.
// Clamping at 0 ends the loop exactly.
engine::Routine MusicManager::FadeOutRoutine() {
    engine::AudioSource* player = GetAudioSource();
    while (player && player->volume > 0) {
        player->volume =
            std::max(player->volume - kFadePerSecond * engine::Time::deltaTime(), 0.0f);
        co_await engine::NextFrame();
        // The player may have gone during the wait, so it is looked up again before it is touched.
        player = GetAudioSource();
    }
    StopMusic();
    // With the clip dropped, a later TurnOn(true) has nothing to start until a swap supplies a
    // track.
    if (player) player->clip = {};
}

void MusicManager::ResetForTesting() {
    // The statics are reset here, but the stored preferences stay as they are.
    mInstance.reset();
    mIsOn = true;
    mAudioHasBegin = false;
    mWasOnBeforeLosingFocus = true;
}

}  // namespace windshot
