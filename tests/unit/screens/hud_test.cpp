// The health bar's colours and width, and the stagger of score popups made together.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/hud_text.h"
#include "screens/game_screen_controller.h"
#include "screens/hud.h"
#include "screens/stars.h"

namespace {

using namespace engine;
using namespace windshot;

// Checks the HUD pieces one at a time: bar, popups, star row, and the layouts that follow screen
// size, safe area and insets. Each test builds its objects between BeginCreation and EndCreation,
// runs short frames and compares colours, scales or positions with values worked out from the
// camera or in pixels. Screen and HudLayout are static and TearDown clears only the world, so the
// layout tests set the sizes and insets they rely on.
class Hud : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterPhysicsTypes();
        RegisterTweenTypes();
        RegisterGameScreenTypes();
        InstallTweens(world);
    }
    void TearDown() override { world.Clear(); }
    // A hundredth of a second, fine enough to tell delays of 0.05 s apart; the tolerances and
    // frame counts below rest on this step.
    void Frame() { world.Frame(1.0 / 100); }
    // The HUD's orthographic camera, 5 units half-height; during creation.
    Camera* GuiCamera() {
        GameObject* cam = world.CreateGameObject("GUICamera");
        cam->transform().SetPosition({0, 0, -10});
        Camera* camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        // At 720 pixels high the 10 visible units make 72 pixels a unit, at 1080 pixels 108. The
        // top edge is at y = 5 in both.
        camera->orthographicSize = 5;
        return camera;
    }
    World world;
};

void ExpectColor(const Color& a, const Color& b) {
    // Colours may come out of a blend, hence the tolerance. Alpha is not compared.
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
}

TEST_F(Hud, TheHealthBarIsGreenFullYellowAtHalfAndRedAndEmptyAtZero) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("PlayerHealthBar");
    GameObject* b = world.CreateGameObject("Bar", &o->transform());
    // The scale at creation is the full width, so it must be set before EndCreation. A value of 50
    // gives 2 * 0.5 = 1, and -5 is held at 0 instead of turning the bar over with a negative
    // scale.
    b->transform().SetLocalScale({2, 1, 1});
    SpriteRenderer* sprite = b->AddComponent<SpriteRenderer>();
    HealthBar* bar = o->AddComponent<HealthBar>();
    world.EndCreation();
    struct Case {
        int value;
        Color color;
        float width;
    } cases[] = {{100, bar->startColor, 2},
                 {50, bar->midColor, 1},
                 {0, bar->endColor, 0},
                 {-5, bar->endColor, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        ExpectColor(sprite->color, c.color);
        EXPECT_FLOAT_EQ(b->transform().localScale().x, c.width);
    }
    bar->SetValue(75);
    EXPECT_EQ(bar->GetPercentValue(), 75);
}

TEST_F(Hud, PopupsMadeTogetherZoomInZeroFiveHundredthsAndATenthLater) {
    std::vector<GameObject*> popups;
    world.BeginCreation();
    for (int i = 0; i < 3; ++i) {
        popups.push_back(world.CreateGameObject("Popup"));
        popups.back()->AddComponent<ScorePopupItem>();
    }
    world.EndCreation();
    Frame();  // first frames: the popups shrink to nothing
    // The delay is shared by all popups and grows with each one, so it has to start from zero for
    // the first of the three.
    ScorePopupItem::ResetDelay();
    for (GameObject* p : popups)
        p->GetComponent<ScorePopupItem>()->BringItForward(5);
    // The scale tween starts the frame after ZoomIn; record when each one starts growing.
    std::vector<float> grewAt(3, -1);
    const float start = Time::time();
    // 30 frames are 0.3 s, well past the longest delay of 0.10 s. Only the first frame with a
    // scale above 0 is recorded; -1 means not yet.
    for (int f = 0; f < 30; ++f) {
        Frame();
        for (int i = 0; i < 3; ++i)
            if (grewAt[i] < 0 && popups[i]->transform().localScale().x > 0)
                grewAt[i] = Time::time() - start;
    }
    // Had no popup grown, the differences below would be taken between -1 values and mean nothing,
    // so the test stops here.
    ASSERT_GE(grewAt[0], 0);
    // Times are only known to the frame, so one frame of 0.01 s is allowed, plus a little for
    // rounding.
    EXPECT_NEAR(grewAt[1] - grewAt[0], 0.05, 0.011);
    EXPECT_NEAR(grewAt[2] - grewAt[0], 0.10, 0.011);
    EXPECT_LT(grewAt[0], 0.03);
}

TEST_F(Hud, AStarRowStartsAfterTwoSecondsAndShowsOneStarAndMessageEveryTwoSeconds) {
    world.BeginCreation();
    GameObject* row = world.CreateGameObject("StarRow");
    GameObject* message = world.CreateGameObject("Message", &row->transform());
    // Text from the scene, there to show that the row clears it during creation, before any frame
    // has run.
    message->AddComponent<TextMesh>()->text = "left over";
    std::vector<GameObject*> stars;
    for (int i = 0; i < 3; ++i)
        stars.push_back(world.CreateGameObject("Star", &row->transform()));
    StarDisplayController* display = row->AddComponent<StarDisplayController>();
    for (GameObject* s : stars)
        display->starObjs.push_back(s);
    world.EndCreation();
    EXPECT_EQ(message->GetComponent<TextMesh>()->text, "");
    EXPECT_EQ(stars[0]->transform().localScale().x, 0);
    display->ShowStars(5, {"GOOD", "GREAT", "PERFECT"});
    // Five stars were asked for but the row has three, so the number is cut to what can be shown.
    EXPECT_EQ(display->numOfStars, 3);
    auto advance = [&](double seconds) {
        // The small slack keeps rounding in the summed steps from adding a frame: 1.9 s is exactly
        // 190 frames.
        for (double t = 0; t < seconds - 1e-9; t += 0.01)
            Frame();
    };
    advance(1.9);
    EXPECT_EQ(message->GetComponent<TextMesh>()->text, "");
    // The checks fall at 1.9, 2.1, 4.1 and 8.1 s, while the stars begin at 2, 4 and 6 s. That
    // leaves each star about two seconds to reach full size before it is measured.
    advance(0.2);
    EXPECT_EQ(message->GetComponent<TextMesh>()->text, "GOOD");
    advance(2.0);
    EXPECT_EQ(message->GetComponent<TextMesh>()->text, "GREAT");
    EXPECT_NEAR(stars[0]->transform().localScale().x, 1, 1e-3);
    advance(4.0);
    // Stays on the last star and does not run on to 3.
    EXPECT_EQ(display->currentStarIndex, 2);
    EXPECT_NEAR(stars[2]->transform().localScale().x, 1, 1e-3);
}

TEST_F(Hud, GameUIPinsScoreLeftLevelCentreAndOptionsRightAndLaysOutAgainOnAResize) {
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea({0, 0, 1280, 720});
    world.BeginCreation();
    Camera* camera = GuiCamera();
    GameObject* score = world.CreateGameObject("ScoreStat");
    BoxCollider* scoreBox = score->AddComponent<BoxCollider>();
    GameObject* level = world.CreateGameObject("LevelNumber");
    GameObject* options = world.CreateGameObject("OptionsButton");
    options->AddComponent<BoxCollider2D>()->size = {1, 1};
    GameUI* ui = world.CreateGameObject("GameUI")->AddComponent<GameUI>();
    world.EndCreation();
    Frame();
    const float left = camera->ScreenToWorldPoint({0, 720, 0}).x;
    const float right = camera->ScreenToWorldPoint({1280, 720, 0}).x;
    const float top = camera->ScreenToWorldPoint({640, 720, 0}).y;
    EXPECT_NEAR(score->transform().position().x, left, 1e-4);
    // The top is at 5, so the score sits at 5 - 1.9 = 3.1.
    EXPECT_NEAR(score->transform().position().y, top - 1.9f, 1e-4);
    EXPECT_FALSE(scoreBox->enabled());
    EXPECT_NEAR(level->transform().position().x, camera->ScreenToWorldPoint({640, 720, 0}).x, 1e-4);
    // Half the 1 unit box is taken off and 0.25 added back, so the button reaches a quarter unit
    // past the right edge.
    EXPECT_NEAR(options->transform().position().x, 0.25f + right - 0.5f, 1e-4);
    Screen::SetSize(2340, 1080);
    Screen::SetSafeArea({0, 0, 2340, 1000});  // a cut-out at the top
    Frame();
    EXPECT_EQ(ui->lastScreenWidth, 2340);
    const float top2 = camera->ScreenToWorldPoint({1170, 1000, 0}).y;
    // The safe area ends at pixel 1000 of 1080, which is y = 4.26. In this wider shape the drop is
    // 2.3, not 1.9, which gives about 1.96.
    EXPECT_NEAR(score->transform().position().y, top2 - 2.3f, 1e-4);
}

// The top bar's options button keeps inside the safe area's left edge (all of it on screen,
// clear of a cut-out) and the bar moves below a top banner, laid out again when either changes.
TEST_F(Hud, TheTopBarKeepsInsideTheSafeAreaAndBelowATopBanner) {
    Screen::SetSize(2340, 1080);
    Screen::SetSafeArea({0, 0, 2340, 1080});
    HudLayout::topInsetPixels = 0;
    world.BeginCreation();
    Camera* camera = GuiCamera();
    GameObject* bar = world.CreateGameObject("TopBar");
    bar->AddComponent<BoxCollider2D>()->size = {0.1f, 1};
    bar->AddComponent<TopBar>();
    GameObject* options = world.CreateGameObject("OptionsButton", &bar->transform());
    options->AddComponent<BoxCollider2D>()->size = {1.2f, 1.2f};
    // With the bar at 4.25 below the top, the button's upper edge is at -4.25 + 3.6 + 0.6 = -0.05,
    // just under the banner.
    options->transform().SetLocalPosition({0, 3.6f, 1});
    world.EndCreation();
    Frame();
    struct Case {
        Rect safe;
        float inset;
    } cases[] = {{{0, 0, 2340, 1080}, 0}, {{120, 0, 2100, 1080}, 0}, {{120, 0, 2100, 1080}, 90}};
    // Each row changes one thing, first a cut-out of 120 pixels and then a banner of 90, and a
    // single frame must be enough to follow it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safe.x + c.inset);
        Screen::SetSafeArea(c.safe);
        HudLayout::topInsetPixels = c.inset;
        Frame();
        const Vector3 edge = camera->ScreenToWorldPoint({c.safe.x, 1080 - c.inset, 0});
        const Vector3 p = options->transform().position();
        EXPECT_GE(p.x - 0.6f, edge.x) << "the whole button is inside the safe area";
        EXPECT_LT(p.x - 0.6f, edge.x + 0.5f) << "and close to its edge";
        const float top = camera->ScreenToWorldPoint({1170, 1080 - c.inset, 0}).y;
        EXPECT_NEAR(bar->transform().position().y, top - 0.4f - 3.85f, 1e-4);
        EXPECT_LT(p.y + 0.6f, top) << "below the banner";
    }
    // Static, so a banner left set would push down the layouts of later tests.
    HudLayout::topInsetPixels = 0;
}

// The HUD's screen labels keep their place in what a top banner and a TV's overscan margin
// leave of the safe area, and go back when they go.
TEST_F(Hud, TheHudLabelsMoveBelowATopBannerAndInsideATvsMarginAndBack) {
    Screen::SetSize(1280, 720);
    Screen::SetSafeArea({0, 0, 1280, 720});
    HudLayout::topInsetPixels = 0;
    HudLayout::sideInsetPixels = 0;
    world.BeginCreation();
    GameObject* hud = world.CreateGameObject("Hud");
    hud->AddComponent<HudLayout>();
    TextLabel* label = world.CreateGameObject("Text", &hud->transform())->AddComponent<TextLabel>();
    label->position = {0, 1};  // the top-left corner of the safe area
    world.EndCreation();
    struct Case {
        float top, side;
        float x, y;  // pixels
    } cases[] = {{0, 0, 0, 720}, {72, 0, 0, 648}, {72, 160, 160, 648}, {0, 0, 0, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top + c.side);
        // The label's position is a fraction of the screen: 72 of 720 pixels takes y from 1 to
        // 0.9, and 160 of 1280 puts x at 0.125. The last row must give the first one's place
        // again, so the offset is worked out from the original position and never added up.
        HudLayout::topInsetPixels = c.top;
        HudLayout::sideInsetPixels = c.side;
        Frame();
        EXPECT_NEAR(label->position.x * 1280, c.x, 1e-3);
        EXPECT_NEAR(label->position.y * 720, c.y, 1e-3);
    }
}

}  // namespace
