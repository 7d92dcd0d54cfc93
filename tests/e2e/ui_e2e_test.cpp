// The interface gallery on the real executable: a click, a touch and a key path (arrows, then
// Enter) each press the same button, and Escape closes the dialog on top and nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

const char* kGallery = "ScreenController";

class UiGalleryE2E : public ::testing::Test {
  protected:
    std::vector<std::string> Args() const {
        return {"--headless", "--automation", "--scene", "UiGallery", "--data-dir",
                data.path(),  "--seed",       "7",       "--screen",  "1280x720"};
    }
    void Key(GameProcess& game, int code) { PressKey(game, code, 3); }
    int Presses(GameProcess& game) {
        return FieldOf(game, kGallery, "UiGalleryController", "pressCount").get<int>();
    }
    bool ActiveSelf(GameProcess& game, const std::string& path) {
        Json found = AskOk(game, {{"cmd", "find"}, {"path", path}, {"includeInactive", true}});
        EXPECT_EQ(found["objects"].size(), 1u) << path;
        return !found["objects"].empty() && found["objects"][0]["active"].get<bool>();
    }
    TempDir data;
};

TEST_F(UiGalleryE2E, AClickATouchAndAKeyPathEachPressTheSameButton) {
    GameProcess game(Args());
    StepFrames(game, 5);
    const std::string button = std::string(kGallery) + "/PressMeButton";
    EXPECT_EQ(Presses(game), 0);

    AskOk(game, {{"cmd", "click"}, {"path", button}});
    StepFrames(game, 20);
    EXPECT_EQ(Presses(game), 1);

    Json at = AskOk(game, {{"cmd", "screenpos"}, {"path", button}});
    double x = at["x"].get<double>(), y = at["y"].get<double>();
    AskOk(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "began"}, {"x", x}, {"y", y}});
    StepFrames(game, 3);
    AskOk(game, {{"cmd", "touch"}, {"id", 0}, {"phase", "ended"}, {"x", x}, {"y", y}});
    StepFrames(game, 20);
    EXPECT_EQ(Presses(game), 2);

    // Keys: the first arrow brings the focus back; left as far as it goes, then one right.
    for (int i = 0; i < 3; ++i)
        Key(game, 276);
    EXPECT_EQ(FieldOf(game, kGallery, "ButtonController", "activeButton"),
              std::string(kGallery) + "/PlayButton");
    Key(game, 275);
    EXPECT_EQ(FieldOf(game, kGallery, "ButtonController", "activeButton"), button);
    EXPECT_TRUE(ActiveSelf(game, button + "/Highlighter"));
    EXPECT_FALSE(ActiveSelf(game, std::string(kGallery) + "/PlayButton/Highlighter"));
    Key(game, 13);
    StepFrames(game, 20);
    EXPECT_EQ(Presses(game), 3);
    EXPECT_EQ(FieldOf(game, kGallery, "UiGalleryController", "lastAction"), "PressMeButton");
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(UiGalleryE2E, EscapeClosesTheDialogOnTopAndNothingMore) {
    GameProcess game(Args());
    StepFrames(game, 5);
    AskOk(game, {{"cmd", "click"}, {"path", std::string(kGallery) + "/DialogButton"}});
    StepFrames(game, 30);
    EXPECT_TRUE(ActiveSelf(game, "NiceShotDialog"));
    EXPECT_EQ(StaticOf(game, "GenericDialogController.isDialogVisible"), true);
    EXPECT_EQ(StaticOf(game, "GenericDialogController.currentlyVisibleDialog"), "NiceShotDialog");

    Key(game, 27);
    StepFrames(game, 30);
    EXPECT_FALSE(ActiveSelf(game, "NiceShotDialog"));
    EXPECT_EQ(StaticOf(game, "GenericDialogController.isDialogVisible"), false);
    // Nothing else moved: same scene, the other dialogs still hidden or parked, no press.
    EXPECT_EQ(AskOk(game, {{"cmd", "scene"}})["scene"], "UiGallery");
    EXPECT_FALSE(ActiveSelf(game, "LeaveDialog"));
    Json board = AskOk(game, {{"cmd", "find"}, {"path", "ScoresBoard"}});
    EXPECT_NEAR(board["objects"][0]["position"][1].get<double>(), 11, 1e-3);
    EXPECT_EQ(Presses(game), 0);
    EXPECT_EQ(FieldOf(game, kGallery, "UiGalleryController", "dialogsClosed"), 0);

    // A second Escape, with no dialog up, does nothing at all.
    Key(game, 27);
    StepFrames(game, 10);
    EXPECT_EQ(AskOk(game, {{"cmd", "scene"}})["scene"], "UiGallery");
    EXPECT_TRUE(ActiveSelf(game, kGallery));

    // The question by keys: the focus starts on Yes; Enter answers and the screen hides it.
    AskOk(game, {{"cmd", "click"}, {"path", std::string(kGallery) + "/QuestionButton"}});
    StepFrames(game, 30);
    Key(game, 275);  // clears touch mode and moves to No
    Key(game, 276);  // back to Yes
    Key(game, 13);
    StepFrames(game, 30);
    EXPECT_EQ(FieldOf(game, kGallery, "UiGalleryController", "lastAnswer"), "yes");
    EXPECT_FALSE(ActiveSelf(game, "LeaveDialog"));
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(UiGalleryE2E, SwitchesFlipByClickAndKeyAndPagesSwipeUnderTheFinger) {
    GameProcess game(Args());
    StepFrames(game, 5);
    const std::string sound = std::string(kGallery) + "/SoundToggle";
    EXPECT_EQ(FieldOf(game, sound, "SoundToggleButton", "isOn"), true);
    AskOk(game, {{"cmd", "click"}, {"path", sound}});
    StepFrames(game, 5);
    EXPECT_EQ(FieldOf(game, sound, "SoundToggleButton", "isOn"), false);
    EXPECT_EQ(
        AskOk(game,
              {{"cmd", "prefs"}, {"op", "get"}, {"key", "soundIsOn"}, {"type", "string"}})["value"],
        "false");
    EXPECT_FALSE(ActiveSelf(game, sound + "/On"));
    EXPECT_TRUE(ActiveSelf(game, sound + "/Off"));

    // Keys: the first arrow ends touch mode and moves at once; down twice from Play reaches the
    // shelf's first switch (a third would hand the keys to the pages); Enter flips it back.
    Key(game, 274);
    Key(game, 274);
    EXPECT_EQ(FieldOf(game, kGallery, "ButtonController", "activeButton"), sound);
    Key(game, 13);
    EXPECT_EQ(FieldOf(game, sound, "SoundToggleButton", "isOn"), true);

    // A finger dragged left across the first page brings the second to the middle.
    const std::string page = std::string(kGallery) + "/Pages/Page1";
    Json at = AskOk(game, {{"cmd", "screenpos"}, {"path", page}});
    double x = at["x"].get<double>(), y = at["y"].get<double>();
    AskOk(game, {{"cmd", "touch"}, {"id", 1}, {"phase", "began"}, {"x", x}, {"y", y}});
    StepFrames(game, 1);
    for (int i = 1; i <= 6; ++i) {
        AskOk(game, {{"cmd", "touch"}, {"id", 1}, {"phase", "moved"}, {"x", x - 40 * i}, {"y", y}});
        StepFrames(game, 1);
    }
    AskOk(game, {{"cmd", "touch"}, {"id", 1}, {"phase", "ended"}, {"x", x - 240}, {"y", y}});
    StepFrames(game, 60);
    const std::string pages = std::string(kGallery) + "/Pages";
    EXPECT_EQ(FieldOf(game, pages, "GallerySwipingPlane", "currentItemIndex"), 1);
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
}  // namespace e2e
