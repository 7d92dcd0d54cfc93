/*
 * Gives screens their shared start-up and services. Awake fits the camera and measures the safe
 * edges; Start records the time scale, changes the music and sets up ads, so Pause can resume
 * properly only after Start. The volume handlers turn percent into a fraction for both the manager
 * and the settings store. Ad calls pass the screen to one shared routing object, which is never
 * null.
 */
#include "ui/screen_controller.h"

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "progress/util.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

namespace {
std::shared_ptr<AdRouting>& Routing() {
    static std::shared_ptr<AdRouting> routing = std::make_shared<AdRouting>();
    return routing;
}
}  // namespace

void SetAdRouting(std::shared_ptr<AdRouting> routing) {
    Routing() = routing ? std::move(routing) : std::make_shared<AdRouting>();
}
// The reference holds only until the next SetAdRouting, which may destroy the object, so fetch it
// again for each call.
AdRouting& CurrentAdRouting() {
    return *Routing();
}

void ScreenController::Awake() {
    Camera* camera = MainCameraForCreation();
    // Fitting comes first because the edges are measured through the fitted camera.
    Util::FitAspectRatio(14, 10, camera);
    MeasureSafeEdges(camera);
}

void ScreenController::MeasureSafeEdges(Camera* camera) {
    if (!camera) return;
    Rect safe = Screen::safeArea();
    bottomPosition = camera->ScreenToWorldPoint({0, safe.y, 0});
    topPosition = camera->ScreenToWorldPoint({0, safe.yMax(), 0});
}

void ScreenController::Start() {
    // Pause(false) goes back to this value, so the clock must be running when Start is called.
    mOriginalTimeScale = Time::timeScale();
    if (MusicManager* music = MusicManager::GetInstance()) {
        Log::Info("screenController.musicAudioClip=" + ClipName(musicAudioClip));
        // A clip that is already playing carries on without a restart, and a screen with no clip
        // leaves the current music alone.
        if (musicAudioClip && music->GetPlayingAudioClip().get() != musicAudioClip.get()) {
            music->SwapMusic(musicAudioClip, 0);
            music->TurnOn(MusicManager::mIsOn, false);
        }
    }
    SetupAds();
}

void ScreenController::Pause(bool shouldPause) {
    Log::Info(Str("ScreenController shouldPause=", shouldPause ? "true" : "false"));
    isPaused = shouldPause;
    Time::SetTimeScale(shouldPause ? 0.0f : mOriginalTimeScale);
}

void ScreenController::OnSoundVolumeChanged(float value) {
    // 75 becomes 0.75. There is no clamping, and the value is stored even when no manager exists.
    float volume = value / 100;
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->SetGlobalVolume(volume);
    Prefs::SetFloat(SoundFxManager::SOUND_VOLUME_KEY, volume);
    Log::Info(Str("globalSoundVolume=", volume));
}

void ScreenController::OnMusicVolumeChanged(float value) {
    float volume = value / 100;
    Prefs::SetFloat(MusicManager::MUSIC_VOLUME_KEY, volume);
    Log::Info(Str("globalMusicVolume=", volume));
    if (MusicManager* music = MusicManager::GetInstance()) music->SetGlobalVolume(volume);
}

void ScreenController::GetSoundVolumesFromPreference() {
    // Covers music only; with nothing stored the volume is 1, which is full.
    if (MusicManager* music = MusicManager::GetInstance())
        music->globalVolume = Prefs::GetFloat(MusicManager::MUSIC_VOLUME_KEY, 1.0f);
}

void ScreenController::OnGDPRChanged(std::string) {}

void ScreenController::OnApplicationQuit() {
    Prefs::Save();
    Log::Info("ScreenController::OnApplicationQuit settings saved");
}

void ScreenController::SetupAds() {
    CurrentAdRouting().SetupAds(*this);
}
void ScreenController::ShowBannerAd(bool top) {
    CurrentAdRouting().ShowBannerAd(*this, top);
}
void ScreenController::HideBannerAd() {
    CurrentAdRouting().HideBannerAd(*this);
}
void ScreenController::ShowInterstitial() {
    ShowInterstitial(false);
}
void ScreenController::ShowInterstitial(bool ignore) {
    CurrentAdRouting().ShowInterstitial(*this, ignore);
}
bool ScreenController::IsInterstitialOpen() {
    return CurrentAdRouting().IsInterstitialOpen(*this);
}
bool ScreenController::IsRewardAdAvailable() {
    return CurrentAdRouting().IsRewardAdAvailable(*this);
}
void ScreenController::ShowRewardAd() {
    CurrentAdRouting().ShowRewardAd(*this);
}
void ScreenController::DisposeAllAds() {
    CurrentAdRouting().DisposeAllAds(*this);
}

}  // namespace windshot
