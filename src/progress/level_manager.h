// The player's progress: per-level best score, stars, flags and counts, and the carrot
// balance, all in the settings store under keys built from the level number. Every change is
// saved to disk before the call returns. Also the
// process-wide state that travels between scenes and the fixed layout of the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"

namespace windshot {

class LevelManager : public engine::Behaviour {
  public:
    static inline const std::string COINS_KEY = "coins";

    static inline int levelNo = -1;
    static inline int numberOfLevels = 70;
    static inline int targetFrameRate = 30;
    // Carrots needed to unlock level n, at index n - 1; one entry per level.
    static std::vector<int> levelCoinsRequirement;
    static inline std::string prefix = "level-";
    static std::vector<std::string> levelPrefabs;
    static inline int clickedLevelButtonNumber = -1;
    static inline bool hasSkippedRightToTheGameScreen = true;
    static inline bool doQuickGame = false;
    static inline std::string cardSetName;
    static inline std::string boardName;
    static inline bool shouldDoRandomAlgorithm = false;
    static inline engine::Ref<LevelManager> mInstance;

    void Awake() override;

    // Keys: "level" + n + suffix.
    static std::string LevelKey(int levelNumber, std::string_view suffix = {});

    // Level layout.
    static std::string GetGameSceneName(int levelNumber);
    static int GetLevelIndexInGameScene(int levelNumber);
    static int GetLevelNumber(std::string levelName);
    static int GetLevelNumberFromLevelName(std::string levelName);
    // The price of unlocking a level; 0 outside 1..numberOfLevels.
    static int GetCoinsRequirement(int levelNumber);

    // Scores and stars.
    static int GetBestScore(int levelNumber);
    static bool IsHighScore(int levelNumber, int newScore);
    static void SaveIfHighScore(int levelNumber, int newScore);
    static int CountNumberOfStarsFromScore(int levelNumber, int score);
    static void SetNumberOfStars(int levelNumber, int stars);
    static int GetNumberOfStars(int levelNumber);
    static int GetBestPercentile(int levelNumber);
    static bool IsHighPercentile(int levelNumber, int newPercentile);
    static void SaveIfHighPercentile(int levelNumber, int newPercentile);

    // Unlocking.
    static void SetUnlocked(int levelNumber);
    static bool IsUnlocked(int levelNumber);
    static void SetBeaten(int levelNumber);
    static bool IsBeaten(int levelNumber);
    static bool IsPreviousLevelBeaten(int levelNumber);

    // Carrots; the balance stays within 0..INT_MAX (a stored negative reads as 0, sums
    // saturate).
    static int GetAvailableCoins();
    static void SetAvailableCoins(int coins);
    static void AddCoins(int coins);
    static void RemoveCoins(int coins);

    // Wins and losses.
    static void AddWinningGame(int levelNumber);
    static void AddLosingGame(int levelNumber);
    static int GetNumberOfWins(int levelNumber);
    static int GetNumberOfLoses(int levelNumber);
    static int GetNumberOfGamesPlayed(int levelNumber);
    static float GetWinningLosingRatio(int levelNumber);

    // Cloud-save notifications; there is no cloud save, so they do nothing.
    void onWhisperSyncAlreadySynchronized() {}
    void onWhisperSyncConflictDeferral() {}
    void onWhisperSyncGameUploadSuccess() {}
    void onWhisperSyncSynchronizeFailure(std::string /*error*/) {}
    void onWhisperSyncNewGameData() {}

    // Statics back to a fresh process; tests only.
    static void ResetForTesting();
};

// Registers LevelManager, Util, VibrationEnabled and Debug2. Idempotent.
void RegisterProgressTypes();

}  // namespace windshot
