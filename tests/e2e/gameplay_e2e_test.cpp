// One level of archery played on the real executable over the automation protocol: level 1
// with three shots, and for every level of the first scene a scripted shot that corrects its
// aim from where the last arrow landed until it reaches the centre of the main target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_process.h"
#include "level_play.h"

namespace e2e {
namespace {

class GameplayE2E : public GameTest {
  protected:
    std::vector<std::string> Args() const {
        return {"--headless", "--automation", "--data-dir", data.path(),
                "--seed",     "11",           "--scene",    "GameScene1"};
    }
    // Level 1's one-time controls page would pause the scripted play.
    void SkipTutorial(GameProcess& game) {
        game.AskJson(
            {{"cmd", "prefs"}, {"op", "set"}, {"key", "hasSeenTutorial_Controls"}, {"value", 1}});
    }
};

std::string Label(GameProcess& game, const std::string& path) {
    return FieldOf(game, path, "TextLabel", "text");
}

TEST_F(GameplayE2E, LevelOnePlayedWithThreeShotsEndsInAWinWithTheScoresInTheLabels) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 3);
    EXPECT_EQ(AskOk(game, {{"cmd", "get"}, {"static", "LevelManager.levelNo"}})["value"], 1);
    EXPECT_EQ(Label(game, "LevelNumber/Text"), "LVL 1");
    EXPECT_EQ(Controller(game, "currentArrowNumber"), 1);
    for (int arrow = 1; arrow <= 3; ++arrow) {
        Shoot(game);
        EXPECT_TRUE(Controller(game, "isShooting").get<bool>()) << "arrow " << arrow;
        WaitForNextArrow(game, arrow);
    }
    Json scores = Controller(game, "scores");
    ASSERT_EQ(scores.size(), 3u);
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Label(game, "Score" + std::to_string(i + 1) + "Text"),
                  std::to_string(scores[i].get<int>()));
        total += scores[i].get<int>();
    }
    // The default aim points at the centre of a near target: every arrow lands on the face.
    for (const Json& s : scores)
        EXPECT_GT(s.get<int>(), 0);
    EXPECT_EQ(AskOk(game, {{"cmd", "call"},
                           {"path", "GameController"},
                           {"component", "GameController"},
                           {"method", "GetTotalScore"}})["value"],
              total);
    EXPECT_EQ(Controller(game, "gameState"), "gameOver");
    EXPECT_EQ(AskOk(game, {{"cmd", "get"}, {"static", "GameEventManager.state"}})["value"],
              "GameStateGameOverWin");
    // The level screen hands the total to the results dialog.
    EXPECT_EQ(AskOk(game, {{"cmd", "get"},
                           {"path", "ResultsDialog"},
                           {"component", "EndLevelDialogController"},
                           {"field", "score"}})["value"],
              total);
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec ToVec(const Json& j) {
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}

// Every level of the scene can be won: starting from a plain ballistic guess, each arrow's aim
// is moved by how far the previous one landed from the centre, and the third reaches it.
TEST_F(GameplayE2E, AScriptedShotReachesTheCentreOfEveryLevelsMainTarget) {
    GameProcess game(Args(), StderrFile());
    SkipTutorial(game);
    StepFrames(game, 3);
    // Levels are started here, one after the other, not through the results' Continue.
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        AskOk(game, {{"cmd", "set"}, {"static", "LevelManager.levelNo"}, {"value", level}});
        AskOk(game, {{"cmd", "call"},
                     {"path", "GameController"},
                     {"component", "GameController"},
                     {"method", "StartLevel"},
                     {"args", {level}}});
        StepFrames(game, 2);
        Json found = AskOk(game, {{"cmd", "find"}, {"name", "MainTarget"}})["objects"];
        ASSERT_EQ(found.size(), 1u);
        const std::string target = found[0]["path"];
        const bool moving = target.find("Track") != std::string::npos;
        const Vec camera = ToVec(FindOne(game, "AimCamera")["position"]);
        const double wind = Controller(game, "windSpeed").get<double>();
        const double gravity = AskOk(game, {{"cmd", "get"},
                                            {"path", "Level" + std::to_string(level)},
                                            {"component", "LevelData"},
                                            {"field", "gravity"}})["value"];
        // Waits for a moving target to cross the middle of its slide going right; with the
        // frames that follow recorded once, the lead for a shot from that moment is known.
        auto waitForCrossing = [&] {
            double previous = ToVec(FindOne(game, target)["position"]).x;
            for (int i = 0; i < 400; ++i) {
                StepFrames(game, 1);
                const double x = ToVec(FindOne(game, target)["position"]).x;
                if (previous < 0 && x >= 0) return;
                previous = x;
            }
            ADD_FAILURE() << "the target never crossed the middle";
        };
        std::vector<double> slide;
        if (moving) {
            waitForCrossing();
            for (int i = 0; i < 90; ++i) {
                StepFrames(game, 1);
                slide.push_back(ToVec(FindOne(game, target)["position"]).x);
            }
        }
        Vec correction;
        int last = 0;
        for (int arrow = 1; arrow <= 3; ++arrow) {
            if (moving) waitForCrossing();
            Vec centre = ToVec(FindOne(game, target)["position"]);
            const double distance = std::hypot(centre.z - camera.z, centre.x - camera.x);
            const double t = distance / 60.0;
            if (moving) {
                // Game time from now to the impact: the hold at full speed, then the flight.
                const auto k = static_cast<std::size_t>(std::lround((kHoldFrames + 1) + t * 30));
                centre.x = slide.at(std::min(k, slide.size()) - 1);
            }
            // Gravity and wind act in the arrow's frame with its mass of 20: -20 g and the wind
            // speed become accelerations of g and wind / 20.
            Vec aim{centre.x - 0.5 * (wind / 20.0) * t * t + correction.x,
                    centre.y - 0.5 * gravity * t * t + correction.y, centre.z};
            AskOk(game, {{"cmd", "call"},
                         {"path", "AimCamera"},
                         {"component", "MouseLookArrow"},
                         {"method", "LookAtPoint"},
                         {"args", {aim.x, aim.y, aim.z}}});
            Shoot(game);
            WaitForNextArrow(game, arrow);
            Json scores = Controller(game, "scores");
            last = scores[arrow - 1].get<int>();
            const Vec off = ToVec(AskOk(game, {{"cmd", "get"},
                                               {"path", target + "/Face"},
                                               {"component", "TargetHitHandler"},
                                               {"field", "lastImpactOffset"}})["value"]);
            if (last > 0) {
                correction.x -= off.x;
                correction.y -= off.y;
            }
        }
        EXPECT_EQ(last, 20) << "the last arrow missed the centre";
    }
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
}

// The level drawn with a picture (offscreen, as a window would show it), at a desktop size and
// at a 19.5:9 phone's: the frame is saved at the screen's size.
TEST_F(GameplayE2E, TheLevelIsDrawnAtDesktopAndPhoneSizes) {
    struct Case {
        const char* screen;
        unsigned width, height;
    } cases[] = {{"1280x720", 1280, 720}, {"2340x1080", 2340, 1080}};
    for (const Case& c : cases) {
        std::vector<std::string> args = Args();
        args[0] = "--offscreen";
        args.push_back("--screen");
        args.push_back(c.screen);
        GameProcess game(args, StderrFile());
        StepFrames(game, 10);
        const std::string path = work.path() + "/level1-" + c.screen + ".png";
        Json shot = game.AskJson({{"cmd", "screenshot"}, {"path", path}});
        if (!shot.value("ok", false)) GTEST_SKIP() << "no picture here: " << shot.dump();
        const std::string png = ReadFile(path);
        ASSERT_GT(png.size(), 24u);
        auto be32 = [&](std::size_t at) {
            return (unsigned(static_cast<unsigned char>(png[at])) << 24) |
                   (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
                   (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) |
                   unsigned(static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(be32(16), c.width) << c.screen;
        EXPECT_EQ(be32(20), c.height) << c.screen;
        EXPECT_GT(png.size(), 50000u) << "a whole range, not an empty frame";
        AskOk(game, {{"cmd", "quit"}});
        EXPECT_EQ(game.Wait(), 0);
    }
}

}  // namespace
}  // namespace e2e
