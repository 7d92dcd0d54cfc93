// A scene written in YAML that carries the long-lived managers, loaded headless: the
// managers come up once, survive the next scene, and progress is reachable by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/prefs/prefs.h"
#include "game/game_event_manager.h"
#include "game/spine_types.h"
#include "progress/level_manager.h"
#include "progress/util.h"

using namespace windshot;
namespace fs = std::filesystem;

namespace {

// Both test scenes are written from this text, so loading the second one brings a duplicate of
// each manager.
const char* kLevelScene = R"(# a level scene's long-lived managers and progress
objects:
  - prefab: SoundFxManager
  - prefab: MusicManager
  - name: Progress
    components:
      LevelManager: {}
      Util: {}
)";

// Every sound and track the build generates.
const std::set<std::string> kGeneratedSounds = {
    "bow_draw",   "bow_release", "arrow_whoosh", "hit_target", "hit_prop",
    "hit_ground", "wind_loop",   "click",        "popup",      "slide",
    "tick",       "star1",       "star2",        "star3",      "count_tick",
    "end_ding",   "fail",        "new_best",     "cheer",      "perfect",
    "splash",     "pop",         "croak",        "leaves",     "bounce"};
// These names are kept by hand, like the sounds above. A new track must be added here before a
// prefab can name it without failing the test.
const std::set<std::string> kGeneratedMusic = {"title", "menu", "gallery"};

// Accepts folder/stem.wav when the stem is in the set. For "sounds/click.wav" the 7 characters of
// the prefix and 4 of the suffix leave "click".
bool NamesGenerated(const std::string& path, const std::string& folder,
                    const std::set<std::string>& names) {
    const std::string prefix = folder + "/", suffix = ".wav";
    // The length is checked before the subtractions below, because sizes are unsigned and a short
    // path would wrap around. A path with an empty stem, such as "sounds/.wav", is refused as
    // well.
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size()) return false;
    std::string stem = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    return path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           names.count(stem) == 1;
}

class SpineScene : public ::testing::Test {
  protected:
    // The stored scores and the managers' statics are cleared first, since they would otherwise
    // carry over from earlier tests in the process. The project and the asset cache are refreshed
    // only after all paths are set, so that neither keeps what belonged to the former ones.
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        GameEventManager::ResetForTesting();
        LevelManager::ResetForTesting();
        MusicManager::ResetForTesting();
        scenes = fs::temp_directory_path() / ("windshot-spine-" + std::to_string(::getpid()));
        fs::create_directories(scenes / "scenes");
        std::ofstream(scenes / "scenes" / "SpineLevel.yaml") << kLevelScene;
        std::ofstream(scenes / "scenes" / "SpineNext.yaml") << kLevelScene;
        engine::Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
        engine::Application::ClearAssetRoots();
        // The temporary directory supplies the two scenes and the build directory the generated
        // sounds.
        engine::Application::AddAssetRoot(scenes.string());
        engine::Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
        engine::ReloadProject();
        engine::ClearAssetCache();
        audio = &engine::InstallAudio(world, true);
    }
    // Objects go before the systems, and the asset paths are put back before the project is
    // reloaded, so later tests do not look in the deleted directory.
    void TearDown() override {
        world.Clear();
        world.RemoveSystems();
        engine::Application::ClearAssetRoots();
        engine::Application::SetAssetsPath("assets");
        engine::ReloadProject();
        engine::ClearAssetCache();
        engine::Prefs::DeleteAll();
        std::error_code ec;
        fs::remove_all(scenes, ec);
    }
    // Each load error becomes a failure with its own text, even if the load as a whole succeeds.
    // The assertion leaves only this helper, not the calling test. The three frames give the
    // objects time to start and duplicates time to disappear.
    void Load(const std::string& name) {
        std::vector<engine::LoadError> errors;
        bool ok = engine::InstallSceneManager(world).LoadSceneNow(name, &errors);
        for (auto& e : errors)
            ADD_FAILURE() << e.ToString();
        ASSERT_TRUE(ok);
        for (int i = 0; i < 3; ++i)
            world.Frame(1.0 / 30);
    }

    fs::path scenes;
    engine::World world;
    engine::AudioSystem* audio = nullptr;
};

TEST_F(SpineScene, ManagersComeUpOnceAndProgressIsReachableByName) {
    Load("SpineLevel");
    SoundFxManager* fx = SoundFxManager::GetInstance();
    MusicManager* music = MusicManager::GetInstance();
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(fx->audioSources.size(), 32u);
    ASSERT_TRUE(LevelManager::mInstance);

    // Every clip the prefabs name is one the build makes (loaded or, before the generator has
    // run, logged and silent).
    int clips = 0;
    // Walking the registered fields means a newly added clip is checked without a change here.
    for (const engine::FieldInfo* f : fx->type()->AllFields()) {
        if (f->type->kind() != engine::ValueType::Kind::Asset) continue;
        ++clips;
        // The field's address is worked out from the component base, hence the inner cast. The
        // outer one takes every asset field of this manager to be a SoundClip; a field of another
        // asset type would be misread.
        const auto* clip =
            static_cast<const SoundClip*>(f->address(static_cast<engine::Component*>(fx)));
        EXPECT_TRUE(NamesGenerated(clip->writtenPath(), "sounds", kGeneratedSounds))
            << f->name << ": " << clip->writtenPath();
    }
    // Guards against a loop that found no clips and so checked nothing. It must be raised when a
    // clip field is added.
    EXPECT_EQ(clips, 13);
    ASSERT_FALSE(music->defaultMusicAudioClip.empty());
    for (const SoundClip& track : music->defaultMusicAudioClip)
        EXPECT_TRUE(NamesGenerated(track.writtenPath(), "music", kGeneratedMusic))
            << track.writtenPath();

    engine::Value result;
    std::string error;
    // The preferences were emptied in SetUp, so 12 is the first score for level 5 and is stored
    // under "level5".
    ASSERT_TRUE(engine::CallStatic("LevelManager.SaveIfHighScore", {5, 12}, result, error))
        << error;
    EXPECT_EQ(engine::Prefs::GetInt("level5"), 12);
    ASSERT_TRUE(engine::CallStatic("LevelManager.GetBestScore", {5}, result, error)) << error;
    EXPECT_EQ(result, 12);

    // The next scene carries the managers again: the first ones stay, with one pool.
    Load("SpineNext");
    // The same pointers prove that the first managers survived, not that new ones took their
    // place. A second pool would have made 64 sources instead of 32.
    EXPECT_EQ(SoundFxManager::GetInstance(), fx);
    EXPECT_EQ(MusicManager::GetInstance(), music);
    EXPECT_EQ(world.FindObjectsOfType<PooledAudioSource>().size(), 32u);
    EXPECT_EQ(world.FindObjectsOfType<SoundFxManager>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<MusicManager>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<LevelManager>().size(), 1u);
}

}  // namespace
