// The smaller menu screens on their real scenes, headless: the keys that lead back, the level
// list's locks and scores from the stored progress, a level tile's number and presses, the
// list following the key focus, the help pages' spacing and TV wording, the card-set screen's
// interstitial on every third visit and its pick; and the win-rate texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/device.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "selectscreens/select_screens.h"
#include "ui/button_controller.h"
#include "ui/button_handler.h"
#include "ui/dialog.h"
#include "ui/planes.h"
#include "ui/screen_controller.h"
#include "ui/toggle_button.h"
#include "unit/screen_fixture.h"

namespace {

using namespace engine;
using namespace windshot;

using RecordingAds = screentest::RecordingRouting;

// Fixture for the menu screens. Each test has its own world, but the preferences, level progress,
// input, screen, asset roots, ad routing and device model are process-wide, so both SetUp and
// TearDown reset shared state; a new test that changes another global must put it back here as
// well.
class SelectScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterAllTypes();
        Prefs::DeleteAll();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Util::isTouchDetected = false;
        InstallUtilBackends();
        Input::Reset();
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        // The asset path and the generated root are set before the project is reloaded and the
        // cache cleared, so scenes come from the source tree and not from whatever an earlier test
        // had in place.
        Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
        Application::ClearAssetRoots();
        Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
        ReloadProject();
        ClearAssetCache();
        InstallTweens(world);
        // A back press goes through the loading screen, which loads on in the background;
        // waiting for its reading keeps the next case's scene from being replaced under it.
        InstallSceneManager(world).waitForBackgroundLoads = true;
        // A marker that is no scene name. A test that finds it unchanged knows that no navigation
        // took place.
        LoadingScreenController::nextSceneName = "unset";
    }
    // The world is emptied before its systems are removed and before the globals go back to their
    // defaults, so objects are destroyed while the state they were loaded with still stands.
    void TearDown() override {
        world.Clear();
        world.RemoveSystems();
        SetAdRouting(nullptr);
        Application::ClearAssetRoots();
        Application::SetAssetsPath("assets");
        ReloadProject();
        ClearAssetCache();
        Prefs::DeleteAll();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Util::isTouchDetected = false;
        // Only the TV wording test changes the model; clearing it keeps that choice from reaching
        // later tests.
        Device::SetModel("");
        Input::Reset();
    }
    // Loads a scene at once and runs two frames so that its objects have started before a test
    // looks at them. Load errors are reported before the assertion, so the reason shows next to
    // the failure. The fatal assertion returns from this helper only, not from the test that
    // called it.
    void Load(const std::string& name) {
        std::vector<LoadError> errors;
        bool ok = InstallSceneManager(world).LoadSceneNow(name, &errors);
        screentest::ReportLoadErrors(errors);
        ASSERT_TRUE(ok) << name;
        Frames(2);
    }
    void Frames(int n) { screentest::StepFrames(world, n); }
    void Tap(KeyCode key) { screentest::TapKey(world, key); }
    // Inactive objects are searched too, so a closed dialog or hidden button can be found before
    // it is shown. A null result means that either the object or the component is missing, which
    // is why tests assert on it before use.
    template <class T>
    T* Find(const std::string& path) {
        GameObject* o = world.FindIncludingInactive(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Returns "(none)" when the child or its mesh is missing, so a lost text object can't pass for
    // an empty text, which is what a locked level's score is expected to be.
    std::string Text(GameObject* o, const char* child) {
        Transform* t = o->transform().Find(child);
        auto* mesh = t ? t->gameObject()->GetComponent<TextMesh>() : nullptr;
        return mesh ? mesh->text : "(none)";
    }
    // The button that holds the key focus, read from the controller on the scene's
    // ScreenController object, or null if there is no controller or no active button. Ask again
    // after each key and each Load, since both can change the answer.
    GenericButton* Focus() {
        auto* bc = Find<ButtonController>("ScreenController");
        return bc ? bc->activeButton.get() : nullptr;
    }

    World world;
};

// On the card-set screen the keys part ways: Escape and pad B go one step back to the world
// select, while Home and Menu go straight to the title. In the other scenes listed, each tested
// key leads to the title.
TEST_F(SelectScreens, EscapeHomeMenuAndPadBLeadBack) {
    struct Case {
        const char* scene;
        KeyCode key;
        const char* to;
    };
    const Case cases[] = {
        {"HelpScene", KeyCode::Escape, "TitleScene"},
        {"HelpScene", KeyCode::Home, "TitleScene"},
        {"HelpScene", KeyCode::Menu, "TitleScene"},
        {"HelpScene", KeyCode::JoystickButton1, "TitleScene"},
        {"LevelSelectScene", KeyCode::Escape, "TitleScene"},
        {"LevelSelectScene", KeyCode::Home, "TitleScene"},
        {"LevelSelectScene", KeyCode::Menu, "TitleScene"},
        {"CardSetSelectScene", KeyCode::Escape, "WorldSelectScene"},
        {"CardSetSelectScene", KeyCode::JoystickButton1, "WorldSelectScene"},
        {"CardSetSelectScene", KeyCode::Home, "TitleScene"},
        {"CardSetSelectScene", KeyCode::Menu, "TitleScene"},
        {"WinGameScene", KeyCode::Escape, "TitleScene"},
        {"WinGameScene", KeyCode::JoystickButton1, "TitleScene"},
        {"WinGameScene", KeyCode::Home, "TitleScene"},
        {"GameWonScene", KeyCode::Escape, "TitleScene"},
        {"GameWonScene", KeyCode::Menu, "TitleScene"},
    };
    for (const Case& c : cases) {
        Load(c.scene);
        // The name is static and still holds the previous row's target. Most rows expect
        // TitleScene, so without this reset a dead key would pass on the result of the row before
        // it.
        LoadingScreenController::nextSceneName = "unset";
        Tap(c.key);
        EXPECT_EQ(LoadingScreenController::nextSceneName, c.to)
            << c.scene << " key " << static_cast<int>(c.key);
    }
}

TEST_F(SelectScreens, TheBackButtonsLeadWhereTheirScreenSays) {
    struct Case {
        const char* scene;
        const char* button;
        const char* to;
    };
    const Case cases[] = {
        {"HelpScene", "TitlePlane/BackButton", "TitleScene"},
        {"LevelSelectScene", "LevelScrollingPlaneTopBar/BackButton", "TitleScene"},
        {"CardSetSelectScene", "ScrollingPlaneTopBar/BackButton", "WorldSelectScene"},
        {"WinGameScene", "ScrollingPlaneBottomBar/BackButton", "TitleScene"},
        {"GameWonScene", "ButtonBar/BackButton", "TitleScene"},
    };
    for (const Case& c : cases) {
        Load(c.scene);
        LoadingScreenController::nextSceneName = "unset";
        auto* button = Find<GenericButton>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // Presses the button through its non-touch path, without moving the focus to it first, so
        // a wrong focus order can't spoil this test.
        button->HandleKeyDownFromNonTouch();
        // Gives the press time to turn into a click and the click to name the next scene.
        Frames(10);
        EXPECT_EQ(LoadingScreenController::nextSceneName, c.to) << c.scene;
    }
}

// In these rows the open range reaches two levels past the last beaten one (10 gives 12, 30 gives
// 32), is never shorter than four levels (0 gives 4) and stops at the 70 tiles that exist (70
// gives 70).
TEST_F(SelectScreens, TheLevelListOpensLevelsFromTheStoredProgressAndShowsTheirBestScores) {
    struct Case {
        int beatenUpTo;  // levels 1..beatenUpTo stored as beaten
        int openUpTo;
    };
    const Case cases[] = {{0, 4}, {10, 12}, {30, 32}, {70, 70}};
    for (const Case& c : cases) {
        // Makes the rows independent. Without it a row would also see the beaten levels and scores
        // of the rows before it, and reordering the table could change the results.
        Prefs::DeleteAll();
        for (int n = 1; n <= c.beatenUpTo; ++n)
            LevelManager::SetBeaten(n);
        // The example of levels 1-12 at 100 points: scores are stored for the open levels.
        for (int n = 1; n <= c.openUpTo; ++n)
            LevelManager::SaveIfHighScore(n, 100);
        Load("LevelSelectScene");
        auto tiles = world.FindGameObjectsWithTag("LevelButton");
        // The exact count also guards the loop below, which would check nothing if the tag matched
        // no tile.
        ASSERT_EQ(tiles.size(), 70u);
        for (GameObject* tile : tiles) {
            auto* button = tile->GetComponent<LevelButton>();
            ASSERT_NE(button, nullptr);
            const int n = button->levelNo;
            // One flag drives the lock state, the lock icon and the score text. In the row with 10
            // beaten, level 12 has no icon and shows 100, while level 13 has its icon and an empty
            // score.
            const bool open = n <= c.openUpTo;
            EXPECT_EQ(button->isLocked, !open) << "level " << n << " beaten " << c.beatenUpTo;
            EXPECT_EQ(tile->transform().Find("LockIcon")->gameObject()->activeSelf(), !open) << n;
            EXPECT_EQ(Text(tile, "ScoreText"), open ? "100" : "") << n;
            EXPECT_EQ(Text(tile, "Text"), tile->name) << n;
        }
    }
}

// The whole name must be plain digits. Leading zeros are accepted, so "07" gives 7, but a sign, a
// decimal point or a trailing letter makes the result 0, as does a number too large for a 32-bit
// int. Zero stands outside the list's levels 1 to 70, so it can't be mistaken for a tile.
TEST_F(SelectScreens, ALevelButtonsLevelComesFromItsName) {
    struct Case {
        const char* name;
        int level;
    };
    const Case cases[] = {{"1", 1},   {"12", 12}, {"70", 70}, {"07", 7},  {"", 0},
                          {"abc", 0}, {"1a", 0},  {"-3", 0},  {"4.5", 0}, {"99999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelButton::LevelFromName(c.name), c.level) << '"' << c.name << '"';
}

TEST_F(SelectScreens, AnOpenLevelStartsInItsGameSceneAndALockedOneOpensOnTheSixthPress) {
    // Ten beaten levels open the list up to 12, which makes 12 the last open tile and leaves 25
    // locked.
    for (int n = 1; n <= 10; ++n)
        LevelManager::SetBeaten(n);
    Load("LevelSelectScene");
    auto* open = Find<LevelButton>("LevelScrollingPlane/12");
    ASSERT_NE(open, nullptr);
    open->HandleKeyDownFromNonTouch();
    Frames(10);
    EXPECT_EQ(LevelManager::levelNo, 12);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene2");

    Load("LevelSelectScene");
    // Both values still hold the outcome of level 12. They are reset so that the checks below can
    // only be met by the locked tile.
    LoadingScreenController::nextSceneName = "unset";
    LevelManager::levelNo = -1;
    auto* locked = Find<LevelButton>("LevelScrollingPlane/25");
    auto* dialog = Find<GenericDialogController>("CantPlayLevelDialog");
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The first five presses show the dialog and start nothing. The scene is not reloaded in
    // between, so the presses add up on the same tile and the sixth one gets through.
    for (int press = 1; press <= 5; ++press) {
        locked->HandleKeyDownFromNonTouch();
        Frames(10);
        EXPECT_TRUE(dialog->IsVisible()) << press;
        EXPECT_EQ(LoadingScreenController::nextSceneName, "unset") << press;
        // Enter answers the dialog, not the tile behind it, and the dialog goes.
        Tap(KeyCode::Return);
        // Time for the dialog to finish closing, so the next press meets the tile with nothing in
        // front of it.
        Frames(30);
        EXPECT_FALSE(dialog->IsVisible()) << press;
        EXPECT_EQ(LoadingScreenController::nextSceneName, "unset") << press;
    }
    // The sixth press starts level 25 although the stored progress still ends at 10.
    locked->HandleKeyDownFromNonTouch();
    Frames(10);
    EXPECT_EQ(LevelManager::levelNo, 25);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene3");
}

TEST_F(SelectScreens, KeysWalkTheLevelGridAndTheListFollowsTheFocus) {
    Load("LevelSelectScene");
    ASSERT_NE(Focus(), nullptr);
    EXPECT_EQ(Focus()->name(), "1");
    Tap(KeyCode::RightArrow);
    Frames(6);
    EXPECT_EQ(Focus()->name(), "2");
    Tap(KeyCode::LeftArrow);
    Frames(6);
    EXPECT_EQ(Focus()->name(), "1");
    // Up from the first row leaves the list for the top bar, and Down comes back to the tile the
    // focus left.
    Tap(KeyCode::UpArrow);
    Frames(6);
    EXPECT_EQ(Focus()->name(), "BackButton");
    Tap(KeyCode::DownArrow);
    Frames(6);
    EXPECT_EQ(Focus()->name(), "1");

    // The part of the list left free by the bars: from 3.4, under a top bar 1.6 units deep, down
    // to -3.8, over a bottom bar 1.2 units high, in a view that reaches from 5 to -5.
    const float windowTop = 5 - 1.6f, windowBottom = -5 + 1.2f;
    // The grid has ten columns, so row r begins with level (r - 1) * 10 + 1: row 2 with 11 and row
    // 7, the last, with 61. Going straight down the first column forces the list to scroll, since
    // seven rows must pass through the window.
    for (int row = 2; row <= 7; ++row) {
        Tap(KeyCode::DownArrow);
        // Longer than the six frames used above, because here the list may have to scroll as well
        // as move the focus.
        Frames(15);
        GenericButton* focus = Focus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->name(), std::to_string((row - 1) * 10 + 1));
        float y = focus->transform().position().y;
        EXPECT_LT(y, windowTop) << focus->name();
        EXPECT_GT(y, windowBottom) << focus->name();
        EXPECT_TRUE(focus->highlighter->activeSelf()) << focus->name();
    }
}

TEST_F(SelectScreens, HelpPagesStandFartherApartThanTheWidestViewAndSwipeByKeys) {
    // The size is set before the load so that the scene lays its pages out for this wide view.
    Screen::SetSize(2340, 1080);
    Screen::SetSafeArea({80, 0, 2260, 1080});
    Load("HelpScene");
    auto* pages = Find<SwipingPlane>("HelpScrollingPlane");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->itemCount(), 5);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // Half the view's width in world units, taken from the full 2340 pixels and not the 2260 of
    // the safe area, because a neighbouring page would show in the margin too. With an
    // orthographic size of 5 this is about 10.8, so a neighbour's centre would have to lie more
    // than 15.6 units away.
    const float halfView = camera->orthographicSize * 2340.0f / 1080.0f;
    // At each step the page with the same index must be centred and the other four out of sight;
    // the Right key at the end of the pass brings in the next page.
    for (int step = 0; step < 5; ++step) {
        Frames(45);  // the page tween settles
        for (int i = 0; i < pages->itemCount(); ++i) {
            GameObject* page = pages->GetItemAtIndex(i);
            const float x = page->transform().position().x;
            if (i == step) {
                EXPECT_NEAR(x, 0, 0.05f) << "page " << i + 1;
                continue;
            }
            // No part of a neighbouring panel (about 4.7 units each side) shows at the edge.
            EXPECT_GT(std::fabs(x) - 4.8f, halfView) << "page " << i + 1 << " at step " << step;
        }
        Tap(KeyCode::RightArrow);
    }
}

TEST_F(SelectScreens, HelpPagesUseTheirTvWordingOnATvBox) {
    for (const char* model : {"AFTB", "Linux desktop"}) {
        // The model is set before the load, so the pages start up with it already in place.
        Device::SetModel(model);
        Load("HelpScene");
        // The expected wording follows Util::isTV() for the model just set. On each page exactly
        // one of the two children, TV or NonTV, is to be active.
        const bool tv = Util::isTV();
        auto* pages = Find<SwipingPlane>("HelpScrollingPlane");
        ASSERT_NE(pages, nullptr);
        for (int i = 0; i < pages->itemCount(); ++i) {
            GameObject* page = pages->GetItemAtIndex(i);
            EXPECT_EQ(page->transform().Find("TV")->gameObject()->activeSelf(), tv) << model;
            EXPECT_EQ(page->transform().Find("NonTV")->gameObject()->activeSelf(), !tv) << model;
        }
        // Neither object is shown on either model. The lookup must include inactive objects,
        // because hidden is just what they should be.
        EXPECT_FALSE(world.FindIncludingInactive("ThanksButton")->activeSelf());
        EXPECT_FALSE(world.FindIncludingInactive("ThanksDialog")->activeSelf());
    }
}

TEST_F(SelectScreens, EveryThirdVisitOfTheCardSetScreenForcesAnInterstitial) {
    auto ads = std::make_shared<RecordingAds>();
    SetAdRouting(ads);
    // The visit counter is static and outlives scenes and tests. Starting from zero makes visit 3
    // the first multiple of three here.
    CardSetSelectScreenController::numberOfTimesThisScreenHasBeenVisited = 0;
    for (int visit = 1; visit <= 7; ++visit) {
        // Drops the requests of the last visit, so front() belongs to the load that follows.
        ads->interstitials.clear();
        Load("CardSetSelectScene");
        // An entry is true when the interstitial was forced. A visit may record nothing or an
        // unforced request and still count as not forced, so the first entry's value is checked
        // and not merely that one exists. Of the seven visits, 3 and 6 are forced.
        const bool forced = !ads->interstitials.empty() && ads->interstitials.front();
        EXPECT_EQ(forced, visit % 3 == 0) << "visit " << visit;
    }
    EXPECT_EQ(CardSetSelectScreenController::numberOfTimesThisScreenHasBeenVisited, 7);
}

TEST_F(SelectScreens, ACardSetPickIsStoredAndLeadsToTheFirstLevelScene) {
    // Stored before the load so that the screen opens with the option off; with nothing stored it
    // opens on, as TheRandomOptionIsOnWhenNothingIsStored checks.
    Prefs::SetInt("shouldDoRandomAlgorithm", 0);
    Load("CardSetSelectScene");
    EXPECT_FALSE(LevelManager::shouldDoRandomAlgorithm);
    EXPECT_FALSE(LevelManager::hasSkippedRightToTheGameScreen);
    auto* toggle = Find<ToggleButton>("ScrollingPlane/RandomToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->IsOn());
    // The switch is the option, stored as soon as it flips.
    toggle->HandleKeyDownFromNonTouch();
    Frames(1);
    EXPECT_TRUE(LevelManager::shouldDoRandomAlgorithm);
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Prefs::GetInt("shouldDoRandomAlgorithm", -1), 1);

    auto* meadow = Find<CardSetButton>("ScrollingPlane/Level Buttons/Meadow");
    ASSERT_NE(meadow, nullptr);
    EXPECT_FALSE(meadow->selectedStateLayer->activeSelf());
    meadow->HandleKeyDownFromNonTouch();
    Frames(10);
    EXPECT_EQ(LevelManager::cardSetName, "Meadow");
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene1");
    // One key press must count as a single click, even after the ten frames that carried it
    // through.
    EXPECT_EQ(meadow->clickCount, 1);
}

// SetUp has deleted the preferences, so this covers the default; the static flag and the switch on
// screen must agree on it.
TEST_F(SelectScreens, TheRandomOptionIsOnWhenNothingIsStored) {
    Load("CardSetSelectScene");
    EXPECT_TRUE(LevelManager::shouldDoRandomAlgorithm);
    EXPECT_TRUE(Find<ToggleButton>("ScrollingPlane/RandomToggle")->IsOn());
}

TEST_F(SelectScreens, BarsLieAgainstTheScreenEdgesAtEverySize) {
    // A 16:9, a wider and a 4:3 screen. The expected heights are the same for all three because
    // the view stays 10 units high and only its width changes.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}, std::pair{1024, 768}}) {
        Screen::SetSize(w, h);
        Screen::SetSafeArea({0, 0, static_cast<float>(w), static_cast<float>(h)});
        Load("LevelSelectScene");
        GameObject* top = world.Find("LevelScrollingPlaneTopBar");
        GameObject* bottom = world.Find("LevelScrollingPlaneBottomBar");
        GameObject* list = world.Find("LevelScrollingPlane");
        EXPECT_NEAR(top->transform().position().y, 5, 1e-3) << w;
        // The bottom bar's position is its centre, so it rests 0.6, half its height of 1.2, above
        // the lower edge at -5. The top bar's position is compared with the edge itself.
        EXPECT_NEAR(bottom->transform().position().y, -5 + 0.6f, 1e-3) << w;
        // The list's top edge meets the top bar's lower edge.
        auto* box = list->GetComponent<BoxCollider>();
        EXPECT_NEAR(list->transform().position().y + box->size.y / 2, 5 - 1.6f, 1e-3) << w;
    }
}

TEST_F(SelectScreens, TheLevelListOpensAtItsTopWhateverTheWorldSelectSaved) {
    // Another list's saved scroll position, put in place before the load. If this screen took it
    // up, the list would stand away from its top.
    Prefs::SetFloat(ScrollingPlane::SCROLL_POSITION_KEY, 4.5f);
    Load("LevelSelectScene");
    GameObject* list = world.Find("LevelScrollingPlane");
    // Taken after the two frames of Load. The next 30 frames show that nothing moves the list
    // later, and the last check that this resting place is really the top, with the box's upper
    // edge at 3.4.
    const float rest = list->transform().position().y;
    Frames(30);
    EXPECT_NEAR(list->transform().position().y, rest, 1e-4);
    auto* box = list->GetComponent<BoxCollider>();
    EXPECT_NEAR(rest + box->size.y / 2, 5 - 1.6f, 1e-3);
}

// The percentage is rounded to the nearest whole number with halves going up: 2 of 3 is 66.7 and
// gives 67, 1 of 8 is 12.5 and gives 13. No plays gives two empty texts and so avoids a division
// by zero, and a single play uses the singular.
TEST_F(SelectScreens, WinRateTexts) {
    struct Case {
        int wins, plays;
        const char* ratio;
        const char* percent;
    };
    const Case cases[] = {{0, 0, "", ""},
                          {1, 1, "1 PLAY", "WIN RATE:100%"},
                          {2, 3, "3 PLAYS", "WIN RATE:67%"},
                          {0, 5, "5 PLAYS", "WIN RATE:0%"},
                          {1, 8, "8 PLAYS", "WIN RATE:13%"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DifficultyButton::RatioText(c.plays), c.ratio) << c.wins << "/" << c.plays;
        EXPECT_EQ(DifficultyButton::PercentText(c.wins, c.plays), c.percent)
            << c.wins << "/" << c.plays;
    }
}

TEST_F(SelectScreens, ADifficultyButtonShowsTheStoredWinRateOfItsLevel) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("Hard");
    // The children start with a text of their own, so the checks prove that UpdateWinRate replaced
    // it.
    for (const char* child : {"RatioText", "PercentText"})
        world.CreateGameObject(child, &o->transform())->AddComponent<TextMesh>()->text = "old";
    auto* button = o->AddComponent<DifficultyButton>();
    button->difficultyLevel = 5;
    world.EndCreation();
    // The progress store counts the plays of a level as its losses plus one.
    button->UpdateWinRate();
    EXPECT_EQ(Text(o, "RatioText"), "1 PLAY");
    EXPECT_EQ(Text(o, "PercentText"), "WIN RATE:0%");
    LevelManager::AddWinningGame(5);
    LevelManager::AddLosingGame(5);
    LevelManager::AddLosingGame(5);
    // A loss on another level, which must not count here. Level 5 has one win and two losses, so 2
    // + 1 = 3 plays and 33%; with this loss mixed in it would be 4 plays and 25%.
    LevelManager::AddLosingGame(4);
    button->UpdateWinRate();
    EXPECT_EQ(Text(o, "RatioText"), "3 PLAYS");
    EXPECT_EQ(Text(o, "PercentText"), "WIN RATE:33%");
}

// Uses the pointer path, with a frame between down and up, where the other tile tests use the key
// path. Three presses stay below the six that would open the level, so the dialog is expected each
// time.
TEST_F(SelectScreens, ATileInTheListCanBePressedAgainLater) {
    Load("LevelSelectScene");
    auto* locked = Find<LevelButton>("LevelScrollingPlane/30");
    auto* dialog = Find<GenericDialogController>("CantPlayLevelDialog");
    ASSERT_NE(locked, nullptr);
    for (int press = 1; press <= 3; ++press) {
        locked->OnPointerDown();
        Frames(1);
        locked->OnPointerUp();
        Frames(10);
        EXPECT_TRUE(dialog->IsVisible()) << "press " << press;
        EXPECT_EQ(locked->clickCount, press);
        // Closes the dialog directly, without a key that could also reach the tile.
        dialog->Show(false, false);
        Frames(120);  // long past the time a press counts as a click
    }
}

TEST_F(SelectScreens, TheGameWonScreenCountsTheWholeGamesStarsAndPoints) {
    for (int n = 1; n <= 70; ++n) {
        // Scores and stars vary from level to level, so a total built from one level's value times
        // 70 would not match. The points come to 70 * 40 + 210 = 3010 and the stars to 105.
        LevelManager::SaveIfHighScore(n, 40 + n % 7);
        LevelManager::SetNumberOfStars(n, n % 4);
    }
    int points = 0, stars = 0;
    for (int n = 1; n <= 70; ++n) {
        points += 40 + n % 7;
        stars += n % 4;
    }
    Load("GameWonScene");
    GameObject* screen = world.Find("ScreenController");
    auto* starsText = world.Find("TotalStarsText")->GetComponent<TextMesh>();
    auto* pointsText = world.Find("PointsText")->GetComponent<TextMesh>();
    // The 210 is three stars for each of the 70 levels. This text is complete right after the
    // load, while the points count up.
    EXPECT_EQ(starsText->text, std::to_string(stars) + " / 210 stars");
    Frames(10);
    EXPECT_NE(pointsText->text, std::to_string(points) + " points");  // still counting
    // With the frames before it, about a hundred since the load, by which time the counter must
    // stand on the exact total.
    Frames(90);
    EXPECT_EQ(pointsText->text, std::to_string(points) + " points");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Focus()->name(), "BackButton");
    Tap(KeyCode::RightArrow);
    Frames(6);
    EXPECT_EQ(Focus()->name(), "QuitButton");
}

// Reports the clicks it hears.
class ClickCounter : public IButtonHandler {
  public:
    int clicks = 0;
    void HandleButtonClick(GenericButton*) override { ++clicks; }
};

TEST_F(SelectScreens, AnInfoButtonReportsItsClickOnceItHasZoomed) {
    // The button is built by hand with just the two children and the handler this test looks at,
    // so no scene or screen controller takes part.
    world.BeginCreation();
    auto* handler = world.CreateGameObject("Handler")->AddComponent<ClickCounter>();
    GameObject* o = world.CreateGameObject("InfoButton");
    world.CreateGameObject("DownState", &o->transform());
    world.CreateGameObject("Highlighter", &o->transform());
    auto* button = o->AddComponent<InfoButton>();
    button->mController = handler;
    world.EndCreation();
    Frames(1);
    button->OnPointerDown();
    // DownState stays hidden even while the button is held down.
    EXPECT_FALSE(o->transform().Find("DownState")->gameObject()->activeSelf());
    button->OnPointerUp();
    Frames(2);
    EXPECT_EQ(handler->clicks, 0);  // the rubber delay, then 0.15 s
    // Stepping in two parts pins the order: no click just after the release, exactly one once the
    // zoom is over.
    Frames(10);
    EXPECT_EQ(handler->clicks, 1);
    EXPECT_TRUE(o->transform().Find("Highlighter")->gameObject()->activeSelf());
}

}  // namespace
