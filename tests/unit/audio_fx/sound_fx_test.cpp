// The sound-effect manager: the pool and its rotating cursor, the stored switch and volume,
// loops that pause and resume, ambience chains, and clips whose file is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_fx_manager.h"
#include "audio/sound_playback.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/spine_types.h"

using namespace windshot;
using engine::Asset;
using engine::AudioClip;

namespace {

// The clip holds 1000 samples per second at the rate passed to FromSamples, so its length in
// samples sets its playing time: 0.1 gives 100 samples and ends after a tenth of a second. The
// timing tests below rely on that.
Asset<AudioClip> Clip(const std::string& name, float seconds = 1) {
    std::vector<short> samples(static_cast<std::size_t>(1000 * seconds), 1000);
    return {AudioClip::FromSamples(name, 1, 1000, std::move(samples)), name};
}

class SoundFx : public ::testing::Test {
  protected:
    // The stored settings are wiped before a manager exists, because a new manager takes its
    // switch and volume from them. A value left by another test would otherwise change the result.
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        audio = &engine::InstallAudio(world, true);
    }
    // The world goes first, so the managers and their players are gone before the settings are
    // wiped for the next test.
    void TearDown() override {
        world.Clear();
        engine::Prefs::DeleteAll();
    }
    // The manager is complete when this returns: the tests look at its pool, switch and volume
    // without running a frame first.
    SoundFxManager* MakeManager(const std::string& name = "SoundFxManager") {
        world.BeginCreation();
        auto* m = world.CreateGameObject(name)->AddComponent<SoundFxManager>();
        world.EndCreation();
        return m;
    }
    // Compares addresses, so it tells which pool entry was picked rather than which clip it plays.
    // A player from outside the pool gives -1.
    int IndexOf(SoundFxManager* m, PooledAudioSource* p) {
        for (std::size_t i = 0; i < m->audioSources.size(); ++i)
            if (m->audioSources[i].get() == p) return static_cast<int>(i);
        return -1;
    }
    // Counts players that are not available. That includes paused loops and one-shots that have
    // ended but whose player is not yet given back, so the count is not the number of sounds being
    // heard.
    int Busy(SoundFxManager* m) {
        int n = 0;
        for (auto& p : m->audioSources)
            n += !p->isAvailable;
        return n;
    }
    // The 1e-9 slack absorbs the rounding that builds up in t, so Advance(1.0) at 0.05 runs 20
    // frames and not 21. A duration that is no multiple of the step is rounded up to a whole
    // frame.
    void Advance(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step)
            world.Frame(step);
    }
    // Searching backwards from position 0 can match only at the start, so a line that merely
    // contains "Play " further on is not counted.
    int PlayLines(std::uint64_t since) {
        int n = 0;
        for (auto& l : engine::Log::Since(since))
            n += l.text.rfind("Play ", 0) == 0;
        return n;
    }

    engine::World world;
    engine::AudioSystem* audio = nullptr;
};

TEST_F(SoundFx, ThePoolHas32PlayersUnderTheManager) {
    SoundFxManager* m = MakeManager();
    ASSERT_EQ(m->audioSources.size(), 32u);
    for (auto& p : m->audioSources) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->gameObject()->name, "PooledAudioSource");
        EXPECT_EQ(p->transform().parent(), &m->transform());
        ASSERT_TRUE(p->audioSource);
        EXPECT_FALSE(p->audioSource->playOnAwake);
        EXPECT_TRUE(p->isAvailable);
    }
    EXPECT_EQ(SoundFxManager::GetInstance(), m);
    EXPECT_TRUE(world.SurvivesSceneLoad(*m->gameObject()));
}

// Which pool entry each play lands on.
TEST_F(SoundFx, RotatingCursor) {
    struct Case {
        const char* name;
        int loopsFirst;  // loops started before the one-shots
        int oneShots;
        std::vector<int> lastPicks;  // pool indices of the last plays, in order
    };
    // With one loop on player 0, the one-shots take 1 to 31; the 32nd finds everyone busy, passes
    // over the loop and takes 1, and the 33rd takes 2. With 32 loops there is nobody else to take,
    // so the loop on player 0 gives way.
    const std::vector<Case> cases = {
        {"33 one-shots: the 33rd reuses the player under the cursor", 0, 33, {30, 31, 0}},
        {"a loop is passed over when every player is busy", 1, 33, {31, 1, 2}},
        {"every player loops: the one under the cursor is reused", 32, 1, {0}},
    };
    auto shot = Clip("shot", 2);
    auto wind = Clip("wind", 1);
    for (const Case& c : cases) {
        // Each case needs a fresh pool with its cursor at the start. With the old manager still in
        // the world, the new one would remove itself instead of building a pool.
        world.Clear();
        SoundFxManager* m = MakeManager();
        for (int i = 0; i < c.loopsFirst; ++i)
            m->Loop(wind);
        std::vector<int> picks;
        for (int i = 0; i < c.oneShots; ++i) {
            // Picking and playing are separate steps here, so the chosen entry can be recorded. No
            // frame runs in this test, so no clip ends and frees a player between picks.
            PooledAudioSource* p = m->GetFreeAudioSource();
            picks.push_back(IndexOf(m, p));
            p->Play(shot, 1);
        }
        // Compares only the tail of the picks. Each case must play at least as many one-shots as
        // it lists in lastPicks, or the start of this range would fall before the vector.
        std::vector<int> last(picks.end() - static_cast<long>(c.lastPicks.size()), picks.end());
        EXPECT_EQ(last, c.lastPicks) << c.name;
        // The first 32 plays (loops included) used 32 different players.
        std::set<int> distinct(picks.begin(),
                               picks.begin() + std::min(32 - c.loopsFirst, c.oneShots));
        // The expected counts are 32, 31 and 0 for the three cases; in the last one the range is
        // empty because the loops already hold the whole pool.
        EXPECT_EQ(static_cast<int>(distinct.size()), std::min(32 - c.loopsFirst, c.oneShots))
            << c.name;
        // Loops survive unless a one-shot had to take their player.
        for (int i = 0; i < c.loopsFirst; ++i) {
            // The loop number doubles as the pool index, since loops started on a fresh pool fill
            // it from entry 0 upwards.
            bool taken = std::find(picks.begin(), picks.end(), i) != picks.end();
            EXPECT_EQ(m->audioSources[static_cast<std::size_t>(i)]->IsLooping(), !taken) << c.name;
        }
    }
}

// The clip lasts 1 second and its player is held half a second more, so it is due back at about
// 1.5. The checks at 1.3 and 1.7 lie on either side of that.
TEST_F(SoundFx, AOneShotGivesItsPlayerBackHalfASecondAfterItEnds) {
    SoundFxManager* m = MakeManager();
    auto shot = Clip("shot", 1);
    m->Play(shot);
    EXPECT_EQ(Busy(m), 1);
    EXPECT_TRUE(m->IsPlaying(shot));
    Advance(1.3);
    EXPECT_EQ(Busy(m), 1);  // ended, but not yet given back
    Advance(0.4);
    EXPECT_EQ(Busy(m), 0);
    EXPECT_FALSE(m->IsPlaying(shot));
    // Giving a player back also drops its clip, so an idle player keeps no sound referenced.
    EXPECT_FALSE(m->audioSources[0]->audioSource->clip);

    // A reused player is not released early by the completion of its earlier clip.
    for (int i = 0; i < 32; ++i)
        m->Play(Clip("long", 3));
    Advance(1.0);
    m->Play(shot);  // reuses a busy player
    PooledAudioSource* reused = m->GetAudioSourcePlaying(shot);
    ASSERT_NE(reused, nullptr);
    Advance(1.0);
    EXPECT_EQ(m->GetAudioSourcePlaying(shot), reused);
}

TEST_F(SoundFx, TurningOffPausesLoopsAndSilencesOneShots) {
    SoundFxManager* m = MakeManager();
    auto wind = Clip("wind", 4);
    PooledAudioSource* loop = m->Loop(wind);
    ASSERT_NE(loop, nullptr);
    Advance(1.0);
    m->TurnOn(false);
    EXPECT_EQ(engine::Prefs::GetString("soundIsOn"), "false");
    // Read after the switch is turned off, so this is the frozen position that the later checks
    // compare with.
    float pausedAt = loop->audioSource->time();
    EXPECT_GT(pausedAt, 0.5f);
    EXPECT_TRUE(loop->audioSource->isPaused());
    Advance(1.0);
    EXPECT_FLOAT_EQ(loop->audioSource->time(), pausedAt);

    // One-shots while off take no player at all.
    m->Play(Clip("shot"));
    m->Play(Clip("shot"), 0.5f, 1.2f);
    m->PlayRandomPitch(Clip("shot"), true, -1);
    m->PlayClickSound();
    // The one busy player is the paused loop, which keeps its place in the pool while the sound is
    // off.
    EXPECT_EQ(Busy(m), 1);

    // A loop started while off starts paused, so turning on resumes it too.
    PooledAudioSource* late = m->Loop(Clip("rain", 4));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->audioSource->isPaused());

    m->TurnOn(true);
    EXPECT_EQ(engine::Prefs::GetString("soundIsOn"), "true");
    EXPECT_TRUE(loop->audioSource->isPlaying());
    // The tolerance is a little more than one 0.05 frame, far less than the second spent paused,
    // so a loop that had gone on counting or begun again from zero would fail.
    EXPECT_NEAR(loop->audioSource->time(), pausedAt, 0.06f);  // from where it stopped
    EXPECT_TRUE(late->audioSource->isPlaying());

    // Turning on while on does not restart the loops.
    Advance(1.0);
    float playing = loop->audioSource->time();
    m->TurnOn(true);
    EXPECT_NEAR(loop->audioSource->time(), playing, 0.06f);
}

TEST_F(SoundFx, StoredSwitchAndVolumeAreHonouredAfterARestartOfTheStore) {
    // The process id in the name keeps test programs that run at the same time from sharing one
    // store file.
    auto path = (std::filesystem::temp_directory_path() /
                 ("windshot-soundfx-" + std::to_string(::getpid()) + ".db"))
                    .string();
    std::filesystem::remove(path);
    ASSERT_TRUE(engine::Prefs::Open(path));
    {
        SoundFxManager* m = MakeManager();
        m->TurnOn(false);
        m->OnSoundVolumeChanged(40);
        EXPECT_FLOAT_EQ(m->globalVolume, 0.4f);
    }
    engine::Prefs::Close();
    // The manager has to go as well as the store: only a newly built one reads the switch and
    // volume back from the file.
    world.Clear();
    engine::Prefs::SetString("soundIsOn", "true");  // in memory only: the reopen replaces it
    ASSERT_TRUE(engine::Prefs::Open(path));
    SoundFxManager* m = MakeManager();
    EXPECT_FALSE(m->IsOn());
    EXPECT_FLOAT_EQ(m->globalVolume, 0.4f);
    engine::Prefs::Close();
    std::filesystem::remove(path);
    // SQLite can leave these two side files next to a database in write-ahead mode. Removing a
    // file that is not there is no error.
    for (const char* extra : {"-wal", "-shm"})
        std::filesystem::remove(path + extra);

    struct Case {
        const char* stored;  // nullptr: absent
        bool on;
    };
    // Only the exact text "true" or an absent key means on. The comparison minds case, so "TRUE"
    // is off, and so is "1".
    const std::vector<Case> cases = {
        {nullptr, true}, {"true", true}, {"false", false}, {"TRUE", false}, {"1", false}};
    for (const Case& c : cases) {
        world.Clear();
        engine::Prefs::DeleteAll();
        if (c.stored) engine::Prefs::SetString("soundIsOn", c.stored);
        EXPECT_EQ(MakeManager()->IsOn(), c.on) << (c.stored ? c.stored : "absent");
    }
    // This is the manager from the last case, built after DeleteAll, so it found no stored volume
    // and took full volume.
    EXPECT_FLOAT_EQ(SoundFxManager::GetInstance()->globalVolume, 1);  // absent volume
}

TEST_F(SoundFx, RandomPitchStaysBetween09And165) {
    // A fixed seed makes the 500 draws the same on each run, so the checks on the spread below
    // cannot fail by chance.
    engine::Random::Seed(7);
    SoundFxManager* m = MakeManager();
    auto shot = Clip("shot", 0.1f);
    float lowest = 10, highest = 0;
    for (int i = 0; i < 500; ++i) {
        m->PlayRandomPitch(shot, true, -1);
        // With no loops and no frames run, the cursor moves on by one player per call, so call i
        // lands on entry i % 32; call 32 is back on entry 0.
        float pitch = m->audioSources[static_cast<std::size_t>((i) % 32)]->audioSource->pitch;
        lowest = std::min(lowest, pitch);
        highest = std::max(highest, pitch);
    }
    EXPECT_GE(lowest, 0.9f);
    EXPECT_LE(highest, 1.65f);
    EXPECT_LT(lowest, 1.0f);  // the range is really used
    EXPECT_GT(highest, 1.55f);
    m->PlayRandomPitch(shot, false, 0.3f);
    // The 500 calls in the loop were numbered 0 to 499, so this one is number 500 and lands on
    // entry 20.
    PooledAudioSource* last = m->audioSources[500 % 32].get();
    EXPECT_FLOAT_EQ(last->audioSource->pitch, 1);
    EXPECT_FLOAT_EQ(last->audioSource->volume, 0.3f);
}

TEST_F(SoundFx, ALaterManagerRemovesItselfAndMakesNoSecondPool) {
    SoundFxManager* first = MakeManager();
    SoundFxManager* second = MakeManager("SoundFxManager (later scene)");
    // The later manager is gone once a frame has run. The pointer to it must not be followed after
    // this.
    world.Frame(0.02);
    EXPECT_EQ(SoundFxManager::GetInstance(), first);
    EXPECT_EQ(world.Find("SoundFxManager (later scene)"), nullptr);
    (void)second;
    EXPECT_EQ(world.FindObjectsOfType<PooledAudioSource>().size(), 32u);
}

TEST_F(SoundFx, StopAllAndFadeOut) {
    SoundFxManager* m = MakeManager();
    auto wind = Clip("wind", 1);
    PooledAudioSource* loop = m->Loop(wind, 0.25f);
    // Three seconds outlast the 2.1 seconds of fading below, so this player is still busy on its
    // own account when the loop is released.
    m->Play(Clip("shot", 3));
    m->FadeOut(wind);
    Advance(1.0);
    EXPECT_TRUE(loop->isAvailable == false);
    Advance(1.1);  // 0.25 at an eighth per second: two seconds
    EXPECT_TRUE(loop->isAvailable);
    EXPECT_FALSE(loop->audioSource->isPlaying());
    EXPECT_EQ(Busy(m), 1);  // the one-shot was not faded
    m->StopAllSounds();
    EXPECT_EQ(Busy(m), 0);
}

TEST_F(SoundFx, LoopingPlaybackKeepsOnePlayerPerClip) {
    SoundFxManager* m = MakeManager();
    world.BeginCreation();
    auto* wind = world.CreateGameObject("Wind")->AddComponent<LoopingSoundPlayback>();
    wind->sounds = {Clip("gust"), Clip("leaves"), SoundClip()};  // an empty slot is skipped
    world.EndCreation();
    world.Frame(0.02);  // Start: autostart
    EXPECT_EQ(Busy(m), 2);
    wind->Play();  // already looping: nothing new
    EXPECT_EQ(Busy(m), 2);
    wind->Stop();
    EXPECT_EQ(Busy(m), 0);
    wind->Play();
    EXPECT_EQ(Busy(m), 2);
    // Leaving the scene gives the players back.
    world.Destroy(wind->gameObject());
    // The destroyed object is given a frame to leave the world before its players are counted.
    world.Frame(0.02);
    EXPECT_EQ(Busy(m), 0);
}

TEST_F(SoundFx, RandomDelayPlaybackRunsOneChainPerClipPlusOne) {
    MakeManager();
    world.BeginCreation();
    auto* ambience = world.CreateGameObject("Birds")->AddComponent<RandomDelaySoundPlayback>();
    ambience->sounds = {Clip("tweet", 0.1f), Clip("chirp", 0.1f)};
    // Equal limits leave nothing to chance in the delay, so the play times can be worked out
    // exactly.
    ambience->minDelayInSeconds = ambience->maxDelayInSeconds = 1;
    ambience->initialDelayInSeconds = 0.5f;
    // A component with no sounds must add no plays, which the exact count at the end also covers.
    auto* silent = world.CreateGameObject("Nothing")->AddComponent<RandomDelaySoundPlayback>();
    (void)silent;
    world.EndCreation();
    world.Frame(0.05);  // Start
    // Taken after the Start frame, so only lines logged from here on are counted. The next play
    // would fall at 2.5, beyond the time advanced.
    auto since = engine::Log::LastSequence();
    // Plays at 0.5 (initial), 1.0 twice (one per clip), 1.5, 2.0 twice.
    Advance(2.2);
    EXPECT_EQ(PlayLines(since), 6);
}

TEST_F(SoundFx, AMissingClipFileIsLoggedAndStaysSilent) {
    SoundFxManager* m = MakeManager();
    auto since = engine::Log::LastSequence();
    std::string error;
    // Setting the field succeeds although the file is missing: the clip stays empty, the path as
    // written is kept, and the log carries a warning.
    ASSERT_TRUE(engine::SetField(*m, "buttonClickSound", "sounds/not_made_yet.wav", error))
        << error;
    EXPECT_FALSE(m->buttonClickSound);
    EXPECT_EQ(m->buttonClickSound.writtenPath(), "sounds/not_made_yet.wav");
    bool warned = false;
    for (auto& l : engine::Log::Since(since))
        warned |= l.text.find("not_made_yet.wav") != std::string::npos;
    EXPECT_TRUE(warned);
    m->PlayClickSound();
    // An empty clip must not take a player from the pool.
    EXPECT_EQ(Busy(m), 0);
    // A path outside the asset folders is still an error of the file.
    EXPECT_FALSE(engine::SetField(*m, "buttonClickSound", "../secret.wav", error));
}

TEST_F(SoundFx, OperationsAreReachableByName) {
    SoundFxManager* m = MakeManager();
    engine::Value result;
    std::string error;
    ASSERT_TRUE(engine::CallMethod(*m, "TurnOn", {false}, result, error)) << error;
    EXPECT_FALSE(m->IsOn());
    ASSERT_TRUE(engine::CallMethod(*m, "IsOn", {}, result, error)) << error;
    EXPECT_EQ(result, false);
    ASSERT_TRUE(engine::CallMethod(*m, "SetGlobalVolume", {0.5}, result, error)) << error;
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("soundVolume"), 0.5f);
}

}  // namespace
