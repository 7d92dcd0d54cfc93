// A whole visit to the target gallery: from its title to the stage select, stage 1 played
// until the lives are gone, then the high score and the lifetime statistics in the store,
// on the stage select and on the statistics screen, and all of it again after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

class GalleryE2E : public GameTest {
  protected:
    std::vector<std::string> Args(const std::string& scene) const {
        return {"--headless", "--automation", "--data-dir", data.path(), "--seed",
                "5",          "--scene",      scene};
    }
};

std::string Scene(GameProcess& game) {
    return AskOk(game, {{"cmd", "scene"}}).value("scene", "");
}
Json Pref(GameProcess& game, const std::string& key, const std::string& type) {
    return AskOk(game, {{"cmd", "prefs"}, {"op", "get"}, {"key", key}, {"type", type}})["value"];
}
// Presses and releases the pointer at a screen point (pixels from the bottom-left).
void Tap(GameProcess& game, double x, double y) {
    AskOk(game, {{"cmd", "pointer"}, {"state", "down"}, {"x", x}, {"y", y}});
    StepFrames(game, 1);
    AskOk(game, {{"cmd", "pointer"}, {"state", "up"}});
    StepFrames(game, 1);
}
void Click(GameProcess& game, const std::string& path) {
    AskOk(game, {{"cmd", "click"}, {"path", path}});
}
// Runs frames until the scene is `name` (a fade out takes two seconds), at most ~5 s.
bool WaitForScene(GameProcess& game, const std::string& name) {
    for (int i = 0; i < 16; ++i) {
        if (Scene(game) == name) return true;
        StepFrames(game, 10);
    }
    return Scene(game) == name;
}

TEST_F(GalleryE2E, StageOnePlayedToTheEndLeavesItsHighScoreAndStatistics) {
    {
        GameProcess game(Args("Title"), StderrFile());
        StepFrames(game, 150);  // faded in, the three arrows have flown into their signs
        Click(game, "Title Arrow 1");
        ASSERT_TRUE(WaitForScene(game, "LevelSelect"));
        StepFrames(game, 5);
        // Only the first stage is open on a fresh install.
        EXPECT_EQ(AskOk(game, {{"cmd", "call"},
                               {"path", "Stage_02"},
                               {"component", "LevelSelectQuad"},
                               {"method", "Caption"}})["value"],
                  "Locked");
        Click(game, "Stage_02");
        StepFrames(game, 70);
        EXPECT_EQ(Scene(game), "LevelSelect");
        Click(game, "Stage_01");
        ASSERT_TRUE(WaitForScene(game, "Stage_01"));
        EXPECT_EQ(StaticOf(game, "_PlayerStats.levelPlaying"), 0);

        // Wait for the first board to rise, and shoot it.
        StepFrames(game, 150);
        Json face = AskOk(game, {{"cmd", "screenpos"}, {"path", "Rising Target/Board/Face"}});
        Tap(game, face["x"].get<double>(), face["y"].get<double>());
        StepFrames(game, 30);
        EXPECT_EQ(StaticOf(game, "SpawnTargets.hits"), 1.0);
        const int score = StaticOf(game, "SpawnTargets.score").get<int>();
        EXPECT_GE(score, 10);

        // Three arrows into the floor: one by touch, two by mouse.
        for (int miss = 0; miss < 3; ++miss) {
            EXPECT_FALSE(StaticOf(game, "SpawnTargets.gameOver").get<bool>()) << miss;
            if (miss == 0) {
                AskOk(game,
                      {{"cmd", "touch"}, {"id", 0}, {"phase", "began"}, {"x", 640}, {"y", 15}});
                StepFrames(game, 1);
                AskOk(game,
                      {{"cmd", "touch"}, {"id", 0}, {"phase", "ended"}, {"x", 640}, {"y", 15}});
                StepFrames(game, 1);
                EXPECT_EQ(StaticOf(game, "SpawnTargets.shots"), 2.0);
            } else {
                Tap(game, 640, 15);
            }
            StepFrames(game, 35);
        }
        EXPECT_TRUE(StaticOf(game, "SpawnTargets.gameOver").get<bool>());
        EXPECT_EQ(StaticOf(game, "SpawnTargets.lives"), 0);
        StepFrames(game, 260);  // the results count up
        EXPECT_EQ(AskOk(game, {{"cmd", "get"},
                               {"path", "Main Camera"},
                               {"component", "SpawnTargets"},
                               {"field", "ended"}})["value"],
                  true);

        EXPECT_EQ(Pref(game, "High0", "int"), score);
        EXPECT_EQ(Pref(game, "Played0", "int"), 1);
        EXPECT_EQ(Pref(game, "GamesPlayed", "int"), 1);
        EXPECT_EQ(Pref(game, "ShotsFired", "float"), 4.0);
        EXPECT_EQ(Pref(game, "ShotsHit", "float"), 1.0);
        EXPECT_EQ(Pref(game, "Accuracy", "float"), 25.0);
        EXPECT_EQ(Pref(game, "Upgrade", "int"), 0);

        // "OK" on the results: the 480 x 320 canvas's (150, 280, 80, 40) on a 1280 x 720 screen.
        Tap(game, 190 * 1280.0 / 480, 720 - 300 * 720.0 / 320);
        ASSERT_TRUE(WaitForScene(game, "LevelSelect"));
        StepFrames(game, 5);
        EXPECT_EQ(AskOk(game, {{"cmd", "call"},
                               {"path", "Stage_01"},
                               {"component", "LevelSelectQuad"},
                               {"method", "Caption"}})["value"],
                  std::string(6 - std::to_string(score).size(), '0') + std::to_string(score));
        EXPECT_EQ(AskOk(game, {{"cmd", "call"},
                               {"path", "Stage_02"},
                               {"component", "LevelSelectQuad"},
                               {"method", "Caption"}})["value"],
                  "------");

        Click(game, "Back To Title");
        ASSERT_TRUE(WaitForScene(game, "Title"));
        StepFrames(game, 150);
        Click(game, "Title Arrow 2");
        ASSERT_TRUE(WaitForScene(game, "Stats"));
        StepFrames(game, 5);
        Json lines = AskOk(game, {{"cmd", "call"},
                                  {"path", "Statistics"},
                                  {"component", "StatsScreen"},
                                  {"method", "Lines"}})["value"];
        const std::vector<std::string> expected = {
            "Games Played: 1",
            "Targets Hit: 1",
            "Bull's Eyes Hit: " + std::to_string(Pref(game, "BullsHit", "int").get<int>()),
            "Longest Chain: 1",
            "Shots Fired: 4",
            "Shots Landed: 1",
            "Accuracy: 25%"};
        ASSERT_TRUE(lines.is_array());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines.at(i), expected[i]);
        AskOk(game, {{"cmd", "quit"}});
        EXPECT_EQ(game.Wait(), 0);
    }
    // A restart reads the same record back.
    GameProcess game(Args("Stats"), StderrFile());
    StepFrames(game, 3);
    Json lines = AskOk(game, {{"cmd", "call"},
                              {"path", "Statistics"},
                              {"component", "StatsScreen"},
                              {"method", "Lines"}})["value"];
    EXPECT_EQ(lines.at(0), "Games Played: 1");
    EXPECT_EQ(lines.at(4), "Shots Fired: 4");
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
}  // namespace e2e
