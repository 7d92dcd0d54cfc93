// The world select on the real scene, headless: what the level buttons show for stored
// progress, buying a level with carrots, the sixth tap, the page buttons at the ends, the
// saved scroll position, keys across pages, and leaving.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/admob_controller.h"
#include "app/modules.h"
#include "engine/ads/ads.h"
#include "engine/anim/animation.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_manager.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "ui/button_controller.h"
#include "ui/dialog.h"
#include "unit/screen_fixture.h"
#include "worlds/world_select.h"

namespace {

using namespace engine;
using namespace windshot;
namespace fs = std::filesystem;

// Runs the real select scene in a World of its own for each test, with every module installed.
// SetUp points the assets at the source tree plus a temporary folder, Load brings the scene in and
// looks up its screen and plane, and the helpers then feed Input and step frames as a player
// would. Preferences, input, ad and level state are static and outlive the World, so both SetUp
// and TearDown clear them; a new static that the screen writes needs the same.
class WorldSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterAllTypes();
        Prefs::DeleteAll();
        Input::Reset();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Util::isTouchDetected = false;
        // Launch tests read this static back, and TearDown leaves it alone, so each test starts it
        // from a known name here.
        LoadingScreenController::nextSceneName = "GameScene1";
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        // A stand-in for the loading scene, so a launch is seen as the scene it loads.
        extra = fs::temp_directory_path() / ("windshot-worlds-" + std::to_string(::getpid()));
        // The folder name carries the process id, so test processes running at the same time do
        // not delete each other's loading scene.
        fs::create_directories(extra / "scenes");
        std::ofstream(extra / "scenes" / "LoadingScene.yaml") << "objects:\n  - name: Loading\n";
        Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
        Application::ClearAssetRoots();
        Application::AddAssetRoot(extra.string());
        Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
        // Reloaded only after the roots are set, so that neither the project nor the cache keeps
        // what an earlier test read from other folders.
        ReloadProject();
        ClearAssetCache();
        // Ad state is cleared before the modules go in, so they start without an ad left open by
        // the test before.
        AdNetwork::ResetForTesting();
        AdMobController::ResetForTesting();
        AdsController::isAdVisible = false;
        ModuleOptions options;
        InstallModules(world, options);
    }
    void TearDown() override {
        // Objects go first, while the systems they were created with still exist; only then are
        // the systems removed.
        world.Clear();
        world.RemoveSystems();
        AdNetwork::ResetForTesting();
        AdMobController::ResetForTesting();
        AdsController::isAdVisible = false;
        // The roots are dropped and the project reloaded before the temporary folder is deleted,
        // so nothing still points into it.
        Application::ClearAssetRoots();
        Application::SetAssetsPath("assets");
        ReloadProject();
        ClearAssetCache();
        Prefs::DeleteAll();
        Input::Reset();
        LevelManager::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Util::isTouchDetected = false;
        // With an error code remove_all reports a failure instead of throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code ec;
        fs::remove_all(extra, ec);
    }
    // Replaces the running scene, so screen, plane and any button fetched earlier must not be used
    // after another call. The asserts end only this function, not the calling test. The visit
    // counter goes back to zero unless the caller passes false to count visits on.
    void Load(bool firstVisit = true) {
        // Every third visit in a run shows an interstitial, which takes the keys.
        if (firstVisit) WorldSelectScreenController::numberOfTimesThisScreenHasBeenVisited = 0;
        std::vector<LoadError> errors;
        bool ok = world.GetSystem<SceneManagerSystem>()->LoadSceneNow("WorldSelectScene", &errors);
        screentest::ReportLoadErrors(errors);
        ASSERT_TRUE(ok);
        Advance(0.1);
        screen = world.Find("ScreenController")->GetComponent<WorldSelectScreenController>();
        plane = world.Find("WorldScrollingPlane")->GetComponent<WorldSelectSwipingPlane>();
        ASSERT_TRUE(screen && plane);
    }
    void Frame() { screentest::StepFrames(world, 1); }
    // Steps whole frames, counting each as 1/30 s, and rounds up: 0.25 s takes 8 frames. The 1e-9
    // keeps rounding in the sum from adding a frame when the time is an exact number of them, such
    // as 3 for 0.1 s.
    void Advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 30)
            Frame();
    }
    void TapKey(KeyCode key) { screentest::TapKey(world, key); }
    // A click of the mouse on a world point, held for one frame.
    void ClickAt(const Vector3& at) {
        Camera* camera = Camera::main();
        ASSERT_TRUE(camera);
        Vector3 s = camera->WorldToScreenPoint(at);
        // The move, the press and the release each get a frame of their own; fed together, the
        // scene would never see the button down at the new place.
        Input::FeedPointer({s.x, s.y});
        Frame();
        Input::FeedMouseButton(0, true);
        Frame();
        Input::FeedMouseButton(0, false);
        Frame();
    }
    // Drags the mouse from one world point to another over `frames` frames, then lets go.
    void Drag(const Vector3& from, const Vector3& to, int frames) {
        Camera* camera = Camera::main();
        ASSERT_TRUE(camera);
        auto at = [&](const Vector3& w) {
            Vector3 s = camera->WorldToScreenPoint(w);
            Input::FeedPointer({s.x, s.y});
        };
        at(from);
        Frame();
        Input::FeedMouseButton(0, true);
        Frame();
        for (int i = 1; i <= frames; ++i) {
            // Starts at i = 1 because the pointer already rests on the start point, and ends
            // exactly on the target. A drag of 5 units over 8 frames moves 0.625 units a frame.
            // The cast keeps i / frames from being an integer division, which would give 0 until
            // the last step.
            at(from + (to - from) * (static_cast<float>(i) / frames));
            Frame();
        }
        Input::FeedMouseButton(0, false);
        Frame();
    }
    WorldButton* Button(int level) { return plane->GetLevelButton(level); }
    // Follows a slash-separated path down from the button by the names of direct children, and
    // gives null as soon as a part is not found. If several children share a name, the last one
    // wins. Hidden children are found too, which the lock and star checks rely on.
    GameObject* Child(WorldButton* b, const std::string& path) {
        GameObject* at = b->gameObject();
        std::size_t from = 0;
        while (at) {
            // For "Stars/EndLevelStar2" the first round cuts out "Stars" and moves on to index 6.
            // The second finds no slash, so the length passed to substr is huge and is clipped to
            // the end of the string.
            std::size_t slash = path.find('/', from);
            std::string part = path.substr(from, slash - from);
            GameObject* next = nullptr;
            for (Transform* c : at->transform().children())
                if (c->gameObject()->name == part) next = c->gameObject();
            at = next;
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return at;
    }
    // A missing object gives a marker text, so a comparison fails with a readable message instead
    // of crashing. An object that is found must have a TextMesh.
    std::string Text(WorldButton* b, const std::string& path) {
        GameObject* o = Child(b, path);
        return o ? o->GetComponent<TextMesh>()->text : "(missing)";
    }
    // Reads the object's own flag, not its parents', and counts a missing object as hidden. A
    // check for false therefore does not prove that the object exists.
    bool Shown(WorldButton* b, const std::string& path) {
        GameObject* o = Child(b, path);
        return o && o->activeSelf();
    }
    // Enter on a level button: the press goes through the zoom to the tap decision.
    void Tap(int level) {
        // The decision falls 0.25 s after the press, so after these 0.3 s the caller can check its
        // outcome at once.
        Button(level)->HandleKeyDownFromNonTouch();
        Advance(0.3);
    }
    // Every way out of the screen passes through the loading scene, so this is also true when
    // leaving for the title. Where the player really goes is in
    // LoadingScreenController::nextSceneName.
    bool Launched() const {
        return world.GetSystem<SceneManagerSystem>()->activeSceneName() == "LoadingScene";
    }
    // Looks among inactive objects as well, because the notice is switched off while it is closed.
    GenericDialogController* Notice() {
        return world.FindIncludingInactive("CantPlayLevelDialog")
            ->GetComponent<GenericDialogController>();
    }
    GenericButton* Focus() { return screen->buttonController->activeButton.get(); }

    fs::path extra;
    World world;
    // Both point into the loaded scene and are owned by the world; they last until the next Load
    // or TearDown.
    WorldSelectScreenController* screen = nullptr;
    WorldSelectSwipingPlane* plane = nullptr;
};

TEST_F(WorldSelect, EachButtonShowsItsStoredProgress) {
    LevelManager::SaveIfHighScore(1, 55);
    LevelManager::SetNumberOfStars(1, 3);
    LevelManager::SetBeaten(1);
    LevelManager::SetUnlocked(2);
    LevelManager::SaveIfHighScore(2, 17);
    LevelManager::SetNumberOfStars(2, 1);
    LevelManager::SetUnlocked(12);
    LevelManager::SetBeaten(12);
    LevelManager::SetNumberOfStars(12, 2);
    LevelManager::SaveIfHighScore(12, 33);
    LevelManager::SetBeaten(40);           // beaten but never unlocked: still locked
    Prefs::SetInt("level1isUnlocked", 0);  // level 1 is open whatever the store says
    Load();
    struct Case {
        int level;
        bool locked, check;
        int stars;
        std::string number, score;
    };
    // The check icon follows beaten and the lock follows unlocked, independently: level 40 shows
    // both. A locked level shows neither its number nor a score, and level 12 covers a button
    // beyond the first page.
    const std::vector<Case> cases = {
        {1, false, true, 3, "1", "55"}, {2, false, false, 1, "2", "17"},
        {3, true, false, 0, "", ""},    {12, false, true, 2, "12", "33"},
        {40, true, true, 0, "", ""},    {70, true, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        WorldButton* b = Button(c.level);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->levelNo, c.level);
        EXPECT_EQ(b->isLocked, c.locked);
        EXPECT_EQ(Shown(b, "LockIcon"), c.locked);
        EXPECT_EQ(Shown(b, "CheckIcon"), c.check);
        // There is one object for each star count, not one for each star: 2 stars show
        // EndLevelStar2 alone, and 0 stars show none.
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(Shown(b, "Stars/EndLevelStar" + std::to_string(s)), s == c.stars) << s;
        EXPECT_EQ(Text(b, "Text"), c.number);
        EXPECT_EQ(Text(b, "ScoreText"), c.score);
        if (c.locked) {
            EXPECT_EQ(Text(b, "LockIcon/Price/Text"),
                      std::to_string(LevelManager::GetCoinsRequirement(c.level)));
        }
    }
    // Seven pages of ten, each button tagged and named by its level.
    EXPECT_EQ(screen->pageCount, 7);
    EXPECT_EQ(screen->levelButtons.size(), 70u);
    EXPECT_EQ(screen->GetLevelButton(37), Button(37)->gameObject());
}

TEST_F(WorldSelect, ALockedLevelIsBoughtOnlyWithItsPriceAndABeatenPredecessor) {
    struct Case {
        const char* what;
        bool previousBeaten;
        int coins;
        bool bought;
    };
    const std::vector<Case> cases = {
        {"5 carrots buy level 2", true, 5, true},
        {"4 carrots are short of 5", true, 4, false},
        {"level 1 not beaten", false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store. The level number is static and not part of that
        // store, so it is reset separately; otherwise the 2 from the first case would still be
        // there.
        Prefs::DeleteAll();
        LevelManager::levelNo = -1;
        if (c.previousBeaten) LevelManager::SetBeaten(1);
        LevelManager::SetAvailableCoins(c.coins);
        // Loaded after the store is filled, so that the buttons come up with this case's progress
        // and carrots.
        Load();
        WorldButton* two = Button(2);
        Tap(2);
        if (c.bought) {
            EXPECT_EQ(LevelManager::GetAvailableCoins(), c.coins - 5);
            EXPECT_FALSE(two->isLocked);
            EXPECT_EQ(Prefs::GetInt("level2isUnlocked"), 1);
            EXPECT_EQ(Prefs::GetInt("lastUnlockedLevelNumber"), 2);
            EXPECT_EQ(LevelManager::levelNo, 2);
            auto* lock = Child(two, "LockIcon")->GetComponent<Animator>();
            EXPECT_FALSE(lock->GetBool("locked"));
            EXPECT_TRUE(lock->IsInState("Opening"));
            EXPECT_TRUE(two->unlockingSequenceParticleSystem->isPlaying());
            EXPECT_TRUE(two->unlockSound) << "the build makes sounds/unlock.wav";
            EXPECT_EQ(Text(two, "Text"), "2");
            EXPECT_FALSE(GenericDialogController::isDialogVisible);
            Tap(1);  // on its way: another tap changes nothing
            EXPECT_EQ(LevelManager::levelNo, 2);
            EXPECT_EQ(Button(1)->clickCount, 0);
            // The two taps took 0.6 s, so these checks fall at 2.1 s and 2.4 s after the first
            // press. The launch must come 1.85 to 2.15 s after the decision, which leaves the lock
            // time to open; a level that needs no purchase starts within 0.7 s of the press.
            Advance(1.5);  // the decision came 0.25 s after the first press
            EXPECT_FALSE(Launched());
            Advance(0.3);
            EXPECT_TRUE(Launched());
            EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene1");
        } else {
            EXPECT_EQ(GenericDialogController::currentlyVisibleDialog.get(), Notice());
            EXPECT_EQ(LevelManager::clickedLevelButtonNumber, 2);
            // Longer than the 2.4 s in which a bought level starts, so no launch here means a
            // refusal and not just a delay.
            Advance(3);
            EXPECT_FALSE(Launched());
            EXPECT_EQ(LevelManager::GetAvailableCoins(), c.coins);
            EXPECT_TRUE(two->isLocked);
            // Checks that the key is absent, not merely 0: a refused purchase must write nothing.
            EXPECT_FALSE(Prefs::HasKey("level2isUnlocked"));
            EXPECT_TRUE(Shown(two, "LockIcon"));
            // OK (by Enter) or the close button (by a click) closes the notice by itself.
            if (c.previousBeaten) {
                TapKey(KeyCode::Return);
            } else {
                ClickAt(world.Find("CantPlayLevelDialog/CloseButton")->transform().position());
            }
            Advance(0.7);
            EXPECT_FALSE(GenericDialogController::isDialogVisible);
            EXPECT_FALSE(Notice()->gameObject()->activeSelf());
        }
    }
}

// Level 1 is open even in an empty store, so no progress is set up. This goes through the touch
// input and hit detection, which Tap skips by calling the button directly.
TEST_F(WorldSelect, AFingerTapOnAnOpenLevelStartsIt) {
    Load();
    Camera* camera = Camera::main();
    Vector3 at = camera->WorldToScreenPoint(Button(1)->transform().position());
    Input::FeedTouch(0, TouchPhase::Began, {at.x, at.y});
    Frame();
    Input::FeedTouch(0, TouchPhase::Ended, {at.x, at.y});
    Frame();
    EXPECT_TRUE(Util::isTouchDetected);  // the key focus hides
    Advance(0.7);
    EXPECT_TRUE(Launched());
    EXPECT_EQ(LevelManager::levelNo, 1);
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene1");
}

TEST_F(WorldSelect, TheSixthTapOnALockedLevelOpensItAndEverythingBefore) {
    Load();
    // Taps while an ad is on screen are neither acted on nor counted.
    AdsController::isAdVisible = true;
    for (int tap = 0; tap < 6; ++tap)
        Tap(5);
    EXPECT_EQ(Button(5)->clickCount, 0);
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
    AdsController::isAdVisible = false;
    for (int tap = 1; tap <= 5; ++tap) {
        SCOPED_TRACE("tap " + std::to_string(tap));
        Tap(5);
        EXPECT_TRUE(GenericDialogController::isDialogVisible);
        // Closed after every tap, so that the next round's check can only be met by a notice which
        // that round's tap raised.
        Notice()->Show(false, false);
        Advance(0.6);
        EXPECT_FALSE(Launched());
    }
    // The store holds no carrots and no beaten level, so the count of taps alone must open the
    // level.
    Tap(5);
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
    EXPECT_EQ(LevelManager::levelNo, 5);
    // Earlier levels become both unlocked and beaten, the tapped one only unlocked, and the one
    // after it stays shut. The bounds matter: marking level 5 as beaten would make level 6
    // purchasable.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(LevelManager::IsUnlocked(n)) << n;
        EXPECT_TRUE(LevelManager::IsBeaten(n)) << n;
    }
    EXPECT_TRUE(LevelManager::IsUnlocked(5));
    EXPECT_FALSE(LevelManager::IsBeaten(5));
    EXPECT_FALSE(LevelManager::IsUnlocked(6));
    // Together with the tap this makes 0.7 s, so this way of opening a level does not wait for the
    // lock as a purchase does.
    Advance(0.4);
    EXPECT_TRUE(Launched());
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene1");
}

TEST_F(WorldSelect, APlayedLevelStartsInItsOwnSceneAndTheScrollIsRestored) {
    // Everything up to 23 is opened so that the tap starts the level without a purchase. With ten
    // levels a page, level 23 is on the third page, which has index 2.
    for (int n = 2; n <= 23; ++n)
        LevelManager::SetUnlocked(n);
    LevelManager::levelNo = 23;
    Load();
    EXPECT_EQ(plane->currentItemIndex, 2);  // opens on the page of the level played last
    GameObject* list = plane->gameObject();
    Vector3 p = list->transform().localPosition();
    const float scrolled = p.y + 0.8f;
    // Moved by hand right before the tap. The stored value is compared with this one, so the
    // position must be saved before the list springs back.
    list->transform().SetLocalPosition({p.x, scrolled, p.z});
    Tap(23);
    Advance(0.4);
    ASSERT_TRUE(Launched());
    // Levels 1, 2 and 5 start GameScene1 in the other tests, so this shows that the scene depends
    // on the level.
    EXPECT_EQ(LoadingScreenController::nextSceneName, "GameScene3");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("lastWorldSelectScrollYPos"), scrolled);

    // Restored; a list shorter than its window then settles back at its top.
    Load();
    Advance(0.5);
    EXPECT_NEAR(plane->transform().localPosition().y, scrolled, 1e-3);
    Advance(4);  // the top banner came meanwhile and the row rests under it
    EXPECT_NEAR(plane->transform().localPosition().y, screen->worldScrollingPanel->v3TopPos.y,
                0.01);

    // Saved lower than the row now rests, as under a taller banner: back up too.
    const float low = screen->worldScrollingPanel->v3TopPos.y - 1.6f;
    Prefs::SetFloat("lastWorldSelectScrollYPos", low);
    Load();
    Advance(0.5);
    EXPECT_NEAR(plane->transform().localPosition().y, low, 1e-3);
    Advance(4);
    EXPECT_NEAR(plane->transform().localPosition().y, screen->worldScrollingPanel->v3TopPos.y,
                0.01);
}

TEST_F(WorldSelect, PageButtonsStopAtTheEndsAndDotsGoToTheirPage) {
    Load();
    struct Case {
        int from;
        const char* button;
        int to;
    };
    // Pages count from 0 here, while the dots are named from 1: Dot5 leads to index 4. The first
    // two cases press a button that has no page left to go to.
    const std::vector<Case> cases = {{6, "NextButton", 6}, {0, "PrevButton", 0},
                                     {2, "NextButton", 3}, {2, "PrevButton", 1},
                                     {0, "Dot5", 4},       {6, "Dot1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from page " + std::to_string(c.from + 1));
        plane->ShowPage(c.from, false);
        Frame();
        // The position is read after the frame above, because the dots hang under the sliding
        // plane and are moved back into place when the page changes.
        ClickAt(world.Find("WorldScrollingPlane/PageDots/" + std::string(c.button))
                    ->transform()
                    .position());
        Advance(0.8);
        EXPECT_EQ(plane->currentItemIndex, c.to);
        // Only the names NextButton and PrevButton contain "Button", so clicks on dots skip this
        // check. The screen's own page number counts from 1, the plane's index from 0.
        if (std::string(c.button).find("Button") != std::string::npos) {
            EXPECT_EQ(screen->activePageNumber, c.to + 1);  // the screen's own buttons
        }
        // Pages lie 24 units apart and the plane moves left to show a later one: index 4 puts it
        // at -96.
        EXPECT_NEAR(plane->transform().localPosition().x, -24.0f * c.to, 1e-3);
        // The dots follow the page and stay where they are on screen.
        GameObject* dots = world.Find("PageDots");
        EXPECT_NEAR(dots->transform().position().x, 0, 1e-3);
        for (int d = 0; d < 7; ++d) {
            // All but one of these markers are inactive, so a plain Find would return null for
            // them.
            GameObject* on = world.FindIncludingInactive("WorldScrollingPlane/PageDots/Dot" +
                                                         std::to_string(d + 1) + "/On");
            EXPECT_EQ(on->activeSelf(), d == c.to) << d;
        }
    }
}

TEST_F(WorldSelect, SwipesTurnPagesAndTheListSpringsBackToItsPlace) {
    Load();
    Advance(2);  // the top banner has come and the row sits under it
    const float top = screen->worldScrollingPanel->v3TopPos.y;
    EXPECT_NEAR(plane->transform().localPosition().y, top, 1e-4);
    // Taken once as a world point, so later drags start at the same place on screen whichever page
    // is showing.
    const Vector3 onTile = Button(3)->transform().position();
    struct Case {
        const char* what;
        Vector3 by;
        int page;
    };
    // A short drag springs back; a long one left brings the next page, right the previous.
    const std::vector<Case> cases = {
        {"short left", {-0.8f, 0, 0}, 0},
        {"long left", {-5, 0, 0}, 1},
        {"long left again", {-5, 0, 0}, 2},
        {"long right", {5, 0, 0}, 1},
        {"up", {0, 1.5f, 0}, 1},
        {"down", {0, -1.5f, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drag(onTile, onTile + c.by, 8);
        // In 4 s, or 120 frames, a gap shrinks to 0.95 to the power of 120, about 0.002 of itself.
        // The 1.5 units of the vertical drags become about 0.003, inside the 0.01 allowed below.
        Advance(4);  // the spring closes a twentieth of the gap per frame
        EXPECT_EQ(plane->currentItemIndex, c.page);
        EXPECT_NEAR(plane->transform().localPosition().x, -24.0f * c.page, 1e-3);
        EXPECT_NEAR(plane->transform().localPosition().y, top, 0.01);
        EXPECT_FALSE(Launched());  // a drag is no tap
    }
    EXPECT_TRUE(Util::isTouchDetected);
    // Find passes over inactive objects, so these two lookups tell which variant of the bar is on
    // after the mouse has been used.
    EXPECT_TRUE(world.Find("WorldScrollingPlaneBottomBar/NonTV"));
    EXPECT_FALSE(world.Find("WorldScrollingPlaneBottomBar/TV"));
}

TEST_F(WorldSelect, ArrowsWalkTheButtonsAcrossPagesAndBack) {
    Load();
    ASSERT_EQ(Focus(), Button(1));
    struct Step {
        KeyCode key;
        std::string focus;
        int page;
    };
    // A page has two rows of five, such as 1 to 5 over 6 to 10. Moving sideways off the edge keeps
    // the row: right from 10 gives 16, left from 11 gives 5. Down in the lower row stays put, up
    // from the upper row reaches HomeButton, and down from there returns to 11.
    const std::vector<Step> steps = {
        {KeyCode::RightArrow, "2", 0},       {KeyCode::DownArrow, "7", 0},
        {KeyCode::DownArrow, "7", 0},        {KeyCode::RightArrow, "8", 0},
        {KeyCode::RightArrow, "9", 0},       {KeyCode::RightArrow, "10", 0},
        {KeyCode::RightArrow, "16", 1},      {KeyCode::UpArrow, "11", 1},
        {KeyCode::LeftArrow, "5", 0},        {KeyCode::RightArrow, "11", 1},
        {KeyCode::UpArrow, "HomeButton", 1}, {KeyCode::DownArrow, "11", 1},
        {KeyCode::UpArrow, "HomeButton", 1}, {KeyCode::RightArrow, "20", 1},
        {KeyCode::LeftArrow, "19", 1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        TapKey(steps[i].key);
        Advance(0.25);
        ASSERT_TRUE(Focus());
        EXPECT_EQ(Focus()->name(), steps[i].focus);
        // Compares the target page, since after 0.25 s the plane may still be sliding; its final
        // position is checked after the loop.
        EXPECT_EQ(plane->targetItemIndex, steps[i].page);
    }
    Advance(0.6);
    EXPECT_NEAR(plane->transform().localPosition().x, -24.0f, 1e-3);
    // Exactly one focus is lit.
    int lit = 0;
    // The list also holds buttons that are not levels, and the cast skips them. The walk ends on
    // level 19, so the one lit button must be a level button.
    for (auto& b : screen->buttonController->listOfButtons)
        if (auto* wb = dynamic_cast<WorldButton*>(b.get())) lit += wb->highlighterAlpha > 0.5f;
    EXPECT_EQ(lit, 1);
}

TEST_F(WorldSelect, BackKeysCloseTheNoticeFirstThenLeaveForTheTitle) {
    for (KeyCode key : {KeyCode::Escape, KeyCode::JoystickButton1, KeyCode::Home, KeyCode::Menu}) {
        SCOPED_TRACE(static_cast<int>(key));
        Load();
        Tap(3);
        ASSERT_TRUE(GenericDialogController::isDialogVisible);
        TapKey(key);
        Advance(0.6);
        // Escape and JoystickButton1 close an open notice; Home and Menu neither close it nor
        // leave the screen while it is up.
        bool closesNotice = key == KeyCode::Escape || key == KeyCode::JoystickButton1;
        EXPECT_EQ(GenericDialogController::isDialogVisible, !closesNotice);
        EXPECT_FALSE(Launched());
        // Home and Menu left the notice open, so it is closed here; the second press then meets a
        // clear screen for all four keys.
        Notice()->Show(false, false);
        Advance(0.6);
        TapKey(key);
        EXPECT_TRUE(Launched());
        EXPECT_EQ(LoadingScreenController::nextSceneName, "TitleScene");
    }
}

TEST_F(WorldSelect, ARewardedVideoGivesItsCarrotsOnlyWhenItSucceeded) {
    Load();
    LevelManager::SetAvailableCoins(3);
    screen->OnV4VCResult(false, "carrots", 25);
    EXPECT_EQ(LevelManager::GetAvailableCoins(), 3);
    screen->OnV4VCResult(true, "carrots", 25);
    EXPECT_EQ(LevelManager::GetAvailableCoins(), 28);
    // The label is updated while frames run, not inside the reward call, so a few must pass before
    // it shows 3 + 25.
    Advance(0.1);
    EXPECT_EQ(world.Find("WorldScrollingPlaneTopBar/Carrots/Text")->GetComponent<TextMesh>()->text,
              "28");
}

TEST_F(WorldSelect, EveryThirdVisitInARunShowsAnInterstitialWhateverThePacing) {
    std::vector<bool> shown;
    for (int visit = 1; visit <= 6; ++visit) {
        // Only the first visit resets the static counter; the later loads have to add to it, or
        // the third visit would never come.
        Load(visit == 1);
        Advance(3);
        // Recorded before the ad is closed below, and the ad must be gone before the next visit,
        // or that one would report the old ad as its own.
        shown.push_back(AdNetwork::isFullScreenOpen());
        // Closing is repeated each frame until nothing is open, but for at most 600 frames, so an
        // ad that will not close cannot hang the test.
        for (int n = 0; AdNetwork::isFullScreenOpen() && n < 600; ++n) {
            AdNetwork::CloseFullScreen();
            Frame();
        }
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_EQ(WorldSelectScreenController::numberOfTimesThisScreenHasBeenVisited, 6);
}

TEST_F(WorldSelect, ALevelButtonsNumberComesFromItsName) {
    struct Case {
        std::string name;
        int level;
    };
    // The whole name must be digits: a letter, a leading space, a decimal point or an empty name
    // gives 0, not the part that could be read.
    const std::vector<Case> cases = {{"12", 12}, {"70", 70}, {"Bonus", 0}, {"3a", 0},
                                     {"", 0},    {" 4", 0},  {"4.5", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(WorldButton::LevelFromName(c.name), c.level) << "\"" << c.name << "\"";

    Load();
    GameObject* odd = Resources::InstantiatePrefab("Menus/LevelButton");
    ASSERT_TRUE(odd);
    // Renamed before any frame runs, because the button takes its level from the name it has when
    // it starts.
    odd->name = "Bonus";
    Advance(0.1);
    auto* b = odd->GetComponent<WorldButton>();
    EXPECT_EQ(b->levelNo, 0);
    EXPECT_TRUE(b->isLocked);  // level 0 is never unlocked
}

}  // namespace
