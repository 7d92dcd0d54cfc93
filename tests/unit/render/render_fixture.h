// A small offscreen window and a renderer, shared by the pixel tests. Tests skip when this
// machine cannot make a GL ES 3.0 context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/module_hooks.h"
#include "engine/core/world.h"
#include "engine/gui/gui_system.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"

namespace rendertest {

// Gives pixel tests a small offscreen window, a world and a renderer, and reads drawn frames back
// for comparison. SetUp builds all three for each test, AddCamera and AddBox fill the world, and
// Render draws one frame and returns it as Pixels, whose At is compared with an expected colour
// through Near. The renderer pointer does not own anything and is usable only between a SetUp that
// got its context and TearDown.
struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // (x, y) from the bottom-left, as the screen counts.
    engine::Color At(int x, int y) const {
        // Rows lie one after another from the bottom, four bytes a pixel: at width 96, pixel (3,
        // 3) starts at byte (3 * 96 + 3) * 4 = 1164. The caller must keep x and y inside the
        // frame.
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    }
};

inline bool Near(const engine::Color& a, const engine::Color& b, float tolerance = 0.08f) {
    // Alpha is left out, since At reports it as 1 whatever was read. The default tolerance of 0.08
    // lets a channel differ by about 20 of its 255 steps.
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

class OffscreenTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.offscreen = true;
        o.msaaSamples = 0;
        std::string error;
        world = std::make_unique<engine::World>();
        // The skip returns from SetUp at once with renderer still null, but TearDown runs all the
        // same.
        if (!window.Open(o, error)) GTEST_SKIP() << "no offscreen GL ES 3.0 context: " << error;
        renderer = &engine::InstallRenderer(*world, &window);
        engine::InstallGui(*world);
        // Screenshots, screen points, picking and joysticks, as the game wires them.
        world->AddSystem(
            std::make_unique<windshot::ModuleHooks>(*world, renderer, windshot::ModuleOptions{}));
        renderer->presentEnabled = false;
        // These settings are static, so values left by an earlier test would tint this one's
        // colours.
        engine::RenderSettings::Reset();
        engine::RenderSettings::fog = false;
    }
    void TearDown() override {
        // The objects go while the renderer and window still exist; the window closes last.
        if (world) world->Clear();
        renderer = nullptr;
        world.reset();
        window.Close();
    }

    engine::Camera* AddCamera(const engine::Vector3& position, bool ortho = false) {
        auto* go = world->CreateGameObject("Camera");
        go->tag = "MainCamera";
        go->transform().SetPosition(position);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = ortho;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = engine::Color(0, 0, 1, 1);
        return cam;
    }

    engine::MeshRenderer* AddBox(const engine::Vector3& position, const engine::Color& color,
                                 engine::ShaderKind shader = engine::ShaderKind::Unlit) {
        auto* go = world->CreateGameObject("Box");
        go->transform().SetPosition(position);
        go->AddComponent<engine::MeshFilter>()->SetMesh(engine::Meshes::Box());
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetMaterial(engine::Material::Make(shader, color));
        return r;
    }

    Pixels Render() {
        renderer->RenderFrame();
        Pixels p;
        std::string error;
        EXPECT_TRUE(renderer->ReadPixels(p.rgba, p.width, p.height, error)) << error;
        if (const char* dump = std::getenv("RENDER_TEST_DUMP")) {
            // The counter starts at 0 in each test, so its frames are saved as name0.png,
            // name1.png and so on.
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            renderer->SaveScreenshot(
                std::string(dump) + "/" + name + std::to_string(dumps_++) + ".png", error);
        }
        return p;
    }

    int dumps_ = 0;
    engine::Window window;
    std::unique_ptr<engine::World> world;
    engine::Renderer* renderer = nullptr;
};

}  // namespace rendertest
