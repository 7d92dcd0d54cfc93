// The sandbox scene loads headless, and its arrows fly and stick.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/gui/gui_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "sandbox/sandbox.h"

using namespace engine;
using windshot::SandboxShooter;

namespace {

// Loads the Sandbox scene without a window, steps it at a fixed 1/60 s and checks where the arrows
// come to rest. SetUp points the assets path at the source tree, installs the systems and loads
// the scene; Frames then moves the world and the input on together. One test shoots through
// pointer and mouse input, the other calls the shooter directly. The assets path and the input are
// static, so TearDown puts them back for later tests.
class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = Application::assetsPath();
        Application::SetAssetsPath(std::string(WINDSHOT_SOURCE_DIR) + "/assets");
        ReloadProject();
        Screen::SetSize(1280, 720);
        renderer = &InstallRenderer(world, nullptr);
        InstallGui(world);
        RegisterDataTypes();
        windshot::RegisterSandboxTypes();
        std::vector<LoadError> errors;
        // Loading comes last, when the systems and the component types are already in place.
        loaded = InstallSceneManager(world).LoadSceneNow("Sandbox", &errors);
        for (const LoadError& e : errors)
            ADD_FAILURE() << e.ToString();
    }
    void TearDown() override {
        world.Clear();
        renderer = nullptr;
        Application::SetAssetsPath(saved);
        // The project is read again after the path is restored, as in SetUp, so that it matches
        // the path.
        ReloadProject();
        Input::Reset();
    }
    // Input fed before a call lands in its first frame, as the runner feeds it.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(1.0 / 60);
            Input::NewFrame();
        }
    }
    std::string saved;
    World world;
    Renderer* renderer = nullptr;
    bool loaded = false;
};

TEST_F(SandboxTest, ClickingTheBoardSticksAnArrowInIt) {
    ASSERT_TRUE(loaded);
    Frames(2);
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    GameObject* target = world.FindWithTag("Target");
    ASSERT_TRUE(target);
    // Aim a little above the board's centre: the arrow drops on its way.
    Vector3 aim = cam->WorldToScreenPoint(target->transform().position() + Vector3(0, 0.15f, 0));
    Input::FeedPointer({aim.x, aim.y});
    // The pointer gets a frame of its own, so it is already on the target when the button goes
    // down.
    Frames(1);
    Input::FeedMouseButton(0, true);
    Frames(1);
    Input::FeedMouseButton(0, false);
    auto* shooter = cam->gameObject()->GetComponent<SandboxShooter>();
    ASSERT_TRUE(shooter);
    EXPECT_EQ(shooter->flying(), 1);
    // 90 frames are 1.5 seconds of flight, enough to reach the board.
    Frames(90);
    EXPECT_EQ(shooter->flying(), 0);
    GameObject* arrow = world.FindWithTag("Arrow");
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(arrow->transform().parent());
    // Sticking makes the arrow a child of the board, while an arrow in the ground has no parent.
    EXPECT_EQ(arrow->transform().parent(), &target->transform());
    EXPECT_LT(glm::length(arrow->transform().position() - target->transform().position()), 1.1f);
}

TEST_F(SandboxTest, AnArrowShotAwayFromTheBoardEndsInTheGround) {
    ASSERT_TRUE(loaded);
    auto* shooter = Camera::main()->gameObject()->GetComponent<SandboxShooter>();
    shooter->Shoot({{0, 2, -9}, Normalized(Vector3(1, 0.2f, 0.3f))});
    // Four seconds at 60 frames a second, time for the upward shot to come down again.
    Frames(240);
    EXPECT_EQ(shooter->flying(), 0);
    GameObject* arrow = world.FindWithTag("Arrow");
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->transform().parent());
    EXPECT_NEAR(arrow->transform().position().y, 0, 1e-3f);
}

}  // namespace
