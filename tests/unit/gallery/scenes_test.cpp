// The gallery's real scenes, loaded headless: every stage brings its own kind of target to
// its spawn points, the menus hold what the front end needs, and the stage select locks what
// it should.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "gallery/gallery_types.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"
#include "gallery/stage.h"
#include "gallery/targets.h"

using namespace windshot;

namespace {

// Loads scene files by name into a world with no window, runs them frame by frame and checks the
// live objects and the static game state. The tests share one path: SetUp resets preferences and
// statics and points the asset paths at the source and build trees, Load swaps a scene in, Frames
// lets it run, and the test then presses, feeds input or sets a flag and looks at what follows.
// The world is new for each test, but PlayerStats, LoadNextScene and SpawnTargets are static and
// outlive it. Preferences a scene should see must therefore be written before Load.
class GalleryScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::RegisterDataTypes();
        RegisterGalleryTypes();
        engine::Prefs::DeleteAll();
        PlayerStats::ResetForTesting();
        LoadNextScene::ResetForTesting();
        // Both asset locations are set before the project is reloaded and the cache cleared, so
        // that neither keeps anything found under the paths of an earlier test.
        engine::Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
        engine::Application::ClearAssetRoots();
        engine::Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
        engine::ReloadProject();
        engine::ClearAssetCache();
        audio = &engine::InstallAudio(world, true);
    }
    // Objects go before the systems, and the audio pointer is dropped once its system is removed.
    // The paths and physics settings are process-wide, so they are put back for whichever test
    // runs next.
    void TearDown() override {
        world.Clear();
        world.RemoveSystems();
        audio = nullptr;
        engine::Application::ClearAssetRoots();
        engine::Application::SetAssetsPath("assets");
        engine::ReloadProject();
        engine::ClearAssetCache();
        engine::Prefs::DeleteAll();
        engine::Physics::ResetSettings();
    }
    // Any reported load error fails the test, even when the load itself succeeds. The ASSERT
    // returns from this helper and not from the calling test, which runs on after a failed load;
    // callers need their own checks before using what they look up.
    void Load(const std::string& name) {
        std::vector<engine::LoadError> errors;
        bool ok = engine::InstallSceneManager(world).LoadSceneNow(name, &errors);
        for (auto& e : errors)
            ADD_FAILURE() << e.ToString();
        ASSERT_TRUE(ok) << name;
    }
    // A frame is a thirtieth of a second, so 30 frames make one second and 70 about 2.3.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 30);
    }

    engine::World world;
    engine::AudioSystem* audio = nullptr;
};

TEST_F(GalleryScenes, EveryStageSpawnsItsOwnKindOfTargetAtItsSpawnPoints) {
    // The movement type of each stage's targets, stage 1 first.
    const int types[PlayerStats::kStageCount] = {1, 2, 3, 5, 4, 6, 1, 3, 7, 8, 1, 3, 4, 7, 8};
    for (int stage = 0; stage < PlayerStats::kStageCount; ++stage) {
        // Scene names count from 1 with two digits, while stage counts from 0: stage 8 gives
        // Stage_09 and stage 9 gives Stage_10.
        std::string name =
            std::string("Stage_") + (stage < 9 ? "0" : "") + std::to_string(stage + 1);
        Load(name);
        Frames(70);  // the start delay, then the first target
        // Nothing in this test sets levelPlaying, so the value has to come from loading the stage.
        EXPECT_EQ(PlayerStats::levelPlaying, stage) << name;
        SpawnTargets* controller = SpawnTargets::Current();
        ASSERT_NE(controller, nullptr) << name;
        EXPECT_GE(controller->spawnCount, 3) << name;
        EXPECT_EQ(controller->targets.size(), 15u) << name;
        // Exactly one target also shows that the stage loaded on the previous pass left none
        // behind in the shared world.
        auto targets = world.FindObjectsOfType<TargetMove>();
        ASSERT_EQ(targets.size(), 1u) << name;
        EXPECT_EQ(targets[0]->type, types[stage]) << name;
        // Boards come from the controller on the stages that get one, else from the template.
        const bool hasBoard = targets[0]->transform().Find("Board") ||
                              targets[0]->transform().Find("Frog/FrogBody/Board");
        EXPECT_EQ(hasBoard, types[stage] != 3 && types[stage] != 4 && types[stage] != 7) << name;
        // The stage's own sounds are there.
        EXPECT_FALSE(controller->splashSound.empty()) << name;
        EXPECT_TRUE(controller->GUISound) << name;
    }
}

TEST_F(GalleryScenes, TheStageSelectOpensStagesInOrder) {
    PlayerStats::hasPlayed[0] = 1;
    PlayerStats::highScore[0] = 5001;
    PlayerStats::Save();
    Load("LevelSelect");
    Frames(2);
    auto tiles = world.FindObjectsOfType<LevelSelectQuad>(true);
    ASSERT_EQ(tiles.size(), 15u);
    for (LevelSelectQuad* tile : tiles) {
        const int stage = tile->thisStage;
        EXPECT_EQ(tile->thisScene, tile->name());
        EXPECT_TRUE(engine::SceneManager::SceneExists(tile->thisScene)) << tile->thisScene;
        auto* collider = tile->GetComponent<engine::Collider>();
        ASSERT_NE(collider, nullptr);
        // Only a stage that can be played takes a press: stage 0 has been played and so opens
        // stage 1, while stage 2 and later stay shut.
        EXPECT_EQ(collider->enabled(), stage <= 1) << tile->thisScene;
        EXPECT_EQ(tile->medal->activeSelf(), stage == 0) << tile->thisScene;
        // A score is padded to six digits, 5001 becoming 005001. An open stage without a score
        // shows dashes.
        EXPECT_EQ(tile->Caption(), stage == 0 ? "005001" : stage == 1 ? "------" : "Locked");
    }
    // A locked tile ignores a press even if it gets one.
    tiles[5]->OnPointerDown();
    EXPECT_FALSE(LoadNextScene::loading);
    // This relies on the tiles being found in stage order. The press must set both the scene to
    // load and the zero-based stage number.
    tiles[1]->OnPointerDown();
    EXPECT_TRUE(LoadNextScene::loading);
    EXPECT_EQ(LoadNextScene::nextScene, "Stage_02");
    EXPECT_EQ(PlayerStats::levelPlaying, 1);
}

TEST_F(GalleryScenes, TheTitleArrowsFlyInAndLeadWhereTheySay) {
    Load("Title");
    // Five seconds, enough for the arrows to finish flying in.
    Frames(150);
    auto arrows = world.FindObjectsOfType<TitleArrow>();
    ASSERT_EQ(arrows.size(), 3u);
    for (TitleArrow* a : arrows)
        EXPECT_TRUE(a->arrived()) << a->index_;
    for (TitleArrow* a : arrows)
        if (a->index_ == 0) a->OnPointerDown();
    EXPECT_FALSE(LoadNextScene::loading);  // the title arrow leads nowhere
    for (TitleArrow* a : arrows)
        if (a->index_ == 2) a->OnPointerDown();
    EXPECT_EQ(LoadNextScene::nextScene, "Stats");
    for (TitleArrow* a : arrows)
        if (a->index_ == 1) a->OnPointerDown();  // a change under way is not replaced
    EXPECT_EQ(LoadNextScene::nextScene, "Stats");
}

TEST_F(GalleryScenes, TheTitleLeadsBackToTheMainGameByItsSignEscapeOrPadB) {
    for (const char* way : {"sign", "escape", "pad"}) {
        // The previous way leaves a change under way, which would block the next one and let its
        // checks pass on the old result.
        LoadNextScene::ResetForTesting();
        Load("Title");
        Frames(2);
        const std::string w = way;
        if (w == "sign") {
            auto* sign = world.FindObjectOfType<GalleryMainMenuItem>();
            ASSERT_NE(sign, nullptr);
            sign->OnPointerDown();
        } else {
            engine::KeyCode key =
                w == "escape" ? engine::KeyCode::Escape : engine::KeyCode::JoystickButton1;
            // The key is held over one whole frame so that an update sees it go down before it is
            // released.
            engine::Input::FeedKey(key, true);
            Frames(1);
            engine::Input::FeedKey(key, false);
        }
        EXPECT_TRUE(LoadNextScene::loading) << way;
        EXPECT_EQ(LoadNextScene::nextScene, "TitleScene") << way;
        engine::Input::Reset();
    }
}

TEST_F(GalleryScenes, TheUpgradedBowShowsGildedArrowsOnTheTitle) {
    // The stored level stays 0 and the upgrade alone has to raise arrowLevel to 1 when the title
    // loads.
    engine::Prefs::SetInt("ArrowLevel", 0);
    engine::Prefs::SetInt("Upgrade", 1);
    Load("Title");
    Frames(2);
    for (TitleArrow* a : world.FindObjectsOfType<TitleArrow>()) {
        EXPECT_FALSE(a->GetComponent<engine::RendererComponent>()->enabled()) << a->index_;
        ASSERT_TRUE(a->replacement) << a->index_;
        EXPECT_TRUE(a->replacement->activeSelf()) << a->index_;
    }
    EXPECT_EQ(PlayerStats::arrowLevel, 1);
}

TEST_F(GalleryScenes, HeartsEmptyAsLivesGoAndHideAtTheEnd) {
    Load("Stage_01");
    Frames(65);
    auto hearts = world.FindObjectsOfType<Heart>();
    ASSERT_EQ(hearts.size(), 3u);
    // A heart counts as full only while it has the full material and its effect is active, so a
    // half-finished change lowers the count.
    auto full = [&] {
        int n = 0;
        for (Heart* h : hearts)
            if (h->GetComponent<engine::RendererComponent>()->drawMaterial() ==
                    h->fullHeart.get() &&
                h->effect->activeSelf())
                ++n;
        return n;
    };
    EXPECT_EQ(full(), 3);
    // The flag stands for one life and is taken up by the stage during a frame, so each further
    // loss needs frames in between.
    SpawnTargets::lostLife = true;
    Frames(2);
    EXPECT_EQ(full(), 2);
    // Hearts empty from the end of the list.
    EXPECT_EQ(hearts[2]->GetComponent<engine::RendererComponent>()->drawMaterial(),
              hearts[2]->emptyHeart.get());
    SpawnTargets::lostLife = true;
    Frames(2);
    SpawnTargets::lostLife = true;
    Frames(2);
    EXPECT_TRUE(SpawnTargets::gameOver);
    EXPECT_FALSE(SpawnTargets::Current()->hearts->activeInHierarchy());
}

TEST_F(GalleryScenes, AnArrowComesDownOnTheBoardUnderThePointer) {
    engine::InstallPhysics(world);
    // A fixed seed makes the bow's scatter, and so the hit, repeatable.
    engine::Random::Seed(3);
    Load("Stage_06");
    Frames(170);  // the first board has been let down and hangs still for a while yet
    engine::Transform* face = nullptr;
    for (TargetMove* t : world.FindObjectsOfType<TargetMove>())
        if (engine::Transform* f = t->transform().Find("Board/Face")) face = f;
    ASSERT_NE(face, nullptr);
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const engine::Vector3 aim = face->position();
    // The board's position is turned into screen coordinates because AimAt takes a pointer
    // position; the shot thus goes through the camera both ways.
    const engine::Vector3 screen = cam->WorldToScreenPoint(aim);
    auto* input = world.FindObjectOfType<ShootPosition>();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->AimAt({screen.x, screen.y}));
    // The shot counts at once, before any frame has run; the hit needs the arrow's flight.
    EXPECT_FLOAT_EQ(SpawnTargets::shots, 1);
    Frames(40);
    EXPECT_FLOAT_EQ(SpawnTargets::hits, 1);
    EXPECT_EQ(SpawnTargets::lives, 3);
    // It stuck in the board (radius 0.95; the bow's own scatter spreads far shots over it),
    // measured in the board's frame: a shot-down board is already on its way back up.
    ArrowSpin* arrow = world.FindObjectOfType<ArrowSpin>();
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->stuck);
    // The arrow hangs on the board, the face's parent, and so moves along with it.
    EXPECT_EQ(arrow->transform().parent(), face->parent());
    const engine::Vector3 onBoard = face->InverseTransformPoint(arrow->transform().position());
    EXPECT_NEAR(onBoard.x, 0, 0.95f);
    EXPECT_NEAR(onBoard.y, 0, 0.95f);
}

}  // namespace
