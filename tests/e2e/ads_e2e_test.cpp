// The ads in the running game: an interstitial that the player closes lets the range go on
// where it was, and a deployment whose network never fills leaves nothing waiting for an ad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

class AdsE2E : public GameTest {
  protected:
    // With no assets folder given, the flag is left out altogether and the game uses its own
    // default.
    std::vector<std::string> Args(const std::string& assets = "") const {
        std::vector<std::string> a = {"--headless", "--automation", "--data-dir",
                                      data.path(),  "--seed",       "7",
                                      "--scene",    "Range"};
        if (!assets.empty()) a.insert(a.end(), {"--assets", assets});
        return a;
    }
};

// A failed expectation does not stop the test. A dead game gives a null answer, and reading
// "value" from that gives null again, so the caller's comparison fails too instead of throwing.
Json Ok(GameProcess& game, const std::string& line) {
    Json answer = game.Ask(line);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << line << " -> " << answer.dump();
    return answer;
}

Json Static(GameProcess& game, const std::string& name) {
    return Ok(game, Json{{"cmd", "get"}, {"static", name}}.dump())["value"];
}
Json Call(GameProcess& game, const std::string& name) {
    return Ok(game, Json{{"cmd", "call"}, {"static", name}}.dump())["value"];
}

// Counts only the arrows under this board's own path, so arrows stuck in other boards do not add
// to it.
int ArrowsIn(GameProcess& game, const std::string& board) {
    return static_cast<int>(
        Ok(game, Json{{"cmd", "find"}, {"path", board + "/Arrow"}}.dump())["objects"].size());
}

TEST_F(AdsE2E, AClosedInterstitialLetsTheRangeGoOnWhereItWas) {
    GameProcess game(Args(), StderrFile());
    Ok(game, R"({"cmd": "step", "frames": 30})");
    // The banner is up before the interstitial; the same count is expected again once that has
    // closed.
    EXPECT_EQ(Call(game, "AdNetwork.VisibleBannerCount"), 1);
    EXPECT_EQ(Static(game, "AdMobController.isBannerLoaded"), true);

    Ok(game, R"({"cmd": "key", "code": 105, "state": "tap"})");  // I: an interstitial now
    Ok(game, R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(Call(game, "AdNetwork.IsFullScreenOpen"), true);
    EXPECT_EQ(Static(game, "AdMobController.isInterstitialOpen"), true);
    // The game clock at the moment of the pause, compared exactly further down: with a time scale
    // of 0, no frame may add to it.
    double paused = Ok(game, R"({"cmd": "time"})")["time"];
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["timeScale"], 0.0);

    // A click meant for the range while the ad is up shoots nothing.
    Ok(game, R"({"cmd": "click", "path": "Near Target"})");
    // These frames serve twice: they give a wrongly accepted shot time to land, and they let the
    // ad reach the point where Escape closes it.
    Ok(game, R"({"cmd": "step", "frames": 120})");
    EXPECT_EQ(ArrowsIn(game, "Near Target"), 0);
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["time"], paused);

    Ok(game, R"({"cmd": "key", "code": 27, "state": "tap"})");  // Escape, once it may close
    Ok(game, R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(Call(game, "AdNetwork.IsFullScreenOpen"), false);
    EXPECT_EQ(Static(game, "AdMobController.isInterstitialOpen"), false);
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["timeScale"], 1.0);
    EXPECT_EQ(Call(game, "AdNetwork.VisibleBannerCount"), 1);

    // The same click now counts. Exactly one arrow also shows that the click made during the ad
    // was not kept and played late.
    Ok(game, R"({"cmd": "click", "path": "Near Target"})");
    Ok(game, R"({"cmd": "step", "frames": 60})");
    EXPECT_EQ(ArrowsIn(game, "Near Target"), 1);
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(AdsE2E, WithNoFillNothingWaitsForAnAd) {
    GameProcess game(Args(AssetsWith("ads:\n  network: {fill: 0}\n")), StderrFile());
    Ok(game, R"({"cmd": "step", "frames": 30})");
    // A lower bound, because the banner and the interstitial make two requests and any further
    // ones are no failure.
    EXPECT_GE(Call(game, "AdNetwork.RequestCount"), 2) << "banner and interstitial were asked for";
    EXPECT_EQ(Call(game, "AdNetwork.VisibleBannerCount"), 0);
    // The same key as in the test above, but with no ad to show: the clock must keep running at
    // full scale.
    Ok(game, R"({"cmd": "key", "code": 105, "state": "tap"})");
    Ok(game, R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(Call(game, "AdNetwork.IsFullScreenOpen"), false);
    EXPECT_EQ(Static(game, "AdMobController.isInterstitialOpen"), false);
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["timeScale"], 1.0);
    // Shooting at all three boards shows that input still gets through, not just that the time
    // scale looks right.
    for (const char* board : {"Far Target", "Middle Target", "Near Target"}) {
        Ok(game, std::string(R"({"cmd": "click", "path": ")") + board + "\"}");
        Ok(game, R"({"cmd": "step", "frames": 60})");
        EXPECT_EQ(ArrowsIn(game, board), 1) << board;
    }
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
}  // namespace e2e
