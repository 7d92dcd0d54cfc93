// The level screen on a small world: the start barrier, pause and resume by events and keys,
// the options on Escape, one-time tutorials, and the stars and scores stored at the end.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

#include <cstdio>
#include <string>
#include <vector>

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "game/gameplay_types.h"
#include "game/spine_types.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/game_screen_controller.h"
#include "screens/hud.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"

namespace {

using namespace engine;
using namespace windshot;
using GEM = GameEventManager;

// Runs the level screen on a small hand-built world and checks what it does to the game's shared
// state. SetUp registers the types, clears the process-wide stores and adds a camera and an
// inactive game controller; MakeScreen then adds the dialogs and the screen and runs the first
// frame. From there a test raises game events, taps keys or hands a button to a handler, and reads
// the pause flag, the time scale, the dialogs and the stored progress. Much of that state is
// static, so a test that leaves something behind would change the outcome of the next one.
class GameScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterTweenTypes();
        RegisterGameSpineTypes();
        RegisterGameplayTypes();
        RegisterGameScreenTypes();
        Prefs::DeleteAll();
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        Input::Reset();
        InstallUtilBackends();
        GEM::ResetForTesting();
        LevelManager::ResetForTesting();
        // Scores and stars are stored by level number; tests that don't set their own level work
        // on level 1.
        LevelManager::levelNo = 1;
        GenericDialogController::ClearVisibleDialogRecord();
        InstallTweens(world);
        GameObject* cam = world.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 0, -10});
        Camera* camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5;
        // The archery controller stays inactive: only its scores are read here.
        controllerObject = world.CreateGameObject("GameController");
        controllerObject->SetActive(false);
        controller = controllerObject->AddComponent<GameController>();
    }
    void TearDown() override {
        // The world goes before the statics are reset, so whatever its objects leave in them while
        // being destroyed is wiped as well.
        world.Clear();
        Input::Reset();
        GEM::ResetForTesting();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Prefs::DeleteAll();
    }
    // Input moves on after the world has run. A key fed before this call is therefore seen as just
    // pressed during the frame, and no longer in the one after it.
    void Frame() {
        world.Frame(1.0 / 60);
        Input::NewFrame();
    }
    void TapKey(KeyCode key) {
        Input::FeedKey(key, true);
        Frame();
        Input::FeedKey(key, false);
        Frame();
    }
    // The options dialog and the results dialog, then the screen; one frame runs the starts.
    GameScreenController* MakeScreen(bool withDialogs = true) {
        // Objects are set up together at EndCreation, so the screen comes up with both dialogs
        // already in the world. With withDialogs false, options and results keep their old value,
        // which is null on a first call.
        world.BeginCreation();
        if (withDialogs) {
            options =
                world.CreateGameObject("OptionsDialog")->AddComponent<OptionsDialogController>();
            results =
                world.CreateGameObject("EndLevelDialog")->AddComponent<EndLevelDialogController>();
        }
        GameScreenController* s =
            world.CreateGameObject("GameScreen")->AddComponent<GameScreenController>();
        world.EndCreation();
        // On return the start events have normally been raised already, so a test that listens for
        // them must add its handlers before calling MakeScreen.
        Frame();
        return s;
    }

    // Owns the objects behind the pointers below; after world.Clear() none of them may be used
    // until it is set again.
    World world;
    GameObject* controllerObject = nullptr;
    GameController* controller = nullptr;
    OptionsDialogController* options = nullptr;
    EndLevelDialogController* results = nullptr;
};

TEST_F(GameScreen, AsTheLastAwaitedObjectItRaisesGameStartBeforeGameInitialize) {
    std::vector<std::string> order;
    GEM::GameStart.Add(GEM::GameStart.Of(nullptr, "start", [&] { order.push_back("start"); }));
    GEM::GameInitialize.Add(
        GEM::GameInitialize.Of(nullptr, "init", [&] { order.push_back("init"); }));
    GameScreenController* screen = MakeScreen();
    // Nobody else is awaited, so the screen's own report empties the barrier within the single
    // frame of MakeScreen, and both handlers have run once, in this order.
    EXPECT_EQ(order, (std::vector<std::string>{"start", "init"}));
    EXPECT_EQ(GEM::state, GEM::GameStatePlaying);
    EXPECT_EQ(GameScreenController::instance.get(), screen);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(GameScreen, AnotherAwaitedObjectHoldsTheStartUntilItReports) {
    GameObject* other = world.CreateGameObject("TopBar");
    // Has to be registered before the screen exists. Otherwise the barrier would be empty as soon
    // as the screen reports, and the game would start without the other object.
    GEM::AddMonoObjectStartedToWaitFor(other);
    int starts = 0;
    GEM::GameStart.Add(GEM::GameStart.Of(nullptr, "count", [&] { ++starts; }));
    MakeScreen();
    EXPECT_EQ(starts, 0);
    GEM::TriggerMonoStartedEvent(other);
    // No frame runs between the report and this check: the last report raises GameStart directly.
    EXPECT_EQ(starts, 1);
}

TEST_F(GameScreen, LaterReportsToTheEmptyBarrierNeitherRestartNorResumeTheGame) {
    GameScreenController* screen = MakeScreen();
    // Options open: paused at time scale 0.
    TapKey(KeyCode::Escape);
    ASSERT_TRUE(options->IsVisible());
    ASSERT_TRUE(screen->isPaused);
    ASSERT_FLOAT_EQ(Time::timeScale(), 0);
    // A layout pass reports again, as the top bar does on a resize.
    GEM::TriggerMonoStartedEvent(nullptr);
    EXPECT_TRUE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    // And after the level has ended the state stays won.
    GEM::TriggerMonoStartedEvent(nullptr);
    // Closes the options again, so that the level is won from normal play and not from a pause.
    TapKey(KeyCode::Escape);
    GEM::TriggerGameOverWin();
    GEM::TriggerMonoStartedEvent(nullptr);
    EXPECT_EQ(GEM::state, GEM::GameStateGameOverWin);
}

TEST_F(GameScreen, AResizeDuringTheOptionsOrTheResultsResumesNothing) {
    world.BeginCreation();
    GameObject* bar = world.CreateGameObject("TopBar");
    bar->AddComponent<TopBar>();
    world.EndCreation();
    // Nothing in the test reports for the bar. That the state is Playing after MakeScreen shows
    // that the bar reported by itself during the first frame.
    GEM::AddMonoObjectStartedToWaitFor(bar);
    GameScreenController* screen = MakeScreen();
    ASSERT_EQ(GEM::state, GEM::GameStatePlaying);
    TapKey(KeyCode::Escape);
    ASSERT_TRUE(options->IsVisible());
    Screen::SetSize(2340, 1080);
    Frame();
    EXPECT_TRUE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    TapKey(KeyCode::Escape);
    GEM::TriggerGameOverWin();
    // Going back to the old size is a change too, so the bar is laid out a second time, now with
    // the level already won.
    Screen::SetSize(1280, 720);
    Frame();
    EXPECT_EQ(GEM::state, GEM::GameStateGameOverWin);
}

TEST_F(GameScreen, EventsAndFunctionKeysPauseAndResume) {
    GameScreenController* screen = MakeScreen();
    GEM::TriggerGamePause();
    EXPECT_TRUE(screen->isPaused);
    GEM::TriggerGameUnpause();
    EXPECT_FALSE(screen->isPaused);
    TapKey(KeyCode::F1);
    EXPECT_TRUE(screen->isPaused);
    TapKey(KeyCode::F2);
    EXPECT_FALSE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(GameScreen, EscapeMenuAndPadBOpenAndCloseTheOptionsButNotOnceTheLevelHasEnded) {
    GameScreenController* screen = MakeScreen();
    // The same key has to open and to close, and each round ends with the game running, so the
    // next key starts from the same state.
    for (KeyCode key : {KeyCode::Escape, KeyCode::Menu, KeyCode::JoystickButton1}) {
        TapKey(key);
        EXPECT_TRUE(options->IsVisible()) << static_cast<int>(key);
        EXPECT_TRUE(screen->isPaused);
        EXPECT_FLOAT_EQ(Time::timeScale(), 0);
        TapKey(key);
        EXPECT_FALSE(options->IsVisible()) << static_cast<int>(key);
        EXPECT_FALSE(screen->isPaused);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    }
    GEM::TriggerGameOverWin();
    ASSERT_TRUE(results->IsVisible());
    TapKey(KeyCode::Escape);
    EXPECT_FALSE(options->IsVisible());
    // The results dialog does not stop the clock, so a time scale of 1 also shows that Escape
    // paused nothing behind it.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(GameScreen, EscapeWithoutAnOptionsDialogDoesNothing) {
    // Without dialogs the options pointer stays null, so only the screen and the clock may be
    // looked at here.
    GameScreenController* screen = MakeScreen(false);
    TapKey(KeyCode::Escape);
    EXPECT_FALSE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(GameScreen, StarsByTotal) {
    // Each threshold is tested from both sides: 14 gives no star and 15 gives one, and the same at
    // 29 and 30 and at 44 and 45. One star per 15 points would make 6 of 100, so the last pair
    // shows the limit of 3.
    const std::vector<std::pair<int, int>> cases = {{0, 0},  {14, 0}, {15, 1}, {29, 1},
                                                    {30, 2}, {44, 2}, {45, 3}, {100, 3}};
    for (auto [total, stars] : cases)
        EXPECT_EQ(GameScreenController::StarsForScore(total), stars) << total;
}

TEST_F(GameScreen, TheEndStoresBestAndStarsOnlyForANewBestButAlwaysMarksTheLevelBeaten) {
    MakeScreen();
    controller->scores = {10, 10, 10};  // 30: two stars
    GEM::TriggerGameOverWin();
    EXPECT_TRUE(results->IsVisible());
    EXPECT_EQ(results->score, 30);
    EXPECT_EQ(results->bestScore, 0);  // the best before this play
    EXPECT_EQ(results->numOfStarsEarned, 2);
    // The store already holds 30 while the dialog still shows 0 as the best. The old best has to
    // be read before the new score is saved, or the dialog would compare the score with itself.
    EXPECT_EQ(LevelManager::GetBestScore(1), 30);
    EXPECT_EQ(LevelManager::GetNumberOfStars(1), 2);
    EXPECT_TRUE(LevelManager::IsBeaten(1));

    LevelManager::levelNo = 2;
    LevelManager::SaveIfHighScore(2, 50);
    LevelManager::SetNumberOfStars(2, 3);
    controller->scores = {5};
    // The state is still won from the first half, yet the trigger runs the end of the level again,
    // this time for level 2. A total of 5 earns no star and must not replace the 3 stored with the
    // best of 50.
    GEM::TriggerGameOverWin();
    EXPECT_EQ(results->score, 5);
    EXPECT_EQ(results->bestScore, 50);
    EXPECT_EQ(results->numOfStarsEarned, 0);
    EXPECT_EQ(LevelManager::GetBestScore(2), 50);
    EXPECT_EQ(LevelManager::GetNumberOfStars(2), 3);
    EXPECT_TRUE(LevelManager::IsBeaten(2));
}

TEST_F(GameScreen, AOneTimeTutorialStaysDismissedAfterTheStoreIsReopened) {
    const std::string file = ::testing::TempDir() + "windshot_tutorial_prefs.db";
    // A file left by an aborted run could hold the seen flag, and the first showing would then be
    // skipped.
    std::remove(file.c_str());
    ASSERT_TRUE(Prefs::Open(file));
    world.BeginCreation();
    GameObject* dialog = world.CreateGameObject("TutorialDialog");
    // The page's object name, the argument of ShowOneTimeOnlyTutorial and the end of the stored
    // key are the same word and must stay so.
    world.CreateGameObject("Aiming", &dialog->transform());
    dialog->AddComponent<TutorialDialogsController>();
    world.EndCreation();
    GameScreenController* screen = MakeScreen();
    ASSERT_TRUE(screen->tutorialDialogController);
    screen->ShowOneTimeOnlyTutorial("Aiming");
    EXPECT_TRUE(screen->isPaused);
    EXPECT_TRUE(screen->tutorialDialogController->IsVisible());
    // Escape dismisses the tutorial before it would open the options.
    TapKey(KeyCode::Escape);
    EXPECT_FALSE(screen->tutorialDialogController->IsVisible());
    EXPECT_FALSE(options->IsVisible());
    EXPECT_FALSE(screen->isPaused);
    Prefs::Close();
    // With the file closed this empties only the values in memory, so the 1 read below must come
    // from the file. Done before the Close, it could wipe the stored flag as well.
    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_EQ(Prefs::GetInt("hasSeenTutorial_Aiming", 0), 1);
    screen->ShowOneTimeOnlyTutorial("Aiming");
    EXPECT_FALSE(screen->isPaused);
    EXPECT_FALSE(screen->tutorialDialogController->IsVisible());
    // Closed before the removal, since some platforms refuse to delete an open file, and before
    // TearDown clears the store.
    Prefs::Close();
    std::remove(file.c_str());
}

TEST_F(GameScreen, ContinueLevelButtonMovesToTheNextLevelNumberOnly) {
    world.BeginCreation();
    GameObject* b = world.CreateGameObject("ContinueLevelButton");
    GenericButton* button = b->AddComponent<GenericButton>();
    world.EndCreation();
    GameScreenController* screen = MakeScreen();
    // The click goes straight to the handler, without pointer input. The button carries nothing
    // but its object name to tell it from others.
    screen->HandleButtonClick(button);
    EXPECT_EQ(LevelManager::levelNo, 2);
}

TEST_F(GameScreen, TheOptionsSwitchesActAtOnceAreStoredAndCloseTheDialog) {
    world.BeginCreation();
    GameObject* fxObject = world.CreateGameObject("SoundFxManager");
    SoundFxManager* fx = fxObject->AddComponent<SoundFxManager>();
    world.EndCreation();
    GameScreenController* screen = MakeScreen();
    ASSERT_EQ(SoundFxManager::GetInstance(), fx);
    world.BeginCreation();
    GenericButton* off =
        world.CreateGameObject("TurnOffSoundButton")->AddComponent<GenericButton>();
    GenericButton* on = world.CreateGameObject("TurnOnSoundButton")->AddComponent<GenericButton>();
    world.EndCreation();
    TapKey(KeyCode::Escape);
    ASSERT_TRUE(options->IsVisible());
    options->HandleButtonClick(off);
    EXPECT_FALSE(fx->IsOn());
    // The switch is stored as the text "false" or "true", not as a number, so a reader has to use
    // GetString.
    EXPECT_EQ(Prefs::GetString(SoundFxManager::SOUND_IS_ON_KEY), "false");
    EXPECT_FALSE(options->IsVisible());
    EXPECT_FALSE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    // The dialog is already closed here; the handler acts on the button whether or not the options
    // are showing.
    options->HandleButtonClick(on);
    EXPECT_TRUE(fx->IsOn());
    EXPECT_EQ(Prefs::GetString(SoundFxManager::SOUND_IS_ON_KEY), "true");
}

// The switches act themselves and report their press and release to the dialog: it stays
// open and the game paused. Only the named buttons close it.
TEST_F(GameScreen, OnlyTheNamedButtonsCloseTheOptionsNotTheSwitches) {
    MakeScreen();
    struct Case {
        const char* name;
        bool closes;
    } cases[] = {{"SoundToggle", false},  {"MusicToggle", false}, {"VibrationToggle", false},
                 {"KeypadToggle", false}, {"CloseButton", true},  {"TurnOffMusicButton", true},
                 {"RestartButton", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.BeginCreation();
        GenericButton* b = world.CreateGameObject(c.name)->AddComponent<GenericButton>();
        world.EndCreation();
        // Show pauses the game by itself: in the rows that do not close, the time scale is 0
        // although no key was tapped.
        options->Show(true);
        options->HandleButtonClick(b);
        // For the closing buttons this second call reaches a dialog that is already hidden, and it
        // must not open it again.
        options->HandleButtonClick(b);  // a switch reports its release too
        EXPECT_EQ(options->IsVisible(), !c.closes);
        EXPECT_FLOAT_EQ(Time::timeScale(), c.closes ? 1 : 0);
        // Closes what a switch left open, so each row begins with a hidden dialog and a running
        // clock.
        options->Show(false);
        world.Destroy(b->gameObject());
        Frame();
    }
}

TEST_F(GameScreen, TheMusicSwitchActsAtOnceAndHoldsAfterTheSceneIsLoadedAgain) {
    // The fixture does not reset the music manager, so this test does it itself, here and again at
    // its end.
    MusicManager::ResetForTesting();
    world.BeginCreation();
    world.CreateGameObject("MusicManager")->AddComponent<MusicManager>();
    world.EndCreation();
    MakeScreen();
    ASSERT_NE(MusicManager::GetInstance(), nullptr);
    world.BeginCreation();
    GenericButton* off =
        world.CreateGameObject("TurnOffMusicButton")->AddComponent<GenericButton>();
    world.EndCreation();
    options->HandleButtonClick(off);
    EXPECT_FALSE(MusicManager::mIsOn);
    EXPECT_EQ(Prefs::GetString(MusicManager::MUSIC_IS_ON_KEY), "false");
    // A fresh scene: a new music manager and a new options dialog read the stored choice.
    world.Clear();
    // Prefs are left alone between the two scenes, so the stored "false" is still there for the
    // new manager.
    MusicManager::ResetForTesting();
    world.BeginCreation();
    world.CreateGameObject("MusicManager")->AddComponent<MusicManager>();
    world.EndCreation();
    // Read before any frame has run: the stored choice has to be in force as soon as the manager
    // is created.
    EXPECT_FALSE(MusicManager::mIsOn);
    // Also replaces the dialog pointers that went with the old world. The fixture's controller is
    // gone too and is not made again, so no level may be ended from here on. The new dialog must
    // not write its own default over the stored choice.
    MakeScreen();
    EXPECT_FALSE(MusicManager::mIsOn);
    EXPECT_EQ(Prefs::GetString(MusicManager::MUSIC_IS_ON_KEY), "false");
    world.Clear();
    MusicManager::ResetForTesting();
}

// A tutorial with two pages and its frame, beside the options dialog.
class Tutorial : public GameScreen {
  protected:
    void SetUp() override {
        // Comes first, as the types must be registered and the statics clean before anything is
        // created.
        GameScreen::SetUp();
        world.BeginCreation();
        GameObject* d = world.CreateGameObject("TutorialDialog");
        for (const char* page : {"Aiming", "Wind", "DialogBackground", "CloseButton"})
            world.CreateGameObject(page, &d->transform());
        tutorial = d->AddComponent<TutorialDialogsController>();
        world.EndCreation();
        // The screen is made after the tutorial dialog, so that it can find it while starting up.
        screen = MakeScreen();
    }
    bool PageOn(const std::string& name) {
        // Hidden pages are inactive, and an ordinary search could pass them over. A name that does
        // not exist also gives false, so a page expected to be off must be spelt as in SetUp.
        GameObject* o = world.FindIncludingInactive("TutorialDialog/" + name);
        return o && o->activeSelf();
    }
    TutorialDialogsController* tutorial = nullptr;
    GameScreenController* screen = nullptr;
};

TEST_F(Tutorial, ShowsOnePageWithItsFrameAndPausesTheGame) {
    screen->ShowTutorial("Wind");
    EXPECT_TRUE(tutorial->IsVisible());
    EXPECT_TRUE(PageOn("Wind"));
    EXPECT_TRUE(PageOn("DialogBackground"));
    EXPECT_TRUE(PageOn("CloseButton"));
    EXPECT_FALSE(PageOn("Aiming"));
    EXPECT_TRUE(screen->isPaused);
}

TEST_F(Tutorial, AQuickTapIsCountedAndTheSecondOneDismisses) {
    screen->ShowTutorial("Aiming");
    // No frame runs anywhere in this test, so both taps come at the moment of the showing. It is
    // the count that lets the second one through, not the time that has passed.
    tutorial->OnPointerUp();
    EXPECT_TRUE(tutorial->IsVisible());
    tutorial->OnPointerUp();
    EXPECT_FALSE(tutorial->IsVisible());
    EXPECT_FALSE(screen->isPaused);
    // The count is never reset: the next showing goes on the first tap.
    screen->ShowTutorial("Aiming");
    tutorial->OnPointerUp();
    EXPECT_FALSE(tutorial->IsVisible());
}

TEST_F(Tutorial, ItsOptionsButtonSwapsTheTutorialForTheOptionsStillPaused) {
    screen->ShowTutorial("Aiming");
    world.BeginCreation();
    GenericButton* b = world.CreateGameObject("OptionsButton")->AddComponent<GenericButton>();
    world.EndCreation();
    tutorial->HandleButtonClick(b);
    EXPECT_FALSE(tutorial->IsVisible());
    EXPECT_TRUE(options->IsVisible());
    // Dismissing a tutorial normally resumes the game, as the tap test shows. In this swap the
    // pause has to outlast the tutorial, or the level would run on behind the options.
    EXPECT_TRUE(screen->isPaused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
}

}  // namespace
