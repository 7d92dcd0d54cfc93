// The seven level scenes as the game loads them: each place brings its own sky and fog and
// hands the defaults back when it goes; a level with more arrows shows a score for each; every
// moving main target really moves.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/render/renderers.h"
#include "fixture.h"
#include "game/aiming.h"
#include "game/game_controller.h"
#include "game/level_data.h"
#include "progress/level_manager.h"

using namespace windshot;
using engine::Color;
using engine::GameObject;
using engine::RenderSettings;

namespace {

class LevelScenes : public gameplay_test::GameplayWorld {
  protected:
    // Sets the scene's first level before loading, so that the start-up frames begin there: scene
    // 3 gives 10 * 2 + 1 = 21. It may be called again in one test, and controller then points into
    // the newly loaded scene.
    void Open(int scene) {
        LevelManager::levelNo = 10 * (scene - 1) + 1;
        LoadScene("GameScene" + std::to_string(scene));
        Frame(2);
        controller = GameController::Find();
        ASSERT_NE(controller, nullptr);
    }
    void Start(int level) {
        LevelManager::levelNo = level;
        controller->StartLevel(level);
        Frame();
    }
    // True only if the label exists, is enabled itself and has its whole parent chain active, so
    // it doesn't matter which of these ways is used to hide it.
    bool LabelShown(const char* name) {
        GameObject* o = world->Find(std::string("Hud/") + name);
        auto* label = o ? o->GetComponent<engine::TextLabel>() : nullptr;
        return label && label->enabled() && o->activeInHierarchy();
    }
    GameController* controller = nullptr;
};

// Compares exactly, since the values are expected to be plain copies, and leaves alpha out.
bool Same(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(LevelScenes, EachPlaceHasItsOwnSkyAndTheDefaultsComeBackAfterIt) {
    // Indexed by scene number, so entry 0 is unused.
    Color tops[8];
    for (int scene = 1; scene <= 7; ++scene) {
        SCOPED_TRACE("GameScene" + std::to_string(scene));
        Open(scene);
        auto* env = world->FindObjectOfType<engine::RenderEnvironment>();
        ASSERT_NE(env, nullptr);
        EXPECT_TRUE(Same(RenderSettings::skyTopColor, env->skyTopColor));
        EXPECT_TRUE(Same(RenderSettings::fogColor, env->fogColor));
        EXPECT_EQ(RenderSettings::fogDensity, env->fogDensity);
        EXPECT_EQ(RenderSettings::ambientIntensity, env->ambientIntensity);
        tops[scene] = RenderSettings::skyTopColor;
        // Compares with each earlier scene, not just the previous one, so two places far apart
        // can't share a sky either.
        for (int other = 1; other < scene; ++other)
            EXPECT_FALSE(Same(tops[other], tops[scene])) << "the same sky as GameScene" << other;
    }
    // Back to the first place after the last: the meadow's sky, not the dusk's.
    Open(1);
    EXPECT_TRUE(Same(RenderSettings::skyTopColor, tops[1]));
    // A scene without an environment of its own starts from the defaults.
    RenderSettings::Reset();
    // Read straight after the reset, before a scene can put its own colours in.
    const Color defaults = RenderSettings::skyTopColor;
    Open(7);
    // Taking the environment away must bring the defaults back by the next frame. The last check
    // makes sure they differ from scene 7's own sky, or the test would prove nothing.
    world->Destroy(world->Find("Environment"));
    Frame();
    EXPECT_TRUE(Same(RenderSettings::skyTopColor, defaults));
    EXPECT_FALSE(Same(RenderSettings::skyTopColor, tops[7]));
}

TEST_F(LevelScenes, ALevelShowsOneScorePerArrow) {
    Open(7);
    struct Case {
        int level;
        int arrows;
    } cases[] = {{69, 5}, {61, 3}, {67, 4}, {70, 5}};
    // Five arrows come first and three next, so labels have to disappear again as well as appear.
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Start(c.level);
        ASSERT_EQ(controller->currentLevelData->numberOfArrows, c.arrows);
        EXPECT_EQ(controller->scores.size(), static_cast<std::size_t>(c.arrows));
        // Goes through five labels whatever the level has: with 3 arrows, Score1Text to Score3Text
        // are shown and the other two hidden.
        for (int n = 1; n <= 5; ++n) {
            const std::string name = "Score" + std::to_string(n) + "Text";
            EXPECT_EQ(LabelShown(name.c_str()), n <= c.arrows) << name;
        }
    }
}

TEST_F(LevelScenes, EveryMovingMainTargetMoves) {
    int moving = 0;
    for (int scene = 1; scene <= 7; ++scene) {
        Open(scene);
        // Ten levels to a scene: scene 3 covers 21 to 30.
        for (int level = 10 * scene - 9; level <= 10 * scene; ++level) {
            Start(level);
            GameObject* target = controller->currentLevelData->mainTarget.get();
            ASSERT_NE(target, nullptr) << "level " << level;
            // Targets without an animation are meant to stand still and are passed over.
            if (!target->GetComponent("Animation")) continue;
            ++moving;
            const engine::Vector3 before = target->transform().position();
            // 20 frames, two thirds of a second, are enough for a moving target to get more than
            // 0.05 away.
            Frame(20);
            const engine::Vector3 after = target->transform().position();
            EXPECT_GT(engine::Distance(before, after), 0.05f) << "level " << level;
        }
    }
    // Guards the loop itself: if the animation lookup found nothing, every level would be skipped
    // and the test would pass without checking anything.
    EXPECT_GE(moving, 20);
}

TEST_F(LevelScenes, AMissIntoTheLakeSplashesWhereItComesDown) {
    Open(3);
    Start(21);
    auto* look = world->Find("AimCamera")->GetComponent<MouseLookArrow>();
    ASSERT_NE(look, nullptr);
    look->LookAtPoint(0, 0, 9);  // down into the water in front of the pier
    PointerDown({700, 260});
    // 35 frames are just past the one-second draw, so the release fires.
    Frame(35);
    PointerUp({700, 260});
    GameObject* splash = world->Find("Ground/Splash");
    ASSERT_NE(splash, nullptr);
    auto* particles = splash->GetComponent<engine::ParticleSystem>();
    // Particles appear only once the arrow has come down, so the position is read after that; the
    // wait is at most 300 frames, or 10 s.
    ASSERT_TRUE(RunUntil([&] { return particles->particleCount() > 0; }, 300));
    const engine::Vector3 at = splash->transform().position();
    // The splash has to sit at water height and out in front, and the first arrow's score stays 0
    // because it hit no target.
    EXPECT_NEAR(at.y, 0, 0.1);
    EXPECT_GT(at.z, 3);
    EXPECT_EQ(controller->scores[0], 0);
}

}  // namespace
