// The quality ladder: the setting's names, the first level, the governor's steps and their
// hysteresis, and that every level draws a whole frame with the screen text at full resolution.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/gui/gui.h"
#include "engine/render/quality.h"
#include "tests/unit/render/render_fixture.h"

using namespace engine;

namespace {

constexpr double kBudget = 1.0 / 60.0;

// Feeds `frames` frames of `cost` budgets each; the frame (1-based) of the first level change,
// or 0.
int Feed(QualityGovernor& g, int frames, double cost) {
    for (int i = 1; i <= frames; ++i)
        if (g.AddFrame(cost * kBudget)) return i;
    return 0;
}

}  // namespace

TEST(Quality, SettingNamesParseBackAndNothingElseDoes) {
    for (QualitySetting s :
         {QualitySetting::Auto, QualitySetting::Low, QualitySetting::Medium, QualitySetting::High})
        EXPECT_EQ(ParseQualitySetting(QualitySettingName(s)), s);
    for (const char* bad : {"", "Low", "ultra", "auto ", "0"})
        EXPECT_FALSE(ParseQualitySetting(bad)) << bad;
}

TEST(Quality, FirstLevelFromTheRendererAndCores) {
    struct Case {
        const char* renderer;
        int cores;
        QualityLevel level;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 2, QualityLevel::Low},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, QualityLevel::Medium},
        {"Google SwiftShader", 4, QualityLevel::Low},
        {"softpipe", 1, QualityLevel::Low},
        {"Mali-G52", 8, QualityLevel::High},
        {"Adreno (TM) 610", 2, QualityLevel::Medium},
        {"", 4, QualityLevel::High},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartLevel(c.renderer, c.cores), c.level) << c.renderer << ", " << c.cores;
}

TEST(Quality, LevelsGetCheaperDownTheLadder) {
    QualityParams high = ParamsFor(QualityLevel::High), medium = ParamsFor(QualityLevel::Medium),
                  low = ParamsFor(QualityLevel::Low);
    EXPECT_GT(high.msaaSamples, 0);
    EXPECT_EQ(medium.msaaSamples, 0);
    EXPECT_TRUE(medium.postAA);
    EXPECT_GT(high.shadowTaps, medium.shadowTaps);
    EXPECT_GT(medium.shadowTaps, low.shadowTaps);
    EXPECT_GE(medium.shadowSize, low.shadowSize);
    EXPECT_LT(low.renderScale, medium.renderScale);
}

// The lowest level draws the scene at half each side, and no bigger than about 640 x 360 on a
// phone's or a TV's big screen, keeping the shape; the others at the screen's own size.
TEST(Quality, SceneSizeFollowsTheScaleAndTheLowLevelsCap) {
    struct Case {
        QualityLevel level;
        int w, h, sceneW, sceneH;  // 0: capped (checked by its pixels and shape)
    };
    const int cap = ParamsFor(QualityLevel::Low).maxScenePixels;
    EXPECT_GE(cap, 640 * 360);
    for (Case c :
         {Case{QualityLevel::Low, 1280, 720, 640, 360}, Case{QualityLevel::Low, 96, 64, 48, 32},
          Case{QualityLevel::Low, 1, 1, 1, 1}, Case{QualityLevel::Low, 2340, 1080, 0, 0},
          Case{QualityLevel::Low, 3840, 2160, 0, 0},
          Case{QualityLevel::Medium, 2340, 1080, 2340, 1080},
          Case{QualityLevel::High, 3840, 2160, 3840, 2160}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        SceneSize s = SceneSizeFor(ParamsFor(c.level), c.w, c.h);
        if (c.sceneW > 0) {
            EXPECT_EQ(s.width, c.sceneW);
            EXPECT_EQ(s.height, c.sceneH);
            continue;
        }
        EXPECT_LE(s.width * s.height, cap + s.width + s.height);  // rounding
        EXPECT_GT(s.width * s.height, cap * 9 / 10);
        EXPECT_NEAR(static_cast<double>(s.width) / s.height, static_cast<double>(c.w) / c.h, 0.01);
    }
}

TEST(Quality, GovernorStepsDownOnSlowFramesAndStopsAtLow) {
    QualityGovernor g(QualityLevel::High, kBudget);
    // A median over the window, so a few slow frames (loading, a hitch) change nothing.
    EXPECT_EQ(Feed(g, 5, 3.0), 0);
    EXPECT_EQ(Feed(g, 100, 0.6), 0);
    EXPECT_EQ(g.level(), QualityLevel::High);
    // Steady over budget: one level down once the window is mostly slow, then the next.
    EXPECT_EQ(Feed(g, 100, 1.5), QualityGovernor::kDownWindow / 2);
    EXPECT_EQ(g.level(), QualityLevel::Medium);
    EXPECT_EQ(Feed(g, 100, 1.5), QualityGovernor::kDownWindow);
    EXPECT_EQ(g.level(), QualityLevel::Low);
    EXPECT_EQ(Feed(g, 500, 3.0), 0);
    EXPECT_EQ(g.level(), QualityLevel::Low);
}

TEST(Quality, GovernorStepsUpSlowlyAndWaitsLongerAfterAFailedStep) {
    QualityGovernor g(QualityLevel::Low, kBudget);
    // Between the thresholds nothing moves, however long.
    EXPECT_EQ(Feed(g, 2000, 0.6), 0);
    // Well under budget: up once most of the long window is fast.
    EXPECT_EQ(Feed(g, 1000, 0.2), QualityGovernor::kUpWindow / 2 + 1);
    EXPECT_EQ(g.level(), QualityLevel::Medium);
    // The level above proved too slow at once: back down, and the next try waits longer.
    EXPECT_GT(Feed(g, 100, 1.5), 0);
    EXPECT_EQ(g.level(), QualityLevel::Low);
    int wait = Feed(g, 10000, 0.2);
    EXPECT_GT(wait, QualityGovernor::kUpWindow);
    EXPECT_EQ(g.level(), QualityLevel::Medium);
    EXPECT_GT(Feed(g, 100, 1.5), 0);
    EXPECT_GT(Feed(g, 10000, 0.2), wait);
}

class QualityPixelsTest : public rendertest::OffscreenTest {};

TEST_F(QualityPixelsTest, EveryLevelDrawsTheSceneAndKeepsScreenTextSharp) {
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    // The interface's own camera: a turned square on a layer of its own.
    constexpr int kUiLayer = 5;
    world->FindObjectOfType<Camera>()->cullingMask = ~(1 << kUiLayer);
    auto* ui = world->CreateGameObject("GUICamera");
    ui->transform().SetPosition({0, 0, -10});
    auto* uiCam = ui->AddComponent<Camera>();
    uiCam->orthographic = true;
    uiCam->orthographicSize = 5;
    uiCam->clearFlags = CameraClearFlags::Depth;
    uiCam->depth = 1;
    uiCam->cullingMask = 1 << kUiLayer;
    MeshRenderer* sprite = AddBox({-4.5f, -2.5f, 0}, Color(0, 1, 0, 1));
    sprite->gameObject()->SetLayer(kUiLayer);
    sprite->transform().SetRotation(glm::angleAxis(glm::radians(30.0f), Vector3(0, 0, 1)));
    sprite->transform().SetLocalScale({2, 2, 1});
    auto* label = world->CreateGameObject("Label")->AddComponent<TextLabel>();
    label->text = "HH";
    label->fontSize = 20;
    label->color = Color(1, 1, 1, 1);
    label->shadow = false;
    label->position = {0.2f, 0.85f};
    std::vector<rendertest::Pixels> frames;
    for (QualitySetting s : {QualitySetting::High, QualitySetting::Medium, QualitySetting::Low}) {
        renderer->SetQuality(s);
        frames.push_back(Render());
        const rendertest::Pixels& p = frames.back();
        SCOPED_TRACE(QualitySettingName(s));
        ASSERT_EQ(p.width, kWidth);
        ASSERT_EQ(p.height, kHeight);
        EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1)));
        EXPECT_TRUE(rendertest::Near(p.At(3, 3), Color(0, 0, 1, 1)));
    }
    // The label is drawn after the scene is scaled up, at the screen's own resolution: the
    // same pixels at every level.
    Rect r = label->screenRect();
    int differ = 0, lit = 0;
    for (int y = std::max(0, static_cast<int>(r.y));
         y < std::min(kHeight, static_cast<int>(r.yMax())); ++y)
        for (int x = std::max(0, static_cast<int>(r.x));
             x < std::min(kWidth, static_cast<int>(r.xMax())); ++x) {
            if (frames[0].At(x, y).r > 0.5f && frames[0].At(x, y).b > 0.5f) ++lit;
            for (std::size_t i = 1; i < frames.size(); ++i)
                if (!rendertest::Near(frames[0].At(x, y), frames[i].At(x, y), 0.02f)) ++differ;
        }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(differ, 0);
    // So is the interface camera's square, edges and all.
    int green = 0;
    differ = 0;
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 3; ++x) {
            if (frames[0].At(x, y).g > 0.5f && frames[0].At(x, y).r < 0.5f) ++green;
            for (std::size_t i = 1; i < frames.size(); ++i)
                if (!rendertest::Near(frames[0].At(x, y), frames[i].At(x, y), 0.02f)) ++differ;
        }
    EXPECT_GT(green, 40);
    EXPECT_EQ(differ, 0);
}

TEST(Quality, SceneCamerasLeadUpToTheLastPerspectiveOneWhenOneFillsTheScreen) {
    World world;
    auto cam = [&](bool ortho, Rect rect = Rect(0, 0, 1, 1)) {
        auto* c = world.CreateGameObject("Camera")->AddComponent<Camera>();
        c->orthographic = ortho;
        c->rect = rect;
        return c;
    };
    Camera* scene = cam(false);
    Camera* sky = cam(false);
    Camera* gui = cam(true);
    Camera* background = cam(true);
    Camera* corner = cam(false, Rect(0.7f, 0.04f, 0.27f, 0.32f));
    struct Case {
        std::vector<Camera*> cameras;
        std::size_t sceneCount;
    } cases[] = {
        {{}, 0},
        {{scene}, 1},
        {{scene, sky, gui}, 2},          // a level: the interface on top at full size
        {{background, scene, gui}, 2},   // what comes before the scene is part of it
        {{background, gui}, 0},          // a menu: no 3D scene at all
        {{background, corner, gui}, 0},  // a menu with a 3D preview in a corner
        {{scene, gui, corner}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneCameraCount(c.cameras), c.sceneCount) << c.cameras.size();
}

// The shadow map is drawn again only when something in it changes: a still frame reuses it,
// and a caster that moves takes its shadow along.
TEST_F(QualityPixelsTest, ShadowsFollowAMovedCasterAndAreNotRedrawnWhenStill) {
    Camera* cam = AddCamera({0, 10, 0});          // sun shadows follow perspective cameras
    cam->transform().SetEulerAngles({90, 0, 0});  // straight down; +Z is up the screen
    auto* sun = world->CreateGameObject("Sun");
    sun->transform().SetEulerAngles({45, 0, 0});  // down and towards +Z
    sun->AddComponent<Light>()->shadowStrength = 1;
    auto* floor = world->CreateGameObject("Floor");
    floor->AddComponent<MeshFilter>()->SetMesh(Meshes::Plane(20, 20));
    floor->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Lit, Color(1, 1, 1, 1)));
    MeshRenderer* box = AddBox({-2, 1, 0}, Color(1, 1, 1, 1), ShaderKind::Lit);
    // Brightness of the floor where a box at x casts its shadow (beyond it along +Z).
    auto floorAt = [&](const rendertest::Pixels& p, float x) {
        Vector3 s = cam->WorldToScreenPoint({x, 0, 1.6f});
        return p.At(static_cast<int>(s.x), static_cast<int>(s.y)).r;
    };
    auto first = Render();
    EXPECT_GT(renderer->stats().shadowDraws, 0);
    EXPECT_LT(floorAt(first, -2), floorAt(first, 2) - 0.15f);
    Render();
    EXPECT_EQ(renderer->stats().shadowDraws, 0);  // nothing moved
    box->transform().SetPosition({2, 1, 0});
    auto moved = Render();
    EXPECT_GT(renderer->stats().shadowDraws, 0);
    EXPECT_LT(floorAt(moved, 2), floorAt(moved, -2) - 0.15f);
}

// Still casters live in a map of their own and the moving ones are drawn over a copy of it:
// the picture is the one a map redrawn whole gives, pixel for pixel, at every step of a box
// that moves, stops and starts again, while each frame redraws only what moves.
TEST_F(QualityPixelsTest, StillShadowMapPlusMovingCastersEqualsOneDrawnWhole) {
    Camera* cam = AddCamera({0, 12, -2});
    cam->transform().SetEulerAngles({70, 0, 0});
    auto* sun = world->CreateGameObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->shadowStrength = 1;
    auto* floor = world->CreateGameObject("Floor");
    floor->AddComponent<MeshFilter>()->SetMesh(Meshes::Plane(30, 30));
    floor->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Lit, Color(1, 1, 1, 1)));
    for (int i = 0; i < 4; ++i)
        AddBox({-3.0f + 2.0f * static_cast<float>(i), 0.5f, 3}, Color(0.8f, 0.8f, 0.8f, 1),
               ShaderKind::Lit);
    MeshRenderer* mover = AddBox({-4, 1.5f, 1}, Color(1, 1, 1, 1), ShaderKind::Lit);
    // Moves for 15 frames, stands for 30 (long enough to join the still ones), moves again.
    auto play = [&](bool cache, std::vector<int>* draws) {
        renderer->cacheStillShadows = cache;
        std::vector<rendertest::Pixels> frames;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame < 15 || frame >= 45)
                mover->transform().SetPosition(
                    {-4.0f + 0.2f * static_cast<float>(frame % 30), 1.5f, 1});
            frames.push_back(Render());
            if (draws) draws->push_back(renderer->stats().shadowDraws);
        }
        return frames;
    };
    std::vector<int> draws;
    auto cached = play(true, &draws);
    auto whole = play(false, nullptr);
    for (std::size_t f = 0; f < cached.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(cached[f].rgba, whole[f].rgba);
    }
    // Everything counts as still when first seen. The box leaves the still ones when it
    // moves (all drawn again once), then only it is drawn, over the copy; once it has stood
    // long enough it joins them again (once), and nothing is drawn while nothing moves.
    EXPECT_EQ(draws[0], 6);
    EXPECT_EQ(draws[1], 6);
    for (int f = 2; f < 15; ++f)
        EXPECT_EQ(draws[static_cast<std::size_t>(f)], 1) << f;
    int joins = 0;
    for (int f = 15; f < 45; ++f) {
        int d = draws[static_cast<std::size_t>(f)];
        EXPECT_TRUE(d == 0 || d == 6) << f << ": " << d;
        joins += d == 6;
    }
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(draws[45], 6);
    EXPECT_EQ(draws[50], 1);
}

namespace {
class GuiCounter : public Behaviour, public GuiListener {
  public:
    int calls = 0;
    void OnGUI() override { ++calls; }
};
}  // namespace

// A shown frame goes straight into the window when it can; a screenshot then draws the same
// frame again into the renderer's target, without running the GUI's logic a second time.
TEST_F(QualityPixelsTest, ScreenshotOfAFrameDrawnStraightIntoTheWindow) {
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    auto* gui = world->CreateGameObject("Gui")->AddComponent<GuiCounter>();
    for (QualitySetting s : {QualitySetting::Low, QualitySetting::Medium}) {
        SCOPED_TRACE(QualitySettingName(s));
        renderer->SetQuality(s);
        renderer->presentEnabled = true;
        int before = gui->calls;
        renderer->PostLateUpdate();
        rendertest::Pixels p;
        std::string error;
        ASSERT_TRUE(renderer->ReadPixels(p.rgba, p.width, p.height, error)) << error;
        EXPECT_EQ(gui->calls, before + 1);
        EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1)));
        EXPECT_TRUE(rendertest::Near(p.At(3, 3), Color(0, 0, 1, 1)));
    }
}

// A screen label keeps its mesh (no upload each frame) until its text, size or place changes.
TEST_F(QualityPixelsTest, LabelMeshIsKeptUntilTheLabelChanges) {
    auto* label = world->CreateGameObject("Label")->AddComponent<TextLabel>();
    label->text = "Score";
    Rect first, again, changed;
    auto mesh = label->BuildMesh(first);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(label->BuildMesh(again), mesh);
    EXPECT_EQ(again.width, first.width);
    label->text = "Score 120";
    EXPECT_NE(label->BuildMesh(changed), mesh);
    EXPECT_GT(changed.width, first.width);
    label->position = {0.1f, 0.1f};
    Rect moved;
    label->BuildMesh(moved);
    EXPECT_LT(moved.x, changed.x);
    label->fontSize *= 2;
    Rect bigger;
    label->BuildMesh(bigger);
    EXPECT_GT(bigger.height, moved.height);
}
