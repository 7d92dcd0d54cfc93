// A whole visit to the target gallery: from its title to the stage select, stage 1 played
// until the lives are gone, then the high score and the lifetime statistics in the store,
// on the stage select and on the statistics screen, and all of it again after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

class GalleryE2E : public ::testing::Test {
  protected:
    std::vector<std::string> Args(const std::string& scene) const {
        return {"--headless", "--automation", "--data-dir", data.path(), "--seed",
                "5",          "--scene",      scene};
    }
    std::string StderrFile() const { return work.path() + "/stderr.txt"; }
    TempDir data;
    TempDir work;
};

Json Ok(GameProcess& game, const Json& request) {
    Json answer = game.AskJson(request);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false))
        << request.dump() << " -> " << answer.dump();
    return answer;
}
void Step(GameProcess& game, int frames) {
    Ok(game, {{"cmd", "step"}, {"frames", frames}});
}
std::string Scene(GameProcess& game) {
    return Ok(game, {{"cmd", "scene"}}).value("scene", "");
}
Json Static(GameProcess& game, const std::string& name) {
    return Ok(game, {{"cmd", "get"}, {"static", name}})["value"];
}
Json Pref(GameProcess& game, const std::string& key, const std::string& type) {
    return Ok(game, {{"cmd", "prefs"}, {"op", "get"}, {"key", key}, {"type", type}})["value"];
}
// Presses and releases the pointer at a screen point (pixels from the bottom-left).
void Tap(GameProcess& game, double x, double y) {
    Ok(game, {{"cmd", "pointer"}, {"state", "down"}, {"x", x}, {"y", y}});
    Step(game, 1);
    Ok(game, {{"cmd", "pointer"}, {"state", "up"}});
    Step(game, 1);
}
void Click(GameProcess& game, const std::string& path) {
    Ok(game, {{"cmd", "click"}, {"path", path}});
}
// Runs frames until the scene is `name` (a fade out takes two seconds), at most ~5 s.
bool WaitForScene(GameProcess& game, const std::string& name) {
    for (int i = 0; i < 16; ++i) {
        if (Scene(game) == name) return true;
        Step(game, 10);
    }
    return Scene(game) == name;
}

TEST_F(GalleryE2E, StageOnePlayedToTheEndLeavesItsHighScoreAndStatistics) {
    {
        GameProcess game(Args("Title"), StderrFile());
        Step(game, 150);  // faded in, the three arrows have flown into their signs
        Click(game, "Title Arrow 1");
        ASSERT_TRUE(WaitForScene(game, "LevelSelect"));
        Step(game, 5);
        // Only the first stage is open on a fresh install.
        EXPECT_EQ(Ok(game, {{"cmd", "call"},
                            {"path", "Stage_02"},
                            {"component", "LevelSelectQuad"},
                            {"method", "Caption"}})["value"],
                  "Locked");
        Click(game, "Stage_02");
        Step(game, 70);
        EXPECT_EQ(Scene(game), "LevelSelect");
        Click(game, "Stage_01");
        ASSERT_TRUE(WaitForScene(game, "Stage_01"));
        EXPECT_EQ(Static(game, "_PlayerStats.levelPlaying"), 0);

        // Wait for the first board to rise, and shoot it.
        Step(game, 150);
        Json face = Ok(game, {{"cmd", "screenpos"}, {"path", "Rising Target/Board/Face"}});
        Tap(game, face["x"].get<double>(), face["y"].get<double>());
        Step(game, 30);
        EXPECT_EQ(Static(game, "SpawnTargets.hits"), 1.0);
        const int score = Static(game, "SpawnTargets.score").get<int>();
        EXPECT_GE(score, 10);

        // Three arrows into the floor: one by touch, two by mouse.
        for (int miss = 0; miss < 3; ++miss) {
            EXPECT_FALSE(Static(game, "SpawnTargets.gameOver").get<bool>()) << miss;
            if (miss == 0) {
                Ok(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "began"}, {"x", 640}, {"y", 15}});
                Step(game, 1);
                Ok(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "ended"}, {"x", 640}, {"y", 15}});
                Step(game, 1);
                EXPECT_EQ(Static(game, "SpawnTargets.shots"), 2.0);
            } else {
                Tap(game, 640, 15);
            }
            Step(game, 35);
        }
        EXPECT_TRUE(Static(game, "SpawnTargets.gameOver").get<bool>());
        EXPECT_EQ(Static(game, "SpawnTargets.lives"), 0);
        Step(game, 260);  // the results count up
        EXPECT_EQ(Ok(game, {{"cmd", "get"},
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
        Step(game, 5);
        EXPECT_EQ(Ok(game, {{"cmd", "call"},
                            {"path", "Stage_01"},
                            {"component", "LevelSelectQuad"},
                            {"method", "Caption"}})["value"],
                  std::string(6 - std::to_string(score).size(), '0') + std::to_string(score));
        EXPECT_EQ(Ok(game, {{"cmd", "call"},
                            {"path", "Stage_02"},
                            {"component", "LevelSelectQuad"},
                            {"method", "Caption"}})["value"],
                  "------");

        Click(game, "Back To Title");
        ASSERT_TRUE(WaitForScene(game, "Title"));
        Step(game, 150);
        Click(game, "Title Arrow 2");
        ASSERT_TRUE(WaitForScene(game, "Stats"));
        Step(game, 5);
        Json lines = Ok(game, {{"cmd", "call"},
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
        Ok(game, {{"cmd", "quit"}});
        EXPECT_EQ(game.Wait(), 0);
    }
    // A restart reads the same record back.
    GameProcess game(Args("Stats"), StderrFile());
    Step(game, 3);
    Json lines = Ok(game, {{"cmd", "call"},
                           {"path", "Statistics"},
                           {"component", "StatsScreen"},
                           {"method", "Lines"}})["value"];
    EXPECT_EQ(lines.at(0), "Games Played: 1");
    EXPECT_EQ(lines.at(4), "Shots Fired: 4");
    Ok(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
}  // namespace e2e
