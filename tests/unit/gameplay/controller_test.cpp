// The game controller in the real GameScene1: arrow counting and the one GameOverWin, the
// one-second draw and the top-quarter rules, zooming, the wind roll and its warnings, and a
// level that lives in another scene.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "fixture.h"
#include "game/arrow_handler.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "game/hud_text.h"
#include "game/level_data.h"
#include "game/target_face.h"
#include "game/target_hit_handler.h"
#include "progress/level_manager.h"
#include "screens/level_dialogs.h"
#include "screens/loading_screen_controller.h"
#include "ui/generic_button.h"

using namespace windshot;
using engine::GameObject;
using engine::Vector2;

namespace {

const Vector2 kLow{700, 260};     // the lower half, away from the stick
const Vector2 kTopBar{700, 650};  // the top quarter of a 720-pixel screen

// Each test gets its own freshly loaded GameScene1 with level 1 already started, and wins counts
// the GameOverWin events raised since then. The tests mix two styles: some press and release
// through the input helpers, others call the controller directly to reach a state without a
// flight.
class Controller : public gameplay_test::GameplayWorld {
  protected:
    void SetUp() override {
        GameplayWorld::SetUp();
        LoadScene("GameScene1");
        Frame(2);  // the level screen raises GameStart and GameInitialize
        controller = GameController::Find();
        ASSERT_NE(controller, nullptr);
        // The handler captures this fixture, so the event must not be raised once the test object
        // is gone.
        GameEventManager::GameOverWin.Add(GameEvent::Of(nullptr, "count", [this] { ++wins; }));
    }
    // Sets levelNo and passes the same number to StartLevel, so the two agree, then runs a frame
    // before the test looks at the result.
    void Start(int level) {
        LevelManager::levelNo = level;
        controller->StartLevel(level);
        Frame();
    }
    // The press is fed before the first of the frames and stays down afterwards, so a test can
    // drag or run more frames before it calls Release. At 1/30 s a frame, 30 frames are one second
    // of drawing.
    void Hold(int frames, Vector2 at = kLow) {
        PointerDown(at);
        Frame(frames);
    }
    // Runs one frame after the button goes up, so the controller has seen the release when this
    // returns.
    void Release(Vector2 at = kLow) {
        PointerUp(at);
        Frame();
    }
    // A smaller value is a narrower, more zoomed view; drawing the bow brings it down.
    float Fov() { return controller->aimCam->fieldOfView; }
    // Looks up inactive objects too and asks whether the whole parent chain is active. A name that
    // isn't found also gives false, the same answer as a hidden object.
    bool Shown(const char* name) {
        GameObject* o = world->FindIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
    GameController* controller = nullptr;
    int wins = 0;
};

// Drives NextArrow by hand, without any flight, to check the counting alone.
TEST_F(Controller, ThreeArrowsAllowExactlyThreeShotsAndOneGameOverWin) {
    EXPECT_EQ(LevelManager::levelNo, 1);
    EXPECT_EQ(GetObjectText(world->Find("LevelNumber/Text")), "LVL 1");
    EXPECT_EQ(controller->currentArrowNumber, 1);
    EXPECT_EQ(controller->scores, std::vector<int>({0, 0, 0}));
    // Expected state after each call. The number ends at 4, one past the last arrow, and the win
    // is raised only on that third step.
    struct Step {
        int arrowAfter;
        GameStates state;
        int wins;
    } steps[] = {{2, GameStates::game, 0}, {3, GameStates::game, 0}, {4, GameStates::gameOver, 1}};
    for (const Step& s : steps) {
        // NextArrow acts only while a shot is under way, so the flag has to be set again before
        // each call.
        controller->isShooting = true;  // an arrow came to rest
        controller->NextArrow();
        EXPECT_EQ(controller->currentArrowNumber, s.arrowAfter);
        EXPECT_EQ(controller->gameState, s.state);
        EXPECT_EQ(wins, s.wins);
    }
    EXPECT_EQ(GameEventManager::state, GameEventManager::GameStateGameOverWin);
    EXPECT_FALSE(Shown("Crosshair"));
    controller->NextArrow();  // nothing in flight: nothing happens
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(controller->currentArrowNumber, 4);
}

TEST_F(Controller, AReleaseBeforeOneSecondIsIgnoredAndTheNextOneAfterItFires) {
    // 15 frames are half a second, short of the one-second draw.
    Hold(15);
    EXPECT_TRUE(controller->isDrawingBow);
    Release();
    EXPECT_FALSE(controller->isShooting) << "half a second is not a full draw";
    EXPECT_TRUE(controller->isDrawingBow) << "the bow stays drawn";
    // These 20 frames alone are two thirds of a second, too short for a shot. The next release
    // fires because the draw runs on from the first press: 15 + 1 + 20 = 36 frames, or 1.2 s.
    Hold(20);
    Release();
    EXPECT_TRUE(controller->isShooting);
    EXPECT_FALSE(controller->isDrawingBow);
    EXPECT_NE(world->Find("Arrow"), nullptr);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), controller->aimCamTimeScale);
}

// The rule looks at where the press began, not at where it ends. On a 720-pixel screen the top
// quarter starts at y = 540, so 650 is inside it and 260 well below.
TEST_F(Controller, APressInTheTopBarNeitherDrawsNorZoomsButAReleaseThereFires) {
    const float fov = Fov();
    // 40 frames are a third of a second more than a full draw, so a missing draw here comes from
    // the position and not from the time.
    Hold(40, kTopBar);
    EXPECT_FALSE(controller->isDrawingBow);
    EXPECT_FLOAT_EQ(Fov(), fov);
    // Ends the first press, so the Hold that follows counts as a new one that begins low.
    Release(kTopBar);
    Hold(40, kLow);
    EXPECT_TRUE(controller->isDrawingBow);
    // The pointer spends a frame in the bar with the button still down, so the draw has to survive
    // the move there as well as the release.
    PointerMove(kTopBar);
    Frame();
    Release(kTopBar);
    EXPECT_TRUE(controller->isShooting);
}

TEST_F(Controller, KeysDrawAndReleaseLikeThePointer) {
    // The key counts as held until the matching false is fed, so the 40 frames between are one
    // draw of 1.33 s.
    engine::Input::FeedKey(engine::KeyCode::Space, true);
    Frame(40);
    EXPECT_TRUE(controller->isDrawingBow);
    EXPECT_LT(Fov(), controller->defaultAimCamFOV);
    engine::Input::FeedKey(engine::KeyCode::Space, false);
    Frame();
    EXPECT_TRUE(controller->isShooting);
}

TEST_F(Controller, DraggingWhileDrawingAimsAndTheStickItselfDoesNotDraw) {
    // Folds the angle into the range around zero, so that a turn across it compares properly: 350
    // becomes -10, which is less than 5.
    auto yaw = [&] {
        float y = controller->aimCam->transform().localEulerAngles().y;
        return y > 180 ? y - 360 : y;
    };
    const float before = yaw();
    Hold(5);
    ASSERT_TRUE(controller->isDrawingBow);
    PointerMove({kLow.x + 160, kLow.y});
    Frame(32);  // past the second a draw must last
    EXPECT_GT(yaw(), before + 1) << "a drag to the right turns the aim right";
    Release({kLow.x + 160, kLow.y});
    EXPECT_TRUE(controller->isShooting);
    // Waits for the first arrow to finish its flight and the second to be readied, for at most 600
    // frames or 20 s. Without this the stick would be tried while a shot is still under way.
    ASSERT_TRUE(RunUntil([&] { return controller->currentArrowNumber == 2; }, 600));

    // A press on the stick aims and neither draws nor zooms.
    const Vector2 stick = controller->joystick->center();
    // Read only now, because the view goes back to wide when the next arrow is readied.
    const float fov = Fov();
    Hold(40, stick);
    EXPECT_FALSE(controller->isDrawingBow);
    EXPECT_FLOAT_EQ(Fov(), fov);
    Release(stick);
    EXPECT_FALSE(controller->isShooting);
}

TEST_F(Controller, ZoomStopsAtTheNarrowestViewAndTheNextArrowStartsWide) {
    EXPECT_FLOAT_EQ(Fov(), 80);
    Hold(30);
    // Zooming takes half a degree off per frame, so 30 frames bring 80 down to 65.
    EXPECT_FLOAT_EQ(Fov(), 80 - 0.5f * 30);
    // 130 frames in all would take off 65 degrees and leave 15 if nothing held the view; it stops
    // at fovMin instead.
    Frame(100);
    EXPECT_FLOAT_EQ(Fov(), controller->fovMin);
    Release();
    ASSERT_TRUE(RunUntil([&] { return controller->currentArrowNumber == 2; }, 600));
    EXPECT_FLOAT_EQ(Fov(), 80);
}

// Level 1 has no wind. The texts are looked up with inactive objects included, so the check does
// not depend on whether their parents are shown.
TEST_F(Controller, NoWindHidesTheIconSilencesTheLoopAndStopsTheParticles) {
    EXPECT_EQ(controller->windSpeed, 0);
    EXPECT_FALSE(Shown("LevelNumber/WindStat/WindIcon"));
    EXPECT_EQ(GetObjectText(world->FindIncludingInactive("LevelNumber/WindStat/WindSpeedText")),
              "");
    EXPECT_EQ(GetObjectText(world->FindIncludingInactive("LevelNumber/WindStat/WeatherText")),
              "CLEAR");
    ASSERT_TRUE(controller->particleLeft && controller->particleRight);
    EXPECT_FALSE(controller->particleLeft->emissionEnabled);
    EXPECT_FALSE(controller->particleRight->emissionEnabled);
    EXPECT_FALSE(Shown("WindWarningLeft"));
    EXPECT_FALSE(Shown("WindWarningRight"));
}

TEST_F(Controller, WindIsShownOnItsSideKeptOnARestartAndRolledAgainForANewLevel) {
    // Level 4 has a fixed strength and a rolled direction, so the size is checked exactly and the
    // rest follows the sign. The text shows a hundredth of the value: 50 reads as 0.5.
    Start(4);  // wind 50
    const float wind = controller->windSpeed;
    EXPECT_FLOAT_EQ(std::fabs(wind), 50);
    EXPECT_EQ(GetObjectText(world->Find("LevelNumber/WindStat/WindSpeedText")), "WIND: 0.5");
    GameObject* icon = world->Find("LevelNumber/WindStat/WindIcon");
    ASSERT_NE(icon, nullptr);
    // Negative wind belongs to the left: the icon is mirrored by a negative x scale, and the left
    // particles and the left warning go with it.
    EXPECT_EQ(icon->transform().localScale().x < 0, wind < 0);
    EXPECT_EQ(controller->particleLeft->emissionEnabled, wind < 0);
    EXPECT_EQ(controller->particleRight->emissionEnabled, wind > 0);
    EXPECT_TRUE(Shown(wind < 0 ? "WindWarningLeft" : "WindWarningRight"));
    // Repeated because a single restart could roll the same direction by chance; with even odds,
    // six matches in a row would come up once in 64.
    for (int i = 0; i < 6; ++i) {
        controller->RestartLevel();
        EXPECT_FLOAT_EQ(controller->windSpeed, wind) << "restart " << i;
    }
    std::set<bool> signs;
    // Level 5 is started in between so that level 4 counts as a new level each time. With even
    // odds, twelve rolls to one side would happen about once in 2048, and the fixture's fixed seed
    // keeps the sequence the same from run to run.
    for (int i = 0; i < 12; ++i) {
        Start(5);
        EXPECT_FLOAT_EQ(std::fabs(controller->windSpeed), 80);
        Start(4);
        signs.insert(controller->windSpeed < 0);
    }
    EXPECT_EQ(signs.size(), 2u) << "a new level rolls the direction again";
}

TEST_F(Controller, AfterTenWarningsOnlyLevelsUpToNineStillWarn) {
    // The stored count matters only from level 10 on: level 4 still warns at 25, while level 10
    // warns at 3 but not at 10.
    struct Case {
        int storedCount;
        int level;
        bool warns;
    } cases[] = {{10, 9, true}, {10, 10, false}, {3, 10, true}, {25, 4, true}};
    for (const Case& c : cases) {
        engine::Prefs::SetInt("windWarningCount", c.storedCount);
        // The case before may have left a warning on screen, and Shown would take it for a new
        // one.
        if (GameObject* w = world->FindIncludingInactive("WindWarningLeft")) w->SetActive(false);
        if (GameObject* w = world->FindIncludingInactive("WindWarningRight")) w->SetActive(false);
        Start(c.level);
        const bool shown = Shown("WindWarningLeft") || Shown("WindWarningRight");
        EXPECT_EQ(shown, c.warns) << "count " << c.storedCount << " level " << c.level;
        // A warning that is shown adds one to the stored count, so level 9 takes it from 10 to 11,
        // and level 10 leaves it at 10.
        EXPECT_EQ(engine::Prefs::GetInt("windWarningCount"), c.storedCount + (c.warns ? 1 : 0));
    }
}

TEST_F(Controller, ALevelOfTheNextSceneGoesThroughTheLoadingScene) {
    LevelManager::levelNo = 11;
    // Called directly and not through Start, whose frame would let the scene change before the
    // checks below.
    controller->StartLevel(11);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene2");
    EXPECT_TRUE(LevelManager::IsUnlocked(11));
    // The level in play stays until the loading scene takes over at the frame's end.
    EXPECT_EQ(GameController::Find(), controller);
    EXPECT_EQ(controller->currentArrowNumber, 1);
    // The scene is replaced during these frames, so controller must not be used after them.
    Frame(2);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "LoadingScene");
}

TEST_F(Controller, PauseIgnoresInputUntilShortlyAfterTheUnpause) {
    FrameSeconds(0.3f);  // the resume the level screen's start-up raises has run its course
    GameEventManager::TriggerGamePause();
    EXPECT_TRUE(controller->isPaused);
    Hold(10);
    EXPECT_FALSE(controller->isDrawingBow);
    // Lets go while still paused, so no press is held over into the time after the unpause.
    Release();
    // An odd value, so that the 1 expected below can only come from the unpause.
    engine::Time::SetTimeScale(0.35f);
    GameEventManager::TriggerGameUnpause();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    // The unpause does not clear the flag at once; it has to drop within the next 0.2 s, which is
    // 6 frames.
    EXPECT_TRUE(controller->isPaused);
    FrameSeconds(0.2f);
    EXPECT_FALSE(controller->isPaused);
    EXPECT_TRUE(Shown(GameController::kJoystickCanvasName.c_str()));
}

TEST_F(Controller, ArrowsLeftFromEarlierLevelsAreClearedWhenALevelStarts) {
    Hold(40);
    Release();
    ASSERT_TRUE(RunUntil([&] { return controller->currentArrowNumber == 2; }, 600));
    // Counts inactive arrows too, so one that is merely hidden along with its level still shows
    // up. The controller's two templates carry the same component and are left out.
    auto arrowCount = [&] {
        int n = 0;
        for (auto* h : world->FindObjectsOfType<ArrowHandler>(true))
            if (h->gameObject() != controller->arrowPrefab.get() &&
                h->gameObject() != controller->arrowPrefabCopy.get())
                ++n;
        return n;
    };
    EXPECT_EQ(arrowCount(), 1);
    Start(2);  // level 1 and the arrow in it are hidden now
    Frame();
    EXPECT_EQ(arrowCount(), 0);
    EXPECT_TRUE(controller->arrowPrefab && controller->arrowPrefabCopy) << "the templates stay";
}

// A win shows the results; their Continue starts the next level in place, and past the
// scene's last one hands over to the loading scene.
TEST_F(Controller, ContinueOnTheResultsStartsTheNextLevelOfTheScene) {
    auto* results = world->FindObjectOfType<EndLevelDialogController>();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->mContinueButton);
    auto* next = results->mContinueButton->GetComponent<GenericButton>();
    ASSERT_NE(next, nullptr);
    struct Case {
        // The case that leaves the scene must come last: after it the results, the button and the
        // controller belong to a scene that has been replaced.
        int level, next;
        bool inPlace;
    } cases[] = {{1, 2, true}, {9, 10, true}, {10, 11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Start(c.level);
        // These add up to the 15 expected as the best score; raising the win directly skips the
        // three shots.
        controller->scores = {4, 5, 6};
        GameEventManager::TriggerGameOverWin();
        EXPECT_EQ(LevelManager::GetBestScore(c.level), 15);
        EXPECT_TRUE(results->IsVisible());
        // The results take a while to bring up their buttons, so Continue is looked for only after
        // 4 s, or 120 frames.
        FrameSeconds(4);
        ASSERT_TRUE(results->mContinueButton->activeSelf()) << "15 passes";
        results->HandleButtonClick(next);
        Frame();
        EXPECT_EQ(LevelManager::levelNo, c.next);
        if (!c.inPlace) {
            // Another scene's level: through the loading scene, which replaces this one.
            EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene2");
            EXPECT_EQ(engine::SceneManager::activeSceneName(), "LoadingScene");
            break;
        }
        EXPECT_FALSE(results->IsVisible());
        EXPECT_EQ(GameEventManager::state, GameEventManager::GameStatePlaying);
        // Levels count from 1 and levelData from 0, so level 2 is found at index 1.
        EXPECT_EQ(controller->currentLevelData.get(), controller->levelData[c.next - 1].get());
    }
}

TEST_F(Controller, RingTriggersSitOnThePaintedRingsWithTheirScores) {
    GameObject* face = world->Find("Level1/MainTarget/Face");
    ASSERT_NE(face, nullptr);
    auto* handler = face->GetComponent<TargetHitHandler>();
    ASSERT_TRUE(handler && handler->boundsMarker);
    // The distance from the face's centre to its marker is the radius R that the painted zones are
    // fractions of.
    const float r = engine::Distance(face->transform().position(),
                                     handler->boundsMarker->transform().position());
    const float scale = face->transform().lossyScale().x;
    EXPECT_NEAR(r, scale, 1e-4f) << "the face's radius is the stand's scale";
    for (int score = 1; score <= 10; ++score) {
        GameObject* ring = world->Find("Level1/MainTarget/Face/Ring" + std::to_string(score));
        ASSERT_NE(ring, nullptr) << score;
        EXPECT_EQ(ring->GetComponent<SubTargetHitHandler>()->score, score);
        // Zone 2 is 10, zone 11 is 1; the trigger reaches the shaft's radius past the line.
        const float painted = ScoringZoneOuterRadius(12 - score);
        EXPECT_NEAR(ring->GetComponent<DiscColliderShape>()->radius, painted + 0.02f, 1e-3f)
            << score;
        // ScoreForAccuracy takes 1 - d / R, so a point 0.01 inside the line must still give this
        // ring's own score.
        EXPECT_EQ(ScoreForAccuracy(1 - (painted - 0.01f)), score) << "just inside ring " << score;
    }
}

TEST_F(Controller, EveryLevelHasItsTargetsAndAMainTarget) {
    for (int level = 1; level <= 10; ++level) {
        Start(level);
        ASSERT_TRUE(controller->currentLevelData) << level;
        EXPECT_TRUE(controller->currentLevelData->mainTarget) << level;
        EXPECT_EQ(controller->currentLevelData->numberOfArrows, 3);
        int shownLevels = 0;
        // Counts each level object's own active flag, so a level left on from the previous start
        // would make this 2.
        for (auto& data : controller->levelData)
            shownLevels += data->gameObject()->activeSelf() ? 1 : 0;
        EXPECT_EQ(shownLevels, 1) << level;
        EXPECT_EQ(GetObjectText(world->Find("LevelNumber/Text")), "LVL " + std::to_string(level));
    }
}

}  // namespace
