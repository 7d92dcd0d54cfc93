/*
 * Plays clips through OpenAL and, where there is no device, works out playback from a clock. A
 * Voice keeps an anchor, a position and the time at which it held, from which the current position
 * follows; the anchor outlives the device, so sound can carry on when a lost one returns. Anything
 * that alters how the position advances must call Rebase first, while the old setting still holds.
 * A Backend lists its voices, owns the device and keeps one buffer per clip. Its Update has to run
 * regularly to notice a lost device, reopen it and free the buffers of dropped clips.
 */
#include "engine/audio/backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::audio {

namespace {

constexpr double kReopenInterval = 2.0;  // seconds between tries for a lost device

std::vector<Backend*>& Registry() {
    static std::vector<Backend*> all;
    return all;
}

ALCdevice* Dev(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* Ctx(void* p) {
    return static_cast<ALCcontext*>(p);
}

}  // namespace

// ---- Voice ----

Voice::Voice(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {
    anchorTime_ = backend_->Now();
    backend_->voices_.push_back(this);
    if (backend_->device_) AttachDevice();
}

// The voice shares ownership of its backend, so both the device and the voice list still exist
// here.
Voice::~Voice() {
    DetachDevice();
    std::erase(backend_->voices_, this);
}

// A voice can lack a source although the device is open, when OpenAL had none left to give. It
// then runs on the clock like a voice without a device.
bool Voice::live() const {
    return source_ != 0 && backend_->device_ != nullptr;
}

double Voice::length() const {
    return clip_ && clip_->frequency() > 0
               ? static_cast<double>(clip_->frameCount()) / clip_->frequency()
               : 0.0;
}

// Computes the position without changing anything; Rebase and state act on `ended`. Anchored at
// 1.5 s with pitch 2, one second later it gives 3.5; for a clip of 3 s that is 0.5 when looping,
// and otherwise the end. A voice that is not playing, or is held by the listener's pause, stays at
// its anchor.
double Voice::ModelPosition(bool& ended) const {
    ended = false;
    if (state_ != PlayState::Playing || backend_->listenerPaused()) return anchorPosition_;
    double len = length();
    double p = anchorPosition_ + (backend_->Now() - anchorTime_) * pitch_;
    // An empty clip ends at once, which also keeps a zero divisor away from fmod.
    if (len <= 0) {
        ended = true;
        return 0;
    }
    if (loop_) return std::fmod(p, len);
    if (p >= len) {
        ended = true;
        return 0;
    }
    return p;
}

// Moves the anchor to the present. Without this before a change of pitch from 1 to 2, the 3
// seconds already played would count as 6.
void Voice::Rebase() {
    bool ended;
    double p = ModelPosition(ended);
    anchorTime_ = backend_->Now();
    anchorPosition_ = p;
    if (ended) {
        state_ = PlayState::Stopped;
        anchorPosition_ = 0;
    }
}

void Voice::AttachDevice() {
    if (source_ || !backend_->device_) return;
    ALuint s = 0;
    // Clears any older error, so the check below sees that of alGenSources alone.
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return;
    source_ = s;
    // 2D: the source sits on the listener, so nothing pans or fades with distance.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    alSourcef(s, AL_GAIN, gain_);
    alSourcef(s, AL_PITCH, pitch_);
    alSourcei(s, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    if (clip_) alSourcei(s, AL_BUFFER, static_cast<ALint>(backend_->BufferFor(clip_)));
    // After a device came back: carry on from where the model says playback is.
    Rebase();
    if (state_ != PlayState::Stopped && clip_) {
        alSourcef(s, AL_SEC_OFFSET, static_cast<float>(anchorPosition_));
        alSourcePlay(s);
        // Started and then paused, so the source is in the paused state at the right offset. Left
        // unstarted it would read as AL_INITIAL, which state() takes for the end of the clip.
        if (state_ == PlayState::Paused || backend_->listenerPaused()) alSourcePause(s);
    }
}

void Voice::DetachDevice() {
    if (!source_) return;
    if (backend_->device_) {
        alSourceStop(source_);
        // OpenAL refuses to delete a buffer that a source still uses, so it is unhooked first;
        // CloseDevice depends on this.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    source_ = 0;
}

void Voice::SetClip(const std::shared_ptr<AudioClip>& clip) {
    // Sync passes the clip every frame, so the same clip must leave playback alone.
    if (clip == clip_) return;
    // OpenAL does not accept a new buffer on a playing or paused source.
    Stop();
    clip_ = clip;
    if (live()) {
        alSourcei(source_, AL_BUFFER, clip_ ? static_cast<ALint>(backend_->BufferFor(clip_)) : 0);
    }
}

void Voice::SetGain(float gain) {
    gain = std::clamp(gain, 0.0f, 1.0f);
    // Gain does not move the position, so no Rebase is needed.
    if (gain == gain_) return;
    gain_ = gain;
    if (live()) alSourcef(source_, AL_GAIN, gain_);
}

void Voice::SetPitch(float pitch) {
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 4.0f) : 1.0f;
    if (pitch == pitch_) return;
    Rebase();
    pitch_ = pitch;
    if (live()) alSourcef(source_, AL_PITCH, pitch_);
}

void Voice::SetLoop(bool loop) {
    if (loop == loop_) return;
    Rebase();
    loop_ = loop;
    if (live()) alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void Voice::Play() {
    if (!clip_ || clip_->frameCount() == 0) return;
    state();  // notice a natural end first
    if (state_ == PlayState::Paused) {
        Resume();
        return;
    }
    // Play on a playing voice starts over, while a stopped one keeps its anchor, so a Seek before
    // Play sets the starting point.
    if (state_ == PlayState::Playing) anchorPosition_ = 0;
    state_ = PlayState::Playing;
    anchorTime_ = backend_->Now();
    if (live()) {
        alSourceStop(source_);
        alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(anchorPosition_));
        alSourcePlay(source_);
        if (backend_->listenerPaused()) alSourcePause(source_);
    }
}

void Voice::Pause() {
    if (state() != PlayState::Playing) return;
    // Must come before the state changes, as ModelPosition returns the old anchor for a voice that
    // is not playing.
    Rebase();
    state_ = PlayState::Paused;
    if (live()) alSourcePause(source_);
}

void Voice::Resume() {
    if (state_ != PlayState::Paused) return;
    state_ = PlayState::Playing;
    // The position was fixed by Pause; restarting the time alone keeps the paused span from
    // counting as played.
    anchorTime_ = backend_->Now();
    // Under a listener pause the voice counts as playing but stays silent until ApplyListener
    // starts it.
    if (live() && !backend_->listenerPaused()) alSourcePlay(source_);
}

void Voice::Stop() {
    state_ = PlayState::Stopped;
    anchorPosition_ = 0;
    anchorTime_ = backend_->Now();
    if (live()) alSourceStop(source_);
}

void Voice::Seek(double seconds) {
    double len = length();
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // On a clip of 3 s, a seek to 7 lands on 1 when looping and on 3, the end, otherwise.
    if (len > 0) seconds = loop_ ? std::fmod(seconds, len) : std::min(seconds, len);
    // Notices a natural end before the new position is stored; found later, it would reset that
    // position to 0.
    state();
    anchorPosition_ = seconds;
    anchorTime_ = backend_->Now();
    if (live()) alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(seconds));
}

PlayState Voice::state() {
    if (state_ != PlayState::Playing) return state_;
    if (live()) {
        ALint s = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &s);
        // With a device, OpenAL decides when the clip has ended. AL_PAUSED is not an end: a voice
        // held by the listener still reports Playing.
        if (s == AL_STOPPED || s == AL_INITIAL) {
            state_ = PlayState::Stopped;
            anchorPosition_ = 0;
        }
        return state_;
    }
    bool ended;
    ModelPosition(ended);
    if (ended) {
        state_ = PlayState::Stopped;
        anchorPosition_ = 0;
    }
    return state_;
}

double Voice::position() {
    // Normally 0, or the place set by a Seek while stopped.
    if (state() == PlayState::Stopped) return anchorPosition_;
    if (live()) {
        ALfloat offset = 0;
        alGetSourcef(source_, AL_SEC_OFFSET, &offset);
        return offset;
    }
    bool ended;
    return ModelPosition(ended);
}

// ---- Backend ----

Backend::Backend(std::function<double()> now, bool useDevice)
    : now_(std::move(now)), useDevice_(useDevice) {
    Registry().push_back(this);
}

std::shared_ptr<Backend> Backend::Create(std::function<double()> now, bool useDevice) {
    std::shared_ptr<Backend> b(new Backend(std::move(now), useDevice));
    if (useDevice) {
        std::string error;
        if (!b->OpenDevice(error))
            Log::Warning("AudioSystem: no sound device (" + error + "); playing silently");
    }
    // A backend made while the listener is paused takes over that pause at once.
    b->ApplyListener();
    return b;
}

Backend::~Backend() {
    CloseDevice();
    std::erase(Registry(), this);
}

const std::vector<Backend*>& Backend::all() {
    return Registry();
}

bool Backend::OpenDevice(std::string& error) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        error = "alcOpenDevice failed";
        return false;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        error = "alcCreateContext failed";
        return false;
    }
    device_ = dev;
    context_ = ctx;
    lostDevice_ = false;
    // Lies outside the 0..1 range of volumes, so ApplyListener is sure to send the volume to the
    // new context.
    appliedVolume_ = -1;
    // Voices that ran on the clock get a source now and join in at their current position.
    for (Voice* v : voices_)
        v->AttachDevice();
    ApplyListener();
    return true;
}

// Takes things down in order of dependence: sources, buffers, context, device. device_ is cleared
// at the end because DetachDevice tests it before calling OpenAL.
void Backend::CloseDevice() {
    if (!device_) return;
    for (Voice* v : voices_)
        v->DetachDevice();
    for (auto& [clip, buffer] : buffers_)
        alDeleteBuffers(1, &buffer.id);
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
    device_ = nullptr;
    context_ = nullptr;
}

// Update calls this for a real loss too. The voices go on by the clock, so one lost at 5 s with
// pitch 1 and reopened 2 s later resumes at 7 s.
void Backend::SimulateDeviceLoss() {
    if (!device_) return;
    Log::Warning("AudioSystem: the sound device was lost; reopening");
    for (Voice* v : voices_)
        v->Rebase();
    CloseDevice();
    lostDevice_ = true;
    lastReopenTry_ = Now();
}

void Backend::Update() {
    if (device_) {
        // Stays 1 when the extension is absent, so such a device counts as connected.
        ALCint connected = 1;
        if (alcIsExtensionPresent(Dev(device_), "ALC_EXT_disconnect"))
            alcGetIntegerv(Dev(device_), ALC_CONNECTED, 1, &connected);
        if (!connected) SimulateDeviceLoss();
    } else if (lostDevice_ && useDevice_ && Now() - lastReopenTry_ >= kReopenInterval) {
        // Stamped before the attempt, so a failed one also waits the full interval.
        lastReopenTry_ = Now();
        std::string error;
        if (OpenDevice(error)) Log::Info("AudioSystem: the sound device is back");
    }
    if (device_) {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // A voice holds its clip strongly, so an expired clip means that no voice's source
            // still uses the buffer.
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    ApplyListener();
}

void Backend::ApplyListener() {
    bool paused = AudioListener::paused();
    if (paused != listenerPaused_) {
        // Must run before the flag flips. On pausing it stores the time played so far; on resuming
        // it moves the anchor time forward, so the pause does not count as playback.
        for (Voice* v : voices_)
            v->Rebase();
        listenerPaused_ = paused;
        if (device_) {
            for (Voice* v : voices_) {
                // A voice paused by its own Pause is left alone and stays paused when the listener
                // resumes.
                if (!v->source_ || v->state_ != PlayState::Playing) continue;
                if (paused)
                    alSourcePause(v->source_);
                else
                    alSourcePlay(v->source_);
            }
        }
    }
    float volume = AudioListener::volume();
    if (device_ && volume != appliedVolume_) {
        alListenerf(AL_GAIN, volume);
        appliedVolume_ = volume;
    }
}

// Returns the clip's buffer, uploading it on first use, or 0, which OpenAL reads as no buffer. The
// cache is keyed by address and holds the clip weakly, so it does not keep unused clips in memory.
unsigned Backend::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (!device_ || !clip) return 0;
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) {
        if (it->second.clip.lock() == clip) return it->second.id;
        alDeleteBuffers(1, &it->second.id);  // an old clip's address, reused
        buffers_.erase(it);
    }
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, format, clip->samples().data(),
                 static_cast<ALsizei>(clip->samples().size() * sizeof(short)), clip->frequency());
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("AudioSystem: cannot upload clip " + clip->name());
        alDeleteBuffers(1, &id);
        return 0;
    }
    // Stored after a successful upload alone, so a failed clip is tried again at the next call.
    buffers_[clip.get()] = {clip, id};
    return id;
}

// One silent backend shared by all sources that find no AudioSystem. It follows the clock of
// whichever world is current, and reads 0 when there is none.
std::shared_ptr<Backend> FallbackBackend() {
    static std::shared_ptr<Backend> fallback = Backend::Create(
        [] { return World::HasCurrent() ? World::Current().clock().realtimeSinceStartup : 0.0; },
        false);
    return fallback;
}

}  // namespace engine::audio
