// The progress store: keys, best score, stars, unlocking, carrots, wins and the layout of
// levels over game scenes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/prefs/prefs.h"
#include "game/spine_types.h"
#include "progress/level_manager.h"

using namespace windshot;
using engine::Prefs::GetInt;
using engine::Prefs::HasKey;
using engine::Prefs::SetInt;

namespace {

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        LevelManager::ResetForTesting();
    }
    void TearDown() override { engine::Prefs::DeleteAll(); }
};

TEST_F(Progress, EveryWriteLandsUnderItsKey) {
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* key;
        int value;
    };
    const std::vector<Case> cases = {
        {"best score", [] { LevelManager::SaveIfHighScore(12, 40); }, "level12", 40},
        {"stars", [] { LevelManager::SetNumberOfStars(12, 2); }, "level12stars", 2},
        {"beaten", [] { LevelManager::SetBeaten(7); }, "level7isBeaten", 1},
        {"unlocked", [] { LevelManager::SetUnlocked(70); }, "level70isUnlocked", 1},
        {"percentile", [] { LevelManager::SaveIfHighPercentile(3, 88); }, "level3percentile", 88},
        {"wins", [] { LevelManager::AddWinningGame(4); }, "level4wins", 1},
        {"losses", [] { LevelManager::AddLosingGame(4); }, "level4loses", 1},
        {"carrots", [] { LevelManager::SetAvailableCoins(9); }, "coins", 9},
    };
    for (const Case& c : cases) {
        engine::Prefs::DeleteAll();
        c.write();
        EXPECT_EQ(engine::Prefs::Keys(), std::vector<std::string>{c.key}) << c.what;
        EXPECT_EQ(GetInt(c.key, -99), c.value) << c.what;
    }
    EXPECT_EQ(LevelManager::LevelKey(12, "stars"), "level12stars");
}

TEST_F(Progress, AFreshInstall) {
    EXPECT_TRUE(LevelManager::IsUnlocked(1));
    EXPECT_FALSE(LevelManager::IsUnlocked(2));
    EXPECT_FALSE(LevelManager::IsBeaten(1));
    EXPECT_TRUE(LevelManager::IsPreviousLevelBeaten(0));
    EXPECT_FALSE(LevelManager::IsPreviousLevelBeaten(1));  // reads level 0, never beaten
    EXPECT_EQ(LevelManager::GetAvailableCoins(), 0);
    for (int n = 1; n <= LevelManager::numberOfLevels; ++n) {
        EXPECT_EQ(LevelManager::GetBestScore(n), 0);
        EXPECT_EQ(LevelManager::GetNumberOfStars(n), 0);
    }
    EXPECT_EQ(LevelManager::GetNumberOfWins(5), 0);
    EXPECT_EQ(LevelManager::GetNumberOfGamesPlayed(5), 1);
    EXPECT_FLOAT_EQ(LevelManager::GetWinningLosingRatio(5), 0);
    EXPECT_EQ(LevelManager::levelNo, -1);
    EXPECT_TRUE(engine::Prefs::Keys().empty());  // reading wrote nothing
}

TEST_F(Progress, BestScoreIsKeptUnlessBeaten) {
    struct Case {
        std::vector<int> saves;
        int best;
        bool stored;
    };
    const std::vector<Case> cases = {
        {{0}, 0, false},      // nothing to remember
        {{-4}, 0, false},
        {{5}, 5, true},
        {{5, 4}, 5, true},
        {{5, 5}, 5, true},
        {{5, 6}, 6, true},
        {{3, 0, 9, 8}, 9, true},
    };
    for (const Case& c : cases) {
        engine::Prefs::DeleteAll();
        for (int s : c.saves) LevelManager::SaveIfHighScore(8, s);
        EXPECT_EQ(LevelManager::GetBestScore(8), c.best) << c.saves.size();
        EXPECT_EQ(HasKey("level8"), c.stored);
    }
    // A stored value at or below 0 counts as no best score.
    SetInt("level8", -3);
    EXPECT_EQ(LevelManager::GetBestScore(8), 0);
    EXPECT_FALSE(LevelManager::IsHighScore(8, 0));
    EXPECT_TRUE(LevelManager::IsHighScore(8, 1));
    // The percentile follows the same rules under its own key.
    LevelManager::SaveIfHighPercentile(8, 50);
    LevelManager::SaveIfHighPercentile(8, 40);
    EXPECT_EQ(LevelManager::GetBestPercentile(8), 50);
}

TEST_F(Progress, StarsFromScore) {
    const std::vector<std::pair<int, int>> cases = {{0, 0},  {14, 0}, {15, 1}, {29, 1}, {30, 2},
                                                    {44, 2}, {45, 3}, {60, 3}, {200, 3}};
    for (auto [score, stars] : cases)
        EXPECT_EQ(LevelManager::CountNumberOfStarsFromScore(1, score), stars) << score;
    LevelManager::SetNumberOfStars(2, 3);
    LevelManager::SetNumberOfStars(2, 1);  // stored unconditionally
    EXPECT_EQ(LevelManager::GetNumberOfStars(2), 1);
}

TEST_F(Progress, CarrotBalanceNeverGoesBelowZero) {
    struct Case {
        int balance;
        int add;  // negative: RemoveCoins(-add)
        int expected;
    };
    const std::vector<Case> cases = {
        {3, -10, 0}, {3, -3, 0}, {10, -4, 6}, {3, 5, 8}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        LevelManager::SetAvailableCoins(c.balance);
        if (c.add < 0)
            LevelManager::RemoveCoins(-c.add);
        else
            LevelManager::AddCoins(c.add);
        EXPECT_EQ(LevelManager::GetAvailableCoins(), c.expected) << c.balance << " " << c.add;
    }
    LevelManager::SetAvailableCoins(3);
    LevelManager::AddCoins(-5);
    EXPECT_EQ(LevelManager::GetAvailableCoins(), 0);
}

TEST_F(Progress, LevelsSitTenToAGameScene) {
    struct Case {
        int level;
        const char* scene;
        int index;
    };
    const std::vector<Case> cases = {{1, "GameScene1", 0},  {10, "GameScene1", 9},
                                     {11, "GameScene2", 0}, {20, "GameScene2", 9},
                                     {21, "GameScene3", 0}, {70, "GameScene7", 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(LevelManager::GetGameSceneName(c.level), c.scene) << c.level;
        EXPECT_EQ(LevelManager::GetLevelIndexInGameScene(c.level), c.index) << c.level;
    }
}

TEST_F(Progress, EveryLevelHasAnUnlockPrice) {
    const std::vector<int> first27 = {0,  5,  10, 10, 20, 20, 25, 25, 25, 25, 25, 25, 25, 25,
                                      25, 25, 25, 25, 30, 30, 30, 30, 40, 40, 40, 40, 40};
    const auto& table = LevelManager::levelCoinsRequirement;
    ASSERT_EQ(static_cast<int>(table.size()), LevelManager::numberOfLevels);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 27), first27);
    for (int n = 2; n <= LevelManager::numberOfLevels; ++n) {
        EXPECT_GE(LevelManager::GetCoinsRequirement(n), LevelManager::GetCoinsRequirement(n - 1))
            << n;
        EXPECT_EQ(LevelManager::GetCoinsRequirement(n), table[static_cast<std::size_t>(n - 1)]);
    }
    EXPECT_EQ(LevelManager::GetCoinsRequirement(0), 0);
    EXPECT_EQ(LevelManager::GetCoinsRequirement(71), 0);
}

TEST_F(Progress, LevelNamesAndNumbers) {
    const std::vector<std::pair<const char*, int>> byList = {
        {"level-1", 1}, {"level-27", 27}, {"level-28", -1}, {"level-", -1}, {"lev", -1}};
    for (auto [name, n] : byList) EXPECT_EQ(LevelManager::GetLevelNumber(name), n) << name;
    const std::vector<std::pair<const char*, int>> byNumber = {
        {"level-12", 12}, {"level-70", 70}, {"level-x", -1}};
    for (auto [name, n] : byNumber)
        EXPECT_EQ(LevelManager::GetLevelNumberFromLevelName(name), n) << name;
}

TEST_F(Progress, WinsAndLosses) {
    LevelManager::AddWinningGame(6);
    LevelManager::AddWinningGame(6);
    LevelManager::AddWinningGame(6);
    SetInt("level6loses", -2);  // a non-positive count starts again at 1
    LevelManager::AddLosingGame(6);
    EXPECT_EQ(LevelManager::GetNumberOfWins(6), 3);
    EXPECT_EQ(LevelManager::GetNumberOfLoses(6), 1);
    EXPECT_EQ(LevelManager::GetNumberOfGamesPlayed(6), 2);
    EXPECT_FLOAT_EQ(LevelManager::GetWinningLosingRatio(6), 0.75f);
}

TEST_F(Progress, StaticsAndOperationsAreReachableByName) {
    engine::Value result, out;
    std::string error;
    ASSERT_TRUE(engine::CallStatic("LevelManager.SaveIfHighScore", {5, 12}, result, error))
        << error;
    EXPECT_EQ(GetInt("level5"), 12);
    ASSERT_TRUE(engine::CallStatic("LevelManager.GetGameSceneName", {11}, result, error)) << error;
    EXPECT_EQ(result, "GameScene2");
    ASSERT_TRUE(engine::SetStatic("LevelManager.levelNo", 14, error)) << error;
    EXPECT_EQ(LevelManager::levelNo, 14);
    ASSERT_TRUE(engine::GetStatic("LevelManager.numberOfLevels", out, error)) << error;
    EXPECT_EQ(out, 70);
}

}  // namespace
