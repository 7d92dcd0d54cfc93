/*
 * Loads sound files into shared clips and carries the settings of players over to the voices that
 * sound. An AudioSource keeps plain public fields, and Sync pushes them to its main voice and to
 * its one-shot voices before an operation acts on them, so a field may be changed at any time
 * without a call. AudioSystem repeats that once per frame for the sources of its own world and
 * then updates the backend. The list of live sources, the master volume and the listener pause are
 * shared by the whole process, not kept per world.
 */
#include "engine/audio/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "engine/audio/backend.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {

// ---- Clips ----

float AudioClip::length() const {
    return frequency_ > 0 ? static_cast<float>(frameCount()) / static_cast<float>(frequency_)
                          : 0.0f;
}

const std::vector<short>& AudioClip::samples() const {
    // Samples already held are returned as they are, so decoding happens once per release. A clip
    // without a path or without frames has nothing to decode and returns what it holds.
    if (!samples_.empty() || path_.empty() || frames_ == 0) return samples_;
    SF_INFO info{};
    SNDFILE* file = sf_open(path_.c_str(), SFM_READ, &info);
    // Sized and zeroed before the file is checked, so a failed read still gives silence of the
    // full promised length. The vector is then no longer empty, so later calls do not try the file
    // again until ReleaseSamples empties it.
    samples_.assign(frames_ * static_cast<std::size_t>(channels_), 0);
    if (!file || info.channels != channels_) {
        if (file) sf_close(file);
        Log::Warning("AudioClip: cannot read " + path_ + " again; it plays silence");
        return samples_;
    }
    // A file shorter than its header says leaves the rest silent: the length stays as told.
    sf_readf_short(file, samples_.data(), static_cast<sf_count_t>(frames_));
    sf_close(file);
    return samples_;
}

bool AudioClip::ReleaseSamples() const {
    if (path_.empty() || samples_.empty()) return false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<short>().swap(samples_);
    return true;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, std::string& error) {
    std::string full = Application::ResolveAsset(path);
    if (full.empty()) {
        error = "no sound file \"" + path + "\" in the asset folders";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(full.c_str(), SFM_READ, &info);
    if (!file) {
        // With no handle to ask, libsndfile reports the error of the last failed open when given a
        // null pointer.
        error = "cannot read sound \"" + path + "\": " + sf_strerror(nullptr);
        return nullptr;
    }
    sf_close(file);
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
        error = "sound \"" + path + "\" has " + std::to_string(info.channels) +
                " channels; only mono and stereo are played";
        return nullptr;
    }
    // Only the header is read here: the samples are decoded when a player needs them.
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::filesystem::path(path).stem().string();
    clip->path_ = std::move(full);
    clip->channels_ = info.channels;
    clip->frequency_ = info.samplerate;
    clip->frames_ = static_cast<std::size_t>(info.frames);
    // Strictly longer: a file of exactly 8 seconds is still decoded whole, while 8.1 seconds is
    // streamed. Frequency and frame count must be set before this, as length() divides one by the
    // other.
    clip->streamed_ = clip->length() > kStreamAboveSeconds;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<short> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->channels_ = std::clamp(channels, 1, 2);
    clip->frequency_ = std::max(frequency, 1);
    clip->samples_ = std::move(samples);
    // Cuts off an incomplete last frame, so that the frame count and the data agree: 7 samples in
    // stereo become 6, which makes 3 frames. The clamped channel count is used, so the divisor is
    // 1 or 2.
    clip->samples_.resize(clip->samples_.size() - clip->samples_.size() % clip->channels_);
    clip->frames_ = clip->samples_.size() / static_cast<std::size_t>(clip->channels_);
    return clip;
}

// ---- Listener ----

namespace {
float gMasterVolume = 1;
bool gListenerPaused = false;

std::vector<AudioSource*>& Sources() {
    // Created on first use, so a source built during static initialization finds it ready. The
    // pointers do not own: each source adds itself when built and removes itself when destroyed.
    static std::vector<AudioSource*> all;
    return all;
}

void ApplyListenerEverywhere() {
    for (audio::Backend* b : audio::Backend::all())
        b->ApplyListener();
}
}  // namespace

namespace AudioListener {
void SetVolume(float volume) {
    // A NaN would pass through std::clamp unchanged, so values that are not finite become full
    // volume instead.
    gMasterVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    ApplyListenerEverywhere();
}
float volume() {
    return gMasterVolume;
}
void SetPause(bool paused) {
    gListenerPaused = paused;
    ApplyListenerEverywhere();
}
bool paused() {
    return gListenerPaused;
}
}  // namespace AudioListener

// ---- Players ----

AudioSource::AudioSource() {
    Sources().push_back(this);
}

AudioSource::~AudioSource() {
    std::erase(Sources(), this);
}

audio::Voice& AudioSource::voice() const {
    // Made on first use rather than in the constructor, because the world is reached through the
    // game object. The backend is chosen once: a voice created before the source can reach an
    // AudioSystem stays on the fallback backend.
    if (!voice_) {
        std::shared_ptr<audio::Backend> backend;
        if (gameObject())
            if (auto* system = gameObject()->world().GetSystem<AudioSystem>())
                backend = system->backend();
        if (!backend) backend = audio::FallbackBackend();
        voice_ = std::make_shared<audio::Voice>(std::move(backend));
    }
    return *voice_;
}

void AudioSource::DropFinishedOneShots() const {
    for (std::size_t i = 0; i < oneShots_.size();) {
        // The two lists run in parallel, so both erase at the same index. The index then stays
        // put, because the next entry has moved into its place.
        if (oneShots_[i]->state() == audio::PlayState::Stopped) {
            oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
            oneShotScales_.erase(oneShotScales_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void AudioSource::Sync() const {
    audio::Voice& v = voice();
    float gain = mute ? 0.0f : volume;
    // The clip goes first: a different clip stops the voice and takes it back to the start, and
    // the remaining settings then apply to the new one. The same clip changes nothing.
    v.SetClip(clip.ptr);
    v.SetGain(gain);
    v.SetPitch(pitch);
    v.SetLoop(loop);
    DropFinishedOneShots();
    for (std::size_t i = 0; i < oneShots_.size(); ++i) {
        // The scale given to PlayOneShot is kept beside each voice so that later changes of volume
        // or mute still reach it. At volume 0.5 and scale 0.5 the gain is 0.25, and at volume 1 it
        // rises to 0.5.
        oneShots_[i]->SetGain(gain * oneShotScales_[i]);
        oneShots_[i]->SetPitch(pitch);
    }
}

void AudioSource::Play() {
    Sync();
    voice().Play();
}

void AudioSource::PlayOneShot(Asset<AudioClip> shot, float volumeScale) {
    if (!shot) return;
    // Besides clearing out finished shots, this makes sure voice_ exists before its backend is
    // taken on the next line.
    Sync();
    auto v = std::make_shared<audio::Voice>(voice_->backend());
    v->SetClip(shot.ptr);
    v->SetGain((mute ? 0.0f : volume) * volumeScale);
    v->SetPitch(pitch);
    v->Play();
    oneShots_.push_back(std::move(v));
    oneShotScales_.push_back(volumeScale);
}

void AudioSource::Stop() {
    Sync();
    voice().Stop();
    // The list is the only owner of these voices, so clearing it destroys them and releases their
    // sources.
    oneShots_.clear();
    oneShotScales_.clear();
}

void AudioSource::Pause() {
    Sync();
    voice().Pause();
    for (auto& v : oneShots_)
        v->Pause();
}

void AudioSource::UnPause() {
    Sync();
    voice().Resume();
    for (auto& v : oneShots_)
        v->Resume();
}

bool AudioSource::isPlaying() const {
    // Syncing from a const query is why the voice members are mutable; a clip replaced since the
    // last frame therefore already counts as stopped here.
    Sync();
    if (voice().state() == audio::PlayState::Playing) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](auto& v) { return v->state() == audio::PlayState::Playing; });
}

bool AudioSource::isPaused() const {
    Sync();
    return voice().state() == audio::PlayState::Paused;
}

float AudioSource::time() const {
    Sync();
    return static_cast<float>(voice().position());
}

void AudioSource::SetTime(float seconds) {
    Sync();
    voice().Seek(seconds);
}

unsigned AudioSource::backendSource() const {
    Sync();
    return voice().source();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

// ---- The system ----

AudioSystem::AudioSystem(World& world, bool headless) : world_(world) {
    // The callback holds the world by reference, so the backend may ask for the time only while
    // that world exists.
    backend_ =
        audio::Backend::Create([&world] { return world.clock().realtimeSinceStartup; }, !headless);
}

AudioSystem::~AudioSystem() = default;

const char* AudioSystem::backendName() const {
    return backend_->name();
}

void AudioSystem::PostLateUpdate() {
    // The list covers all worlds, so sources of other worlds, and those without a game object, are
    // skipped. Settings go out before the backend updates, so that a stream is refilled under the
    // current loop setting.
    for (AudioSource* s : Sources())
        if (s->gameObject() && &s->gameObject()->world() == &world_) s->Sync();
    backend_->Update();
}

AudioSystem& InstallAudio(World& world, bool headless) {
    RegisterAudioTypes();
    // The headless argument counts only for the call that creates the system; a later call gets
    // the existing one whatever it passes.
    if (auto* existing = world.GetSystem<AudioSystem>()) return *existing;
    return *world.AddSystem(std::make_unique<AudioSystem>(world, headless));
}

void RegisterAudioTypes() {
    // InstallAudio comes through here for each world, and call_once keeps the types from being
    // registered twice, also when threads race.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        RegisterAssetType<AudioClip>("AudioClip", [](const std::string& path, std::string& error) {
            return AudioClip::Load(path, error);
        });
        Class<AudioSource, Component>("AudioSource")
            .Field("clip", &AudioSource::clip)
            .Field("volume", &AudioSource::volume)
            .Field("pitch", &AudioSource::pitch)
            .Field("loop", &AudioSource::loop)
            .Field("playOnAwake", &AudioSource::playOnAwake)
            .Field("mute", &AudioSource::mute)
            .Method("Play", &AudioSource::Play)
            .Method("PlayOneShot", &AudioSource::PlayOneShot)
            .Method("Stop", &AudioSource::Stop)
            .Method("Pause", &AudioSource::Pause)
            .Method("UnPause", &AudioSource::UnPause)
            .Method("isPlaying", &AudioSource::isPlaying)
            .Method("isPaused", &AudioSource::isPaused)
            .Method("time", &AudioSource::time)
            .Method("SetTime", &AudioSource::SetTime);
    });
}

}  // namespace engine
