// The level screen on the real executable: GameScene1 from its load through the results to the
// next level, the options by keys, pad and the top bar's button, the switches and the tutorial
// across a restart of the game, the ads' pacing, and a resize while the game is paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "level_play.h"

namespace e2e {
namespace {

constexpr int kEscape = 27, kReturn = 13, kMenu = 319, kPadB = 331;
constexpr int kUp = 273, kDown = 274, kRight = 275, kLeft = 276;

class LevelScreenE2E : public GameTest {
  protected:
    // The game starts directly in GameScene1, with a fixed seed so that runs repeat. The data
    // folder belongs to the test, so a second process started with these arguments finds what the
    // first one stored.
    std::vector<std::string> Args() const {
        return {"--headless", "--automation", "--data-dir", data.path(), "--seed",
                "3",          "--scene",      "GameScene1"};
    }
};

bool OptionsVisible(GameProcess& game) {
    return FieldOf(game, "OptionsDialog", "OptionsDialogController", "isVisible").get<bool>();
}
// The tests below take 0 as paused and 1 as running at normal speed.
double TimeScale(GameProcess& game) {
    return AskOk(game, {{"cmd", "time"}})["timeScale"].get<double>();
}
void Key(GameProcess& game, int code) {
    PressKey(game, code, 3);
}
void Click(GameProcess& game, const std::string& path) {
    ClickOn(game, path, 3);
}
// With no button focused the field may not be a string; dumping it gives text that fails the
// caller's search and shows up in the message, where a plain get would throw.
std::string ActiveResultsButton(GameProcess& game) {
    Json b = FieldOf(game, "ResultsDialog", "ButtonController", "activeButton");
    return b.is_string() ? b.get<std::string>() : b.dump();
}
// An empty list gives 0, the same as three misses, but PlayLevel has already recorded a failure
// when it returns one.
int Total(const std::vector<int>& scores) {
    int total = 0;
    for (int s : scores)
        total += s;
    return total;
}
// Waiting for the exit matters as much as the code: tests that start the game twice need the first
// process gone before the second opens the same data folder.
void Quit(GameProcess& game) {
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(LevelScreenE2E, AGoodPlayOfLevelOneEarnsThreeStarsStoresTheBestAndContinuesToLevelTwo) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 3);
    ASSERT_EQ(StaticOf(game, "GameEventManager.state"), "GameStatePlaying");
    const std::vector<int> scores = PlayLevel(game, Aim::Good);
    const int total = Total(scores);
    // Stops here if the aim was not good enough, since the three stars checked below are expected
    // for a total of at least 45, an average of 15 an arrow.
    ASSERT_GE(total, 45) << "scores " << scores[0] << " " << scores[1] << " " << scores[2];
    ASSERT_TRUE(WaitForResultsButtons(game));
    EXPECT_EQ(FieldOf(game, "ResultsDialog", "EndLevelDialogController", "numOfStarsEarned"), 3);
    // The data folder held no earlier score, so this first total must be stored as the best and
    // announced as a new high score.
    EXPECT_EQ(Pref(game, "level1"), total);
    EXPECT_EQ(Pref(game, "level1stars"), 3);
    EXPECT_TRUE(IsActive(game, "ResultsDialog/NewHighScoreMessage"));
    EXPECT_TRUE(IsActive(game, "ResultsDialog/ContinueButton"));
    EXPECT_NE(ActiveResultsButton(game).find("ContinueButton"), std::string::npos)
        << "Continue has the focus first";
    // Labels drawn over every camera stay hidden while the results are up.
    EXPECT_EQ(StaticOf(game, "TextLabel.allHidden"), true);

    Click(game, "ResultsDialog/ContinueButton");
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 2);
    EXPECT_EQ(FieldOf(game, "LevelNumber/Text", "TextLabel", "text"), "LVL 2");
    EXPECT_EQ(StaticOf(game, "GameEventManager.state"), "GameStatePlaying");
    EXPECT_FALSE(FieldOf(game, "ResultsDialog", "EndLevelDialogController", "isVisible"));
    EXPECT_EQ(StaticOf(game, "TextLabel.allHidden"), false);
    // The next level of the scene can be paused: the results left nothing set behind them.
    Key(game, kEscape);
    EXPECT_TRUE(OptionsVisible(game));
    Key(game, kEscape);
    EXPECT_FALSE(OptionsVisible(game));
    Quit(game);
}

TEST_F(LevelScreenE2E, AWeakPlayShowsWhatItTakesOffersNoContinueAndRestartsByKeys) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 3);
    const std::vector<int> scores = PlayLevel(game, Aim::Wide);
    // Must be exactly 0: the wide aim is never corrected, so all three arrows pass the target, and
    // the failed results below depend on that.
    ASSERT_EQ(Total(scores), 0);
    ASSERT_TRUE(WaitForResultsButtons(game));
    EXPECT_TRUE(IsActive(game, "ResultsDialog/FailedText"));
    EXPECT_EQ(FieldOf(game, "ResultsDialog/FailedText", "TextMesh", "text"),
              "YOU MUST SCORE\n15 OR MORE\nTO CONTINUE");
    EXPECT_FALSE(IsActive(game, "ResultsDialog/ContinueButton"));
    EXPECT_NE(ActiveResultsButton(game).find("RestartButton"), std::string::npos);
    // Escape does nothing over the results; arrows that lead nowhere keep the focus in sight.
    Key(game, kEscape);
    EXPECT_FALSE(OptionsVisible(game));
    for (int arrow : {kRight, kUp, kDown}) {
        Key(game, arrow);
        // The focus and its visible marker are checked separately, as the controller could keep
        // the right button active while its highlighter is switched off.
        EXPECT_NE(ActiveResultsButton(game).find("RestartButton"), std::string::npos) << arrow;
        EXPECT_TRUE(IsActive(game, "ResultsDialog/RestartButton/Highlighter")) << arrow;
    }
    // Enter presses the focused Restart: the same level from its first arrow.
    Key(game, kReturn);
    EXPECT_EQ(StaticOf(game, "LevelManager.levelNo"), 1);
    // The level number alone would not show a restart, since it was 1 before as well; the arrow
    // counter back at 1 does.
    EXPECT_EQ(FieldOf(game, "GameController", "GameController", "currentArrowNumber"), 1);
    EXPECT_EQ(StaticOf(game, "GameEventManager.state"), "GameStatePlaying");
    EXPECT_FALSE(FieldOf(game, "ResultsDialog", "EndLevelDialogController", "isVisible"));
    Quit(game);
}

TEST_F(LevelScreenE2E, EscapeMenuPadBAndTheTopBarsButtonOpenAndCloseTheOptions) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 10);
    struct Case {
        const char* name;
        int openKey;   // 0: the top bar's button
        int closeKey;  // 0: the dialog's Resume
    } cases[] = {{"escape", kEscape, kEscape},
                 {"menu", kMenu, kMenu},
                 {"pad B", kPadB, kPadB},
                 {"top bar", 0, 0}};
    // All four cases run in one process, so each must leave the options closed and the time scale
    // at 1 for the next to start from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openKey)
            Key(game, c.openKey);
        else
            Click(game, "ScreenController/TopBar/OptionsButton");
        EXPECT_TRUE(OptionsVisible(game));
        EXPECT_EQ(TimeScale(game), 0.0);
        // Half a second at 30 frames a second. The time scale is 0 here, so a slide driven by the
        // game clock would never reach the middle, which is y = 0.
        StepFrames(game, 15);  // slides in on the real clock
        EXPECT_NEAR(FieldOf(game, "OptionsDialog", "Transform", "position")[1].get<double>(), 0,
                    0.05);
        if (c.closeKey)
            Key(game, c.closeKey);
        else
            Click(game, "OptionsDialog/CloseButton");
        EXPECT_FALSE(OptionsVisible(game));
        EXPECT_EQ(TimeScale(game), 1.0);
        // The controller takes input again only shortly after a resume, so the next case's opening
        // press has to wait a little.
        StepFrames(game, 5);
    }
    Quit(game);
}

// The first process flips each switch once and quits; the second only reads. The inner block ends
// the first process object before the second is created on the same data folder.
TEST_F(LevelScreenE2E, TheSwitchesActLeaveTheOptionsOpenAndHoldAfterARestartOfTheGame) {
    {
        GameProcess game(Args(), StderrFile());
        SkipTutorial(game);
        StepFrames(game, 10);
        Key(game, kEscape);
        StepFrames(game, 15);
        // The switches are clicked in one visit to the options, so each click also proves that the
        // one before it left the dialog usable.
        for (const char* toggle : {"SoundToggle", "MusicToggle", "VibrationToggle"}) {
            SCOPED_TRACE(toggle);
            Click(game, std::string("OptionsDialog/") + toggle);
            EXPECT_TRUE(OptionsVisible(game)) << "a switch leaves the dialog open";
            EXPECT_EQ(TimeScale(game), 0.0) << "and the game paused";
        }
        Quit(game);
    }
    GameProcess game(Args(), StderrFile());
    StepFrames(game, 10);
    // One click each turned sound and music off but vibration on, so vibration starts switched
    // off. Changing a default in the game means changing the expected value here.
    struct Case {
        const char* path;
        const char* component;
        bool on;
    } cases[] = {{"OptionsDialog/SoundToggle", "SoundToggleButton", false},
                 {"OptionsDialog/MusicToggle", "MusicToggleButton", false},
                 {"OptionsDialog/VibrationToggle", "VibrationToggleButton", true}};
    for (const Case& c : cases)
        EXPECT_EQ(FieldOf(game, c.path, c.component, "isOn"), c.on) << c.path;
    // The switch is stored as the text "false", unlike the scores and stars, which are read back
    // as numbers.
    EXPECT_EQ(Pref(game, "soundIsOn"), "false");
    Quit(game);
}

// The first run leaves out SkipTutorial on purpose, so that the page appears and is closed by a
// key. The second run then depends on the mark which that first run stored.
TEST_F(LevelScreenE2E, TheControlsPageShowsOnceAndItsEscapeDoesNotOpenTheOptions) {
    {
        GameProcess game(Args(), StderrFile());
        StepFrames(game, 40);
        EXPECT_TRUE(FieldOf(game, "TutorialDialog", "TutorialDialogsController", "isVisible"));
        EXPECT_TRUE(IsActive(game, "TutorialDialog/Controls/NonTV"));
        EXPECT_FALSE(IsActive(game, "TutorialDialog/Controls/TV"));
        Key(game, kEscape);
        EXPECT_FALSE(FieldOf(game, "TutorialDialog", "TutorialDialogsController", "isVisible"));
        EXPECT_FALSE(OptionsVisible(game)) << "one press closes one thing";
        EXPECT_EQ(TimeScale(game), 1.0);
        Quit(game);
    }
    GameProcess game(Args(), StderrFile());
    // Longer than the 40 frames that were enough for the page to show in the first run, so its
    // absence is not just a matter of looking too early.
    StepFrames(game, 60);
    EXPECT_FALSE(IsActive(game, "TutorialDialog"));
    EXPECT_EQ(Pref(game, "hasSeenTutorial_Controls"), 1);
    Quit(game);
}

// A TV box played with its remote: the remote's captions, Back closing the page, Menu opening
// the options with Resume focused, the arrows moving the focus and OK pressing it; the HUD
// keeps the overscan margin the top bar's button keeps.
TEST_F(LevelScreenE2E, OnATvBoxTheRemotePlaysTheWholeScreen) {
    // Only the arguments differ from the other tests: the device model makes the game choose the
    // TV captions, and the tutorial is left unskipped so that they can be seen.
    std::vector<std::string> args = Args();
    args.insert(args.end(), {"--device-model", "AFTB", "--screen", "1920x1080"});
    GameProcess game(args, StderrFile());
    StepFrames(game, 40);
    ASSERT_TRUE(FieldOf(game, "TutorialDialog", "TutorialDialogsController", "isVisible"));
    EXPECT_TRUE(IsActive(game, "TutorialDialog/Controls/TV"));
    EXPECT_FALSE(IsActive(game, "TutorialDialog/Controls/NonTV"));
    EXPECT_GT(StaticOf(game, "HudLayout.sideInsetPixels").get<double>(), 0);
    Key(game, kEscape);
    EXPECT_FALSE(FieldOf(game, "TutorialDialog", "TutorialDialogsController", "isVisible"));
    Key(game, kMenu);
    ASSERT_TRUE(OptionsVisible(game));
    // Reads the focus of the options dialog; ActiveResultsButton does the same for the results.
    // The checks below compare the whole path, so moving a button in the hierarchy breaks them.
    auto focus = [&] {
        Json b = FieldOf(game, "OptionsDialog", "ButtonController", "activeButton");
        return b.is_string() ? b.get<std::string>() : b.dump();
    };
    EXPECT_EQ(focus(), "OptionsDialog/CloseButton");
    Key(game, kLeft);
    EXPECT_EQ(focus(), "OptionsDialog/RestartButton");
    Key(game, kUp);
    EXPECT_EQ(focus(), "OptionsDialog/MusicToggle");
    // Where Down lands is not checked on its own; the Right after it must bring the focus to
    // CloseButton, which the Return below then presses.
    Key(game, kDown);
    Key(game, kRight);
    EXPECT_EQ(focus(), "OptionsDialog/CloseButton");
    Key(game, kReturn);
    EXPECT_FALSE(OptionsVisible(game));
    EXPECT_EQ(TimeScale(game), 1.0);
    Quit(game);
}

TEST_F(LevelScreenE2E, TheBannerLeavesForTheResultsAndAnInterstitialWaitsForThePacing) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 20);
    // Counts the banners, so that 1 after the restart also rules out a second one stacked on the
    // first.
    auto banners = [&] {
        return AskOk(game, {{"cmd", "call"},
                            {"static", "AdNetwork"},
                            {"method", "VisibleBannerCount"}})["value"]
            .get<int>();
    };
    auto interstitialUp = [&] {
        return AskOk(game, {{"cmd", "call"},
                            {"static", "AdNetwork"},
                            {"method", "IsFullScreenOpen"}})["value"]
            .get<bool>();
    };
    EXPECT_EQ(banners(), 1) << "a top banner over the level";
    EXPECT_GT(StaticOf(game, "HudLayout.topInsetPixels").get<double>(), 0)
        << "the HUD keeps below it";
    PlayLevel(game, Aim::Wide);
    ASSERT_TRUE(WaitForResultsButtons(game));
    EXPECT_EQ(banners(), 0) << "no banner over the results";
    // In the first five minutes Restart shows no interstitial; the banner comes back.
    Click(game, "ResultsDialog/RestartButton");
    EXPECT_FALSE(interstitialUp());
    StepFrames(game, 10);
    EXPECT_EQ(banners(), 1);
    // A second play is needed only to bring the results and their Restart button back, this time
    // to be pressed after a long wait.
    PlayLevel(game, Aim::Wide);
    ASSERT_TRUE(WaitForResultsButtons(game));
    // Frames of a second: real time moves by each whole, the game clock by at most 1/3 s.
    AskOk(game, {{"cmd", "config"}, {"dt", 1}});
    // 800 frames pass both limits: 800 s of real time is well over the five minutes, and at 1/3 s
    // a frame the game clock gains about 266 s, over the 240 s needed. With 700 frames it would
    // gain only 233 s and no interstitial would be due.
    StepFrames(game, 800);
    // The normal step is restored before the click, so that the press and the restart run at the
    // usual frame length.
    AskOk(game, {{"cmd", "config"}, {"dt", 1.0 / 30}});
    Click(game, "ResultsDialog/RestartButton");
    EXPECT_TRUE(interstitialUp()) << "past the grace period and 240 s of game clock";
    Quit(game);
}

TEST_F(LevelScreenE2E, AResizeDuringTheOptionsOrTheResultsResumesNothing) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 10);
    Key(game, kEscape);
    // Taken with the options already open, so that any later difference comes from the resize and
    // not from opening the dialog.
    const Json before =
        FieldOf(game, "ScreenController/TopBar/OptionsButton", "Transform", "position");
    // One wide and one tall screen. The position is compared only after the loop, so it is the
    // tall layout that must differ from the first one.
    for (const Json& size : {Json::array({2340, 1080}), Json::array({1080, 2340})}) {
        AskOk(game, {{"cmd", "config"}, {"screen", size}});
        StepFrames(game, 5);
        EXPECT_TRUE(OptionsVisible(game)) << size.dump();
        EXPECT_EQ(TimeScale(game), 0.0) << size.dump();
    }
    EXPECT_NE(FieldOf(game, "ScreenController/TopBar/OptionsButton", "Transform", "position"),
              before)
        << "the top bar was laid out again";
    // Shoot presses at the fixed pixel 700, 260, so the usual size is put back before playing: 700
    // is right of the middle on a screen 1280 wide but left of it on one 2340 wide.
    AskOk(game, {{"cmd", "config"}, {"screen", {1280, 720}}});
    Key(game, kEscape);
    StepFrames(game, 10);  // the controller takes input again shortly after the resume
    PlayLevel(game, Aim::Wide);
    ASSERT_TRUE(WaitForResultsButtons(game));
    AskOk(game, {{"cmd", "config"}, {"screen", {2340, 1080}}});
    StepFrames(game, 5);
    EXPECT_TRUE(FieldOf(game, "ResultsDialog", "EndLevelDialogController", "isVisible"));
    // A wide play ends in this state too, so it means that the level is over, not that it was
    // passed. A resize that resumed the game would have changed it.
    EXPECT_EQ(StaticOf(game, "GameEventManager.state"), "GameStateGameOverWin");
    Quit(game);
}

}  // namespace
}  // namespace e2e
