/*
 * Reads and writes the player's progress directly in the settings store, with no cached copy, so a
 * getter sees what the last setter wrote. Setters go through WriteProgress, which skips unchanged
 * values, and per-level entries get their keys from LevelKey. Best scores and percentiles are
 * meant to go through the SaveIfHigh functions, which only let them rise, and the win and loss
 * counts through Increment. The rest maps level numbers to scenes, names and prices; levels count
 * from 1 while the tables count from 0.
 */
#include "progress/level_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace windshot {

namespace {

// Levels 1-27 keep their designed prices; 28-70 continue the same gentle steps (+5 about
// every ten levels), since carrots are never earned back in this game.
std::vector<int> DefaultCoinsRequirement() {
    // These six entries are levels 1 to 6, so level 2 costs 5. With the runs below the table has
    // 70 entries, matching numberOfLevels; GetCoinsRequirement returns 0 past the end, so a level
    // added without an entry here would cost nothing.
    std::vector<int> t = {0, 5, 10, 10, 20, 20};
    t.insert(t.end(), 12, 25);  // 7-18
    t.insert(t.end(), 4, 30);   // 19-22
    t.insert(t.end(), 8, 40);   // 23-30
    t.insert(t.end(), 10, 45);  // 31-40
    t.insert(t.end(), 10, 50);  // 41-50
    t.insert(t.end(), 10, 55);  // 51-60
    t.insert(t.end(), 10, 60);  // 61-70
    return t;
}

std::vector<std::string> DefaultLevelPrefabs() {
    std::vector<std::string> names;
    // Index i holds the name of level i + 1, and GetLevelNumber relies on that order.
    for (int i = 1; i <= 27; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// A missing or negative entry reads as 0, which the callers take to mean that nothing has been
// achieved yet.
int PositiveOrZero(const std::string& key) {
    return std::max(engine::Prefs::GetInt(key, 0), 0);
}

// Every change of progress is saved at once, in one transaction: a phone may kill the game in
// the background at any moment, and a level just won must survive that. Progress changes a
// few times per level, never per frame, and an unchanged value writes nothing.
void WriteProgress(const std::string& key, int value) {
    // The type is checked as well as the value: a key that is missing or holds another type could
    // otherwise read as equal to the new value and never be stored as an integer.
    if (engine::Prefs::KindOf(key) == engine::Prefs::Kind::Int &&
        engine::Prefs::GetInt(key) == value)
        return;
    engine::Prefs::SetInt(key, value);
    engine::Prefs::Save();  // a failure is logged and the change is kept for the next save
}

// A missing, zero or negative count becomes 1, and 4 becomes 5. At INT_MAX the count stays put,
// which avoids signed overflow, and WriteProgress then has nothing to write.
void Increment(const std::string& key) {
    int count = engine::Prefs::GetInt(key, 0);
    WriteProgress(key, count <= 0                                 ? 1
                       : count == std::numeric_limits<int>::max() ? count
                                                                  : count + 1);
}

// The carrot balance stays within 0..INT_MAX whatever is added, removed or found stored.
int ClampCoins(std::int64_t coins) {
    return static_cast<int>(std::clamp<std::int64_t>(coins, 0, std::numeric_limits<int>::max()));
}

}  // namespace

std::vector<int> LevelManager::levelCoinsRequirement = DefaultCoinsRequirement();
std::vector<std::string> LevelManager::levelPrefabs = DefaultLevelPrefabs();

void LevelManager::Awake() {
    // The instance that wakes last replaces any earlier one.
    mInstance = this;
}

// LevelKey(12, "stars") gives "level12stars", and without a suffix the key holds the best score.
// Changing this format would cut players off from progress already stored.
std::string LevelManager::LevelKey(int levelNumber, std::string_view suffix) {
    std::string key = "level" + std::to_string(levelNumber);
    key += suffix;
    return key;
}

std::string LevelManager::GetGameSceneName(int levelNumber) {
    // Ten levels share a scene: 1 to 10 give GameScene1, 11 gives GameScene2 and 70 gives
    // GameScene7. Dividing by 10.0 matters, because integer division would drop the fraction
    // before it could be rounded up.
    int scene = static_cast<int>(std::ceil(levelNumber / 10.0));
    return "GameScene" + std::to_string(scene);
}

// Zero-based place within the scene: level 10 gives 9 and level 11 gives 0. Levels must start at
// 1, as 0 would give -1.
int LevelManager::GetLevelIndexInGameScene(int levelNumber) {
    return (levelNumber - 1) % 10;
}

int LevelManager::GetLevelNumber(std::string levelName) {
    engine::Log::Info("GetLevelNumber of " + levelName);
    // A name shorter than the prefix names no level.
    if (levelName.size() < prefix.size()) return -1;
    // Only the length of the prefix is used; its characters are not compared. "level-7" leaves
    // "7", found at index 6 and returned as 7.
    std::string rest = levelName.substr(prefix.size());
    for (std::size_t i = 0; i < levelPrefabs.size(); ++i)
        if (levelPrefabs[i] == rest) {
            int n = static_cast<int>(i) + 1;
            engine::Log::Info("returning " + std::to_string(n));
            return n;
        }
    return -1;
}

// Parses the digits instead of searching levelPrefabs, so "level-28" gives 28 even though the
// default table ends at 27.
int LevelManager::GetLevelNumberFromLevelName(std::string levelName) {
    std::string_view rest = levelName;
    // The length is capped because removing more characters than the view holds is undefined
    // behaviour.
    rest.remove_prefix(std::min(rest.size(), prefix.size()));
    int n = -1;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // The number must fill the whole remainder: "level-12b" stops at the b and gives -1, as does
    // an empty remainder.
    if (ec != std::errc() || ptr != rest.data() + rest.size()) return -1;
    return n;
}

int LevelManager::GetCoinsRequirement(int levelNumber) {
    if (levelNumber < 1 || levelNumber > static_cast<int>(levelCoinsRequirement.size())) return 0;
    return levelCoinsRequirement[levelNumber - 1];
}

int LevelManager::GetBestScore(int levelNumber) {
    return PositiveOrZero(LevelKey(levelNumber));
}

// With no stored best, a score has to be positive to count; after that it must beat the best, and
// a tie is not a high score.
bool LevelManager::IsHighScore(int levelNumber, int newScore) {
    int best = GetBestScore(levelNumber);
    return best > 0 ? newScore > best : newScore > 0;
}

void LevelManager::SaveIfHighScore(int levelNumber, int newScore) {
    if (IsHighScore(levelNumber, newScore)) WriteProgress(LevelKey(levelNumber), newScore);
}

// One star for every full 15 points, capped at three: 14 gives 0, 15 gives 1, 30 gives 2, and 45
// or more gives 3. The level makes no difference.
int LevelManager::CountNumberOfStarsFromScore(int /*levelNumber*/, int score) {
    return std::min(score / 15, 3);
}

// Stores the value as given, even if it is lower than before; a caller that wants to keep the best
// has to compare first.
void LevelManager::SetNumberOfStars(int levelNumber, int stars) {
    WriteProgress(LevelKey(levelNumber, "stars"), stars);
}

int LevelManager::GetNumberOfStars(int levelNumber) {
    return PositiveOrZero(LevelKey(levelNumber, "stars"));
}

int LevelManager::GetBestPercentile(int levelNumber) {
    return PositiveOrZero(LevelKey(levelNumber, "percentile"));
}

bool LevelManager::IsHighPercentile(int levelNumber, int newPercentile) {
    int best = GetBestPercentile(levelNumber);
    return best > 0 ? newPercentile > best : newPercentile > 0;
}

void LevelManager::SaveIfHighPercentile(int levelNumber, int newPercentile) {
    engine::Log::Info("SaveIfHighPercentile levelNumber=" + std::to_string(levelNumber));
    if (IsHighPercentile(levelNumber, newPercentile))
        WriteProgress(LevelKey(levelNumber, "percentile"), newPercentile);
}

void LevelManager::SetUnlocked(int levelNumber) {
    WriteProgress(LevelKey(levelNumber, "isUnlocked"), 1);
}

// Level 1 is open without a stored flag, so a new player has somewhere to start. For other levels
// only a stored 1 counts.
bool LevelManager::IsUnlocked(int levelNumber) {
    return levelNumber == 1 || engine::Prefs::GetInt(LevelKey(levelNumber, "isUnlocked"), 0) == 1;
}

void LevelManager::SetBeaten(int levelNumber) {
    WriteProgress(LevelKey(levelNumber, "isBeaten"), 1);
}

bool LevelManager::IsBeaten(int levelNumber) {
    return engine::Prefs::GetInt(LevelKey(levelNumber, "isBeaten"), 0) == 1;
}

bool LevelManager::IsPreviousLevelBeaten(int levelNumber) {
    return levelNumber <= 0 || IsBeaten(levelNumber - 1);
}

int LevelManager::GetAvailableCoins() {
    return ClampCoins(engine::Prefs::GetInt(COINS_KEY, 0));
}
void LevelManager::SetAvailableCoins(int coins) {
    WriteProgress(COINS_KEY, ClampCoins(coins));
}

void LevelManager::AddCoins(int coins) {
    // The sum is formed in 64 bits, since adding to a balance near INT_MAX would overflow an int
    // before the clamp could act.
    SetAvailableCoins(ClampCoins(std::int64_t{GetAvailableCoins()} + coins));
}

// Removing more than the balance leaves 0 and reports nothing: 5 minus 8 ends at 0. A caller that
// sells something must check the balance beforehand.
void LevelManager::RemoveCoins(int coins) {
    SetAvailableCoins(ClampCoins(std::int64_t{GetAvailableCoins()} - coins));
}

void LevelManager::AddWinningGame(int levelNumber) {
    engine::Log::Info("AddWinningGame levelNumber=" + std::to_string(levelNumber));
    Increment(LevelKey(levelNumber, "wins"));
}

void LevelManager::AddLosingGame(int levelNumber) {
    engine::Log::Info("AddLosingGame levelNumber " + std::to_string(levelNumber));
    Increment(LevelKey(levelNumber, "loses"));
}

int LevelManager::GetNumberOfWins(int levelNumber) {
    return PositiveOrZero(LevelKey(levelNumber, "wins"));
}

int LevelManager::GetNumberOfLoses(int levelNumber) {
    return PositiveOrZero(LevelKey(levelNumber, "loses"));
}

int LevelManager::GetNumberOfGamesPlayed(int levelNumber) {
    return GetNumberOfLoses(levelNumber) + 1;
}

// The share of wins among finished games, not wins per loss: 3 wins and 1 loss give 0.75. With no
// games it returns 0 rather than dividing by zero.
float LevelManager::GetWinningLosingRatio(int levelNumber) {
    int wins = GetNumberOfWins(levelNumber);
    int loses = GetNumberOfLoses(levelNumber);
    if (wins + loses == 0) return 0;
    return static_cast<float>(wins) / static_cast<float>(wins + loses);
}

// Repeats the initial values of the static members, so a default changed in the header must be
// changed here too. Progress in the settings store is not touched.
void LevelManager::ResetForTesting() {
    levelNo = -1;
    numberOfLevels = 70;
    targetFrameRate = 30;
    levelCoinsRequirement = DefaultCoinsRequirement();
    prefix = "level-";
    levelPrefabs = DefaultLevelPrefabs();
    clickedLevelButtonNumber = -1;
    hasSkippedRightToTheGameScreen = true;
    doQuickGame = false;
    cardSetName.clear();
    boardName.clear();
    shouldDoRandomAlgorithm = false;
    mInstance.reset();
}

}  // namespace windshot
