// The smaller menu screens on the real executable: a click and a touch on a level tile in the
// scrolling list, a drag that scrolls the list (and presses nothing), and a swipe on the help
// pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

class SelectScreensE2E : public ::testing::Test {
  protected:
    std::vector<std::string> Args(const std::string& scene) const {
        return {"--headless", "--automation", "--scene", scene,      "--data-dir",
                data.path(),  "--seed",       "7",       "--screen", "1280x720"};
    }
    Json Ok(GameProcess& game, const Json& request) {
        Json answer = game.AskJson(request);
        EXPECT_TRUE(answer.is_object() && answer.value("ok", false))
            << request.dump() << " -> " << answer.dump();
        return answer;
    }
    void Step(GameProcess& game, int frames) { Ok(game, {{"cmd", "step"}, {"frames", frames}}); }
    Json Static(GameProcess& game, const std::string& name) {
        return Ok(game, {{"cmd", "get"}, {"static", name}})["value"];
    }
    Json Field(GameProcess& game, const std::string& path, const std::string& component,
               const std::string& field) {
        return Ok(
            game,
            {{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}})["value"];
    }
    void Pointer(GameProcess& game, const char* state, double x, double y) {
        Ok(game, {{"cmd", "pointer"}, {"state", state}, {"x", x}, {"y", y}});
        Step(game, 1);
    }
    TempDir data;
};

TEST_F(SelectScreensE2E, AClickAndATouchOnALevelTileStartItsLevel) {
    GameProcess game(Args("LevelSelectScene"));
    for (int n = 1; n <= 10; ++n)
        Ok(game, {{"cmd", "prefs"},
                  {"op", "set"},
                  {"key", "level" + std::to_string(n) + "isBeaten"},
                  {"type", "int"},
                  {"value", 1}});
    Ok(game, {{"cmd", "load"}, {"scene", "LevelSelectScene"}});
    Step(game, 5);
    Ok(game, {{"cmd", "click"}, {"path", "LevelScrollingPlane/12"}});
    Step(game, 15);
    EXPECT_EQ(Static(game, "LevelManager.levelNo"), 12);
    EXPECT_EQ(Static(game, "LoadingScreenController.nextSceneName"), "GameScene2");

    Ok(game, {{"cmd", "load"}, {"scene", "LevelSelectScene"}});
    Step(game, 5);
    Json at = Ok(game, {{"cmd", "screenpos"}, {"path", "LevelScrollingPlane/3"}});
    const double x = at["x"].get<double>(), y = at["y"].get<double>();
    Ok(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "began"}, {"x", x}, {"y", y}});
    Step(game, 2);
    Ok(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "ended"}, {"x", x}, {"y", y}});
    Step(game, 15);
    EXPECT_EQ(Static(game, "LevelManager.levelNo"), 3);
    EXPECT_EQ(Static(game, "LoadingScreenController.nextSceneName"), "GameScene1");
}

TEST_F(SelectScreensE2E, ADragScrollsTheLevelListAndPressesNothing) {
    GameProcess game(Args("LevelSelectScene"));
    Step(game, 5);
    Json before = Field(game, "LevelScrollingPlane", "Transform", "position");
    Json at = Ok(game, {{"cmd", "screenpos"}, {"path", "LevelScrollingPlane/23"}});
    const double x = at["x"].get<double>(), y = at["y"].get<double>();
    // Pixels count from the bottom: dragging a tile toward the top pulls the list up.
    Pointer(game, "down", x, y);
    for (int i = 1; i <= 10; ++i)
        Pointer(game, "move", x, y + 15 * i);
    Pointer(game, "up", x, y + 150);
    Step(game, 30);
    Json after = Field(game, "LevelScrollingPlane", "Transform", "position");
    EXPECT_GT(after[1].get<double>(), before[1].get<double>() + 1.0);
    EXPECT_EQ(Static(game, "LevelManager.levelNo"), -1);
    EXPECT_TRUE(
        Field(game, "CantPlayLevelDialog", "GenericDialogController", "isVisible").is_boolean());
    EXPECT_FALSE(
        Field(game, "CantPlayLevelDialog", "GenericDialogController", "isVisible").get<bool>());
}

TEST_F(SelectScreensE2E, ASwipeTurnsTheHelpPage) {
    GameProcess game(Args("HelpScene"));
    Step(game, 5);
    Pointer(game, "down", 900, 400);
    for (int i = 1; i <= 6; ++i)
        Pointer(game, "move", 900 - 100 * i, 400);
    Pointer(game, "up", 300, 400);
    Step(game, 60);
    EXPECT_EQ(Field(game, "HelpScrollingPlane", "SwipingPlane", "currentItemIndex"), 1);
}

}  // namespace
}  // namespace e2e
