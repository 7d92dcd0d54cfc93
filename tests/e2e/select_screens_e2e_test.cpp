// The smaller menu screens on the real executable: a click and a touch on a level tile in the
// scrolling list, a drag that scrolls the list (and presses nothing), and a swipe on the help
// pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

// Drives the level list and the help pages in a separate game process for each test, over its
// automation commands. Each test gets its own fixture, and so its own data folder, which keeps the
// beaten levels one test stores out of the next. The fixed 1280x720 screen matters because the
// help test uses literal pixel positions.
class SelectScreensE2E : public ::testing::Test {
  protected:
    std::vector<std::string> Args(const std::string& scene) const {
        return {"--headless", "--automation", "--scene", scene,      "--data-dir",
                data.path(),  "--seed",       "7",       "--screen", "1280x720"};
    }
    // Steps one frame after each event, so the game sees down, every move and up in separate
    // frames rather than all at once.
    void Pointer(GameProcess& game, const char* state, double x, double y) {
        AskOk(game, {{"cmd", "pointer"}, {"state", state}, {"x", x}, {"y", y}});
        StepFrames(game, 1);
    }
    TempDir data;
};

TEST_F(SelectScreensE2E, AClickAndATouchOnALevelTileStartItsLevel) {
    GameProcess game(Args("LevelSelectScene"));
    for (int n = 1; n <= 10; ++n)
        AskOk(game, {{"cmd", "prefs"},
                     {"op", "set"},
                     {"key", "level" + std::to_string(n) + "isBeaten"},
                     {"type", "int"},
                     {"value", 1}});
    // The process already started in this scene, so it is loaded again after the prefs are written
    // for the list to start with them in place.
    AskOk(game, {{"cmd", "load"}, {"scene", "LevelSelectScene"}});
    StepFrames(game, 5);
    AskOk(game, {{"cmd", "click"}, {"path", "LevelScrollingPlane/12"}});
    StepFrames(game, 15);
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 12);
    EXPECT_EQ(StaticOf(game, "LoadingScreenController.nextSceneName"), "GameScene2");

    // Back to the list for the touch half. levelNo is still expected to be 12 here, so a 3
    // afterwards has to come from the touch.
    AskOk(game, {{"cmd", "load"}, {"scene", "LevelSelectScene"}});
    StepFrames(game, 5);
    Json at = AskOk(game, {{"cmd", "screenpos"}, {"path", "LevelScrollingPlane/3"}});
    const double x = at["x"].get<double>(), y = at["y"].get<double>();
    AskOk(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "began"}, {"x", x}, {"y", y}});
    StepFrames(game, 2);
    // Ends at the point where it began, which makes it a tap and not a drag.
    AskOk(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "ended"}, {"x", x}, {"y", y}});
    StepFrames(game, 15);
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 3);
    EXPECT_EQ(StaticOf(game, "LoadingScreenController.nextSceneName"), "GameScene1");
}

TEST_F(SelectScreensE2E, ADragScrollsTheLevelListAndPressesNothing) {
    GameProcess game(Args("LevelSelectScene"));
    StepFrames(game, 5);
    Json before = FieldOf(game, "LevelScrollingPlane", "Transform", "position");
    Json at = AskOk(game, {{"cmd", "screenpos"}, {"path", "LevelScrollingPlane/23"}});
    const double x = at["x"].get<double>(), y = at["y"].get<double>();
    // Pixels count from the bottom: dragging a tile toward the top pulls the list up.
    Pointer(game, "down", x, y);
    // Ten moves of 15 pixels, from y + 15 to y + 150, so the release below happens where the last
    // move ended.
    for (int i = 1; i <= 10; ++i)
        Pointer(game, "move", x, y + 15 * i);
    Pointer(game, "up", x, y + 150);
    StepFrames(game, 30);
    Json after = FieldOf(game, "LevelScrollingPlane", "Transform", "position");
    EXPECT_GT(after[1].get<double>(), before[1].get<double>() + 1.0);
    // No level was picked in this fresh process, so -1 shows that letting go after the drag did
    // not start one.
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), -1);
    EXPECT_TRUE(
        FieldOf(game, "CantPlayLevelDialog", "GenericDialogController", "isVisible").is_boolean());
    EXPECT_FALSE(
        FieldOf(game, "CantPlayLevelDialog", "GenericDialogController", "isVisible").get<bool>());
}

TEST_F(SelectScreensE2E, ASwipeTurnsTheHelpPage) {
    GameProcess game(Args("HelpScene"));
    StepFrames(game, 5);
    Pointer(game, "down", 900, 400);
    // Moves left from x = 800 to x = 300 in steps of 100, and the release repeats the last point.
    for (int i = 1; i <= 6; ++i)
        Pointer(game, "move", 900 - 100 * i, 400);
    Pointer(game, "up", 300, 400);
    StepFrames(game, 60);
    EXPECT_EQ(FieldOf(game, "HelpScrollingPlane", "SwipingPlane", "currentItemIndex"), 1);
}

}  // namespace
}  // namespace e2e
