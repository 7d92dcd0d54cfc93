// Small offscreen renders read back pixel by pixel.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <stb_image.h>

#include "engine/automation/automation.h"
#include "engine/gui/gui.h"
#include "engine/joystick/joystick.h"
#include "render_fixture.h"

using namespace engine;
using rendertest::Near;
using rendertest::Pixels;

namespace {

// The tests build a small scene with the fixture's AddCamera and AddBox, draw it with Render and
// probe single pixels of the copy it returns. Pixel rows count from the bottom, so a larger y is
// higher on the screen. Blue at a probe means that nothing was drawn there, unless the test gives
// its camera another background or clear mode.
class PixelsTest : public rendertest::OffscreenTest {};

TEST_F(PixelsTest, RedCubeIsRedInTheCentreAndBackgroundAround) {
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    auto p = Render();
    ASSERT_EQ(p.width, kWidth);
    EXPECT_TRUE(Near(p.At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1)));
    EXPECT_TRUE(Near(p.At(2, 2), Color(0, 0, 1, 1)));
}

TEST_F(PixelsTest, DisabledRendererAndInactiveObjectDrawNothing) {
    AddCamera({0, 0, -4});
    auto* r = AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    r->SetEnabled(false);
    EXPECT_TRUE(Near(Render().At(kWidth / 2, kHeight / 2), Color(0, 0, 1, 1)));
    // Seeing red here shows that the blue before it came from the disabled renderer and not from a
    // box out of view.
    r->SetEnabled(true);
    EXPECT_TRUE(Near(Render().At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1)));
    r->gameObject()->SetActive(false);
    EXPECT_TRUE(Near(Render().At(kWidth / 2, kHeight / 2), Color(0, 0, 1, 1)));
}

TEST_F(PixelsTest, CullingMaskHidesOtherLayers) {
    auto* cam = AddCamera({0, 0, -4});
    auto* r = AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    r->gameObject()->SetLayer(8);
    // Layer n is bit n of the mask, so this keeps every layer except 8.
    cam->cullingMask = ~(1 << 8);
    EXPECT_TRUE(Near(Render().At(kWidth / 2, kHeight / 2), Color(0, 0, 1, 1)));
}

TEST_F(PixelsTest, ViewportBeyondTheScreenIsClippedToIt) {
    auto* cam = AddCamera({0, 0, -4});
    // The right half of the screen and as much again beyond it.
    cam->rect = Rect(0.5f, 0, 1, 1);
    auto* left = AddCamera({0, 0, -4});
    // Camera::main() looks for the MainCamera tag, so the second camera must not carry it.
    left->gameObject()->tag = "Untagged";
    left->rect = Rect(0, 0, 0.5f, 1);
    left->backgroundColor = Color(0, 1, 0, 1);
    left->depth = -1;
    Rect pr = cam->pixelRect();
    EXPECT_FLOAT_EQ(pr.x, kWidth / 2.0f);
    EXPECT_FLOAT_EQ(pr.width, kWidth / 2.0f);
    auto p = Render();
    EXPECT_TRUE(Near(p.At(kWidth / 4, kHeight / 2), Color(0, 1, 0, 1)));
    EXPECT_TRUE(Near(p.At(kWidth - 2, kHeight / 2), Color(0, 0, 1, 1)));
    // A box at the world origin lands in the middle of the visible part.
    left->cullingMask = 0;
    // With an empty mask the left camera still clears its half to green but draws no objects, so
    // red can only come from the right one.
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    p = Render();
    // The visible part runs from half the width to the full width, so its middle is at three
    // quarters. Centring on the unclipped rect would put the box at the screen's right edge.
    EXPECT_TRUE(Near(p.At(kWidth * 3 / 4, kHeight / 2), Color(1, 0, 0, 1)));
    EXPECT_TRUE(Near(p.At(kWidth / 4, kHeight / 2), Color(0, 1, 0, 1)));
}

TEST_F(PixelsTest, CamerasDrawInDepthOrderAndDepthClearKeepsColour) {
    auto* back = AddCamera({0, 0, -4});
    back->depth = 0;
    AddBox({0, 0, 0}, Color(1, 0, 0, 1))->gameObject()->transform().SetLocalScale(Vector3(1.6f));
    auto* overlay = AddCamera({0, 0, -4});
    overlay->gameObject()->tag = "Untagged";
    overlay->depth = 1;
    // Clearing depth alone keeps the first camera's picture: the red beside the small box and the
    // blue corner must both survive the second pass.
    overlay->clearFlags = CameraClearFlags::Depth;
    overlay->cullingMask = 1 << 9;
    auto* small = AddBox({0, 0, -2}, Color(0, 1, 0, 1));
    small->gameObject()->SetLayer(9);
    small->gameObject()->transform().SetLocalScale(Vector3(0.3f));
    // The first camera leaves out layer 9, so the green box can reach the picture only through the
    // overlay.
    back->cullingMask = ~(1 << 9);
    auto p = Render();
    EXPECT_TRUE(Near(p.At(kWidth / 2, kHeight / 2), Color(0, 1, 0, 1)));
    EXPECT_TRUE(Near(p.At(kWidth / 2 + 8, kHeight / 2), Color(1, 0, 0, 1)));
    EXPECT_TRUE(Near(p.At(2, 2), Color(0, 0, 1, 1)));
}

TEST_F(PixelsTest, LitFaceTowardTheSunIsBrighterThanAShadedOne) {
    AddCamera({0, 0, -4});
    // Turned by 45 degrees, the box shows the camera two faces that meet at the centre column, one
    // facing half left and one half right. Light travelling along +X strikes the left one at a
    // cosine of about 0.71 and reaches the right one only from behind, so the probes 8 pixels
    // either side compare lit with unlit.
    AddBox({0, 0, 0}, Color(1, 1, 1, 1), ShaderKind::Lit)
        ->gameObject()
        ->transform()
        .SetEulerAngles({0, 45, 0});
    auto* sun = world->CreateGameObject("Sun");
    sun->transform().SetEulerAngles({0, 90, 0});  // shines along +X: lights the box's -X face
    sun->AddComponent<Light>()->shadows = LightShadows::None;
    auto p = Render();
    Color left = p.At(kWidth / 2 - 8, kHeight / 2), right = p.At(kWidth / 2 + 8, kHeight / 2);
    EXPECT_GT(left.r, right.r + 0.2f);
}

// A dusk floor of 2 m tiles seen from straight above (each tile its own draw), no sun.
class LocalLightTest : public rendertest::OffscreenTest {
  protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so this one has to stop as
        // well before it uses the scene.
        if (IsSkipped()) return;
        RenderSettings::ambientIntensity = 0.1f;
        camera = AddCamera({0, 10, 0}, true);
        camera->orthographicSize = 4;  // 12 m by 8 m
        camera->transform().SetEulerAngles({90, 0, 0});
        // Six by four tiles of 2 m cover x from -6 to 6 and z from -4 to 4, exactly what the
        // camera sees.
        for (int x = -5; x <= 5; x += 2)
            for (int z = -3; z <= 3; z += 2) {
                auto* tile =
                    AddBox({float(x), -0.05f, float(z)}, Color(1, 1, 1, 1), ShaderKind::Lit);
                // At 0.1 thick and centred at -0.05, each tile has its top at y = 0, the height at
                // which the tests sample the floor.
                tile->transform().SetLocalScale({2, 0.1f, 2});
            }
    }
    Light* AddLight(LightType type, const Vector3& at, float range) {
        auto* go = world->CreateGameObject("Torch");
        go->transform().SetPosition(at);
        go->transform().SetEulerAngles({90, 0, 0});  // spots shine down
        auto* l = go->AddComponent<Light>();
        l->type = type;
        // Red is the strongest channel of this colour, which is why the floor is measured by its
        // red.
        l->color = Color(1, 0.6f, 0.3f, 1);
        l->intensity = 2;
        l->range = range;
        l->shadows = LightShadows::None;
        return l;
    }
    // The floor's red at a point on it.
    float RedAt(const rendertest::Pixels& p, const Vector3& world) const {
        // Screen points are in pixels, so dropping the fraction gives the pixel that contains the
        // point.
        Vector3 s = camera->WorldToScreenPoint(world);
        return p.At(int(s.x), int(s.y)).r;
    }
    Camera* camera = nullptr;
};

TEST_F(LocalLightTest, PointAndSpotLightTheFloorTheyReachAndNothingBeyond) {
    struct Case {
        const char* name;
        LightType type;
        Vector3 at;
        float range;
        Vector3 lit, unlit;   // floor points: brightened / left as the dusk has them
        bool reaches = true;  // false: `lit` is out of reach too
    };
    // Each row isolates one limit. The point light is 0.6 m from its lit spot and about 4 m from
    // the other, with a range of 2.5. The first spot's dark point is about 3.2 m away, inside the
    // range of 5, but some 51 degrees off the axis, so only the cone can exclude it. The last spot
    // hangs 2 m up with a range of 1.5 and cannot reach even the floor right below it.
    const Case cases[] = {
        {"point, floor beyond range", LightType::Point, {-3, 0.6f, 0}, 2.5f, {-3, 0, 0}, {1, 0, 0}},
        {"spot, floor outside the cone", LightType::Spot, {3, 2, 0}, 5, {3, 0, 0.3f}, {3, 0, 2.5f}},
        {"spot, floor beyond range",
         LightType::Spot,
         {3, 2, 0},
         1.5f,
         {3, 0, 0},
         {3, 0, 0.5f},
         false},
    };
    // The floor without any torch is the baseline that every case is measured against.
    Pixels dark = Render();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Light* light = AddLight(c.type, c.at, c.range);
        light->spotAngle = 40;
        Pixels p = Render();
        if (c.reaches)
            EXPECT_GT(RedAt(p, c.lit), RedAt(dark, c.lit) + 0.3f);
        else
            EXPECT_NEAR(RedAt(p, c.lit), RedAt(dark, c.lit), 0.01f);
        EXPECT_NEAR(RedAt(p, c.unlit), RedAt(dark, c.unlit), 0.01f);
        // The light has to be gone before the next case, or its glow would add to a picture
        // compared with the torchless baseline.
        world->Destroy(light->gameObject());
        world->Frame(0.02);
    }
}

// Torches along a row, more than one draw may take: each tile is lit by the one above it.
TEST_F(LocalLightTest, EveryDrawTakesTheTorchesNearIt) {
    Pixels dark = Render();
    // Neighbouring torches are 2 m apart with a range of 1.5, so the floor under each is reached
    // by that torch alone. A draw that picked the wrong torches would leave its tile dark. The row
    // at z = 3 is 4 m away and out of reach of them all.
    for (int x = -5; x <= 5; x += 2)
        AddLight(LightType::Point, {float(x), 0.5f, -1}, 1.5f);
    Pixels p = Render();
    for (int x = -5; x <= 5; x += 2) {
        SCOPED_TRACE(x);
        EXPECT_GT(RedAt(p, {float(x), 0, -1}), RedAt(dark, {float(x), 0, -1}) + 0.3f);
        EXPECT_NEAR(RedAt(p, {float(x), 0, 3}), RedAt(dark, {float(x), 0, 3}), 0.01f);
    }
}

TEST_F(PixelsTest, TextureOffsetAndScaleMoveTheImage) {
    AddCamera({0, 0, -1}, true)->orthographicSize = 0.5f;
    // Left half red, right half green, sampled without blending between them.
    auto tex = std::make_shared<Texture>(2, 1, Color(1, 0, 0, 1));
    tex->SetPixel(1, 0, Color(0, 1, 0, 1));
    tex->filterMode = FilterMode::Point;
    auto* go = world->CreateGameObject("Quad");
    go->transform().SetLocalScale({2, 1, 1});
    go->AddComponent<MeshFilter>()->SetMesh(Meshes::Quad());
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMaterial(Material::Make(ShaderKind::Unlit, Color::White(), tex));
    struct Case {
        Vector2 offset, scale;
        Color left, right;
    };
    // The texture is read at u * scale + offset. In a 3:2 view the probes fall at u of about 0.31
    // and 0.69 on the quad. An offset of 0.5 moves them to 0.81, which is green, and 1.19, which
    // wraps round to 0.19 and is red. A scale of 0.5 gives 0.16 and 0.34, both in the red half.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}},
        {{0.5f, 0}, {1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}},  // shifted by half: swapped
        {{0, 0}, {0.5f, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},  // only the left half stretched
        {{0.5f, 0}, {0.5f, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        r->material()->mainTextureOffset = c.offset;
        r->material()->mainTextureScale = c.scale;
        auto p = Render();
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.scale.x);
        EXPECT_TRUE(Near(p.At(kWidth / 4, kHeight / 2), c.left));
        EXPECT_TRUE(Near(p.At(kWidth * 3 / 4, kHeight / 2), c.right));
    }
}

TEST_F(PixelsTest, BlendedThingsDrawBackToFront) {
    auto* cam = AddCamera({0, 0, -4});
    // Over black, the red and green read back come from the two boxes alone.
    cam->backgroundColor = Color(0, 0, 0, 1);
    // The near one is made first, so only sorting puts it on top.
    AddBox({0, 0, -1}, Color(1, 0, 0, 0.6f), ShaderKind::Sprite);
    AddBox({0, 0, 1}, Color(0, 1, 0, 0.6f), ShaderKind::Sprite);
    // Taking one layer of each, green at 0.6 under red at 0.6 leaves red 0.6 and green 0.24. The
    // opposite order would swap the two values.
    Color c = Render().At(kWidth / 2, kHeight / 2);
    // Far first: green is covered by 60 % red, so red leads.
    EXPECT_GT(c.r, c.g + 0.2f);
}

TEST_F(PixelsTest, SkyClearDrawsAGradient) {
    // The camera is not tilted, so the middle row looks at the horizon and the top row up into the
    // sky.
    AddCamera({0, 0, 0})->clearFlags = CameraClearFlags::Sky;
    auto p = Render();
    Color top = p.At(kWidth / 2, kHeight - 2), horizon = p.At(kWidth / 2, kHeight / 2);
    EXPECT_FALSE(Near(top, horizon, 0.03f));
    EXPECT_GT(top.b, top.r);  // a blue sky
}

TEST_F(PixelsTest, SpriteAndItsColour) {
    AddCamera({0, 0, -4}, true)->orthographicSize = 1;
    auto tex = std::make_shared<Texture>(50, 50, Color::White());
    auto* go = world->CreateGameObject("Sprite");
    auto* s = go->AddComponent<SpriteRenderer>();
    // At 100 pixels to the unit, 50 pixels make half a unit. The pivot is in the middle, so the
    // edges lie an eighth of the screen height from the centre, well short of the second probe.
    s->SetSprite(Sprite::Create(tex, Rect(0, 0, 50, 50), {0.5f, 0.5f}, 100));
    s->color = Color(1, 1, 0, 1);
    auto p = Render();
    EXPECT_TRUE(Near(p.At(kWidth / 2, kHeight / 2), Color(1, 1, 0, 1)));
    // Half a unit wide in an ortho view two units high: a quarter of the height.
    EXPECT_TRUE(Near(p.At(kWidth / 2, kHeight / 2 + kHeight / 4 + 3), Color(0, 0, 1, 1)));
}

// A texture of one colour is drawn as that colour without being sampled; it must blend as a
// sampled one does, and stop being one colour when its pixels change.
TEST_F(PixelsTest, SpriteOfOneColourBlendsAsASampledOneAndFollowsItsPixels) {
    AddCamera({0, 0, -4}, true)->orthographicSize = 1;
    const Color half(1, 0, 0, 0.5f);
    auto plain = std::make_shared<Texture>(8, 8, half);
    auto spotted = std::make_shared<Texture>(8, 8, half);
    spotted->SetPixel(0, 0, Color(0, 1, 0, 1));  // a corner far from what is read below
    auto add = [&](std::shared_ptr<Texture> tex, float x) {
        auto* go = world->CreateGameObject("Sprite");
        go->transform().SetPosition({x, 0, 0});
        go->AddComponent<SpriteRenderer>()->SetSprite(
            Sprite::Create(tex, Rect(0, 0, 8, 8), {0.5f, 0.5f}, 8));
    };
    add(plain, -0.6f);
    add(spotted, 0.6f);
    auto p = Render();
    const Color blended(0.5f, 0, 0.5f, 1);  // half red over the blue background
    const int left = kWidth / 2 - static_cast<int>(0.6f * kHeight / 2),
              right = kWidth / 2 + static_cast<int>(0.6f * kHeight / 2);
    EXPECT_TRUE(Near(p.At(left, kHeight / 2), blended, 0.02f));
    EXPECT_TRUE(Near(p.At(right, kHeight / 2), blended, 0.02f));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            plain->SetPixel(x, y, Color(0, 1, 0, 1));
    plain->Apply();
    p = Render();
    EXPECT_TRUE(Near(p.At(left - 4, kHeight / 2), Color(0, 1, 0, 1)));
    EXPECT_TRUE(Near(p.At(left + 4, kHeight / 2), blended, 0.02f));
}

TEST_F(PixelsTest, ScreenLabelDrawsWhereItsLayoutSays) {
    AddCamera({0, 0, -4});
    auto* go = world->CreateGameObject("Label");
    auto* label = go->AddComponent<TextLabel>();
    label->text = "HH";
    label->fontSize = 24;
    label->color = Color(1, 1, 1, 1);
    label->shadow = false;
    label->position = {0.25f, 0.5f};
    auto p = Render();
    Rect r = label->screenRect();
    ASSERT_GT(r.width, 4);
    int inside = 0, outside = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The blue background has no red, so a high red value marks a pixel of the text.
            bool lit = p.At(x, y).r > 0.5f;
            if (!lit) continue;
            (r.Contains(Vector2(x + 0.5f, y + 0.5f)) ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_LT(r.xMax(), kWidth / 2.0f);
}

TEST_F(PixelsTest, TextMeshDrawsInTheWorldUntilDisabled) {
    AddCamera({0, 0, -4});
    auto* go = world->CreateGameObject("Words");
    auto* text = go->AddComponent<TextMesh>();
    text->text = "WW";
    text->fontSize = 20;
    text->characterSize = 0.5f;
    text->anchor = TextAnchor::MiddleCenter;
    text->color = Color(1, 1, 1, 1);
    auto count = [&] {
        auto p = Render();
        int lit = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                lit += p.At(x, y).r > 0.6f;
        return lit;
    };
    EXPECT_GT(count(), 30);
    text->SetEnabled(false);
    EXPECT_EQ(count(), 0);
}

TEST_F(PixelsTest, ScreenshotIsAPngOrAJpegOfTheFrame) {
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    renderer->RenderFrame();
    for (const char* name : {"windshot_render_shot.png", "windshot_render_shot.jpg"}) {
        SCOPED_TRACE(name);
        auto path = std::filesystem::temp_directory_path() / name;
        std::string error;
        ASSERT_TRUE(renderer->SaveScreenshot(path.string(), error)) << error;
        std::ifstream file(path, std::ios::binary);
        unsigned char magic[2] = {};
        file.read(reinterpret_cast<char*>(magic), 2);
        const bool jpeg = std::string(name).ends_with(".jpg");
        EXPECT_EQ(magic[0], jpeg ? 0xFF : 0x89);
        EXPECT_EQ(magic[1], jpeg ? 0xD8 : 'P');
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        auto at = [&](int x, int yFromTop) { return data + (yFromTop * w + x) * 4; };
        EXPECT_GT(at(w / 2, h / 2)[0], 200);
        EXPECT_LT(at(w / 2, h / 2)[2], 60);
        EXPECT_GT(at(1, 1)[2], 200);  // the top-left corner is background
        stbi_image_free(data);
        std::filesystem::remove(path);
    }
    std::string error;
    EXPECT_FALSE(renderer->SaveScreenshot("/nonexistent-dir/x.png", error));
}

TEST_F(PixelsTest, AutomationTakesScreenshotsAndFindsObjectsOnScreen) {
    AddCamera({0, 0, -4});
    // The screenpos request below finds the box by this name.
    AddBox({1, 0, 0}, Color(1, 0, 0, 1))->gameObject()->name = "Right";
    Automation automation(*world);
    auto path = (std::filesystem::temp_directory_path() / "windshot_automation_shot.png").string();
    Value shot = automation.HandleRequest({{"cmd", "screenshot"}, {"path", path}});
    EXPECT_TRUE(shot["ok"].get<bool>()) << shot.dump();
    // Only the file's existence is checked here; ScreenshotIsAPngOfTheFrame looks at the contents.
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
    // The box sits one unit right of the camera's axis and level with it, so x must be past the
    // middle and y on it.
    Value at = automation.HandleRequest({{"cmd", "screenpos"}, {"path", "Right"}});
    ASSERT_TRUE(at["ok"].get<bool>()) << at.dump();
    EXPECT_GT(at["x"].get<double>(), kWidth / 2.0);
    EXPECT_NEAR(at["y"].get<double>(), kHeight / 2.0, 0.5);
}

class GuiBox : public Behaviour, public GuiListener {
  public:
    void OnGUI() override {
        // Layout is written for a 480 by 320 canvas and stretched to the real screen, so half the
        // canvas is half the screen at any size.
        GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
        GuiStyle s = GuiStyle::Box();
        s.backgroundColor = Color(1, 1, 1, 1);
        GUI::Box(Rect(0, 0, 240, 160), "", s);  // the top-left quarter of the canvas
    }
};

TEST_F(PixelsTest, GuiCanvasScalesToTheScreen) {
    AddCamera({0, 0, -4});
    world->CreateGameObject("Gui")->AddComponent<GuiBox>();
    auto p = Render();
    // GUI coordinates run down from the top, so the canvas's upper quarter is found at three
    // quarters of the pixel height.
    EXPECT_TRUE(Near(p.At(kWidth / 4, kHeight * 3 / 4), Color(1, 1, 1, 1), 0.15f));
    EXPECT_TRUE(Near(p.At(kWidth * 3 / 4, kHeight / 4), Color(0, 0, 1, 1)));
}

class GuiText : public Behaviour, public GuiListener {
  public:
    void OnGUI() override {
        GuiStyle s = GuiStyle::Label();
        s.fontSize = 40;
        GUI::Label(Rect(0, 0, static_cast<float>(Screen::width()), 60), "WMW", s);
    }
};

int LightPixels(const rendertest::Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            n += p.At(x, y).r > 0.5f;
    return n;
}

// The GUI lets go of its font file and atlas pixels once they are on the GPU; text still
// draws, and a new GL backend (a new context) gets the atlas built again.
TEST_F(PixelsTest, GuiTextDrawsAfterTheAtlasCopiesAreLetGoAndOnANewBackend) {
    AddCamera({0, 0, -4});
    world->CreateGameObject("Gui")->AddComponent<GuiText>();
    Render();
    const int first = LightPixels(Render());
    EXPECT_GT(first, 50);
    EXPECT_EQ(LightPixels(Render()), first);
    GUI::ShutdownGraphics();
    GUI::InitGraphics();
    Render();
    EXPECT_EQ(LightPixels(Render()), first);
}

TEST_F(PixelsTest, JoystickIsDrawnOverTheSceneWhereItSits) {
    AddCamera({0, 0, -4});
    auto* stick = world->CreateGameObject("Stick")->AddComponent<Joystick>();
    stick->anchor = {0.25f, 0.5f};
    stick->radius = 14;
    // A whole frame: the stick reports what it shows in LateUpdate, the GUI pass draws it.
    world->Frame(1.0 / 30.0);
    rendertest::Pixels p;
    std::string error;
    // The frame just run has already been drawn, so its pixels are read back without another
    // render.
    ASSERT_TRUE(renderer->ReadPixels(p.rgba, p.width, p.height, error)) << error;
    Vector2 c = stick->center();
    // The thumb rests on the base's centre: light over the blue background.
    Color thumb = p.At(static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_GT(thumb.r, 0.3f);
    EXPECT_TRUE(Near(p.At(kWidth * 3 / 4, kHeight / 2), Color(0, 0, 1, 1)));
}

// The engine's own notice (progress that cannot be saved): a dark band over the scene near the
// bottom, gone once its time is up.
TEST_F(PixelsTest, NoticeShowsOverTheSceneForItsTime) {
    AddCamera({0, 0, -4});
    GUI::ShowNotice("X", 0.5f);
    // In the band's padding, left of the text: dark where the background is blue.
    const int x = kWidth / 2 - 9, y = kHeight / 3;
    EXPECT_LT(Render().At(x, y).b, 0.5f);
    EXPECT_EQ(GUI::notice(), "X");
    // The loop ends as soon as the notice clears; the limit of 40 keeps one that never expires
    // from hanging the test.
    for (int frame = 0; frame < 40 && !GUI::notice().empty(); ++frame)
        Render();
    EXPECT_EQ(GUI::notice(), "");
    EXPECT_TRUE(Near(Render().At(x, y), Color(0, 0, 1, 1)));
}

// The rows pin down three rules. No side exceeds 8192 or the context's own limit: 9000 by 90
// becomes 8192 by 81, the 81.92 being cut down, and 3000 by 2000 under a limit of 2048 becomes
// 2048 by 1365. The area stays within 4096 squared, so 16384 squared shrinks to that while 8192 by
// 2048, exactly as large, is untouched. A side never falls below 1, as with 100000 by 1.
TEST(RenderTarget, HugeScreensAreScaledDownKeepingTheirShape) {
    struct Case {
        int width, height, glMaxSide;
        TargetSize fit;
    } cases[] = {
        {1280, 720, 16384, {1280, 720}}, {16384, 16384, 16384, {4096, 4096}},
        {9000, 90, 16384, {8192, 81}},   {3000, 2000, 2048, {2048, 1365}},
        {100000, 1, 16384, {8192, 1}},   {8192, 2048, 16384, {8192, 2048}},
    };
    for (const Case& c : cases) {
        TargetSize got = FitRenderTarget(c.width, c.height, c.glMaxSide);
        EXPECT_EQ(got.width, c.fit.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.fit.height) << c.width << "x" << c.height;
    }
}

// A simulated screen bigger than the context can draw: the frame and the screen shrink
// together, so what the game lays out is what is drawn.
TEST_F(PixelsTest, OversizedScreenIsDrawnAtTheCappedSize) {
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, Color(1, 0, 0, 1));
    Screen::OverrideSize(9000, 90);
    auto p = Render();
    EXPECT_LE(p.width, kMaxTargetSide);
    EXPECT_EQ(p.width, Screen::width());
    EXPECT_EQ(p.height, Screen::height());
    // Cutting the height to whole pixels shifts the shape a little: 8192 by 81 is about 101.1 to 1
    // rather than 100, hence the wide tolerance.
    EXPECT_NEAR(static_cast<double>(p.width) / p.height, 100.0, 1.5);
    EXPECT_TRUE(Near(p.At(p.width / 2, p.height / 2), Color(1, 0, 0, 1)));
    // Screen's overrides are static and would carry over into later tests. The checks above are
    // EXPECTs, so a failed one still gets here.
    Screen::OverrideSize(0, 0);
    Screen::OverrideSafeArea({0, 0, 0, 0});
}

}  // namespace
