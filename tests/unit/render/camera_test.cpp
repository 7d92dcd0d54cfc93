// Camera conversions and the null renderer: no GL needed.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/core/world.h"
#include "engine/physics/picking.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override { Screen::SetSize(800, 600); }
    Camera* Make(bool ortho, const Vector3& pos, const Vector3& euler,
                 const Rect& rect = {0, 0, 1, 1}) {
        auto* go = world.CreateGameObject("Camera");
        go->transform().SetPosition(pos);
        go->transform().SetEulerAngles(euler);
        auto* c = go->AddComponent<Camera>();
        c->orthographic = ortho;
        c->orthographicSize = 4;
        c->fieldOfView = 50;
        c->rect = rect;
        return c;
    }
    World world;
};

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, WorldScreenViewportRoundTrip) {
    struct Case {
        bool ortho;
        Vector3 pos, euler;
        Rect rect;
        Vector3 world;
    };
    const Case cases[] = {
        {false, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {1, 2, 3}},
        {false, {5, 3, -2}, {20, -35, 0}, {0, 0, 1, 1}, {2, 1, 8}},
        {false, {0, 1, 0}, {0, 90, 10}, {0.25f, 0, 0.5f, 1}, {9, 0, -1}},
        {true, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {-3, 2, 0}},
        {true, {4, 5, 6}, {45, 30, 0}, {0, 0.5f, 1, 0.5f}, {3, 2, 12}},
        // A viewport reaching beyond the screen converts through its visible part.
        {false, {0, 0, -5}, {0, 0, 0}, {-0.5f, 0, 1.5f, 1}, {1, -1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ortho ? "ortho " : "persp ") << c.world.x << ","
                                        << c.world.y << "," << c.world.z);
        Camera* cam = Make(c.ortho, c.pos, c.euler, c.rect);
        Vector3 s = cam->WorldToScreenPoint(c.world);
        ExpectNear(cam->ScreenToWorldPoint(s), c.world);
        Vector3 v = cam->WorldToViewportPoint(c.world);
        ExpectNear(cam->ViewportToWorldPoint(v), c.world);
        ExpectNear(cam->ViewportToScreenPoint(v), s);
        // The ray through the screen point passes through the world point.
        Ray r = cam->ScreenPointToRay(s);
        Vector3 toPoint = c.world - r.origin;
        float along = glm::dot(toPoint, r.direction);
        ExpectNear(r.GetPoint(along), c.world, 2e-3f);
        cam->gameObject()->SetActive(false);
    }
}

TEST_F(CameraTest, KnownPointsLandWhereExpected) {
    Camera* persp = Make(false, {0, 0, -10}, {0, 0, 0});
    ExpectNear(persp->WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
    ExpectNear(persp->WorldToViewportPoint({0, 10 * std::tan(25 * kDegToRad), 0}), {0.5f, 1, 10});
    Camera* ortho = Make(true, {0, 0, -10}, {0, 0, 0});
    // Size 4 is half the height: the top edge is 4 units up, the right edge 4 * 4/3 across.
    ExpectNear(ortho->ViewportToWorldPoint({1, 1, 10}), {16.0f / 3, 4, 0});
    Ray r = ortho->ScreenPointToRay({0, 0, 0});
    ExpectNear(r.direction, {0, 0, 1});
}

TEST_F(CameraTest, ViewportRectIsClippedToTheScreen) {
    struct Case {
        Rect rect, pixels;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 800, 600}},
        {{0.5f, 0, 1, 1}, {400, 0, 400, 600}},
        {{-0.25f, -0.5f, 1.5f, 1}, {0, 0, 800, 300}},
    };
    for (const Case& c : cases) {
        Camera* cam = Make(false, {0, 0, 0}, {0, 0, 0}, c.rect);
        Rect p = cam->pixelRect();
        EXPECT_FLOAT_EQ(p.x, c.pixels.x);
        EXPECT_FLOAT_EQ(p.y, c.pixels.y);
        EXPECT_FLOAT_EQ(p.width, c.pixels.width);
        EXPECT_FLOAT_EQ(p.height, c.pixels.height);
    }
    // Wholly off the screen: nothing left to draw into.
    EXPECT_FLOAT_EQ(Make(false, {}, {}, {1.2f, 0, 0.5f, 1})->pixelRect().width, 0);
    // The projection follows the visible part's shape.
    EXPECT_FLOAT_EQ(Make(false, {}, {}, {0.5f, 0, 1, 1})->aspect(), 400.0f / 600.0f);
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = Make(false, {}, {});
    Camera* tagged = Make(false, {}, {});
    tagged->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    tagged->SetEnabled(true);
    plain->depth = 5;
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.back(), plain);  // drawn last: highest depth
}

// The cameras are a kept list, not a search: it must follow every way a camera stops or
// starts being live, keep creation order for ties, and hold only the current world's.
TEST_F(CameraTest, CameraListFollowsObjectsComingAndGoing) {
    Camera* a = Make(false, {}, {});
    Camera* b = Make(false, {}, {});
    Camera* c = Make(false, {}, {});
    for (Camera* cam : {a, b, c})
        cam->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, b, c}));
    // Re-enabled cameras keep their place in creation order.
    a->SetEnabled(false);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{c}));
    EXPECT_EQ(Camera::main(), c);
    b->gameObject()->SetActive(true);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, b, c}));
    EXPECT_EQ(Camera::main(), a);
    // Destroyed: gone at once, and once freed.
    world.Destroy(a->gameObject());
    EXPECT_EQ(Camera::main(), b);
    world.Frame(0.02);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, c}));
    // Only the current world's cameras count.
    {
        World other;
        Camera* elsewhere = other.CreateGameObject("Elsewhere")->AddComponent<Camera>();
        ASSERT_EQ(&World::Current(), &other);
        EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{elsewhere}));
    }
    if (World::HasCurrent() && &World::Current() == &world) {
        EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, c}));
    }
    world.Clear();
    EXPECT_TRUE(Camera::allCameras().empty());
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, PointerRayComesFromTheTopCameraUnderThePointer) {
    EXPECT_FALSE(Renderer::PointerRay({10, 10}).has_value());
    Camera* left = Make(false, {0, 0, -10}, {0, 0, 0}, {0, 0, 0.5f, 1});
    Camera* overlay = Make(false, {0, 5, -10}, {0, 0, 0}, {0, 0, 0.25f, 1});
    overlay->depth = 1;
    auto rays = CameraRaysThrough({50, 300});
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_EQ(rays[0].camera, overlay);
    EXPECT_EQ(rays[1].camera, left);
    EXPECT_NEAR(Renderer::PointerRay({50, 300})->origin.y,
                overlay->ScreenPointToRay({50, 300, 0}).origin.y, 1e-5f);
    EXPECT_TRUE(CameraRaysThrough({700, 300}).empty());  // right half: no camera there
}

// An interface behind the aiming camera (which draws every layer) is found through the
// interface camera that holds it in its clip range; something in front of the main camera
// through the main camera; something no camera holds is behind them.
TEST_F(CameraTest, AScreenPointComesFromTheCameraWhoseClipRangeHoldsTheObject) {
    Camera* aim = Make(false, {0, 2, 0}, {0, 0, 0});
    aim->gameObject()->tag = "MainCamera";
    aim->farClipPlane = 1000;
    Camera* gui = Make(true, {0, 0, -510}, {0, 0, 0});
    gui->depth = 10;
    gui->farClipPlane = 30;
    struct Case {
        Vector3 at;
        Camera* through;
    } cases[] = {{{1, 0.5f, -500}, gui}, {{1, 2, 20}, aim}, {{0, 0, -2000}, nullptr}};
    for (const Case& c : cases) {
        GameObject* o = world.CreateGameObject("Thing");
        o->transform().SetPosition(c.at);
        Vector2 point{-1, -1};
        const std::string error = ScreenPointOf(*o, point);
        if (!c.through) {
            EXPECT_EQ(error, "Thing is behind the camera");
            continue;
        }
        EXPECT_EQ(error, "");
        const Vector3 expected = c.through->WorldToScreenPoint(c.at);
        EXPECT_NEAR(point.x, expected.x, 1e-3f);
        EXPECT_NEAR(point.y, expected.y, 1e-3f);
    }
}

TEST_F(CameraTest, NullRendererRunsFramesWithoutGl) {
    windshot::ModuleOptions headless;
    windshot::InstallModules(world, headless);
    Renderer* renderer = world.GetSystem<Renderer>();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->hasGL());
    Make(false, {}, {})->gameObject()->tag = "MainCamera";
    world.Frame(1.0 / 30);
    world.Frame(1.0 / 30);
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    std::string error;
    EXPECT_FALSE(renderer->SaveScreenshot("/tmp/never.png", error));
    EXPECT_NE(error.find("headless"), std::string::npos);
    // Picking works headless too, through the cameras; the hook goes with the world's systems.
    EXPECT_TRUE(Physics::hasPickRayProvider());
    world.Clear();
    world.RemoveSystems();
    EXPECT_EQ(world.GetSystem<Renderer>(), nullptr);
    EXPECT_FALSE(Physics::hasPickRayProvider());
}

}  // namespace
