/*
 * Turns the automation protocol into a player that shoots a whole level. PlayLevel reads the
 * target, camera, wind and gravity from the running game, works out an aim point for each arrow,
 * then calls Shoot and WaitForNextArrow in that order, because a score is read only once its arrow
 * has come to rest. Between arrows it carries just the aim correction and the list of scores.
 */
#include "level_play.h"

#include <gtest/gtest.h>

#include <cmath>

namespace e2e {

namespace {
struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec ToVec(const Json& j) {
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}
}  // namespace

Json Controller(GameProcess& game, const std::string& field) {
    return FieldOf(game, "GameController", "GameController", field);
}

void Shoot(GameProcess& game) {
    AskOk(game, {{"cmd", "pointer"}, {"state", "down"}, {"x", 700}, {"y", 260}});
    StepFrames(game, kHoldFrames);
    AskOk(game, {{"cmd", "pointer"}, {"state", "up"}, {"x", 700}, {"y", 260}});
    StepFrames(game, 1);
}

// Gives up after 400 rounds of 5 frames, 2000 in all. The failure it then records does not stop
// the caller, which goes on to read the score.
void WaitForNextArrow(GameProcess& game, int arrowNumber) {
    for (int i = 0; i < 400; ++i) {
        StepFrames(game, 5);
        if (Controller(game, "currentArrowNumber").get<int>() > arrowNumber) return;
        if (Controller(game, "gameState").get<std::string>() == "gameOver") return;
    }
    ADD_FAILURE() << "arrow " << arrowNumber << " never came to rest";
}

void SkipTutorial(GameProcess& game) {
    AskOk(game,
          {{"cmd", "prefs"}, {"op", "set"}, {"key", "hasSeenTutorial_Controls"}, {"value", 1}});
}

std::vector<int> PlayLevel(GameProcess& game, Aim aim) {
    Json found = AskOk(game, {{"cmd", "find"}, {"name", "MainTarget"}})["objects"];
    // EXPECT and not ASSERT, which would need a function returning void; the empty result is the
    // way out when there is no target.
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return {};
    const std::string target = found[0]["path"];
    const Vec camera = ToVec(FindOne(game, "AimCamera")["position"]);
    const double wind = Controller(game, "windSpeed").get<double>();
    const int level = StaticOf(game, "LevelManager.levelNo").get<int>();
    // Levels share ten LevelData objects in turn: level 10 reads Level10, level 11 reads Level1
    // again.
    const double gravity =
        FieldOf(game, "Level" + std::to_string((level - 1) % 10 + 1), "LevelData", "gravity")
            .get<double>();
    Vec correction;
    std::vector<int> scores;
    for (int arrow = 1; arrow <= 3; ++arrow) {
        const Vec centre = ToVec(FindOne(game, target)["position"]);
        const double distance = std::hypot(centre.z - camera.z, centre.x - camera.x);
        // Flight time at 60 units a second: a target 30 away gives 0.5 s, so the aim is raised or
        // lowered by 0.125 times the gravity.
        const double t = distance / 60.0;
        // The arrow's mass of 20 turns -20 g and the wind speed into accelerations of g and
        // wind / 20.
        Vec at{centre.x - 0.5 * (wind / 20.0) * t * t + correction.x,
               centre.y - 0.5 * gravity * t * t + correction.y, centre.z};
        if (aim == Aim::Wide) at.x += 8;  // well clear of the face and its stand
        AskOk(game, {{"cmd", "call"},
                     {"path", "AimCamera"},
                     {"component", "MouseLookArrow"},
                     {"method", "LookAtPoint"},
                     {"args", {at.x, at.y, at.z}}});
        Shoot(game);
        WaitForNextArrow(game, arrow);
        const int score = Controller(game, "scores")[arrow - 1].get<int>();
        scores.push_back(score);
        if (aim == Aim::Good && score > 0) {
            const Vec off =
                ToVec(FieldOf(game, target + "/Face", "TargetHitHandler", "lastImpactOffset"));
            // Subtracted from the running sum, not assigned, because the offset was measured with
            // the earlier corrections already in the aim. Landing 0.3 to the right and then 0.1 to
            // the right leaves -0.4.
            correction.x -= off.x;
            correction.y -= off.y;
        }
    }
    return scores;
}

bool WaitForResultsButtons(GameProcess& game) {
    for (int i = 0; i < 100; ++i) {
        if (IsActive(game, "ResultsDialog/RestartButton")) return true;
        StepFrames(game, 5);
    }
    return false;
}

}  // namespace e2e
