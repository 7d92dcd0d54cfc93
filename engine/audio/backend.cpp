/*
 * Plays clips through OpenAL sources and keeps a clock model beside them, which takes over
 * whenever no device is open. A voice stores a state, a position and the time that position was
 * taken, and the model derives the present position from these. Short clips share one buffer per
 * clip, while streamed ones pass through a small set of buffers refilled from the file, so
 * Backend::Update has to run regularly. Update also notices a lost device, closes it and retries
 * at intervals; voices survive this and get new sources when it reopens. Voices and backends list
 * themselves by raw pointer and leave those lists in their destructors.
 */
#include "engine/audio/backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#ifndef __EMSCRIPTEN__
#include <AL/efx.h>  // the browser's OpenAL has no effects header
#endif
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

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

struct Voice::Stream {
    // Owned by the stream and closed in CloseStream.
    SNDFILE* file = nullptr;
    std::vector<ALuint> idle;  // buffers not in the source's queue
    // Every buffer generated for this stream, queued or not. StartStream copies it to idle to
    // begin afresh, and CloseStream deletes from it.
    std::vector<ALuint> all;
    struct Piece {
        std::int64_t start, frames;  // in the clip
    };
    std::deque<Piece> queued;  // oldest first, as the source holds them
    // Frames from the start of the clip. It runs ahead of what is heard by the length of the
    // queue.
    std::int64_t next = 0;     // the next frame to read
    bool atEnd = false;        // read up to the end of a clip that does not loop
    std::vector<short> scratch;
};

Voice::Voice(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {
    // The anchor pair is the base of the clock model: anchorPosition_ is where playback was at
    // anchorTime_.
    anchorTime_ = backend_->Now();
    backend_->voices_.push_back(this);
    if (backend_->device_) AttachDevice();
}

Voice::~Voice() {
    // The source goes first, while the backend is certainly alive: the voice shares ownership of
    // it, so a backend cannot be destroyed while voices are listed in it.
    DetachDevice();
    std::erase(backend_->voices_, this);
}

bool Voice::streaming() const {
    return clip_ && clip_->streamed();
}

// Queues the clip afresh from the given position, opening the file and making the buffers on the
// first call and reusing them afterwards. It does not start the source; callers do that according
// to state and listener pause. On false, stream_ is left as it was.
bool Voice::StartStream(double seconds) {
    if (!live() || !streaming()) return false;
    if (!stream_) {
        auto st = std::make_unique<Stream>();
        SF_INFO info{};
        st->file = sf_open(clip_->path().c_str(), SFM_READ, &info);
        if (!st->file || info.channels != clip_->channels()) {
            if (st->file) sf_close(st->file);
            Log::Warning("AudioSystem: cannot stream " + clip_->path());
            return false;
        }
        st->all.resize(kStreamBuffers);
        // Clears any older error, so that the check below speaks only of alGenBuffers.
        alGetError();
        alGenBuffers(kStreamBuffers, st->all.data());
        if (alGetError() != AL_NO_ERROR) {
            sf_close(st->file);
            return false;
        }
        stream_ = std::move(st);
    }
    // Rewound rather than stopped: a stopped source counts every queued buffer as played,
    // and the next refill would read on through the file while nothing sounds.
    alSourceRewind(source_);
    alSourcei(source_, AL_BUFFER, 0);  // empties the queue
    stream_->queued.clear();
    stream_->idle = stream_->all;
    const auto frames = static_cast<std::int64_t>(clip_->frameCount());
    // 2.5 seconds at 44100 Hz is frame 110250. A position at or past the end becomes the frame
    // count, which FillStream treats as the end, or as the start again when looping.
    stream_->next = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(seconds * clip_->frequency()), 0, frames);
    stream_->atEnd = false;
    sf_seek(stream_->file, stream_->next, SEEK_SET);
    FillStream();
    return true;
}

// Takes back the buffers that have been played and queues new pieces until no buffer is idle or
// the clip has ended. Callers make sure that the stream exists and the voice is live.
void Voice::FillStream() {
    Stream& st = *stream_;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !st.queued.empty(); --processed) {
        ALuint id = 0;
        // OpenAL hands buffers back oldest first, which matches taking from the front of queued.
        // The two must stay in step, since StreamPosition reads the offset against that list.
        alSourceUnqueueBuffers(source_, 1, &id);
        st.idle.push_back(id);
        st.queued.pop_front();
    }
    const auto frames = static_cast<std::int64_t>(clip_->frameCount());
    // At least one frame, so that each round of the loop below moves forward even at a tiny sample
    // rate.
    const auto piece = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(kStreamBufferSeconds * clip_->frequency()));
    const int channels = clip_->channels();
    while (!st.idle.empty() && !st.atEnd) {
        if (st.next >= frames) {
            // Without the test for zero frames, a looping empty clip would queue empty pieces from
            // the start over and over.
            if (!loop_ || frames == 0) {
                st.atEnd = true;
                break;
            }
            st.next = 0;
            sf_seek(st.file, 0, SEEK_SET);
        }
        // A piece ends at the end of the clip and never spans the loop point. With pieces of 100
        // frames and a clip of 250, a loop queues 100, 100, 50 and then starts again at frame 0.
        const std::int64_t want = std::min(piece, frames - st.next);
        st.scratch.assign(static_cast<std::size_t>(want * channels), 0);
        // A file shorter than its header said plays silence for the rest.
        sf_readf_short(st.file, st.scratch.data(), want);
        ALuint id = st.idle.back();
        st.idle.pop_back();
        alBufferData(id, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, st.scratch.data(),
                     static_cast<ALsizei>(st.scratch.size() * sizeof(short)), clip_->frequency());
        alSourceQueueBuffers(source_, 1, &id);
        st.queued.push_back({st.next, want});
        st.next += want;
    }
}

void Voice::CloseStream() {
    if (!stream_) return;
    // Without a device the buffer ids went with its context, so only the file is left to close.
    if (live()) {
        alSourceStop(source_);
        // Detaches the queue first, because OpenAL refuses to delete a buffer that a source still
        // uses.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteBuffers(static_cast<ALsizei>(stream_->all.size()), stream_->all.data());
    }
    sf_close(stream_->file);
    stream_.reset();
}

// OpenAL counts the offset from the oldest queued buffer, not from the start of the clip, so the
// queued pieces are walked to translate it. With pieces {start 900, 100 frames} and {start 0, 400
// frames}, an offset of 150 uses up the first and lands on frame 50 of the second, after the loop
// point.
double Voice::StreamPosition() {
    if (!stream_ || clip_->frequency() <= 0) return anchorPosition_;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    std::int64_t at = offset;
    for (const Stream::Piece& p : stream_->queued) {
        if (at < p.frames) return static_cast<double>(p.start + at) / clip_->frequency();
        at -= p.frames;
    }
    return static_cast<double>(stream_->next) / clip_->frequency();
}

// Called for each voice on every update, and by state() when a stream's source has stopped early.
// It fills the queue even while paused, but starts or ends playback only for a voice that should
// be sounding.
void Voice::Refill() {
    if (!stream_ || !live()) return;
    FillStream();
    if (state_ != PlayState::Playing || backend_->listenerPaused()) return;
    ALint s = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &s);
    if (s != AL_STOPPED && s != AL_INITIAL) return;
    if (stream_->atEnd) {
        // Played out: its buffers go now, not when someone next asks.
        state_ = PlayState::Stopped;
        anchorPosition_ = 0;
        CloseStream();
    } else if (!stream_->queued.empty()) {
        alSourcePlay(source_);  // ran dry (a long frame): carry on from what was queued since
    }
}

bool Voice::live() const {
    // Both are needed: a source may have failed to be made while the device is open, and the voice
    // then runs on the clock model.
    return source_ != 0 && backend_->device_ != nullptr;
}

double Voice::length() const {
    return clip_ && clip_->frequency() > 0
               ? static_cast<double>(clip_->frameCount()) / clip_->frequency()
               : 0.0;
}

// Works out the position from the clock alone and changes nothing; ended tells the caller that
// playback has run out. From an anchor at 2 s, 3 s later at pitch 1.5, the result is 6.5 s: a
// looping clip of 5 s is at 1.5 s, a clip that does not loop has ended.
double Voice::ModelPosition(bool& ended) const {
    ended = false;
    if (state_ != PlayState::Playing || backend_->listenerPaused()) return anchorPosition_;
    double len = length();
    double p = anchorPosition_ + (backend_->Now() - anchorTime_) * pitch_;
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

// Moves the anchor to the present. It has to run before anything that ModelPosition reads is
// changed (pitch, loop, listener pause), as the time already passed would otherwise be counted
// under the new setting.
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
    alGetError();
    alGenSources(1, &s);
    // source_ stays 0, so the voice goes on by the clock model and the other voices are not
    // affected.
    if (alGetError() != AL_NO_ERROR) return;
    source_ = s;
    // 2D: the source sits on the listener, so nothing pans or fades with distance.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    alSourcef(s, AL_GAIN, gain_);
    alSourcef(s, AL_PITCH, pitch_);
    // A stream loops by reading the file from its start again.
    alSourcei(s, AL_LOOPING, loop_ && !streaming() ? AL_TRUE : AL_FALSE);
    if (clip_ && !streaming())
        alSourcei(s, AL_BUFFER, static_cast<ALint>(backend_->BufferFor(clip_)));
    // After a device came back: carry on from where the model says playback is.
    Rebase();
    if (state_ != PlayState::Stopped && clip_) {
        if (streaming())
            StartStream(anchorPosition_);
        else
            alSourcef(s, AL_SEC_OFFSET, static_cast<float>(anchorPosition_));
        alSourcePlay(s);
        // Played first and then paused, so that the source reads AL_PAUSED. Left unstarted it
        // would read AL_INITIAL, which state() takes for a finished clip when nothing is streamed.
        if (state_ == PlayState::Paused || backend_->listenerPaused()) alSourcePause(s);
    }
}

void Voice::DetachDevice() {
    if (!source_) return;
    CloseStream();
    // The source id means something only while its device is open; otherwise it is just forgotten.
    if (backend_->device_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    source_ = 0;
}

void Voice::SetClip(const std::shared_ptr<AudioClip>& clip) {
    if (clip == clip_) return;
    // Comes before clip_ changes: it closes the stream of the old clip, and OpenAL does not accept
    // a new buffer on a source that is playing.
    Stop();
    clip_ = clip;
    if (live()) {
        alSourcei(source_, AL_LOOPING, loop_ && !streaming() ? AL_TRUE : AL_FALSE);
        alSourcei(source_, AL_BUFFER,
                  clip_ && !streaming() ? static_cast<ALint>(backend_->BufferFor(clip_)) : 0);
    }
}

void Voice::SetGain(float gain) {
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (gain == gain_) return;
    gain_ = gain;
    if (live()) alSourcef(source_, AL_GAIN, gain_);
}

void Voice::SetPitch(float pitch) {
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 4.0f) : 1.0f;
    if (pitch == pitch_) return;
    // After 4 s at pitch 1, a change to pitch 2 must go on from 4 s; without the new anchor those
    // 4 s would be counted double, giving 8.
    Rebase();
    pitch_ = pitch;
    if (live()) alSourcef(source_, AL_PITCH, pitch_);
}

void Voice::SetLoop(bool loop) {
    if (loop == loop_) return;
    if (stream_ && live()) {
        // What is queued past the end was read for the old setting: queue again from here.
        const double at = position();
        Rebase();
        loop_ = loop;
        StartStream(at);
        if (state_ == PlayState::Playing && !backend_->listenerPaused()) alSourcePlay(source_);
        return;
    }
    Rebase();
    loop_ = loop;
    if (live()) alSourcei(source_, AL_LOOPING, loop_ && !streaming() ? AL_TRUE : AL_FALSE);
}

void Voice::Play() {
    if (!clip_ || clip_->frameCount() == 0) return;
    state();  // notice a natural end first
    if (state_ == PlayState::Paused) {
        Resume();
        return;
    }
    // Playing again restarts from the beginning. A stopped voice keeps its anchor, which is 0
    // after Stop or the position left by Seek.
    if (state_ == PlayState::Playing) anchorPosition_ = 0;
    state_ = PlayState::Playing;
    anchorTime_ = backend_->Now();
    if (live()) {
        alSourceStop(source_);
        if (streaming())
            StartStream(anchorPosition_);
        else
            alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(anchorPosition_));
        alSourcePlay(source_);
        if (backend_->listenerPaused()) alSourcePause(source_);
    }
}

void Voice::Pause() {
    // Goes through state() so that a clip that has just ended is left stopped instead of becoming
    // paused.
    if (state() != PlayState::Playing) return;
    Rebase();
    state_ = PlayState::Paused;
    if (live()) alSourcePause(source_);
}

void Voice::Resume() {
    if (state_ != PlayState::Paused) return;
    state_ = PlayState::Playing;
    // Only the time moves, so the length of the pause is not counted as playback.
    anchorTime_ = backend_->Now();
    if (live() && !backend_->listenerPaused()) alSourcePlay(source_);
}

void Voice::Stop() {
    state_ = PlayState::Stopped;
    anchorPosition_ = 0;
    anchorTime_ = backend_->Now();
    if (live()) alSourceStop(source_);
    CloseStream();  // a stopped stream holds no buffers
}

void Voice::Seek(double seconds) {
    double len = length();
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // In a clip of 5 s, seeking to 12 s gives 2 s when looping and 5 s, the end, when not.
    if (len > 0) seconds = loop_ ? std::fmod(seconds, len) : std::min(seconds, len);
    // A natural end must be noticed before the new position is stored, because noticing it sets
    // anchorPosition_ back to 0.
    state();
    anchorPosition_ = seconds;
    anchorTime_ = backend_->Now();
    if (!live()) return;
    if (!streaming()) {
        alSourcef(source_, AL_SEC_OFFSET, static_cast<float>(seconds));
    } else if (state_ != PlayState::Stopped) {
        StartStream(seconds);
        if (state_ == PlayState::Playing && !backend_->listenerPaused()) alSourcePlay(source_);
    }
}

// Not a plain getter: it notices that a clip has ended, moves the voice to Stopped at position 0
// and closes its stream. A live voice asks its source, any other asks the clock model. A source
// paused by the listener reads AL_PAUSED, so its voice still counts as playing.
PlayState Voice::state() {
    if (state_ != PlayState::Playing) return state_;
    if (live()) {
        ALint s = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &s);
        if (s == AL_STOPPED || s == AL_INITIAL) {
            // A stream that ran dry before its end is refilled, not over; one queued afresh
            // while the listener is paused starts when the listener resumes.
            if (stream_ && !stream_->atEnd) {
                if (!backend_->listenerPaused()) Refill();
                return state_;
            }
            state_ = PlayState::Stopped;
            anchorPosition_ = 0;
            CloseStream();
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
    // Calling state() first settles a natural end and may refill a stream that ran dry, so the
    // offset read below belongs to the current queue.
    if (state() == PlayState::Stopped) return anchorPosition_;
    if (live() && streaming()) return StreamPosition();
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
    // Takes over a listener pause already in force, so voices made later start out paused.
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
    // No effect sends: nothing uses them, and OpenAL Soft gives each of its 256 voices room
    // for two (about 0.8 MB). An OpenAL that knows no such attribute refuses the context: then
    // it is made without. The browser's has no effects at all.
#ifdef __EMSCRIPTEN__
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
#else
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* ctx = alcCreateContext(dev, attributes);
    if (!ctx) ctx = alcCreateContext(dev, nullptr);
#endif
    // Nothing is stored in the backend until both steps have worked, so a failure releases what
    // was opened and leaves no half-open device.
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        error = "alcCreateContext failed";
        return false;
    }
    // Set before the voices attach, since AttachDevice returns at once without a device.
    device_ = dev;
    context_ = ctx;
    lostDevice_ = false;
    // Outside the range 0..1, so the ApplyListener below is certain to send the volume to the new
    // context.
    appliedVolume_ = -1;
    for (Voice* v : voices_)
        v->AttachDevice();
    ApplyListener();
    return true;
}

void Backend::CloseDevice() {
    if (!device_) return;
    // Order matters: sources let go of the shared buffers before these are deleted, and the
    // context goes only after both. device_ is cleared last, because DetachDevice frees its source
    // only while it is set.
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

void Backend::SimulateDeviceLoss() {
    if (!device_) return;
    Log::Warning("AudioSystem: the sound device was lost; reopening");
    // Pins each voice to its present position; from here the clock model carries it until a device
    // is back.
    for (Voice* v : voices_)
        v->Rebase();
    CloseDevice();
    // Set after CloseDevice, it lets Update look for a device again. The first try comes a full
    // interval after the loss, not on the next frame.
    lostDevice_ = true;
    lastReopenTry_ = Now();
}

void Backend::Update() {
    if (device_) {
        ALCint connected = 1;
        // Without the extension a loss cannot be asked for, and connected keeps its initial 1.
        if (alcIsExtensionPresent(Dev(device_), "ALC_EXT_disconnect"))
            alcGetIntegerv(Dev(device_), ALC_CONNECTED, 1, &connected);
        if (!connected) SimulateDeviceLoss();
    } else if (lostDevice_ && useDevice_ && Now() - lastReopenTry_ >= kReopenInterval) {
        // Noted before the attempt, so a failed one also waits the full interval.
        lastReopenTry_ = Now();
        std::string error;
        if (OpenDevice(error)) Log::Info("AudioSystem: the sound device is back");
    }
    // Tested anew rather than joined to the branch above, because the device may just have been
    // closed or reopened there.
    if (device_) {
        for (Voice* v : voices_)
            v->Refill();
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // A voice shares ownership of its clip, so a buffer whose clip has expired is not in
            // use by one.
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
        // Must come before listenerPaused_ changes. On pausing it records how far playback has
        // come; on resuming it moves the anchor time to now, so the pause is not counted.
        for (Voice* v : voices_)
            v->Rebase();
        listenerPaused_ = paused;
        if (device_) {
            for (Voice* v : voices_) {
                // Voices paused by their own Pause are skipped, so they stay paused when the
                // listener resumes.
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

unsigned Backend::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (!device_ || !clip) return 0;
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) {
        // The map is keyed by address, so the weak pointer confirms that the entry belongs to this
        // very clip and not to a destroyed one that lived at the same place.
        if (it->second.clip.lock() == clip) return it->second.id;
        alDeleteBuffers(1, &it->second.id);  // an old clip's address, reused
        buffers_.erase(it);
    }
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // Decodes the file if the samples are not held. This is a reference into the clip, so it must
    // not be used after ReleaseSamples below.
    const std::vector<short>& samples = clip->samples();
    alBufferData(id, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(short)),
                 clip->frequency());
    // OpenAL keeps its own copy; a clip read from a file decodes again if ever asked.
    clip->ReleaseSamples();
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("AudioSystem: cannot upload clip " + clip->name());
        alDeleteBuffers(1, &id);
        return 0;
    }
    // Stored only after a successful upload; a failed one returns 0, meaning no buffer, and is
    // tried again on the next request.
    buffers_[clip.get()] = {clip, id};
    return id;
}

std::shared_ptr<Backend> FallbackBackend() {
    // Shared by all sources that have no audio system, and created on first use. It never opens a
    // device, and its clock stands at 0 while there is no current world.
    static std::shared_ptr<Backend> fallback = Backend::Create(
        [] { return World::HasCurrent() ? World::Current().clock().realtimeSinceStartup : 0.0; },
        false);
    return fallback;
}

}  // namespace engine::audio
