// The health bar's colours and width, and the stagger of score popups made together.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/renderers.h"
#include "screens/game_screen_controller.h"
#include "screens/hud.h"

namespace engine {
class TweenSystem;
void RegisterTweenTypes();
void RegisterRenderTypes();
TweenSystem& InstallTweens(World& world);
}  // namespace engine

namespace {

using namespace engine;
using namespace windshot;

class Hud : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterTweenTypes();
        RegisterGameScreenTypes();
        InstallTweens(world);
    }
    void TearDown() override { world.Clear(); }
    void Frame() { world.Frame(1.0 / 100); }
    World world;
};

void ExpectColor(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
}

TEST_F(Hud, TheHealthBarIsGreenFullYellowAtHalfAndRedAndEmptyAtZero) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("PlayerHealthBar");
    GameObject* b = world.CreateGameObject("Bar", &o->transform());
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
    ScorePopupItem::ResetDelay();
    for (GameObject* p : popups)
        p->GetComponent<ScorePopupItem>()->BringItForward(5);
    // The scale tween starts the frame after ZoomIn; record when each one starts growing.
    std::vector<float> grewAt(3, -1);
    const float start = Time::time();
    for (int f = 0; f < 30; ++f) {
        Frame();
        for (int i = 0; i < 3; ++i)
            if (grewAt[i] < 0 && popups[i]->transform().localScale().x > 0)
                grewAt[i] = Time::time() - start;
    }
    ASSERT_GE(grewAt[0], 0);
    EXPECT_NEAR(grewAt[1] - grewAt[0], 0.05, 0.011);
    EXPECT_NEAR(grewAt[2] - grewAt[0], 0.10, 0.011);
    EXPECT_LT(grewAt[0], 0.03);
}

}  // namespace
