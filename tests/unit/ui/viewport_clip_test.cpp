// A clip camera sits exactly over its window at the interface's scale, and switches off
// while the window is off screen.
#include "ui/viewport_clip.h"
#include "engine/physics/physics.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using Clipping = UiTest;

TEST_F(Clipping, TheClipCameraCoversItsWindowAndSwitchesOffWhenItIsAway) {
    RegisterPhysicsTypes();
    GameObject* window = world.CreateGameObject("Window");
    window->transform().SetPosition({1, 0.5f, 0});
    window->AddComponent<BoxCollider2D>()->size = {4, 2};
    GameObject* o = world.CreateGameObject("ListCamera");
    auto* clipCamera = o->AddComponent<Camera>();
    auto* clip = o->AddComponent<ViewportClip>();
    clip->area = window;
    Frame();
    // 72 pixels per unit on a 1280 x 720 screen ten units high.
    Rect r = clipCamera->rect;
    EXPECT_NEAR(r.x, (640 + 72 * (1 - 2)) / 1280.0f, 1e-4);
    EXPECT_NEAR(r.width, 4 * 72 / 1280.0f, 1e-4);
    EXPECT_NEAR(r.y, (360 + 72 * (0.5f - 1)) / 720.0f, 1e-4);
    EXPECT_NEAR(r.height, 2 * 72 / 720.0f, 1e-4);
    EXPECT_TRUE(clipCamera->orthographic);
    EXPECT_FLOAT_EQ(clipCamera->orthographicSize, 1);
    EXPECT_NEAR(o->transform().position().x, 1, 1e-4);
    EXPECT_NEAR(o->transform().position().z, -10, 1e-4);
    // A point in the window maps to the same pixel through either camera.
    Vector3 p(1.7f, 0.2f, 0);
    EXPECT_NEAR(glm::distance(clipCamera->WorldToScreenPoint(p), camera->WorldToScreenPoint(p)), 0,
                0.05f);
    EXPECT_TRUE(clipCamera->enabled());

    window->transform().SetPosition({0, 11, 0});  // parked above the screen
    Frame();
    EXPECT_FALSE(clipCamera->enabled());
    window->transform().SetPosition({0, 0, 0});
    Frame();
    EXPECT_TRUE(clipCamera->enabled());
}

}  // namespace
}  // namespace uitest
