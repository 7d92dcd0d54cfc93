// The real start-up, loading and title scenes on a headless world with every system the game
// installs: when the title load starts with and without a stored consent answer, the loading
// screen held by an interstitial and its remembered destination, the title's interstitial
// every fifth visit of the level board, Escape on each board, the more-apps block and the
// title's layout at a desktop size and on a phone with a cut-out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/gdpr_dialog.h"
#include "app/modules.h"
#include "audio/music_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "menus/first_screen.h"
#include "menus/title_screen.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "ui/ui_common.h"
#include "unit/screen_fixture.h"
#include "worlds/world_select.h"

namespace {

using namespace engine;
using namespace windshot;

using screentest::RecordingRouting;

// Gives each test a new World with the game's modules installed headless and a recorder in place
// of the ad routing. Much of what the scenes use is static or stored in Prefs and outlives the
// World, so it is reset by hand; a new static that scenes write to needs a reset here too.
class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterAllTypes();
        saved = Application::assetsPath();
        // Both asset places are set before ReloadProject, so that the reload works with them;
        // TearDown likewise restores the path before it reloads.
        Application::SetAssetsPath(std::string(WINDSHOT_SOURCE_DIR) + "/assets");
        Application::AddAssetRoot(std::string(WINDSHOT_BINARY_DIR) + "/generated");
        ReloadProject();
        Prefs::DeleteAll();
        Input::Reset();
        // Tests that resize the screen do not put it back, so the size and the safe area are set
        // afresh here.
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        Application::ResetQuit();
        GDPRDialogController::ResetForTesting();
        TitleScreenController::ResetForTesting();
        MusicManager::ResetForTesting();
        Modal::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Util::isTouchDetected = false;
        // The destination is static and survives from one loading screen to the next. Left alone,
        // one test's destination would decide where the next test's loading screen goes.
        LoadingScreenController::nextSceneName = "GameScene1";
        world = std::make_unique<World>();
        ModuleOptions options;
        options.headless = true;
        InstallModules(*world, options);
        // The fixture keeps its own reference to the recorder, so a test can open or close a
        // pretended interstitial and count the requests while the game uses the same object.
        SetAdRouting(ads);
    }
    // The order matters: objects go first, while the systems and the ad routing are still in
    // place, then the systems, then the World. The shared statics are reset only after that, so
    // nothing torn down can write to them again.
    void TearDown() override {
        world->Clear();
        world->RemoveSystems();
        world.reset();
        SetAdRouting(nullptr);
        GDPRDialogController::ResetForTesting();
        Modal::ResetForTesting();
        GenericDialogController::ClearVisibleDialogRecord();
        Application::ResetQuit();
        Application::ClearAssetRoots();
        Application::SetAssetsPath(saved);
        ReloadProject();
        Input::Reset();
        Prefs::DeleteAll();
        LoadingScreenController::nextSceneName = "GameScene1";
    }
    // Switches scene at once, without the loading screen. A failed ASSERT leaves only this helper,
    // not the calling test, which runs on with the old scene.
    void Load(const std::string& scene) {
        std::vector<LoadError> errors;
        ASSERT_TRUE(world->GetSystem<SceneManagerSystem>()->LoadSceneNow(scene, &errors));
        screentest::ReportLoadErrors(errors);
    }
    void Frames(int n) { screentest::StepFrames(*world, n); }
    // Thirty frames make a second. Adding 0.5 rounds to the nearest frame, since a plain cast
    // could lose one when the product falls just short: 0.3 gives 9 frames, 0.5 gives 15.
    void Seconds(float s) { Frames(int(s * 30 + 0.5f)); }
    void TapKey(KeyCode key) { screentest::TapKey(*world, key); }
    std::string Scene() const { return world->GetSystem<SceneManagerSystem>()->activeSceneName(); }
    template <class T>
    T* Find() const {
        return world->FindObjectOfType<T>(true);
    }
    // Null means either that the path leads nowhere or that its object has no GenericButton;
    // inactive objects are found too.
    GenericButton* Button(const std::string& path) const {
        GameObject* o = world->FindIncludingInactive(path);
        return o ? o->GetComponent<GenericButton>() : nullptr;
    }
    // A press of the named button, as its click reaches its controller.
    void Press(const std::string& path) {
        GenericButton* b = Button(path);
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->mController) << path;
        // Goes past the pointer and the hit test, so a button on a hidden board would answer as
        // well. No frame is run here: the caller steps the world to see the effect.
        b->mController->HandleButtonClick(b);
    }
    // An object that does not exist reads as inactive, so a false result alone does not prove that
    // the name is right.
    bool Active(const std::string& name) const {
        GameObject* o = world->FindIncludingInactive(name);
        return o && o->activeInHierarchy();
    }

    std::string saved;
    std::unique_ptr<World> world;
    std::shared_ptr<RecordingRouting> ads = std::make_shared<RecordingRouting>();
};

// ---- Start-up ----

TEST_F(Menus, AStoredAnswerStartsTheTitleLoadOnTheFortiethFrame) {
    // Stored before the scene loads, so the first screen finds an answer and never brings up the
    // question.
    Prefs::SetString(AdMobController::GDPR_KEY, "pa");
    Load("StartScene");
    Frames(39);
    auto* first = Find<FirstScreenController>();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->awaitingGDPRChoice);
    EXPECT_FALSE(first->loadStarted());
    EXPECT_FALSE(GDPRDialogController::instance);
    Frames(1);
    EXPECT_TRUE(first->loadStarted());
    // Headless, the switch comes in the frame after, whatever the reading thread does.
    Frames(1);
    EXPECT_EQ(Scene(), "TitleScene");
}

TEST_F(Menus, AFirstStartWaitsForTheAnswerThenCountsFortyFrames) {
    Load("StartScene");
    // Five times the usual wait, yet the counter below still stands at its full 40: the countdown
    // does not run while the question is open.
    Frames(200);
    auto* first = Find<FirstScreenController>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->awaitingGDPRChoice);
    EXPECT_FALSE(first->loadStarted());
    ASSERT_TRUE(GDPRDialogController::instance);
    EXPECT_EQ(first->counter, 40);

    GDPRDialogController::instance->OnGDPRYes();
    EXPECT_FALSE(first->awaitingGDPRChoice);
    EXPECT_EQ(Prefs::GetString(AdMobController::GDPR_KEY, "-1"), "pa");
    // The count starts with the answer, not with the scene: 39 frames are still too few and the
    // 40th starts the load.
    Frames(39);
    EXPECT_FALSE(first->loadStarted());
    Frames(1);
    EXPECT_TRUE(first->loadStarted());
    Frames(2);
    EXPECT_EQ(Scene(), "TitleScene");
}

TEST_F(Menus, AConsentDialogThatGoesWithoutAnAnswerDoesNotHoldTheStartUp) {
    Load("StartScene");
    Frames(10);
    ASSERT_TRUE(GDPRDialogController::instance);
    // The dialog is destroyed with no answer given. The 45 frames cover the full count of 40 and
    // the switch, with a few to spare for the first screen to notice that the dialog is gone.
    world->Destroy(GDPRDialogController::instance->gameObject());
    Frames(45);
    EXPECT_EQ(Scene(), "TitleScene");
}

// ---- Loading screen ----

TEST_F(Menus, TheLoadingScreenCountsEightFramesPausedWhileAnInterstitialIsOpen) {
    struct Case {
        int openFrames;
        int expectedStartFrame;
    };
    // Frames with the interstitial open are simply added to the eight: 5 open frames and 8 counted
    // ones start the load on frame 13.
    for (const Case& c : {Case{0, 8}, Case{5, 13}, Case{30, 38}}) {
        LoadingScreenController::nextSceneName = "TitleScene";
        Load("LoadingScene");
        auto* loading = Find<LoadingScreenController>();
        ASSERT_NE(loading, nullptr);
        ads->open = c.openFrames > 0;
        int frame = 0;
        // The limit turns a load that never starts into a failed comparison instead of an endless
        // loop.
        while (!loading->loadStarted() && frame < 100) {
            // Closed before the step, so exactly openFrames frames run with the interstitial open;
            // with 0 it was never open.
            if (frame == c.openFrames) ads->open = false;
            Frames(1);
            ++frame;
        }
        EXPECT_EQ(frame, c.expectedStartFrame) << c.openFrames;
        Frames(1);
        EXPECT_EQ(Scene(), "TitleScene") << c.openFrames;
    }
}

TEST_F(Menus, TheLoadingScreenGoesWhereItLastWentUnlessToldOtherwise) {
    // A fresh process: the first level's scene.
    Load("LoadingScene");
    // Eight frames of counting, one for the switch and one to spare.
    Frames(10);
    EXPECT_EQ(Scene(), "GameScene1");
    // Told once, then not told again: the same destination twice.
    LoadingScreenController::nextSceneName = "Title";
    Load("LoadingScene");
    Frames(10);
    EXPECT_EQ(Scene(), "Title");
    Load("LoadingScene");
    Frames(10);
    EXPECT_EQ(Scene(), "Title");
    // A destination that is not there leads to the title rather than nowhere.
    LoadingScreenController::nextSceneName = "NoSuchScene";
    Load("LoadingScene");
    Frames(10);
    EXPECT_EQ(Scene(), "TitleScene");
}

TEST_F(Menus, TheLevelSelectorLoadingScreenLoadsItsSceneOnTheFourthFrame) {
    Load("LoadingScene");
    LoadingScreenController::nextSceneName = "LoadingScene";  // keep the scene's own one busy
    // Added by hand to a scene that has its own loading controller. This one starts on its fourth
    // frame, well before the other's count of eight ends, so the scene reached below is its doing.
    auto* loader =
        world->CreateGameObject("Loader")->AddComponent<LoadingLevelSelectorScreenController>();
    Frames(3);
    EXPECT_FALSE(loader->loadStarted());
    Frames(1);
    EXPECT_TRUE(loader->loadStarted());
    Frames(1);
    // A project without the level selector scene falls back to the title, as any missing
    // destination does.
    const std::string expected =
        SceneManager::SceneExists("LevelSelectScene") ? "LevelSelectScene" : "TitleScene";
    EXPECT_EQ(Scene(), expected);
}

// ---- Title ----

TEST_F(Menus, EveryFifthVisitOfTheLevelBoardRequestsAPacedInterstitial) {
    Load("TitleScene");
    Frames(2);
    // Holds the running total of requests after each opening of the board, so a step up shows
    // which visit asked.
    std::vector<std::size_t> requestsAfter;
    for (int visit = 1; visit <= 10; ++visit) {
        Press("TitleBoard/ButtonsPlane/PlayButton");
        Seconds(0.3f);
        EXPECT_TRUE(Active("LevelSelectBoard")) << visit;
        EXPECT_FALSE(Active("TitleBoard")) << visit;
        // Read before going home, so a request counts for the opening of the board and not for the
        // return to the title.
        requestsAfter.push_back(ads->interstitials.size());
        Press("LevelSelectBoard/WorldScrollingPlaneTopBar/HomeButton");
        Seconds(0.3f);
        EXPECT_TRUE(Active("TitleBoard")) << visit;
    }
    // The total rises at the fifth and tenth entries only: visits 5 and 10.
    EXPECT_EQ(requestsAfter, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
    // With the normal pacing: never forced.
    EXPECT_EQ(ads->interstitials, (std::vector<bool>{false, false}));
}

TEST_F(Menus, EscapeQuitsFromTheInfoBoardAndReturnsFromHelpAndLevelSelect) {
    struct Case {
        const char* open;  // the title button that opens the board
        const char* board;
        bool quits;
    };
    for (const Case& c : {Case{"TitleBoard/InfoIcon", "InfoBoard", true},
                          Case{"TitleBoard/HelpIcon", "HelpBoard", false},
                          Case{"TitleBoard/ButtonsPlane/PlayButton", "LevelSelectBoard", false},
                          Case{nullptr, "TitleBoard", true}}) {
        // The quit request is static and outlives the scene; without this the InfoBoard row would
        // leave it set for the HelpBoard row, which expects none.
        Application::ResetQuit();
        Load("TitleScene");
        Frames(2);
        if (c.open) Press(c.open);
        Seconds(0.6f);
        ASSERT_TRUE(Active(c.board)) << c.board;
        TapKey(KeyCode::Escape);
        Seconds(0.3f);
        EXPECT_EQ(Application::isQuitRequested(), c.quits) << c.board;
        if (!c.quits) {
            EXPECT_FALSE(Active(c.board)) << c.board;
            EXPECT_TRUE(Active("TitleBoard")) << c.board;
        }
    }
}

TEST_F(Menus, EscapeNeverQuitsWhileTheConsentQuestionOrADialogIsUp) {
    Load("TitleScene");
    Frames(2);
    Press("TitleBoard/BottomPlane/GDPRButton");
    Frames(2);
    ASSERT_TRUE(GDPRDialogController::instance);
    TapKey(KeyCode::Escape);
    // The gamepad's back button must be held off just as Escape is.
    TapKey(KeyCode::JoystickButton1);
    EXPECT_FALSE(Application::isQuitRequested());

    // The can't-play notice: Escape closes it, and only that.
    GDPRDialogController::instance->OnGDPRYes();
    Seconds(1);
    Press("TitleBoard/ButtonsPlane/PlayButton");
    Seconds(0.3f);
    auto* notice = world->FindIncludingInactive("CantPlayLevelDialog");
    ASSERT_NE(notice, nullptr);
    auto* dialog = notice->GetComponent<GenericDialogController>();
    ASSERT_NE(dialog, nullptr);
    dialog->Show(true, true);
    Frames(2);
    TapKey(KeyCode::Escape);
    Seconds(0.3f);
    EXPECT_FALSE(Application::isQuitRequested());
    EXPECT_FALSE(dialog->IsVisible());
    // The board is still open, so the one press was used up by the notice; had it reached the
    // board as well, the title would be showing.
    EXPECT_TRUE(Active("LevelSelectBoard"));
}

TEST_F(Menus, TheTitleIconsStayBlockedForASecondAfterMoreAppsCloses) {
    Load("TitleScene");
    Frames(2);
    auto* title = Find<TitleScreenController>();
    ASSERT_NE(title, nullptr);
    title->OnMoreAppsOpened("title");
    Press("TitleBoard/HelpIcon");
    Seconds(0.5f);
    EXPECT_FALSE(Active("HelpBoard"));
    title->OnMoreAppsDismissed("title");
    // 27 frames after closing, the block still holds; the 6 frames after the next press take it
    // past the full second.
    Seconds(0.9f);
    EXPECT_TRUE(TitleScreenController::isMoreAppDialogOpen);
    Press("TitleBoard/HelpIcon");
    Seconds(0.2f);
    // The press made during the block is dropped, not kept for later: the board stays shut even
    // though the block has ended by now.
    EXPECT_FALSE(Active("HelpBoard"));
    EXPECT_FALSE(TitleScreenController::isMoreAppDialogOpen);
    Press("TitleBoard/HelpIcon");
    Seconds(0.2f);
    EXPECT_TRUE(Active("HelpBoard"));
}

TEST_F(Menus, TheTargetGalleryGoesThroughTheLoadingScreenToItsTitle) {
    Load("TitleScene");
    Frames(2);
    Press("TitleBoard/ButtonsPlane/GalleryButton");
    Frames(1);
    EXPECT_EQ(Scene(), "LoadingScene");
    // "Title" is the gallery's own scene and not the game's title screen, which is "TitleScene".
    EXPECT_EQ(LoadingScreenController::nextSceneName, "Title");
    Frames(10);
    EXPECT_EQ(Scene(), "Title");
}

// The title's controls at a desktop size and on a wide phone with a cut-out: each inside the
// safe area and none over another (the sound switch once sat under the help icon).
TEST_F(Menus, TheTitleLayoutKeepsEveryControlApartAndInsideTheSafeArea) {
    struct Case {
        int w, h;
        Rect safe;
    };
    for (const Case& c :
         {Case{1280, 720, {0, 0, 1280, 720}}, Case{2340, 1080, {110, 0, 2130, 1080}},
          Case{1024, 768, {0, 0, 1024, 768}}}) {
        // Size and safe area come before the load, so the scene is laid out for them from its
        // first frame.
        Screen::SetSize(c.w, c.h);
        Screen::SetSafeArea(c.safe);
        Load("TitleScene");
        Frames(3);
        Camera* gui = world->Find("GUICamera")->GetComponent<Camera>();
        // The corners of the safe area are turned from pixels into the GUI camera's world units,
        // the units the control boxes use. On the phone the safe area runs from x = 110 to 2240 of
        // 2340.
        Vector3 lo = gui->ScreenToWorldPoint({c.safe.x, c.safe.y, 0});
        Vector3 hi =
            gui->ScreenToWorldPoint({c.safe.x + c.safe.width, c.safe.y + c.safe.height, 0});
        struct Box {
            std::string name;
            Vector3 min, max;
        };
        std::vector<Box> boxes;
        for (const char* path :
             {"TitleBoard/HelpIcon", "TitleBoard/SoundToggle", "TitleBoard/InfoIcon",
              "TitleBoard/QuitIcon", "TitleBoard/ButtonsPlane/PlayButton",
              "TitleBoard/ButtonsPlane/GalleryButton", "TitleBoard/BottomPlane/GDPRButton"}) {
            GameObject* o = world->Find(path);
            ASSERT_NE(o, nullptr) << path;
            // A control's box is its position plus and minus its half extents, which takes the
            // position to be the centre.
            Vector3 e = HalfExtents(o);
            Vector3 p = o->transform().position();
            boxes.push_back({path, p - e, p + e});
        }
        // The logo, by its picture.
        GameObject* logo = world->Find("TitleBoard/TitlePlane/Logo");
        ASSERT_NE(logo, nullptr);
        Bounds b = logo->GetComponent<SpriteRenderer>()->bounds();
        boxes.push_back({"Logo", b.min(), b.max()});
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        for (const Box& b : boxes) {
            EXPECT_GE(b.min.x, lo.x - 0.01f) << b.name << " " << size;
            EXPECT_LE(b.max.x, hi.x + 0.01f) << b.name << " " << size;
            EXPECT_GE(b.min.y, lo.y - 0.01f) << b.name << " " << size;
            EXPECT_LE(b.max.y, hi.y + 0.01f) << b.name << " " << size;
        }
        // Starting j after i compares each pair once and no box with itself: 8 boxes make 28
        // pairs.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                // Two boxes are apart when one ends before the other begins on either axis. Edges
                // that just touch count as apart.
                bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y ||
                             b.max.y <= a.min.y;
                EXPECT_TRUE(apart) << a.name << " overlaps " << b.name << " at " << size;
            }
    }
}

TEST_F(Menus, AResizeLaysTheTitleOutAgainOnTheNextFrame) {
    Load("TitleScene");
    Frames(3);
    GameObject* quit = world->Find("TitleBoard/QuitIcon");
    ASSERT_NE(quit, nullptr);
    const float before = quit->transform().position().x;
    // Turned to a wide phone with a cut-out on the right.
    Screen::SetSize(2340, 1080);
    const Rect safe{0, 0, 2230, 1080};
    Screen::SetSafeArea(safe);
    // The scene is not loaded again: the running title has to notice the new size by itself,
    // within one frame.
    Frames(1);
    Camera* gui = world->Find("GUICamera")->GetComponent<Camera>();
    const float right = gui->ScreenToWorldPoint({safe.x + safe.width, 0, 0}).x;
    EXPECT_GT(quit->transform().position().x, before);
    // The icon's right edge, centre plus half width, must lie on the edge of the safe area at
    // pixel 2230, not on the screen's edge at 2340.
    EXPECT_NEAR(quit->transform().position().x + HalfExtents(quit).x, right, 0.01f);
}

TEST_F(Menus, ALockedLevelOnTheBoardShowsTheBoardsCantPlayNotice) {
    Load("TitleScene");
    Frames(2);
    Press("TitleBoard/ButtonsPlane/PlayButton");
    Seconds(0.5f);
    GameObject* notice = world->FindIncludingInactive("CantPlayLevelDialog");
    ASSERT_NE(notice, nullptr);
    // The level buttons reach the notice through this static reference, so it has to point at the
    // object in the scene now loaded, not at one from an earlier load.
    EXPECT_EQ(WorldButton::cantPlayLevelDialog.get(), notice);
    auto* dialog = notice->GetComponent<GenericDialogController>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsVisible());
    // Level 2 is locked and level 1 not beaten: Enter on it brings the notice, no level.
    GenericButton* two = Button("LevelSelectBoard/WorldScrollingPlane/2");
    ASSERT_NE(two, nullptr);
    // Takes the key's way into the button rather than the controller call that Press makes, so the
    // button's own key handling is tested too.
    two->HandleKeyDownFromNonTouch();
    Seconds(1);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(Scene(), "TitleScene");
}

}  // namespace
