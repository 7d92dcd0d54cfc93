// The music manager: starts once however often it is turned on, honours the stored switch,
// swaps tracks, fades, and keeps the first manager when a later scene brings another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/music_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/spine_types.h"

using namespace windshot;
using engine::Asset;
using engine::AudioClip;

namespace {

Asset<AudioClip> Track(const std::string& name, float seconds = 10) {
    std::vector<short> samples(static_cast<std::size_t>(1000 * seconds), 500);
    return {AudioClip::FromSamples(name, 1, 1000, std::move(samples)), name};
}

class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        MusicManager::ResetForTesting();
        audio = &engine::InstallAudio(world, true);
    }
    void TearDown() override {
        world.Clear();
        MusicManager::ResetForTesting();
        engine::Prefs::DeleteAll();
    }
    // A manager as the prefab has it: its own player holding a track, not playing by itself.
    MusicManager* MakeManager(const std::string& name = "MusicManager",
                              Asset<AudioClip> track = Track("title")) {
        world.BeginCreation();
        engine::GameObject* o = world.CreateGameObject(name);
        auto* player = o->AddComponent<engine::AudioSource>();
        player->playOnAwake = false;
        player->loop = true;
        player->clip = track;
        auto* m = o->AddComponent<MusicManager>();
        m->defaultMusicAudioClip = {Track("menu"), SoundClip()};
        world.EndCreation();
        return m;
    }
    void Advance(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step)
            world.Frame(step);
    }
    engine::World world;
    engine::AudioSystem* audio = nullptr;
};

TEST_F(Music, StartsOnItsFirstFrameAtTheStoredVolume) {
    engine::Prefs::SetFloat("musicVolume", 0.4f);
    MusicManager* m = MakeManager();
    EXPECT_FALSE(m->GetAudioSource()->isPlaying());
    world.Frame(0.05);
    EXPECT_TRUE(m->GetAudioSource()->isPlaying());
    EXPECT_TRUE(m->IsPlaying());
    EXPECT_FLOAT_EQ(m->GetAudioSource()->volume, 0.4f);
    EXPECT_EQ(engine::Prefs::GetString("musicIsOn"), "true");  // Start turns on with saving
    EXPECT_EQ(m->GetPlayingAudioClip().get(), m->GetAudioSource()->clip.get());
}

TEST_F(Music, TurningOnAgainNeverRestartsTheTrack) {
    MusicManager* m = MakeManager();
    world.Frame(0.05);
    Advance(2.0);
    float position = m->GetAudioSource()->time();
    EXPECT_GT(position, 1.5f);
    for (int i = 0; i < 3; ++i)
        m->TurnOn(true, false);
    EXPECT_GE(m->GetAudioSource()->time(), position);
    EXPECT_TRUE(m->GetAudioSource()->isPlaying());
}

TEST_F(Music, StoredOffMeansSilenceFromTheStart) {
    engine::Prefs::SetString("musicIsOn", "false");
    MusicManager* m = MakeManager();
    Advance(0.5);
    EXPECT_FALSE(m->IsOn());
    EXPECT_FALSE(m->GetAudioSource()->isPlaying());
    m->StopMusic();  // the level screen's stop does nothing
    EXPECT_FALSE(m->IsPlaying());
    EXPECT_FALSE(m->GetPlayingAudioClip());

    // A swap while off sets the track up without playing it; turning on plays it.
    auto menu = Track("menu-swap");
    m->SwapMusic(menu, 2.0f);
    EXPECT_EQ(m->GetAudioSource()->clip.get(), menu.get());
    EXPECT_FALSE(m->GetAudioSource()->isPlaying());
    m->TurnOn(true, true);
    EXPECT_EQ(engine::Prefs::GetString("musicIsOn"), "true");
    EXPECT_TRUE(m->GetAudioSource()->isPlaying());
    EXPECT_NEAR(m->GetAudioSource()->time(), 2.0f, 0.01f);
    EXPECT_TRUE(m->GetAudioSource()->loop);
}

// IsPlaying answers for the sound, not for the switch: a player with no track, a track
// stopped behind the manager's back, or one that ended is not playing.
TEST_F(Music, IsPlayingOnlyWhileATrackSounds) {
    MusicManager* m = MakeManager("MusicManager", {});
    engine::AudioSource* player = m->GetAudioSource();
    world.Frame(0.05);
    EXPECT_TRUE(m->IsOn());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(m->IsPlaying());
    EXPECT_FALSE(m->GetPlayingAudioClip());

    // A track given later starts at the next turn-on, since nothing had begun.
    player->clip = Track("late");
    m->TurnOn(true, false);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(m->IsPlaying());

    player->Stop();
    EXPECT_FALSE(m->IsPlaying());

    m->StopMusic();
    player->clip = Track("short", 0.5f);
    player->loop = false;
    m->TurnOn(true, false);
    EXPECT_TRUE(m->IsPlaying());
    Advance(1.0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(m->IsPlaying());
}

TEST_F(Music, TurningOffStopsAndIsStoredOnlyWhenAsked) {
    MusicManager* m = MakeManager();
    world.Frame(0.05);
    m->TurnOn(false, false);
    EXPECT_FALSE(m->GetAudioSource()->isPlaying());
    EXPECT_EQ(engine::Prefs::GetString("musicIsOn"), "true");
    m->TurnOn(false, true);
    EXPECT_EQ(engine::Prefs::GetString("musicIsOn"), "false");
    EXPECT_FALSE(MusicManager::mIsOn);
}

TEST_F(Music, DefaultMusicDrawsAmongTracksThatLoaded) {
    MusicManager* m = MakeManager();
    world.Frame(0.05);
    for (int i = 0; i < 5; ++i) {
        m->SwapToDefaultMusic();
        ASSERT_TRUE(m->GetAudioSource()->clip);  // the missing entry is never drawn
        EXPECT_EQ(m->GetAudioSource()->clip->name(), "menu");
        EXPECT_TRUE(m->GetAudioSource()->isPlaying());
    }
}

TEST_F(Music, VolumeChangesAreStored) {
    MusicManager* m = MakeManager();
    m->SetGlobalVolume(0.3f);
    EXPECT_FLOAT_EQ(m->GetAudioSource()->volume, 0.3f);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("musicVolume"), 0.3f);
    m->OnMusicVolumeChanged(55);
    EXPECT_FLOAT_EQ(m->globalVolume, 0.55f);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("musicVolume"), 0.55f);
}

TEST_F(Music, FadeOutEndsInSilenceWithoutATrack) {
    MusicManager* m = MakeManager();
    world.Frame(0.05);
    m->GetAudioSource()->volume = 0.005f;  // half a second at a hundredth per second
    m->FadeOutMusic();
    Advance(0.3);
    EXPECT_TRUE(m->IsPlaying());
    Advance(0.5);
    EXPECT_FALSE(m->IsPlaying());
    EXPECT_FALSE(m->GetAudioSource()->clip);
    EXPECT_FALSE(m->GetAudioSource()->isPlaying());
}

TEST_F(Music, ALaterSceneKeepsTheFirstManagerAndItsTrack) {
    MusicManager* first = MakeManager();
    world.Frame(0.05);
    Advance(1.0);
    MakeManager("MusicManager (later scene)", Track("other"));
    Advance(0.5);
    EXPECT_EQ(MusicManager::GetInstance(), first);
    EXPECT_EQ(world.Find("MusicManager (later scene)"), nullptr);
    EXPECT_EQ(first->GetAudioSource()->clip->name(), "title");
    EXPECT_GT(first->GetAudioSource()->time(), 1.2f);
}

}  // namespace
