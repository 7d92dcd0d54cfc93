// The menus on the real executable from a fresh data folder: the start-up asks the consent
// question, the title opens, Play shows the level pages, level 1 plays to its results and
// Continue leads to level 2; then back out to the title and quit, the store saved. Once by
// clicks alone and once by keys alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "level_play.h"

namespace e2e {
namespace {

constexpr int kEscape = 27, kReturn = 13, kDown = 274, kLeft = 276, kRight = 275;

class MenusE2E : public GameTest {
  protected:
    std::vector<std::string> Args() const {
        return {"--headless", "--automation", "--data-dir", data.path(), "--seed", "3"};
    }
};

std::string Scene(GameProcess& game) {
    return AskOk(game, {{"cmd", "scene"}})["scene"].get<std::string>();
}
// Steps until the scene is `name`; false after `frames` frames without it.
bool WaitForScene(GameProcess& game, const std::string& name, int frames = 300) {
    for (int i = 0; i < frames; ++i) {
        if (Scene(game) == name) return true;
        StepFrames(game, 1);
    }
    return Scene(game) == name;
}
void Click(GameProcess& game, const std::string& path) {
    ClickOn(game, path, 15);
}
void Key(GameProcess& game, int code) {
    PressKey(game, code, 15);
}
std::string Focus(GameProcess& game, const std::string& path) {
    Json b = FieldOf(game, path, "ButtonController", "activeButton");
    return b.is_string() ? b.get<std::string>() : b.dump();
}
// An active object of that name (the consent dialog's template, kept inactive for copying,
// has the same path as the dialog on screen).
bool AnyActive(GameProcess& game, const std::string& name) {
    return !AskOk(game, {{"cmd", "find"}, {"name", name}})["objects"].empty();
}

enum class By { Clicks, Keys };

void PlayThrough(GameProcess& game, By by) {
    const bool keys = by == By::Keys;
    // Start-up: the consent question, and nothing moves on until it is answered.
    StepFrames(game, 60);
    EXPECT_EQ(Scene(game), "StartScene");
    ASSERT_TRUE(AnyActive(game, "YesButton"));
    if (keys) {
        // The first arrow brings the focus on each panel: No, then Agree on the confirmation.
        Key(game, kRight);
        Key(game, kReturn);
        const std::string panel = "GDPRDialogController/GDPRDialog2";
        for (int i = 0; i < 3 && Focus(game, panel).find("AgreeButton") == std::string::npos; ++i)
            Key(game, kLeft);
        EXPECT_NE(Focus(game, panel).find("AgreeButton"), std::string::npos) << Focus(game, panel);
        Key(game, kReturn);
    } else {
        Click(game, "GDPRDialogController/GDPRDialog1/YesButton");
    }
    EXPECT_EQ(Pref(game, "GDPR_npa"), keys ? "npa" : "pa");
    ASSERT_TRUE(WaitForScene(game, "TitleScene"));
    StepFrames(game, 5);
    EXPECT_TRUE(IsActive(game, "TitleBoard/ButtonsPlane/PlayButton"));
    // The game-service buttons are there and off.
    for (const char* b : {"LoginGameServiceButton", "LeaderboardButton", "AchievementButton"})
        EXPECT_FALSE(IsActive(game, std::string("TitleBoard/BottomPlane/") + b)) << b;

    // Play: the level board with its pages.
    if (keys) {
        EXPECT_NE(Focus(game, "TitleBoard").find("PlayButton"), std::string::npos);
        Key(game, kReturn);
    } else {
        Click(game, "TitleBoard/ButtonsPlane/PlayButton");
    }
    ASSERT_TRUE(IsActive(game, "LevelSelectBoard/WorldScrollingPlane/1"));
    EXPECT_FALSE(IsActive(game, "TitleBoard"));
    SkipTutorial(game);
    if (keys) {
        // From the home button down into the page: level 1 first.
        EXPECT_NE(Focus(game, "LevelSelectBoard").find("HomeButton"), std::string::npos);
        Key(game, kDown);
        EXPECT_NE(Focus(game, "LevelSelectBoard").find("/1"), std::string::npos)
            << Focus(game, "LevelSelectBoard");
        Key(game, kReturn);
    } else {
        Click(game, "LevelSelectBoard/WorldScrollingPlane/1");
    }
    ASSERT_TRUE(WaitForScene(game, "GameScene1"));
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 1);
    StepFrames(game, 5);

    const std::vector<int> scores = PlayLevel(game, Aim::Good);
    ASSERT_TRUE(WaitForResultsButtons(game));
    if (keys)
        Key(game, kReturn);  // Continue has the focus
    else
        Click(game, "ResultsDialog/ContinueButton");
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 2);
    EXPECT_GT(Pref(game, "level1").get<int>(), 0);

    // Back out: the options' Quit goes to the title through the loading screen.
    Key(game, kEscape);
    ASSERT_TRUE(FieldOf(game, "OptionsDialog", "OptionsDialogController", "isVisible").get<bool>());
    if (keys) {
        for (int i = 0;
             i < 8 && Focus(game, "OptionsDialog").find("QuitButton") == std::string::npos; ++i)
            Key(game, kLeft);  // from Close, along the bottom row
        ASSERT_NE(Focus(game, "OptionsDialog").find("QuitButton"), std::string::npos);
        Key(game, kReturn);
    } else {
        Click(game, "OptionsDialog/QuitButton");
    }
    ASSERT_TRUE(WaitForScene(game, "TitleScene"));
    StepFrames(game, 10);
    // Escape on the title quits, saving the store first.
    AskOk(game, {{"cmd", "key"}, {"code", kEscape}});
    AskOk(game, {{"cmd", "step"}, {"frames", 2}});
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(MenusE2E, FromAFreshStartToLevelTwoByClicksThenQuitWithTheStoreSaved) {
    {
        GameProcess game(Args(), StderrFile());
        PlayThrough(game, By::Clicks);
    }
    // A second start finds the answer and the score: no question, straight to the title.
    GameProcess again(Args(), StderrFile());
    EXPECT_GT(Pref(again, "level1").get<int>(), 0);
    EXPECT_EQ(Pref(again, "GDPR_npa"), "pa");
    StepFrames(again, 41);
    EXPECT_FALSE(AnyActive(again, "GDPRDialogController"));
    EXPECT_TRUE(WaitForScene(again, "TitleScene", 5));
    AskOk(again, {{"cmd", "quit"}});
    EXPECT_EQ(again.Wait(), 0);
}

TEST_F(MenusE2E, FromAFreshStartToLevelTwoByKeysThenQuitWithTheStoreSaved) {
    {
        GameProcess game(Args(), StderrFile());
        PlayThrough(game, By::Keys);
    }
    GameProcess again(Args(), StderrFile());
    EXPECT_GT(Pref(again, "level1").get<int>(), 0);
    AskOk(again, {{"cmd", "quit"}});
    EXPECT_EQ(again.Wait(), 0);
}

}  // namespace
}  // namespace e2e
