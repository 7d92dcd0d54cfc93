/*
 * Moves the shared statistics between memory and the settings store, and answers questions derived
 * from them: whether a stage is open, how a score is shown and which medal it earns. Load and Save
 * must agree on every key, or a field would not come back after saving. Changes made after a Load
 * live only in memory until Save, and another Load replaces them with the stored values when a
 * record exists.
 */
#include "gallery/player_stats.h"

#include <string>

#include "engine/prefs/prefs.h"

namespace windshot {

namespace {
// Keys use the zero-based stage index, so the first stage's score is stored under "High0" and the
// last under "High14".
std::string StageKey(const char* word, int stage) {
    return word + std::to_string(stage);
}
}  // namespace

void PlayerStats::Load() {
    namespace P = engine::Prefs;
    // Without this key the fields keep their current values. Save writes it on each call, so it
    // marks an existing record.
    if (P::HasKey("ArrowLevel")) {
        for (int i = 0; i < kStageCount; ++i) {
            highScore[i] = P::GetInt(StageKey("High", i));
            hasPlayed[i] = P::GetInt(StageKey("Played", i));
        }
        arrowLevel = P::GetInt("ArrowLevel");
        upgraded = P::GetInt("Upgrade");
        bullsHit = P::GetInt("BullsHit");
        targetsDestroyed = P::GetInt("TargetsDestroyed");
        gamesPlayed = P::GetInt("GamesPlayed");
        bowPower = P::GetFloat("BowPower");
        bowSpeed = P::GetFloat("BowSpeed");
        shotsFired = P::GetFloat("ShotsFired");
        shotsHit = P::GetFloat("ShotsHit");
        longestChain = P::GetFloat("LongestChain");
        timePlayed = P::GetFloat("TimePlayed");
        accuracy = P::GetFloat("Accuracy");
    }
    // The bow follows the upgrade flag alone, whatever the stored bow fields say.
    if (upgraded == 1) {
        bowPower = 1.2f;
        bowSpeed = 3;
        arrowLevel = 1;
    } else {
        bowPower = 1;
        bowSpeed = 1;
        arrowLevel = 0;
    }
}

void PlayerStats::Save() {
    namespace P = engine::Prefs;
    for (int i = 0; i < kStageCount; ++i) {
        P::SetInt(StageKey("High", i), highScore[i]);
        P::SetInt(StageKey("Played", i), hasPlayed[i]);
    }
    P::SetInt("ArrowLevel", arrowLevel);
    P::SetInt("BullsHit", bullsHit);
    P::SetInt("TargetsDestroyed", targetsDestroyed);
    P::SetInt("GamesPlayed", gamesPlayed);
    P::SetFloat("BowPower", bowPower);
    P::SetFloat("BowSpeed", bowSpeed);
    P::SetFloat("ShotsFired", shotsFired);
    P::SetFloat("ShotsHit", shotsHit);
    P::SetFloat("LongestChain", longestChain);
    P::SetFloat("TimePlayed", timePlayed);
    P::SetFloat("Accuracy", accuracy);
    P::SetInt("Upgrade", upgraded);
    P::Save();
}

bool PlayerStats::IsStageOpen(int stage) {
    if (stage < 0 || stage >= kStageCount) return false;
    // The first stage tests true before the array is read, so index -1 is never touched.
    return stage == 0 || hasPlayed[stage - 1] != 0;
}

std::string PlayerStats::PadScore(int score) {
    std::string s = std::to_string(score);
    if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
    return s;
}

// Both limits are exclusive: with the defaults, 5001 is gold, 5000 is silver and 2500 is bronze.
int PlayerStats::MedalIndex(int score) {
    if (score > goldScore) return 0;
    if (score > silverScore) return 1;
    return 2;
}

void PlayerStats::ResetForTesting() {
    highScore.fill(0);
    hasPlayed.fill(0);
    arrowLevel = upgraded = levelPlaying = bullsHit = targetsDestroyed = gamesPlayed = 0;
    bowPower = bowSpeed = 1;
    shotsFired = shotsHit = longestChain = timePlayed = accuracy = 0;
    goldScore = 5000;
    silverScore = 2500;
}

}  // namespace windshot
