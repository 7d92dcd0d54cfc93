// The main camera is found by the creation steps of objects made together with it (a scene),
// before the camera has been switched on, and never when it is disabled or inactive.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {

class SeesMainCamera : public Component {
  public:
    Camera* seen = nullptr;
    void Awake() override { seen = Camera::main(); }
};

TEST(CameraMain, CreationStepsOfTheSameSceneFindTheMainCamera) {
    World world;
    world.BeginCreation();
    GameObject* eye = world.CreateGameObject("Main Camera");
    eye->tag = "MainCamera";
    auto* camera = eye->AddComponent<Camera>();
    auto* screen = world.CreateGameObject("Screen")->AddComponent<SeesMainCamera>();
    world.EndCreation();
    EXPECT_EQ(screen->seen, camera);

    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    camera->SetEnabled(true);
    eye->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
