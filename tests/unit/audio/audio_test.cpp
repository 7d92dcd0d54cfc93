/*
 * Tests audio playback and clip loading in three groups. The first plays clips on the null
 * backend, where positions move only with the seconds passed to World::Frame and can be checked
 * closely. The second runs OpenAL on its silent driver and asks the AL source itself about gain,
 * state and queued buffers, also after a lost device. The third writes small sound files and
 * checks how they are decoded, cached, released and refused. In the playback tests, changed fields
 * such as pitch and loop need a frame before they take effect, while calls such as Play, Pause and
 * SetTime are checked at once.
 */
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/backend.h"
#include "engine/core/application.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A one-second mono clip at a low rate: positions are easy to reason about.
Asset<AudioClip> OneSecondClip(float seconds = 1) {
    // At 1000 Hz one sample is one millisecond, so a length of 0.5 gives 500 samples.
    std::vector<short> samples(static_cast<std::size_t>(1000 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(i * 0.3));
    return {AudioClip::FromSamples("tone", 1, 1000, std::move(samples)), "tone"};
}

// A 440 Hz tone at half scale.
void WriteTone(const fs::path& file, int format, int channels, int rate, double seconds) {
    // When writing, libsndfile takes the rate, channels and format from this struct, so all three
    // are set before the file is opened.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> data(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[i * channels + c] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / rate));
    // The count is in frames, not floats: a stereo file passes half of data.size().
    sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

// Plays a one-second clip without a sound device. No real time has to pass, so results do not
// depend on the speed of the machine.
class NullAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Listener pause and volume are static and outlive a world, so values left by an earlier
        // test are reset before this one starts.
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1);
        system = &InstallAudio(world, true);
        source = world.CreateGameObject("player")->AddComponent<AudioSource>();
        source->clip = OneSecondClip();
    }
    void TearDown() override {
        AudioListener::SetPause(false);
        world.Clear();
    }
    // Splits the time evenly, so Advance(0.5, 5) runs five frames of 0.1 s. Advance(0) still runs
    // one frame, which is enough to pass changed fields to the voice.
    void Advance(double seconds, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Frame(seconds / frames);
    }
    World world;
    // Both pointers refer to objects of the world above and must not be used after it is cleared.
    AudioSystem* system = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(NullAudio, PlaysOnTheRealClockAndStopsAtTheEnd) {
    EXPECT_STREQ(system->backendName(), "null");
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Advance(0.25);
    EXPECT_NEAR(source->time(), 0.25, 1e-4);
    // The game clock's scale does not slow sound down.
    world.SetTimeScale(0);
    // Time scale is 0 here, yet the position goes from 0.25 to 0.75 because sound follows the
    // unscaled frame time.
    Advance(0.5, 5);
    EXPECT_NEAR(source->time(), 0.75, 1e-4);
    // 0.75 + 0.3 passes the 1 s end, so the player stops and its position goes back to 0.
    Advance(0.3);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(NullAudio, PitchScalesTheRateAndLoopsWrap) {
    source->loop = true;
    source->pitch = 2;
    source->Play();
    // At pitch 2, 0.3 s of real time covers 0.6 s of the clip.
    Advance(0.3);
    EXPECT_NEAR(source->time(), 0.6, 1e-4);
    Advance(0.3);  // 1.2 s of clip: wrapped
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-4);
    // A pitch change keeps the position reached so far. Fields reach the voice at the end
    // of the frame they were set in; a zero-length frame stands for that frame here.
    source->pitch = 0.5f;
    // Without this frame the new pitch would not yet count during the 0.4 s that follow.
    Advance(0);
    // 0.2 s reached so far plus 0.4 * 0.5 gives 0.4.
    Advance(0.4);
    EXPECT_NEAR(source->time(), 0.4, 1e-4);
    // Ending the loop lets the clip run out.
    source->loop = false;
    Advance(0);
    // Pitch is still 0.5, so this adds 0.75 s: 0.4 + 0.75 = 1.15, past the end.
    Advance(1.5);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudio, PauseHoldsThePositionAndPlayOrUnPauseResumes) {
    source->Play();
    Advance(0.2);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    // Much longer than the clip, so a pause that let time run on would end playback or move the
    // position.
    Advance(5);
    EXPECT_NEAR(source->time(), 0.2, 1e-4);
    source->UnPause();
    Advance(0.1);
    EXPECT_NEAR(source->time(), 0.3, 1e-4);
    source->Pause();
    source->Play();  // resumes, as UnPause does
    Advance(0.1);
    EXPECT_NEAR(source->time(), 0.4, 1e-4);
    // Play has two meanings: after Pause it resumes, but on a running player it restarts from 0.
    source->Play();  // while playing: from the start
    EXPECT_NEAR(source->time(), 0, 1e-4);
    // Unlike Pause, Stop gives up the position, so the time reads 0 at once.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(NullAudio, SetTimeWhileStoppedIsWhereTheNextPlayStarts) {
    source->SetTime(0.5f);
    source->Play();
    Advance(0.1);
    EXPECT_NEAR(source->time(), 0.6, 1e-4);
    // On a running player SetTime moves playback directly: 0.9 + 0.2 = 1.1 passes the end.
    source->SetTime(0.9f);
    Advance(0.2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudio, ListenerPauseHoldsEveryPlayer) {
    source->Play();
    Advance(0.2);
    AudioListener::SetPause(true);
    Advance(3);
    // A listener pause leaves isPlaying true, whereas pausing the source itself makes it false.
    EXPECT_TRUE(source->isPlaying());  // it will carry on
    EXPECT_NEAR(source->time(), 0.2, 1e-4);
    AudioListener::SetPause(false);
    Advance(0.1);
    EXPECT_NEAR(source->time(), 0.3, 1e-4);
}

TEST_F(NullAudio, ChangingTheClipStopsAndOneShotsCountAsPlaying) {
    source->Play();
    // Assigning a clip stops playback by itself; the check below comes before any further frame.
    source->clip = OneSecondClip(2);
    EXPECT_FALSE(source->isPlaying());
    source->Stop();
    // isPlaying also counts one-shots, even though the source's own clip is stopped. This one
    // lasts 0.5 s, so the 0.6 s below outlast it.
    source->PlayOneShot(OneSecondClip(0.5f), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    Advance(0.6);
    EXPECT_FALSE(source->isPlaying());
    source->PlayOneShot(OneSecondClip(0.5f));
    // Stop ends one-shots as well as the source's own clip.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudio, PlayOnAwakeStartsWhenTheObjectComesAlive) {
    GameObject* go = world.CreateGameObject("ambience");
    // Made inactive first, so that clips and playOnAwake are in place before the object comes
    // alive. On an active object the components could wake before they are set up.
    go->SetActive(false);
    auto* ambience = go->AddComponent<AudioSource>();
    ambience->clip = OneSecondClip();
    auto* silent = go->AddComponent<AudioSource>();
    silent->clip = OneSecondClip();
    silent->playOnAwake = false;
    go->SetActive(true);
    EXPECT_TRUE(ambience->isPlaying());
    EXPECT_FALSE(silent->isPlaying());
    go->SetActive(false);  // a disabled player falls silent
    EXPECT_FALSE(ambience->isPlaying());
}

TEST_F(NullAudio, OperationsAndFieldsAreCallableByName) {
    const TypeInfo* type = Types().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    // These names are a contract for code that reaches fields by text: renaming a member must not
    // change them.
    for (const char* field : {"clip", "volume", "pitch", "loop", "playOnAwake", "mute"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
    Value result;
    std::string error;
    ASSERT_TRUE(CallMethod(*source, "Play", {}, result, error)) << error;
    ASSERT_TRUE(CallMethod(*source, "isPlaying", {}, result, error)) << error;
    // The second call replaces the result of the first, so this is the answer of isPlaying after a
    // Play made by name.
    EXPECT_EQ(result, Value(true));
}

// ---- OpenAL, on its silent driver ----

class DeviceAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be set before InstallAudio opens the device, as OpenAL Soft reads it when it starts
        // up. The null driver needs no sound hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1);
        system = &InstallAudio(world, false);
        // InstallAudio may end up with another backend when no device opens. Skipping in SetUp
        // keeps the test body from running with source still null, but TearDown still runs.
        if (std::string(system->backendName()) != "openal") GTEST_SKIP() << "no OpenAL device";
        source = world.CreateGameObject("player")->AddComponent<AudioSource>();
        source->clip = OneSecondClip(3);
        // The process id keeps test processes that run side by side out of each other's files.
        dir = fs::temp_directory_path() / ("windshot_device_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        AudioListener::SetVolume(1);
        world.Clear();
        fs::remove_all(dir);
    }
    // A mono file clip of `seconds` at 8 kHz.
    Asset<AudioClip> FileClip(const std::string& name, double seconds) {
        WriteTone(dir / name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, seconds);
        std::string error;
        auto clip = AudioClip::Load((dir / name).string(), error);
        EXPECT_TRUE(clip) << error;
        return {clip, name};
    }
    // Real time passes (the device mixes on its own clock), the game's frames with it.
    void Wait(double seconds) {
        // Ten short slices instead of one long sleep give a streamed voice regular frames in which
        // to refill its queue.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 10));
            world.Frame(seconds / 10);
        }
    }
    // Asks OpenAL directly rather than the engine's own record of playback. The source needs a
    // live backend source, which it lacks right after a lost device.
    ALint SourceInt(ALenum what) {
        ALint v = 0;
        alGetSourcei(source->backendSource(), what, &v);
        return v;
    }
    fs::path dir;
    World world;
    AudioSystem* system = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(DeviceAudio, VolumePitchAndLoopReachTheSource) {
    source->volume = 0.4f;
    source->pitch = 1.5f;
    source->loop = true;
    source->Play();
    // Carries the fields set above to the AL source before they are read back.
    world.Frame(0.01);
    ALuint id = source->backendSource();
    ASSERT_NE(id, 0u);
    ALfloat gain = 0, pitch = 0, master = 0;
    ALint looping = 0, state = 0;
    alGetSourcef(id, AL_GAIN, &gain);
    alGetSourcef(id, AL_PITCH, &pitch);
    alGetSourcei(id, AL_LOOPING, &looping);
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_FLOAT_EQ(gain, 0.4f);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_TRUE(source->isPlaying());

    // Muting shows as gain 0 on the source, while the master volume goes to the AL listener and is
    // not multiplied into each source.
    source->mute = true;
    AudioListener::SetVolume(0.25f);
    world.Frame(0.01);
    alGetSourcef(id, AL_GAIN, &gain);
    alGetListenerf(AL_GAIN, &master);
    EXPECT_FLOAT_EQ(gain, 0);
    EXPECT_FLOAT_EQ(master, 0.25f);

    source->Pause();
    // No frame runs in between, so Pause has to reach the device within the call.
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    source->SetTime(1.25f);
    EXPECT_NEAR(source->time(), 1.25, 0.01);
}

TEST_F(DeviceAudio, ALostDeviceIsReopenedAndPlaybackGoesOn) {
    // Looping rules out the clip's end as a reason for the player to stop.
    source->loop = true;
    source->Play();
    world.Frame(0.1);
    system->backend()->SimulateDeviceLoss();
    // Source id 0 means there is nothing on the device, yet the player still counts as playing.
    EXPECT_EQ(source->backendSource(), 0u);
    EXPECT_TRUE(source->isPlaying());
    world.Frame(1.0);
    EXPECT_NEAR(source->time(), 1.1, 0.05);  // on the model meanwhile
    world.Frame(1.5);                        // past the retry interval
    EXPECT_NE(source->backendSource(), 0u);
    EXPECT_TRUE(source->isPlaying());
    // 0.1 + 1.0 + 1.5 = 2.6, still inside the 3 s clip, so the position has not wrapped.
    EXPECT_NEAR(source->time(), 2.6, 0.1);
}

TEST_F(DeviceAudio, AnUploadedClipLetsGoOfItsSamplesAndDecodesAgainForANewDevice) {
    Asset<AudioClip> clip = FileClip("shot.wav", 5);
    source->clip = clip;
    // Uploading in one piece is only for clips that are not streamed, so the 5 s file must stay
    // below the streaming limit.
    ASSERT_FALSE(clip->streamed());
    source->Play();
    EXPECT_FALSE(clip->holdsSamples());  // the device has its own copy
    ALint buffer = SourceInt(AL_BUFFER), size = 0;
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    EXPECT_EQ(size, 5 * 16000);  // 16-bit mono at 8 kHz
    system->backend()->SimulateDeviceLoss();
    world.Frame(2.5);  // past the retry interval
    ASSERT_NE(source->backendSource(), 0u);
    EXPECT_TRUE(source->isPlaying());
    // The buffer is asked for again because the old id belonged to the lost device.
    buffer = SourceInt(AL_BUFFER);
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    EXPECT_EQ(size, 5 * 16000);  // 16-bit mono at 8 kHz
    // The full size above shows that the file was decoded a second time, as the samples had been
    // let go. They are let go again after the new upload.
    EXPECT_FALSE(clip->holdsSamples());
}

TEST_F(DeviceAudio, AStreamedClipPlaysFromAFewQueuedBuffers) {
    Asset<AudioClip> music = FileClip("music.wav", 10);
    ASSERT_TRUE(music->streamed());
    source->clip = music;
    source->Play();
    EXPECT_EQ(SourceInt(AL_SOURCE_TYPE), AL_STREAMING);
    EXPECT_EQ(SourceInt(AL_LOOPING), AL_FALSE);
    // Play fills the whole queue at once, not just the first buffer.
    EXPECT_EQ(SourceInt(AL_BUFFERS_QUEUED), audio::Voice::kStreamBuffers);
    EXPECT_FALSE(music->holdsSamples());
    Wait(0.5);  // past the first buffers: given back and queued again
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5, 0.2);
    EXPECT_EQ(SourceInt(AL_BUFFERS_QUEUED), audio::Voice::kStreamBuffers);

    // A frame longer than the queue lasts (a scene load): it runs dry, then carries on from
    // where the queue ended.
    const double queuedTo = 0.5 + audio::Voice::kStreamBuffers * audio::Voice::kStreamBufferSeconds;
    // No frame runs during this sleep, so nothing refills the queue. It has to last longer than
    // the queued buffers for the source to run dry.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(SourceInt(AL_SOURCE_STATE), AL_STOPPED);
    world.Frame(1.8);
    // The AL source had stopped by itself, but a dry queue is not the end of the clip: the frame
    // refills it and starts it again.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(SourceInt(AL_SOURCE_STATE), AL_PLAYING);
    // Compared with the end of the queue, not with 0.5 + 1.8 = 2.3, because the time spent dry is
    // not skipped in the music.
    EXPECT_NEAR(source->time(), queuedTo, 0.3);

    // Near the end without a loop: it plays out and stops.
    source->SetTime(9.8f);
    EXPECT_NEAR(source->time(), 9.8, 0.01);
    // 9.8 + 0.5 passes the 10 s end.
    Wait(0.5);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);

    // With the loop it goes on from the start; pausing holds the place.
    source->loop = true;
    source->Play();
    source->SetTime(9.8f);
    Wait(0.5);
    EXPECT_TRUE(source->isPlaying());
    // 9.8 + 0.5 wraps to about 0.3. The wide limits leave room for the device's own clock and for
    // uneven sleeps.
    EXPECT_GT(source->time(), 0.05);
    EXPECT_LT(source->time(), 0.6);
    source->Pause();
    const float held = source->time();
    Wait(0.2);
    EXPECT_FLOAT_EQ(source->time(), held);
    source->UnPause();
    Wait(0.2);
    // About 0.2 s should have passed; asking for only 0.05 tolerates a slow start.
    EXPECT_GT(source->time(), held + 0.05);
    // Sought while the listener is paused (an ad): it waits, then plays from there.
    AudioListener::SetPause(true);
    source->SetTime(5);
    Wait(0.2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 5, 0.01);
    AudioListener::SetPause(false);
    Wait(0.2);
    EXPECT_GT(source->time(), 5.05);
    // Puts playback at a known place, from which the position after the device loss is worked out.
    source->SetTime(held + 0.2f);

    // A lost device: the stream starts again where the model says playback is.
    system->backend()->SimulateDeviceLoss();
    // Nothing sleeps here, so the 2.5 s come from the frame time alone and the new stream must
    // start at held + 0.2 + 2.5.
    world.Frame(2.5);
    ASSERT_NE(source->backendSource(), 0u);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(SourceInt(AL_SOURCE_TYPE), AL_STREAMING);
    EXPECT_NEAR(source->time(), held + 0.2 + 2.5, 0.3);
    source->Stop();
    // Stopping also empties the queue, so no old music is left to be heard on the next Play.
    EXPECT_EQ(SourceInt(AL_BUFFERS_QUEUED), 0);
}

// ---- Decoding ----

class ClipFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // No InstallAudio runs in this group, so the audio types are registered directly.
        RegisterAudioTypes();
        root = fs::temp_directory_path() / ("windshot_audio_" + std::to_string(getpid()));
        fs::create_directories(root / "sounds");
        Application::AddAssetRoot(root.string());
    }
    void TearDown() override {
        Application::ClearAssetRoots();
        // Two tests load sounds/tone.wav. A clip left in the cache could already hold its samples
        // and break the check that loading alone does not decode.
        ClearAssetCache();
        fs::remove_all(root);
    }
    // A stereo 440 Hz tone, 0.5 s at 22050 Hz, in the given format.
    void Write(const std::string& name, int format) {
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 22050;
        info.format = format;
        SNDFILE* f = sf_open((root / "sounds" / name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        // 22050 floats are 11025 stereo frames, which is 0.5 s at 22050 Hz.
        std::vector<float> frames(22050);
        for (std::size_t i = 0; i < frames.size() / 2; ++i)
            frames[2 * i] = frames[2 * i + 1] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 22050.0));
        sf_writef_float(f, frames.data(), 11025);
        sf_close(f);
    }
    fs::path root;
};

TEST_F(ClipFiles, DecodesWavAndOggAndSharesTheLoadedClip) {
    Write("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    Write("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    for (const char* path : {"sounds/tone.wav", "sounds/tone.ogg"}) {
        std::string error;
        Asset<AudioClip> clip = LoadAsset<AudioClip>(path, error);
        ASSERT_TRUE(clip) << path << ": " << error;
        EXPECT_EQ(clip->name(), "tone");
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_NEAR(clip->length(), 0.5, 0.01) << path;
        short peak = 0;
        // Asking for samples() is what makes the clip decode its file.
        for (short s : clip->samples())
            peak = std::max<short>(peak, static_cast<short>(std::abs(s)));
        // Half of full scale is 16384; the slack of 1500 covers the losses of Vorbis.
        EXPECT_NEAR(peak, 16384, 1500) << path;
        // The same pointer shows that a second load shares the clip instead of making another.
        EXPECT_EQ(LoadAsset<AudioClip>(path, error).get(), clip.get());
    }
}

TEST_F(ClipFiles, AFileIsDecodedOnlyWhenAskedAndCanLetGoOfItsSamples) {
    Write("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string error;
    Asset<AudioClip> clip = LoadAsset<AudioClip>("sounds/tone.wav", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FALSE(clip->holdsSamples());
    // The length is known before any samples are decoded.
    EXPECT_EQ(clip->frameCount(), 11025u);
    EXPECT_FALSE(clip->streamed());
    // A copy, not a reference, so that it outlives ReleaseSamples and can be compared with the
    // second decoding.
    const std::vector<short> first = clip->samples();
    EXPECT_EQ(first.size(), 2 * 11025u);
    EXPECT_TRUE(clip->ReleaseSamples());
    EXPECT_FALSE(clip->holdsSamples());
    EXPECT_EQ(clip->samples(), first);

    // Made in memory: the only copy stays.
    auto made = AudioClip::FromSamples("made", 1, 1000, std::vector<short>(500, 7));
    // False means the samples were kept: with no file behind the clip they could not be decoded
    // again.
    EXPECT_FALSE(made->ReleaseSamples());
    EXPECT_EQ(made->samples().size(), 500u);
    EXPECT_FALSE(made->streamed());

    // Long files stream.
    WriteTone(root / "sounds" / "long.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 8000,
              AudioClip::kStreamAboveSeconds + 1);
    Asset<AudioClip> music = LoadAsset<AudioClip>("sounds/long.ogg", error);
    ASSERT_TRUE(music) << error;
    // One second above the limit is enough to stream, and the length is still known without
    // decoded samples.
    EXPECT_TRUE(music->streamed());
    EXPECT_NEAR(music->length(), AudioClip::kStreamAboveSeconds + 1, 0.01);
    EXPECT_FALSE(music->holdsSamples());
}

TEST_F(ClipFiles, MissingAndBrokenFilesGiveAnError) {
    // This file exists but holds no sound, so decoding fails rather than the search for the file.
    std::ofstream(root / "sounds" / "broken.wav") << "not a sound";
    for (const char* path : {"sounds/none.wav", "sounds/broken.wav"}) {
        std::string error;
        EXPECT_FALSE(LoadAsset<AudioClip>(path, error)) << path;
        // The message must contain the path as it was asked for, so that a log line shows which
        // asset failed.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

}  // namespace
