// The shipped game's own assets driven over the protocol: its first scene carries the
// long-lived managers, and progress written through them survives a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

class GameE2E : public GameTest {
  protected:
    std::vector<std::string> Args() const {
        return {"--headless", "--automation", "--data-dir", data.path(), "--seed", "7"};
    }
    // The practice range is no longer the first scene; it opens by name.
    std::vector<std::string> RangeArgs() const {
        std::vector<std::string> a = Args();
        a.insert(a.end(), {"--scene", "Range"});
        return a;
    }
};

Json Ok(GameProcess& game, const std::string& line) {
    Json answer = game.Ask(line);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << line << " -> " << answer.dump();
    return answer;
}

TEST_F(GameE2E, FirstSceneHoldsTheManagersAndABestScoreSurvivesARestart) {
    {
        GameProcess game(Args(), StderrFile());
        Ok(game, R"({"cmd": "step", "frames": 5})");
        EXPECT_FALSE(Ok(game, R"({"cmd": "scene"})")["scene"].get<std::string>().empty());
        for (const char* name : {"SoundFxManager", "MusicManager"}) {
            Json found = Ok(game, std::string(R"({"cmd": "find", "name": ")") + name + "\"}");
            EXPECT_EQ(found["objects"].size(), 1u) << name;
        }
        Ok(game, R"({"cmd": "call", "static": "LevelManager.SaveIfHighScore", "args": [5, 12]})");
        // A lower score never replaces the best one.
        Ok(game, R"({"cmd": "call", "static": "LevelManager.SaveIfHighScore", "args": [5, 3]})");
        EXPECT_EQ(
            Ok(game, R"({"cmd": "prefs", "op": "get", "key": "level5", "type": "int"})")["value"],
            12);
        Ok(game, R"({"cmd": "quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    GameProcess game(Args(), StderrFile());
    EXPECT_EQ(Ok(game, R"({"cmd": "prefs", "op": "get", "key": "level5", "type": "int"})")["value"],
              12);
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// A phone kills a game in the background without warning: progress written through the
// protocol is on disk when the call answers, with no save and no quit.
TEST_F(GameE2E, ProgressSurvivesAKillRightAfterItIsWritten) {
    const std::vector<std::pair<std::string, Json>> writes = {
        {"LevelManager.SaveIfHighScore", {5, 12}}, {"LevelManager.SetNumberOfStars", {5, 3}},
        {"LevelManager.SetBeaten", {5}},           {"LevelManager.SetUnlocked", {6}},
        {"LevelManager.AddCoins", {40}},
    };
    {
        GameProcess game(Args(), StderrFile());
        Ok(game, R"({"cmd": "step", "frames": 3})");
        for (const auto& [op, args] : writes)
            Ok(game, Json{{"cmd", "call"}, {"static", op}, {"args", args}}.dump());
        EXPECT_EQ(game.Kill(), 128 + 9);
    }
    GameProcess game(Args(), StderrFile());
    const std::vector<std::pair<std::string, int>> expected = {{"level5", 12},
                                                               {"level5stars", 3},
                                                               {"level5isBeaten", 1},
                                                               {"level6isUnlocked", 1},
                                                               {"coins", 40}};
    for (const auto& [key, value] : expected) {
        Json got =
            Ok(game, Json{{"cmd", "prefs"}, {"op", "get"}, {"key", key}, {"type", "int"}}.dump());
        EXPECT_EQ(got["value"], value) << key;
    }
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// The range opens on the menu music, and the manager says it plays only when its player does.
TEST_F(GameE2E, TheRangePlaysTheMenuMusic) {
    GameProcess game(RangeArgs(), StderrFile());
    Ok(game, R"({"cmd": "step", "frames": 5})");
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "get", "path": "MusicManager", "component": "AudioSource", "field": "clip"})")
            ["value"],
        "music/menu.wav");
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "call", "path": "MusicManager", "component": "AudioSource", "method": "isPlaying"})")
            ["value"],
        true);
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "call", "path": "MusicManager", "component": "MusicManager", "method": "IsPlaying"})")
            ["value"],
        true);
    // Stopped behind the manager's back: it no longer claims to play.
    Ok(game,
       R"({"cmd": "call", "path": "MusicManager", "component": "AudioSource", "method": "Stop"})");
    Ok(game, R"({"cmd": "step"})");
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "call", "path": "MusicManager", "component": "MusicManager", "method": "IsPlaying"})")
            ["value"],
        false);
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// Until the title screen exists, the range leads on to the first level and to the gallery,
// by its corner buttons or by keys L and G.
TEST_F(GameE2E, TheRangeLeadsToTheFirstLevelAndTheGallery) {
    struct Case {
        int key;
        const char* scene;
    };
    for (Case c : {Case{'l', "GameScene1"}, Case{'g', "Title"}}) {
        GameProcess game(RangeArgs(), StderrFile());
        Ok(game, R"({"cmd": "step", "frames": 3})");
        Ok(game, Json{{"cmd", "key"}, {"code", c.key}, {"state", "tap"}}.dump());
        Ok(game, R"({"cmd": "step", "frames": 3})");
        EXPECT_EQ(Ok(game, R"({"cmd": "scene"})")["scene"], c.scene);
    }
}

TEST_F(GameE2E, ClickingEachBoardOnTheRangeSticksAnArrowInIt) {
    GameProcess game(RangeArgs(), StderrFile());
    Ok(game, R"({"cmd": "step", "frames": 3})");
    // Far first: the arc at 34 units must still come down on the board.
    for (const char* board : {"Far Target", "Middle Target", "Near Target"}) {
        Ok(game, std::string(R"({"cmd": "click", "path": ")") + board + "\"}");
        Ok(game, R"({"cmd": "step", "frames": 60})");
        Json found = Ok(game, std::string(R"({"cmd": "find", "path": ")") + board + "/Arrow\"}");
        EXPECT_EQ(found["objects"].size(), 1u) << board;
    }
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
}  // namespace e2e
