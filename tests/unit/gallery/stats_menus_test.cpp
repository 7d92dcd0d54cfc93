// The gallery's statistics record and its front end: keys that survive a restart of the
// store, the bow derived from the upgrade, which stages can be chosen, the medal bands, and
// the fader's timings with the sound fading along.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_manager.h"
#include "engine/data/scene_system.h"
#include "engine/prefs/prefs.h"
#include "gallery/gallery_types.h"
#include "gallery/gallery_util.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"

using namespace windshot;
namespace fs = std::filesystem;
namespace P = engine::Prefs;

namespace {

// The statistics, the preference store and the fader's statics are shared by the whole process, so
// each test starts and ends with them emptied. Without that, one test's scores or stage flags
// would show up in the next.
class GalleryStats : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGalleryTypes();
        P::DeleteAll();
        PlayerStats::ResetForTesting();
        LoadNextScene::ResetForTesting();
    }
    void TearDown() override {
        // Close comes before DeleteAll so that the wipe touches only what is in memory. The
        // restart test below depends on the same order to keep its file intact.
        P::Close();
        P::DeleteAll();
        PlayerStats::ResetForTesting();
    }
};

// Takes the record through Save, a closed store, wiped memory and a fresh Load. The single fields
// hold different numbers, so two keys swapped in Save or Load would fail the checks.
TEST_F(GalleryStats, EveryKeyRoundTripsThroughARestartOfTheStore) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const fs::path dir =
        fs::temp_directory_path() / ("windshot-gallery-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "settings.db").string();
    ASSERT_TRUE(P::Open(file));
    using S = PlayerStats;
    for (int i = 0; i < S::kStageCount; ++i) {
        // Each stage gets its own score, 307 for stage 3 for instance. The added 7 keeps stage 0
        // from being 0, which is also what a missing key loads as.
        S::highScore[i] = 100 * i + 7;
        S::hasPlayed[i] = i % 2;
    }
    S::upgraded = 0;
    S::bullsHit = 4;
    S::targetsDestroyed = 21;
    S::gamesPlayed = 3;
    S::shotsFired = 30;
    S::shotsHit = 12;
    S::longestChain = 6;
    S::timePlayed = 95.5f;
    S::accuracy = 40;
    S::Save();
    P::Close();
    P::DeleteAll();  // nothing left in memory: what follows comes from the file
    // The static fields are a second copy of the values. If they were not reset, the checks after
    // Load would pass even if Load read nothing.
    S::ResetForTesting();
    ASSERT_TRUE(P::Open(file));

    // The key names themselves, as other tools read them.
    const std::vector<std::pair<std::string, P::Kind>> keys = {
        {"High0", P::Kind::Int},        {"High14", P::Kind::Int},
        {"Played0", P::Kind::Int},      {"Played14", P::Kind::Int},
        {"ArrowLevel", P::Kind::Int},   {"Upgrade", P::Kind::Int},
        {"BullsHit", P::Kind::Int},     {"TargetsDestroyed", P::Kind::Int},
        {"GamesPlayed", P::Kind::Int},  {"BowPower", P::Kind::Float},
        {"BowSpeed", P::Kind::Float},   {"ShotsFired", P::Kind::Float},
        {"ShotsHit", P::Kind::Float},   {"LongestChain", P::Kind::Float},
        {"TimePlayed", P::Kind::Float}, {"Accuracy", P::Kind::Float}};
    // The kind is checked as well as the name: ShotsFired, ShotsHit and LongestChain hold whole
    // numbers here but are stored as floats.
    for (const auto& [key, kind] : keys)
        EXPECT_EQ(P::KindOf(key), kind) << key;
    EXPECT_EQ(P::GetInt("High3"), 307);
    EXPECT_FALSE(P::HasKey("High15"));

    S::Load();
    for (int i = 0; i < S::kStageCount; ++i) {
        EXPECT_EQ(S::highScore[i], 100 * i + 7) << i;
        EXPECT_EQ(S::hasPlayed[i], i % 2) << i;
    }
    EXPECT_EQ(S::bullsHit, 4);
    EXPECT_EQ(S::targetsDestroyed, 21);
    EXPECT_EQ(S::gamesPlayed, 3);
    EXPECT_FLOAT_EQ(S::shotsFired, 30);
    EXPECT_FLOAT_EQ(S::shotsHit, 12);
    EXPECT_FLOAT_EQ(S::longestChain, 6);
    EXPECT_FLOAT_EQ(S::timePlayed, 95.5f);
    EXPECT_FLOAT_EQ(S::accuracy, 40);
    P::Close();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir, ec);
}

TEST_F(GalleryStats, TheBowFollowsTheUpgradeFlagAlone) {
    using S = PlayerStats;
    // Nothing stored: zeros and the plain bow.
    S::Load();
    EXPECT_EQ(S::arrowLevel, 0);
    EXPECT_FLOAT_EQ(S::bowPower, 1);
    EXPECT_FLOAT_EQ(S::bowSpeed, 1);
    EXPECT_EQ(S::highScore[0], 0);

    // The stored values go into the preferences before Load; power, speed and arrow are what the
    // record must hold after it.
    struct Case {
        int upgrade;
        float storedPower, storedSpeed;
        int storedArrow;
        float power, speed;
        int arrow;
    };
    // Both rows store a power of 5 and a speed of 9, which Load must ignore. The stored arrow
    // level contradicts the flag each time: 0 with the upgrade must become 1, and 1 without it
    // must become 0. The second row also shows that a Load takes the bow back from 1.2 and 3 to
    // plain 1 and 1.
    for (const Case& c : std::vector<Case>{{1, 5, 9, 0, 1.2f, 3, 1}, {0, 5, 9, 1, 1, 1, 0}}) {
        P::SetInt("ArrowLevel", c.storedArrow);
        P::SetFloat("BowPower", c.storedPower);
        P::SetFloat("BowSpeed", c.storedSpeed);
        P::SetInt("Upgrade", c.upgrade);
        S::Load();
        EXPECT_FLOAT_EQ(S::bowPower, c.power) << c.upgrade;
        EXPECT_FLOAT_EQ(S::bowSpeed, c.speed) << c.upgrade;
        EXPECT_EQ(S::arrowLevel, c.arrow) << c.upgrade;
    }
}

// Stages count from 0 in the code and from 1 in tile names, so "Stage_15" is stage 14. A name
// without two digits in the right place gives -1, which IsStageOpen refuses.
TEST_F(GalleryStats, OnlyTheFirstStageAndStagesAfterAPlayedOneCanBeChosen) {
    using S = PlayerStats;
    S::hasPlayed[0] = 1;
    S::hasPlayed[4] = 1;
    struct Case {
        int stage;
        bool open;
    };
    // The flag that matters belongs to the stage before. Stage 4 has been played but stays closed
    // because stage 3 has not, while stage 5 is open because of stage 4. Indices outside 0 to 14
    // are closed.
    for (const Case& c : std::vector<Case>{{0, true},
                                           {1, true},
                                           {2, false},
                                           {4, false},
                                           {5, true},
                                           {14, false},
                                           {-1, false},
                                           {15, false}})
        EXPECT_EQ(S::IsStageOpen(c.stage), c.open) << c.stage;

    // Tile names carry the stage number at their seventh and eighth characters.
    for (auto [name, stage] : std::vector<std::pair<std::string, int>>{
             {"Stage_01", 0}, {"Stage_15", 14}, {"Stage_1", -1}, {"StageX01", 0}, {"Stage_ab", -1}})
        EXPECT_EQ(LevelSelectQuad::StageFromName(name), stage) << name;
}

TEST_F(GalleryStats, MedalsScoresAndAccuracyText) {
    using S = PlayerStats;
    // Both limits are exclusive: 5000 still falls in band 1 and 2500 in band 2, and one point more
    // moves up a band.
    for (auto [score, medal] :
         std::vector<std::pair<int, int>>{{5001, 0}, {5000, 1}, {2501, 1}, {2500, 2}, {0, 2}})
        EXPECT_EQ(S::MedalIndex(score), medal) << score;
    EXPECT_EQ(gallery::MedalColour(0), engine::Color(1, 1, 0, 1));
    EXPECT_EQ(gallery::MedalColour(1), engine::Color(0.4f, 0.4f, 0.4f, 1));
    EXPECT_EQ(gallery::MedalColour(2), engine::Color(0.6f, 0.4f, 0.2f, 1));
    // Scores are filled with zeros to six characters but never cut, so a seven-digit score keeps
    // all its digits.
    EXPECT_EQ(S::PadScore(42), "000042");
    EXPECT_EQ(S::PadScore(1234567), "1234567");

    struct Case {
        float shots, hits, accuracy;
        const char* text;
    };
    // The percentage is cut, not rounded: 66.6667 reads 66% and 5.5 reads 5%. No shots at all
    // reads 0%.
    for (const Case& c : std::vector<Case>{{0, 0, 0, "0%"},
                                           {3, 3, 100, "100%"},
                                           {3, 2, 66.6667f, "66%"},
                                           {200, 11, 5.5f, "5%"},
                                           {10, 1, 10, "10%"}})
        EXPECT_EQ(gallery::AccuracyText(c.shots, c.hits, c.accuracy), c.text) << c.accuracy;
}

// Two tiny scenes, each with a fader, loaded headless.
class GalleryFader : public GalleryStats {
  protected:
    // The base SetUp runs first because it registers the types that the YAML names. The scene
    // files and the asset root must be in place before the project is reloaded and FadeA is
    // loaded. A failed assertion here makes the test body be skipped.
    void SetUp() override {
        GalleryStats::SetUp();
        scenes = fs::temp_directory_path() / ("windshot-fader-" + std::to_string(::getpid()));
        fs::create_directories(scenes / "scenes");
        for (const char* name : {"FadeA", "FadeB", "FadeC"})
            std::ofstream(scenes / "scenes" / (std::string(name) + ".yaml"))
                << "objects:\n  - name: Fader\n    components:\n      LoadNextScene: {}\n";
        engine::Application::ClearAssetRoots();
        engine::Application::AddAssetRoot(scenes.string());
        engine::ReloadProject();
        audio = &engine::InstallAudio(world, true);
        std::vector<engine::LoadError> errors;
        ASSERT_TRUE(engine::InstallSceneManager(world).LoadSceneNow("FadeA", &errors));
    }
    // The audio pointer is dropped once the world's systems are removed. The listener's volume is
    // global and a test can end in mid-fade, so it is set back to 1 for the tests that follow.
    void TearDown() override {
        world.Clear();
        world.RemoveSystems();
        audio = nullptr;
        engine::Application::ClearAssetRoots();
        engine::ReloadProject();
        std::error_code ec;
        fs::remove_all(scenes, ec);
        engine::AudioListener::SetVolume(1);
        GalleryStats::TearDown();
    }
    // Steps the world at 30 frames a second, so 30 frames are one second of fade.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 30);
    }
    // Looks the fader up on each call, because a scene change replaces it and a kept pointer would
    // go stale.
    LoadNextScene* Fader() { return world.FindObjectOfType<LoadNextScene>(); }

    fs::path scenes;
    engine::World world;
    engine::AudioSystem* audio = nullptr;
};

TEST_F(GalleryFader, FadesInOverTwoSecondsAndTheSoundFadesWithIt) {
    Frames(1);
    ASSERT_NE(Fader(), nullptr);
    // Over two seconds a frame moves the alpha by 1/60, about 0.017, so the tolerance of 0.03
    // allows for being one frame early or late.
    Frames(30);  // one second
    EXPECT_NEAR(Fader()->currentAlpha, 0.5f, 0.03f);
    EXPECT_NEAR(engine::AudioListener::volume(), 1 - Fader()->currentAlpha, 0.03f);
    EXPECT_NEAR(LoadNextScene::textAlpha, 0.5f, 0.03f);
    // This makes 62 frames, just over two seconds. The exact comparisons show that both alphas
    // stop at their ends and do not overshoot.
    Frames(31);
    EXPECT_FLOAT_EQ(Fader()->currentAlpha, 0);
    EXPECT_FLOAT_EQ(LoadNextScene::textAlpha, 1);
    Frames(1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1);

    // Leaving for a scene without a fader gives the sound back at once.
    LoadNextScene::Load("FadeB");
    // Twenty frames are a third of the fade out, which puts the volume near 0.67. This proves the
    // sound was down before the fader goes.
    Frames(20);
    EXPECT_LT(engine::AudioListener::volume(), 0.8f);
    world.Destroy(Fader()->gameObject());
    Frames(1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1);
}

TEST_F(GalleryFader, AChangeTakesTwoSecondsOfFadeAndCannotBeReplaced) {
    Frames(70);  // fully faded in
    LoadNextScene::Load("FadeB");
    LoadNextScene::Load("FadeC");  // ignored: a change is under way
    EXPECT_EQ(LoadNextScene::nextScene, "FadeB");
    // After 57 frames, 1.9 seconds, the volume should be near 0.05 and the old scene still active.
    // Six more frames pass the two-second mark and bring in FadeB.
    Frames(57);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "FadeA");
    EXPECT_GT(engine::AudioListener::volume(), 0.0f);
    EXPECT_LT(engine::AudioListener::volume(), 0.15f);
    Frames(6);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "FadeB");
    Frames(2);
    // The new scene's fader starts covered, and the change is over.
    EXPECT_FALSE(LoadNextScene::loading);
    // The new fader is already fading in by now. The bound leaves room for five frames at 1/60
    // each, which give about 0.917.
    EXPECT_GT(Fader()->currentAlpha, 0.9f);
}

}  // namespace
