// The results sequence: when the score count starts, the verdict, the unlock, and which clicks
// are acted on.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "game/game_event_manager.h"
#include "game/gameplay_types.h"
#include "game/spine_types.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/game_screen_controller.h"
#include "screens/loading_screen_controller.h"
#include "screens/results.h"
#include "ui/generic_button.h"

namespace {

using namespace engine;
using namespace windshot;

// Plays the results dialog through its timed sequence and checks what is shown, unlocked and
// loaded at each stage. SetUp builds the dialog with its texts, stars and three buttons, Play
// shows it and starts the count, and Advance runs frames up to the moment of interest. The
// sequence waits half a second per star, counts the score, then gives the verdict and offers the
// buttons. Clicks are handed to the dialog directly, and their effect is read from the level
// number, the static dialog record, the next scene's name or the log.
class Results : public ::testing::Test {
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
        Input::Reset();
        InstallUtilBackends();
        GameEventManager::ResetForTesting();
        LevelManager::ResetForTesting();
        LevelManager::levelNo = 1;
        GenericDialogController::ClearVisibleDialogRecord();
        InstallTweens(world);

        world.BeginCreation();
        GameObject* d = world.CreateGameObject("EndLevelDialog");
        GameObject* stars = Child(d, "Stars");
        for (int n = 1; n <= 3; ++n)
            Child(stars, "EndLevelStar" + std::to_string(n))->AddComponent<SpriteRenderer>();
        score = Label(d, "ScoreText");
        best = Label(d, "BestScoreText");
        Child(d, "NewHighScoreMessage")->AddComponent<EndStarScript>();
        failed = Label(d, "FailedText");
        Child(d, "Text");
        // This order gives the indices used below: 0 is Continue, 1 Restart and 2 Quit.
        for (const char* name : {"ContinueButton", "RestartButton", "QuitButton"})
            buttons.push_back(Child(d, name)->AddComponent<GenericButton>());
        dialog = d->AddComponent<EndLevelDialogController>();
        dialog->scoreTextField = score;
        dialog->bestScoreTextField = best;
        // The pass mark for these tests: 20 passes and 19 fails.
        dialog->minimumScoreToContinue = 20;
        world.EndCreation();
        Frame();
    }
    void TearDown() override {
        world.Clear();
        GameEventManager::ResetForTesting();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Prefs::DeleteAll();
    }
    GameObject* Child(GameObject* parent, const std::string& name) {
        return world.CreateGameObject(name, &parent->transform());
    }
    GameObject* Label(GameObject* parent, const std::string& name) {
        GameObject* o = Child(parent, name);
        o->AddComponent<TextLabel>();
        // The count writes into the text on the same object, so each label carries both.
        o->AddComponent<CountingText>();
        o->AddComponent<EndStarScript>();
        return o;
    }
    void Frame() {
        world.Frame(1.0 / 60);
        Input::NewFrame();
    }
    void Advance(double seconds) {
        // Runs whole frames: 0.5 s is 30 of them. The slack keeps rounding from adding one more.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60)
            Frame();
    }
    void Play(int total, int previousBest, int stars) {
        dialog->Show(true, false);
        // The numbers go in directly, without a game controller, so total and stars need not
        // agree: 40 points with 0 stars simply starts the count without a wait.
        dialog->StartCounting(total, previousBest, 0, stars);
    }
    std::string Text(GameObject* o) { return o->GetComponent<TextLabel>()->text; }
    CountingText* ScoreCount() { return score->GetComponent<CountingText>(); }
    bool Active(int button) { return buttons[button]->gameObject()->activeSelf(); }

    World world;
    EndLevelDialogController* dialog = nullptr;
    GameObject* score = nullptr;
    GameObject* best = nullptr;
    GameObject* failed = nullptr;
    std::vector<GenericButton*> buttons;
};

TEST_F(Results, TheScoreCountStartsAfterHalfASecondPerStar) {
    Play(40, 0, 0);
    Frame();
    EXPECT_EQ(ScoreCount()->targetValue, 40);

    // Put back to 0 by hand, so that the target changing again marks the start of the second
    // count.
    ScoreCount()->targetValue = 0;
    Play(50, 0, 3);
    // Three stars make 3 * 0.5 = 1.5 s, so the count has not begun at 1.4 s and has at 1.6 s.
    Advance(1.4);
    EXPECT_EQ(ScoreCount()->targetValue, 0);
    Advance(0.2);
    EXPECT_EQ(ScoreCount()->targetValue, 50);
    Advance(1.6);
    EXPECT_EQ(Text(score), "50");
    EXPECT_TRUE(dialog->isCountingDone);
}

TEST_F(Results, AScoreEqualToTheMinimumPassesUnlocksAndOffersContinue) {
    Play(20, 30, 1);
    EXPECT_FALSE(Active(0));
    // Half a second for the one star, 1.6 s for the count, and the rest for what follows it, 3.65
    // s in all. The button checks hold only after the whole sequence.
    Advance(0.5 + 1.6 + 0.25 + 1.3);
    EXPECT_TRUE(Active(0));
    EXPECT_TRUE(Active(1));
    EXPECT_TRUE(Active(2));
    EXPECT_FALSE(failed->activeSelf());
    // Passing level 1 unlocks level 2. The score is below the best of 30, so only the minimum
    // decides.
    EXPECT_TRUE(LevelManager::IsUnlocked(2));
}

TEST_F(Results, AWeakScoreShowsTheFailureTextAndNoContinue) {
    Play(19, 0, 1);
    Advance(0.5 + 1.6 + 0.25 + 1.3);
    EXPECT_FALSE(Active(0));
    EXPECT_TRUE(Active(1));
    EXPECT_TRUE(failed->activeSelf());
    EXPECT_EQ(Text(failed), "YOU MUST SCORE\n20 OR MORE\nTO CONTINUE");
    EXPECT_FALSE(LevelManager::IsUnlocked(2));
}

TEST_F(Results, AScoreEqualToTheBestShowsTheBestAndAHigherOneTheNewBestMessage) {
    Play(30, 30, 2);
    Advance(1.0 + 1.6 + 0.3);
    EXPECT_EQ(Text(best), "BEST: 30");
    EXPECT_FALSE(dialog->newHighScoreMessage->activeSelf());

    // The same dialog is used again without a reset, so the second showing has to clear the old
    // best text itself.
    Play(31, 30, 2);
    Advance(1.0 + 1.6 + 0.3);
    EXPECT_EQ(Text(best), "");
    EXPECT_TRUE(dialog->newHighScoreMessage->activeSelf());
}

TEST_F(Results, ClicksBeforeTheCountEndsAreIgnoredAndOnlyTheFirstLaterOneActs) {
    // A known name, so that a scene change made by a click can be told from none.
    LoadingScreenController::nextSceneName = "GameScene1";
    Play(40, 0, 0);
    dialog->HandleButtonClick(buttons[2]);
    // An ignored click must not use up the one click that counts, or the dialog could no longer be
    // left.
    EXPECT_FALSE(dialog->isButtonClicked);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene1");
    Advance(1.6);
    ASSERT_TRUE(dialog->isCountingDone);
    dialog->HandleButtonClick(buttons[2]);
    EXPECT_TRUE(dialog->isButtonClicked);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "TitleScene");
    // Had the late Continue acted, the level number would have gone from 1 to 2.
    LevelManager::levelNo = 1;
    dialog->HandleButtonClick(buttons[0]);
    EXPECT_EQ(LevelManager::levelNo, 1);
}

TEST_F(Results, ContinueOnTheLastLevelLoadsTheWonScene) {
    LevelManager::levelNo = LevelManager::numberOfLevels;
    Play(60, 0, 3);
    Advance(1.5 + 1.6 + 0.25 + 1.3);
    // The load is looked for in the log, and only in lines written after this point, so earlier
    // mentions of the scene do not count.
    const auto since = Log::LastSequence();
    dialog->HandleButtonClick(buttons[0]);
    // The number steps one past the last level; it is no playable level at this point.
    EXPECT_EQ(LevelManager::levelNo, LevelManager::numberOfLevels + 1);
    bool loaded = false;
    for (auto& line : Log::Since(since))
        loaded |= line.text.find("GameWonScene") != std::string::npos;
    EXPECT_TRUE(loaded);
}

}  // namespace

namespace {

// The next play under the same screen starts clean: the dialog no longer counts as visible
// (so the game can be paused and the keys of the screen behind work) and the game plays.
TEST_F(Results, ContinueAndRestartClearTheVisibleFlagsAndPlayAgain) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(buttons[button]->name());
        // Continue leaves the number at 2, so each round has to set it back.
        LevelManager::levelNo = 1;
        GameEventManager::TriggerGameOverWin();
        // The first round used its click, yet the one in the second round acts: a new showing
        // accepts a click again.
        Play(40, 0, 2);
        ASSERT_TRUE(dialog->IsVisible());
        ASSERT_EQ(GenericDialogController::currentlyVisibleDialog.get(), dialog);
        Advance(1.0 + 1.6 + 0.25 + 1.3);
        dialog->HandleButtonClick(buttons[button]);
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_FALSE(GenericDialogController::isDialogVisible);
        EXPECT_EQ(GenericDialogController::currentlyVisibleDialog.get(), nullptr);
        EXPECT_EQ(GameEventManager::state, GameEventManager::GameStatePlaying);
        EXPECT_EQ(LevelManager::levelNo, button == 0 ? 2 : 1);
    }
}

}  // namespace

namespace {

// The burst behind the stars follows its star: hidden with it, fading in once it is drawn (on
// the real clock, so also while the game is paused) and turning, then out again.
TEST_F(Results, TheShineFadesInWithItsStarTurnsAndFadesOutWhenTheStarIsHidden) {
    world.BeginCreation();
    GameObject* star = world.CreateGameObject("Star");
    SpriteRenderer* starSprite = star->AddComponent<SpriteRenderer>();
    GameObject* shineObject = world.CreateGameObject("Shine");
    SpriteRenderer* shineSprite = shineObject->AddComponent<SpriteRenderer>();
    ShineBurst* shine = shineObject->AddComponent<ShineBurst>();
    shine->showWith = star;
    world.EndCreation();
    // The star's object stays active and only its renderer is off, so the shine has to follow the
    // renderer.
    starSprite->SetEnabled(false);
    Advance(0.5);
    EXPECT_EQ(shine->alpha, 0);
    EXPECT_FALSE(shineSprite->enabled());
    starSprite->SetEnabled(true);
    // Stops the game clock while the frames keep coming. A fade driven by scaled time would stay
    // at 0 here.
    Time::SetTimeScale(0);
    Advance(0.5);
    EXPECT_EQ(shine->alpha, 1);
    EXPECT_TRUE(shineSprite->enabled());
    EXPECT_NEAR(shineSprite->color.a, shine->maxAlpha, 1e-5);
    EXPECT_GT(shineObject->transform().eulerAngles().z, 5);
    // The time scale is shared and TearDown has no line for it, so it is put back here.
    Time::SetTimeScale(1);
    starSprite->SetEnabled(false);
    Advance(0.5);
    EXPECT_EQ(shine->alpha, 0);
    EXPECT_FALSE(shineSprite->enabled());
}

}  // namespace
