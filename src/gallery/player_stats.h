// The gallery's lifetime statistics and per-stage high scores: a class-wide record kept in
// the settings store, reloaded by every gallery scene and saved at the end of each stage.
#pragma once

#include <array>
#include <string>

namespace windshot {

class PlayerStats {
  public:
    static constexpr int kStageCount = 15;

    static inline std::array<int, kStageCount> highScore{};
    static inline std::array<int, kStageCount> hasPlayed{};
    static inline int arrowLevel = 0;
    static inline int upgraded = 0;
    static inline int levelPlaying = 0;
    static inline int bullsHit = 0;
    static inline int targetsDestroyed = 0;
    static inline int gamesPlayed = 0;
    static inline float bowPower = 1;
    static inline float bowSpeed = 1;
    static inline float shotsFired = 0;
    static inline float shotsHit = 0;
    static inline float longestChain = 0;
    static inline float timePlayed = 0;
    static inline float accuracy = 0;
    static inline int goldScore = 5000;
    static inline int silverScore = 2500;

    // Reads the record when one was ever saved ("ArrowLevel" exists), then derives the bow
    // from the upgrade flag either way.
    static void Load();
    // Writes every stored field ("Upgrade" last) and flushes the store.
    static void Save();

    // A stage beyond the first can be chosen once the one before it was finished.
    static bool IsStageOpen(int stage);
    // The score as at least six digits, left-padded with "0".
    static std::string PadScore(int score);
    // 0 gold, 1 silver, 2 bronze: the medal a score earns.
    static int MedalIndex(int score);

    // Statics back to a fresh process; tests only.
    static void ResetForTesting();
};

}  // namespace windshot
