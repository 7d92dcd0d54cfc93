// The progress store: keys, best score, stars, unlocking, carrots, wins and the layout of
// levels over game scenes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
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

// Progress is kept in the engine's Prefs store, which all tests in the process share. Most tests
// here never open a file, so their writes stay in memory, and clearing the store before and after
// keeps one test's progress out of the next.
class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        // LevelManager has state outside the store too, such as levelNo: one test sets it to 14
        // while another expects -1, so emptying Prefs alone would make results depend on test
        // order.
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
    // The per-level keys are "level", the number and a suffix, with no suffix for the best score.
    // Changing a key would orphan the progress players have already saved under it.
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
        // Comparing the whole key list on an emptied store also catches a write that touches a
        // second key. The default of -99 below is no case's value, so a missing key can't pass as
        // a stored one.
        EXPECT_EQ(engine::Prefs::Keys(), std::vector<std::string>{c.key}) << c.what;
        EXPECT_EQ(GetInt(c.key, -99), c.value) << c.what;
    }
    EXPECT_EQ(LevelManager::LevelKey(12, "stars"), "level12stars");
}

// A phone may kill the game at any moment after a level: each progress write is on disk when
// the call returns. The child makes one write and is killed; the next open finds it.
TEST_F(Progress, EveryWriteSurvivesAKillRightAfterIt) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("windshot-progress-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "settings.db").string();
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
        {"carrots set", [] { LevelManager::SetAvailableCoins(9); }, "coins", 9},
        {"carrots added", [] { LevelManager::AddCoins(9); }, "coins", 9},
    };
    for (const Case& c : cases) {
        // Starting with an empty folder means a value can only come from this case's child. The
        // two carrot cases share a key and a value, so a leftover file would hide a lost write.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The store is closed in the parent at this point, as a SQLite connection must not be
        // carried across a fork. Parent and child each open the file for themselves.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!engine::Prefs::Open(file)) _exit(3);
            c.write();
            // SIGKILL can't be caught, so no destructor, exit handler or closing save runs. Only
            // what the write itself put on disk is left for the parent to find.
            raise(SIGKILL);
            // Reached only if the signal could not be raised; the normal exit then fails the
            // WIFSIGNALED check below.
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A normal exit means that the child never got as far as the kill: code 3 says the store
        // did not open. A crash inside the write would pass here, but the value check then fails.
        ASSERT_TRUE(WIFSIGNALED(status))
            << c.what << ": the child exited with " << WEXITSTATUS(status);
        ASSERT_TRUE(engine::Prefs::Open(file)) << c.what;
        EXPECT_EQ(GetInt(c.key, -99), c.value) << c.what;
        // Closing comes before the next fork for the connection's sake, and DeleteAll then empties
        // the memory that the next child would otherwise inherit.
        engine::Prefs::Close();
        engine::Prefs::DeleteAll();
    }
    fs::remove_all(dir);
}

TEST_F(Progress, AFreshInstall) {
    // Level 1 is open with nothing stored, as otherwise a new player could not start; level 2 has
    // to be earned.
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
    // With no wins or losses the ratio is 0, not the result of a division by zero.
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
    // `saves` is played in order and `stored` says whether the key exists at the end. In {3, 0, 9,
    // 8} the 3 is stored, 0 is ignored, 9 replaces 3 and 8 is ignored. A score of 0 or less on an
    // empty store leaves no key at all.
    const std::vector<Case> cases = {
        {{0}, 0, false},  // nothing to remember
        {{-4}, 0, false},  {{5}, 5, true},    {{5, 4}, 5, true},
        {{5, 5}, 5, true}, {{5, 6}, 6, true}, {{3, 0, 9, 8}, 9, true},
    };
    for (const Case& c : cases) {
        engine::Prefs::DeleteAll();
        for (int s : c.saves)
            LevelManager::SaveIfHighScore(8, s);
        EXPECT_EQ(LevelManager::GetBestScore(8), c.best) << c.saves.size();
        EXPECT_EQ(HasKey("level8"), c.stored);
    }
    // A stored value at or below 0 counts as no best score.
    SetInt("level8", -3);
    EXPECT_EQ(LevelManager::GetBestScore(8), 0);
    // The comparison uses the best score as read, 0, and not the raw -3; against the raw value a
    // score of 0 would count as a new best.
    EXPECT_FALSE(LevelManager::IsHighScore(8, 0));
    EXPECT_TRUE(LevelManager::IsHighScore(8, 1));
    // The percentile follows the same rules under its own key.
    LevelManager::SaveIfHighPercentile(8, 50);
    LevelManager::SaveIfHighPercentile(8, 40);
    EXPECT_EQ(LevelManager::GetBestPercentile(8), 50);
}

TEST_F(Progress, StarsFromScore) {
    // One star for each 15 points, at most 3. The scores sit on both sides of each step: 14 gives
    // none and 15 gives one, 44 gives two and 45 three.
    const std::vector<std::pair<int, int>> cases = {{0, 0},  {14, 0}, {15, 1}, {29, 1}, {30, 2},
                                                    {44, 2}, {45, 3}, {60, 3}, {200, 3}};
    for (auto [score, stars] : cases)
        EXPECT_EQ(LevelManager::CountNumberOfStarsFromScore(1, score), stars) << score;
    LevelManager::SetNumberOfStars(2, 3);
    LevelManager::SetNumberOfStars(2, 1);  // stored unconditionally
    // Unlike the best score, a lower star count replaces a higher one, so a caller that wants to
    // keep the best must compare first.
    EXPECT_EQ(LevelManager::GetNumberOfStars(2), 1);
}

TEST_F(Progress, CarrotBalanceNeverGoesBelowZero) {
    struct Case {
        int balance;
        int add;  // negative: RemoveCoins(-add)
        int expected;
    };
    // Taking 10 from 3 empties the balance instead of failing or going to -7, so a caller that
    // must refuse a purchase has to check the balance beforehand.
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
    // A negative amount goes through AddCoins as a removal and meets the same floor: 3 - 5 = -2 is
    // stored as 0.
    LevelManager::AddCoins(-5);
    EXPECT_EQ(LevelManager::GetAvailableCoins(), 0);
}

TEST_F(Progress, CarrotBalanceSaturatesAndReadsStoredNegativesAsZero) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    enum Op { Add, Remove, Set };
    struct Case {
        const char* what;
        int stored;  // written straight to the store, as a damaged or old save may hold it
        Op op;
        int amount;
        int read;  // the balance after the operation
    };
    // Each row near a limit would overflow plain int arithmetic: kMax - 2 + 5 has to stop at kMax.
    // Negating kMin does not fit an int either, so RemoveCoins can't simply pass -amount on to
    // AddCoins as an int. A stored negative is raised to 0 before the amount is applied, which is
    // why -7 plus 5 gives 5 and not 0.
    const std::vector<Case> cases = {
        {"a stored negative reads as 0", -7, Add, 0, 0},
        {"adding to a stored negative starts from 0", -7, Add, 5, 5},
        {"removing from a stored negative stays at 0", -7, Remove, 5, 0},
        {"the most negative stored value", kMin, Add, 1, 1},
        {"adding near the top saturates", kMax - 2, Add, 5, kMax},
        {"adding the most to the most", kMax, Add, kMax, kMax},
        {"removing the least stays at 0", 0, Remove, kMax, 0},
        {"removing a negative amount adds, saturated", kMax - 1, Remove, kMin, kMax},
        {"adding the most negative amount", 10, Add, kMin, 0},
        {"setting a negative balance stores 0", 10, Set, -3, 0},
        {"setting the top is kept", 0, Set, kMax, kMax},
    };
    for (const Case& c : cases) {
        // Writes the key directly, since SetAvailableCoins would turn a negative value into 0
        // before the case began.
        SetInt("coins", c.stored);
        if (c.op == Add) LevelManager::AddCoins(c.amount);
        if (c.op == Remove) LevelManager::RemoveCoins(c.amount);
        if (c.op == Set) LevelManager::SetAvailableCoins(c.amount);
        // The getter raises negatives to 0, so it alone could hide a bad stored value; the raw key
        // is checked as well. In the first row this means that adding 0 to a stored -7 must still
        // write 0 and can't return early.
        EXPECT_EQ(LevelManager::GetAvailableCoins(), c.read) << c.what;
        // What the store holds is never negative once the game has written it.
        EXPECT_EQ(GetInt("coins"), c.read) << c.what;
    }
}

TEST_F(Progress, LevelsSitTenToAGameScene) {
    struct Case {
        int level;
        const char* scene;
        int index;
    };
    // Levels count from 1 but indexes from 0, so both results start from level - 1. Level 20 gives
    // 19 / 10 + 1 = 2 for the scene and 19 % 10 = 9 for the index; using the level itself would
    // push 10 and 20 into the next scene.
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
    // The table needs one price per level; if levels are added without prices, this stops the test
    // before the loop below indexes past the end.
    ASSERT_EQ(static_cast<int>(table.size()), LevelManager::numberOfLevels);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 27), first27);
    for (int n = 2; n <= LevelManager::numberOfLevels; ++n) {
        // A later level never costs less than the one before it. The loop starts at 2 so that each
        // level has a predecessor to compare with.
        EXPECT_GE(LevelManager::GetCoinsRequirement(n), LevelManager::GetCoinsRequirement(n - 1))
            << n;
        EXPECT_EQ(LevelManager::GetCoinsRequirement(n), table[static_cast<std::size_t>(n - 1)]);
    }
    // Numbers on either side of 1 to 70 give 0 and do not index the table. Level 1 costs 0 as
    // well, so a caller can't use the price to tell a bad level number from a free level.
    EXPECT_EQ(LevelManager::GetCoinsRequirement(0), 0);
    EXPECT_EQ(LevelManager::GetCoinsRequirement(71), 0);
}

TEST_F(Progress, LevelNamesAndNumbers) {
    // This lookup stops at level 27: "level-28" is well formed and still gives -1. Text that is
    // too short to hold a number must give -1 as well.
    const std::vector<std::pair<const char*, int>> byList = {
        {"level-1", 1}, {"level-27", 27}, {"level-28", -1}, {"level-", -1}, {"lev", -1}};
    for (auto [name, n] : byList)
        EXPECT_EQ(LevelManager::GetLevelNumber(name), n) << name;
    // This lookup reads the number out of the name and so reaches level 70, where the one above
    // gives up. Text that isn't a number ends as -1 and not as an exception.
    const std::vector<std::pair<const char*, int>> byNumber = {
        {"level-12", 12}, {"level-70", 70}, {"level-x", -1}};
    for (auto [name, n] : byNumber)
        EXPECT_EQ(LevelManager::GetLevelNumberFromLevelName(name), n) << name;
}

TEST_F(Progress, WinsAndLosses) {
    LevelManager::AddWinningGame(6);
    LevelManager::AddWinningGame(6);
    LevelManager::AddWinningGame(6);
    // Adding one to the stored -2 would leave -1; the count must read 1 after the next loss.
    SetInt("level6loses", -2);  // a non-positive count starts again at 1
    LevelManager::AddLosingGame(6);
    EXPECT_EQ(LevelManager::GetNumberOfWins(6), 3);
    EXPECT_EQ(LevelManager::GetNumberOfLoses(6), 1);
    EXPECT_EQ(LevelManager::GetNumberOfGamesPlayed(6), 2);
    // 0.75 is 3 wins over 3 wins plus 1 loss.
    EXPECT_FLOAT_EQ(LevelManager::GetWinningLosingRatio(6), 0.75f);
}

TEST_F(Progress, StaticsAndOperationsAreReachableByName) {
    engine::Value result, out;
    std::string error;
    // Arguments are matched by position, so 5 is the level and 12 the score. The check reads the
    // store to show that the real function ran, not just that the name was found.
    ASSERT_TRUE(engine::CallStatic("LevelManager.SaveIfHighScore", {5, 12}, result, error))
        << error;
    EXPECT_EQ(GetInt("level5"), 12);
    ASSERT_TRUE(engine::CallStatic("LevelManager.GetGameSceneName", {11}, result, error)) << error;
    // `result` is reused from the call before, so each call has to overwrite it.
    EXPECT_EQ(result, "GameScene2");
    ASSERT_TRUE(engine::SetStatic("LevelManager.levelNo", 14, error)) << error;
    // Read through the C++ variable itself, which shows that SetStatic writes to it and not to a
    // copy kept by the reflection layer.
    EXPECT_EQ(LevelManager::levelNo, 14);
    ASSERT_TRUE(engine::GetStatic("LevelManager.numberOfLevels", out, error)) << error;
    EXPECT_EQ(out, 70);
}

}  // namespace
