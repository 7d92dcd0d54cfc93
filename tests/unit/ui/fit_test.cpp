// Screen fitting on a 0.001 grid strictly inside the visible area, the scale limit, objects
// without colliders, and re-fitting only on the changes each kind watches; and the screen base:
// pause, volumes and the safe-area anchors.
#include "ui/fit.h"
#include "audio/music_manager.h"
#include "engine/physics/physics.h"
#include "ui/screen_controller.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Each expected value is the smaller of the limit and the largest multiple of 0.001 that stays
// inside both dimensions. For 28 x 20 in 14 x 10 the ratio is exactly 0.5, which would touch the
// edge, so the result is 0.499. An object of zero size gets the limit itself.
TEST(FitScale, TheLargestGridScaleStrictlyInsideAndNeverAboveTheLimit) {
    struct Case {
        const char* what;
        float w, h, tw, th, max, expected;
    };
    const Case cases[] = {
        {"exactly the visible size", 14, 10, 14, 10, 5, 0.999f},
        {"small object, limit 1", 1, 1, 14, 10, 1, 1.0f},
        {"small object, limit 3", 1, 1, 14, 10, 3, 3.0f},
        {"too large: shrinks", 28, 20, 14, 10, 1, 0.499f},
        {"wide: the width decides", 28, 5, 14, 10, 1, 0.499f},
        {"no collider: the limit", 0, 0, 14, 10, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        float s = FitToScreen::FitBoth(c.w, c.h, c.tw, c.th, c.max);
        EXPECT_NEAR(s, c.expected, 1e-5) << c.what;
        if (c.w > 0) {
            EXPECT_LT(s * c.w, c.tw) << c.what;
        }
    }
    // The width fit starts a hundredth above the exact ratio and steps down to inside it.
    for (float w : {14.0f, 7.0f, 20.0f, 3.3f}) {
        // The limit 5 lies above all four ratios (1, 2, 0.7 and about 4.24), so the search decides
        // the result and not the cap. The two checks enclose it: below the exact ratio, but by
        // less than 0.0015.
        float s = FitToScreen::FitWidth(w, 14, 5);
        EXPECT_LT(s * w, 14) << w;
        EXPECT_GT(s, 14 / w - 0.0015f) << w;
    }
    // The ratio here is 14, so only the limit of 1 holds the scale down.
    EXPECT_NEAR(FitToScreen::FitWidth(1, 14, 1), 1.0f, 1e-5);
}

using Fitting = UiTest;

// The two kinds of fit share a scene, so a single change of screen height shows that one reacts
// and the other does not.
TEST_F(Fitting, ABoardFitsTheVisibleAreaAndAWidthFitIgnoresHeightChanges) {
    RegisterPhysicsTypes();
    world.BeginCreation();
    GameObject* board = world.CreateGameObject("Board");
    auto* box = board->AddComponent<BoxCollider2D>();
    box->size = {10, 10};
    box->SetEnabled(false);  // measured all the same
    auto* fit = board->AddComponent<FitToScreen>();
    GameObject* bar = world.CreateGameObject("Bar");
    bar->AddComponent<BoxCollider2D>()->size = {20, 1};
    auto* widthFit = bar->AddComponent<FitWidthToScreen>();
    world.EndCreation();
    Frame();
    // 1280 x 720 shows 17.78 x 10 units: the height decides.
    EXPECT_NEAR(board->transform().localScale().x, 0.999f, 1e-4);
    EXPECT_FALSE(box->enabled());
    float barScale = bar->transform().localScale().x;
    // The exact ratio for the 20-unit bar is 17.78 / 20 = 0.8889. The scale must be below that and
    // above 0.8875, so it is close to the edge without touching it.
    EXPECT_LT(barScale * 20, 160.0f / 9);
    EXPECT_GT(barScale, 0.8875f);
    // At 1280 x 1000 the view is 12.8 x 10 units, so the 10 x 10 board would still fit at 0.999.
    // The 0.5 below can therefore only come from the new limit, applied by the re-fit that the
    // height change causes.
    fit->maxScaling = 0.5f;
    Screen::SetSize(1280, 1000);
    Frame();
    EXPECT_NEAR(board->transform().localScale().x, 0.5f, 1e-4);
    // Compared for exact equality, since the scale must not be computed again. The bar watches the
    // width in pixels, which is still 1280, and not the visible width in units.
    EXPECT_EQ(bar->transform().localScale().x, barScale);  // width unchanged: no re-fit
    EXPECT_EQ(widthFit->lastScreenWidth, 1280);
}

using Screens = UiTest;

TEST_F(Screens, PauseRestoresTheTimeScaleOfTheFirstFrameAndVolumesAreStored) {
    // Set before the screen's first frame, because that is when the scale to restore is taken.
    // Resuming then has to give 0.5 and not the usual 1.
    Time::SetTimeScale(0.5f);
    auto* screen = world.CreateGameObject("ScreenController")->AddComponent<ScreenController>();
    Frame();
    screen->Pause(true);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(screen->IsPaused());
    screen->Pause(false);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    // The time scale is global, so it is put back to normal before the rest of the test.
    Time::SetTimeScale(1);

    // Volumes come in as 0 to 100 and are stored as 0 to 1, so 50 becomes 0.5. The default of -1
    // in the reads tells a stored 0 from a missing key.
    screen->OnSoundVolumeChanged(50);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("soundVolume", -1), 0.5f);
    screen->OnMusicVolumeChanged(0);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("musicVolume", -1), 0.0f);
    EXPECT_TRUE(Prefs::HasKey("musicVolume"));
}

TEST_F(Screens, TheAnchorsLieOnTheSafeAreaEdgesAlsoWhenMadeWithTheCameraInOneScene) {
    // The safe area runs from pixel 60 to pixel 660 of 720, which leaves 60 pixels free at the
    // bottom and at the top.
    Screen::SetSafeArea({0, 60, 1280, 600});
    // Removes the fixture's camera, so the one tagged MainCamera below is the only one the screen
    // can measure with.
    world.Destroy(camera->gameObject());
    Frame();
    world.BeginCreation();  // as a scene loads: the camera is not switched on yet
    GameObject* eye = world.CreateGameObject("GUICamera");
    eye->tag = "MainCamera";
    eye->transform().SetPosition({0, 0, -10});
    auto* made = eye->AddComponent<Camera>();
    made->orthographic = true;
    // Made in the same batch as the camera. No frame runs between EndCreation and the checks, so
    // the anchors must be ready once the batch ends.
    auto* screen = world.CreateGameObject("ScreenController")->AddComponent<ScreenController>();
    world.EndCreation();
    // 10 units over 720 pixels: 60 px in from each edge is 0.833 units.
    EXPECT_NEAR(screen->bottomPosition.y, -5 + 60.0f / 72, 1e-3);
    EXPECT_NEAR(screen->topPosition.y, 5 - 60.0f / 72, 1e-3);
}

class ScreenWithoutBase : public ScreenController {
  public:
    // Leaves out the base's creation step, which fills in the anchors. The rest of the base, such
    // as the ad setup in the first frame, still runs.
    void Awake() override {}
};

TEST_F(Screens, AScreenThatSkipsTheBaseCreationKeepsZeroAnchorsAndTheRoutingIsReplaceable) {
    Class<ScreenWithoutBase, ScreenController>("TestScreenWithoutBase");
    auto* screen = world.CreateGameObject("S")->AddComponent<ScreenWithoutBase>();
    EXPECT_EQ(screen->bottomPosition, Vector3(0));
    EXPECT_EQ(screen->topPosition, Vector3(0));

    struct CountingRouting : AdRouting {
        int setups = 0;
        void SetupAds(ScreenController&) override { ++setups; }
        bool IsInterstitialOpen(ScreenController&) override { return true; }
    };
    auto routing = std::make_shared<CountingRouting>();
    // Must be installed before the first frame, which calls SetupAds once. The routing is set
    // outside the screen object, so the null further down also keeps this one from staying in
    // place after the test.
    SetAdRouting(routing);
    Frame();  // the first frame sets up ads
    EXPECT_EQ(routing->setups, 1);
    EXPECT_TRUE(screen->IsInterstitialOpen());
    // Null is a valid argument: the screen can still be asked, and the answer is then that no
    // interstitial is open.
    SetAdRouting(nullptr);
    EXPECT_FALSE(screen->IsInterstitialOpen());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Listeners add up instead of replacing each other: one press runs both, giving 1 + 10 = 11. After
// removal the count stays at 11, and pressing with no listeners is allowed.
TEST_F(Screens, AnImmediateModeButtonCallsWhatIsRegisteredAndNothingOnceRemoved) {
    auto* button = world.CreateGameObject("UnpauseSurface")->AddComponent<GGUIButton>();
    int presses = 0;
    button->Press();  // nothing registered: only the log line
    button->AddPressListener([&] { ++presses; });
    button->AddPressListener([&] { presses += 10; });
    button->Press();
    EXPECT_EQ(presses, 11);
    button->RemovePressListeners();
    button->Press();
    EXPECT_EQ(presses, 11);
    EXPECT_FALSE(button->hasPressListeners());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(Screens, TouchAreasArePlacedFromTheScreensBottomCorners) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("TouchControl");
    auto* touch = o->AddComponent<TouchControl>();
    GameObject* left = world.CreateGameObject("Left", &o->transform());
    GameObject* right = world.CreateGameObject("Right", &o->transform());
    GameObject* jump = world.CreateGameObject("Jump", &o->transform());
    // The three areas are assigned before EndCreation, so they are known when the control places
    // them.
    touch->guiLeft = left;
    touch->guiRight = right;
    touch->guiJump = jump;
    world.EndCreation();
    Frame();
    // 1280 x 720 through the interface camera: the bottom corners are (-8.89, -5), (8.89, -5).
    const float halfWidth = 80.0f / 9;
    // Offsets are in world units from a corner: left is at -8.89 + 3.5 = -5.39 and right is 7
    // units further on. Jump is measured inwards from the right corner, at 8.89 - 3.5 = 5.39, so
    // it follows the right edge when the width changes.
    EXPECT_NEAR(left->transform().position().x, -halfWidth + 3.5f, 1e-3);
    EXPECT_NEAR(left->transform().position().y, -1.5f, 1e-3);
    EXPECT_NEAR(left->transform().position().z, 1, 1e-3);
    EXPECT_NEAR(right->transform().position().x, -halfWidth + 10.5f, 1e-3);
    EXPECT_NEAR(jump->transform().position().x, halfWidth - 3.5f, 1e-3);
    EXPECT_NEAR(jump->transform().localPosition().z, 0, 1e-5);
    EXPECT_FALSE(touch->moveLeft);
    // Switches off the whole control object, and the areas with it, within the call.
    touch->Show(false);
    EXPECT_FALSE(o->activeSelf());
}

}  // namespace
}  // namespace uitest
