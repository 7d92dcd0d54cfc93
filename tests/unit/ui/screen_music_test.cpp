// The screen base and the music: a screen swaps in its own track only when another is playing,
// leaves the music alone without one, and reads the stored music volume.
#include "audio/music_manager.h"
#include "engine/audio/audio.h"
#include "ui/screen_controller.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

Asset<AudioClip> Track(const std::string& name) {
    std::vector<short> samples(10000, 500);
    return {AudioClip::FromSamples(name, 1, 1000, std::move(samples)), name};
}

class ScreenMusic : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        MusicManager::ResetForTesting();
        audio = &InstallAudio(world, true);
        world.BeginCreation();
        GameObject* o = world.CreateGameObject("MusicManager");
        auto* player = o->AddComponent<AudioSource>();
        player->playOnAwake = false;
        player->loop = true;
        player->clip = Track("title");
        music = o->AddComponent<MusicManager>();
        world.EndCreation();
        Advance(0.5);
    }
    void TearDown() override {
        world.Clear();
        MusicManager::ResetForTesting();
        UiTest::TearDown();
    }
    ScreenController* MakeScreen(Asset<AudioClip> clip) {
        world.BeginCreation();
        auto* screen = world.CreateGameObject("ScreenController")->AddComponent<ScreenController>();
        if (clip) screen->musicAudioClip = SoundClip(clip);
        world.EndCreation();
        return screen;
    }
    AudioSystem* audio = nullptr;
    MusicManager* music = nullptr;
};

TEST_F(ScreenMusic, AScreenSwapsInItsTrackOnlyWhenAnotherIsPlaying) {
    Asset<AudioClip> playing = music->GetPlayingAudioClip();
    ASSERT_TRUE(playing);
    float before = music->GetAudioSource()->time();
    MakeScreen({});  // no track of its own: the music goes on
    Advance(0.5);
    EXPECT_EQ(music->GetPlayingAudioClip().get(), playing.get());
    EXPECT_GT(music->GetAudioSource()->time(), before);

    MakeScreen(playing);  // the same track: not restarted
    Advance(0.2);
    EXPECT_GT(music->GetAudioSource()->time(), before + 0.5f);

    Asset<AudioClip> menu = Track("menu");
    MakeScreen(menu);
    Advance(3.0);
    EXPECT_EQ(music->GetPlayingAudioClip().get(), menu.get());
}

TEST_F(ScreenMusic, TheStoredMusicVolumeIsReadWithOneAsItsDefault) {
    auto* screen = MakeScreen({});
    music->globalVolume = 0.3f;
    screen->GetSoundVolumesFromPreference();
    EXPECT_FLOAT_EQ(music->globalVolume, 1.0f);
    Prefs::SetFloat("musicVolume", 0.25f);
    screen->GetSoundVolumesFromPreference();
    EXPECT_FLOAT_EQ(music->globalVolume, 0.25f);
}

}  // namespace
}  // namespace uitest
