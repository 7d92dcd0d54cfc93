// The voices behind audio players, and the backend that mixes them: OpenAL Soft when a
// device is open, otherwise nothing but a model of playback on the real clock.
//
// Every voice keeps that model (state, position anchored at a clock reading, pitch, loop)
// whatever the backend, so that playback goes on coherently while a lost device is being
// reopened; with a live device the queries read OpenAL itself. A streamed clip's voice feeds
// its source a queue of a few short buffers read from the file, refilled once a frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

namespace engine::audio {

enum class PlayState { Stopped, Playing, Paused };

class Backend;

class Voice {
  public:
    explicit Voice(std::shared_ptr<Backend> backend);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Changing the clip stops the voice.
    void SetClip(const std::shared_ptr<AudioClip>& clip);
    const AudioClip* clip() const { return clip_.get(); }
    void SetGain(float gain);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    float gain() const { return gain_; }
    float pitch() const { return pitch_; }
    bool loop() const { return loop_; }

    // Playing: restarts; paused: resumes; stopped: from the position last sought (0).
    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Seek(double seconds);

    PlayState state();
    double position();
    unsigned source() const { return source_; }
    const std::shared_ptr<Backend>& backend() const { return backend_; }

    // A streamed clip's buffer queue: how many buffers, and the seconds each holds.
    static constexpr int kStreamBuffers = 6;
    static constexpr double kStreamBufferSeconds = 0.25;

  private:
    friend class Backend;
    struct Stream;
    bool streaming() const;
    // (Re)starts the queue at `seconds` on a stopped source; false when the file cannot be read.
    bool StartStream(double seconds);
    // Gives back played buffers and queues what follows them.
    void FillStream();
    void CloseStream();
    double StreamPosition();
    // Once a frame: keeps a streamed clip's queue full and restarts it after running dry.
    void Refill();
    double length() const;
    // The model's position now, without changing state.
    double ModelPosition(bool& ended) const;
    // Re-anchors the model at the current clock reading (before a rate or pause change).
    void Rebase();
    void AttachDevice();
    void DetachDevice();
    bool live() const;

    std::shared_ptr<Backend> backend_;
    std::shared_ptr<AudioClip> clip_;
    float gain_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    PlayState state_ = PlayState::Stopped;
    double anchorPosition_ = 0;
    double anchorTime_ = 0;
    unsigned source_ = 0;  // OpenAL source, 0 without a device
    std::unique_ptr<Stream> stream_;
};

class Backend : public std::enable_shared_from_this<Backend> {
  public:
    // `now` reads the real clock in seconds. With `useDevice` it opens the default sound
    // device; when none opens it logs one line and runs as the null backend.
    static std::shared_ptr<Backend> Create(std::function<double()> now, bool useDevice);
    ~Backend();

    const char* name() const { return device_ ? "openal" : "null"; }
    bool hasDevice() const { return device_ != nullptr; }
    double Now() const { return now_(); }
    bool listenerPaused() const { return listenerPaused_; }

    // Once per frame: watches the device (reopening a lost one) and frees unused buffers.
    void Update();
    // Applies the listener's master volume and pause (called when they change).
    void ApplyListener();
    // Every live backend, for the listener's settings.
    static const std::vector<Backend*>& all();

    // Test hook: behaves as if the device had been unplugged.
    void SimulateDeviceLoss();

  private:
    friend class Voice;
    Backend(std::function<double()> now, bool useDevice);
    bool OpenDevice(std::string& error);
    void CloseDevice();
    unsigned BufferFor(const std::shared_ptr<AudioClip>& clip);

    std::function<double()> now_;
    bool useDevice_ = false;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    bool lostDevice_ = false;
    double lastReopenTry_ = 0;
    bool listenerPaused_ = false;
    float appliedVolume_ = -1;
    std::vector<Voice*> voices_;
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        unsigned id = 0;
    };
    std::map<const AudioClip*, Buffer> buffers_;
};

// The backend of players in a world with no audio system: null, on the current world's clock.
std::shared_ptr<Backend> FallbackBackend();

}  // namespace engine::audio
