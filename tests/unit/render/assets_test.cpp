// Meshes, textures, materials, fonts and scene files: what loads and what is refused.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include <stb_image_write.h>

#include "engine/core/application.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"

using namespace engine;

namespace {

// Loads assets from text, bytes and a temporary project folder, and checks both the values that
// come out and the wording of refusals. The OBJ tests call the parser directly. The AssetFolder
// tests write small files, load them through LoadAsset or the scene manager, and depend on the
// asset cache being cleared when the folder or a file's content changes. Refused input must give
// an empty result and a message that names the cause. The last tests check text layout around an
// anchor and send pointer input through a GUI that has no window.
TEST(Obj, ReadsPolygonsAsTrianglesAndRefusesBrokenFiles) {
    std::string error;
    // A unit square as one quad, then a triangle reusing corners by negative index.
    auto m = Meshes::ParseObj(
        "# square\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\nf -4/1/1 -3/2/1 -2/3/1\n",
        error);
    ASSERT_TRUE(m) << error;
    // The quad becomes two triangles, so 6 + 3 = 9 indices. With four vertices read so far, -4, -3
    // and -2 mean vertices 1, 2 and 3, and they come with the same texture and normal numbers as
    // in the quad, so no new vertices are added.
    EXPECT_EQ(m->indices.size(), 9u);
    EXPECT_EQ(m->vertices.size(), 4u);  // shared corners are merged
    // Right-handed files are mirrored in z; the normal follows.
    EXPECT_FLOAT_EQ(m->normals[0].z, -1);
    // Winding keeps the face on the normal's side.
    Vector3 a = m->vertices[m->indices[0]], b = m->vertices[m->indices[1]],
            c = m->vertices[m->indices[2]];
    // Mirroring z alone would turn the faces inside out. A positive dot product shows that the
    // corner order was adapted together with the normal.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m->normals[0]), 0.0f);

    struct Bad {
        const char* text;
        const char* why;
    };
    // Each text breaks one rule, and the second field is a part of the message that must report
    // it. The first face names a vertex 3 where only two exist, and the last text is valid but has
    // no faces to build a mesh from.
    const Bad bad[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "out of range"},
        {"v 0 0\n", "three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 x 3\n", "bad face corner"},
        {"# nothing\n", "no faces"},
    };
    for (const Bad& b : bad) {
        error.clear();
        EXPECT_FALSE(Meshes::ParseObj(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
}

TEST(Obj, FacesWithoutNormalsGetThemFromTheirWinding) {
    std::string error;
    auto m = Meshes::ParseObj("v 0 0 0\nv 1 0 0\nv 0 0 -1\nf 1 2 3\n", error);
    ASSERT_TRUE(m) << error;
    // Counter-clockwise from above in the file: facing up.
    EXPECT_NEAR(m->normals[0].y, 1, 1e-5f);
}

// Gives each test an empty project folder of its own and points the engine's asset path at it. The
// process id in the name keeps test runs going on at the same time out of each other's files.
class AssetFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterRenderTypes();
        RegisterDataTypes();
        dir = std::filesystem::temp_directory_path() /
              ("windshot_render_assets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "materials");
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "meshes");
        saved = Application::assetsPath();
        Application::SetAssetsPath(dir.string());
        // The project and the asset cache may still hold what was read under the previous path, so
        // both are renewed after the path has changed. TearDown does the same after switching
        // back.
        ReloadProject();
        ClearAssetCache();
    }
    void TearDown() override {
        // Scene objects are removed first, before the cache is emptied and the folder deleted
        // under them.
        world.Clear();
        Application::SetAssetsPath(saved);
        ReloadProject();
        ClearAssetCache();
        std::filesystem::remove_all(dir);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything loads it. An existing file is replaced. The subfolder must already exist,
    // because a failed open is not reported.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    std::filesystem::path dir;
    std::string saved;
    World world;
};

TEST_F(AssetFolder, AssetKindsLoadBuiltInsAndFilesAndNameWhatIsMissing) {
    Write("materials/red.yaml",
          "shader: Unlit\ncolor: [1, 0, 0]\ntexture: builtin/checker\n"
          "offset: [0.5, 0]\nscale: [2, 3]\n");
    Write("meshes/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    std::string error;
    auto mat = LoadAsset<Material>("materials/red.yaml", error);
    ASSERT_TRUE(mat) << error;
    EXPECT_EQ(mat->shader, ShaderKind::Unlit);
    // The file gives three numbers, so the alpha of 1 is filled in by the loader.
    EXPECT_EQ(mat->color, Color(1, 0, 0, 1));
    EXPECT_EQ(mat->mainTextureScale, Vector2(2, 3));
    EXPECT_EQ(mat->mainTextureOffset, Vector2(0.5f, 0));
    ASSERT_TRUE(mat->mainTexture);
    EXPECT_GT(mat->mainTexture->width(), 0);
    EXPECT_TRUE(LoadAsset<Mesh>("meshes/tri.obj", error));
    EXPECT_TRUE(LoadAsset<Mesh>("builtin/ring/0.5/1/0/90", error)) << error;
    EXPECT_TRUE(LoadAsset<Texture>("builtin/target", error)) << error;

    // The loaders return different asset types, so each call is wrapped to give a plain bool and
    // all of them fit one table. They share the error string outside, which is why the loop clears
    // it before each call.
    const std::pair<const char*, std::function<bool()>> missing[] = {
        {"meshes/none.obj",
         [&] { return static_cast<bool>(LoadAsset<Mesh>("meshes/none.obj", error)); }},
        {"builtin/teapot",
         [&] { return static_cast<bool>(LoadAsset<Mesh>("builtin/teapot", error)); }},
        {"textures/none.png",
         [&] { return static_cast<bool>(LoadAsset<Texture>("textures/none.png", error)); }},
        {"materials/none.yaml",
         [&] { return static_cast<bool>(LoadAsset<Material>("materials/none.yaml", error)); }},
    };
    for (const auto& [path, load] : missing) {
        error.clear();
        EXPECT_FALSE(load()) << path;
        // The message must repeat the path that was asked for, for built-in names as well as for
        // files.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST_F(AssetFolder, MaterialMistakesAreRefusedWithTheirPlace) {
    // The numbers are line and column, counted from 1. A wrong key is reported where the key
    // starts, a wrong value where the value starts: after the eight characters of "shader: " that
    // is column 9. The last case has its mistake on the second line.
    const std::pair<const char*, const char*> cases[] = {
        {"smothness: 0.3\n", ":1:1: unknown key \"smothness\" (did you mean \"smoothness\"?)"},
        {"shader: Glossy\n", ":1:9: shader: "},
        {"color: red\n", ":1:8: color: "},
        {"doubleSided: 2\n", ":1:14: doubleSided: "},
        {"shader: Lit\ntexture: textures/bark.png\n", ":2:10: texture: no texture"},
    };
    for (const auto& [text, expected] : cases) {
        Write("materials/bad.yaml", text);
        // Every case reuses the same path, so a cached result from the case before must not answer
        // for the new text.
        ClearAssetCache();
        std::string error;
        EXPECT_FALSE(LoadAsset<Material>("materials/bad.yaml", error)) << text;
        // Compared as a prefix, starting with the full file path. Some expected texts stop after
        // the key, which leaves the rest of the message free.
        EXPECT_EQ(error.rfind((dir / "materials/bad.yaml").string() + expected, 0), 0u)
            << text << " -> " << error;
    }
}

TEST_F(AssetFolder, PngTexturesKeepTheirRowsBottomUpAndBadBytesAreRefused) {
    // Top row red, bottom row blue, as a PNG stores them (top first).
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::filesystem::create_directories(dir / "textures");
    // Two pixels of four bytes each make the row stride of 8. The textures folder is created just
    // above because SetUp does not make it.
    ASSERT_TRUE(stbi_write_png((dir / "textures/two.png").string().c_str(), 2, 2, 4, rgba, 8));
    std::string error;
    auto t = LoadAsset<Texture>("textures/two.png", error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 1, 1));  // row 0 is the bottom
    EXPECT_EQ(t->GetPixel(1, 1), Color(1, 0, 0, 1));
    const char junk[] = "not an image";
    // Bytes that cannot be decoded give an empty result and a reason.
    EXPECT_FALSE(Texture::LoadMemory(junk, sizeof junk, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AssetFolder, SceneFilesBuildRenderComponents) {
    Write("materials/blue.yaml", "color: [0, 0, 1]\n");
    Write("scenes/Shapes.yaml", R"(objects:
  - name: Cam
    tag: MainCamera
    components:
      Camera: {orthographic: true, orthographicSize: 3, rect: [0, 0, 0.5, 1], clearFlags: SolidColor}
  - name: Box
    components:
      MeshFilter: {mesh: builtin/box}
      MeshRenderer: {material: materials/blue.yaml, enabled: false}
  - name: Sparks
    components:
      ParticleSystem: {rateOverTime: 0, bursts: [{time: 0, count: 12}], playOnAwake: true}
  - name: Words
    components:
      TextMesh: {text: "Hi", anchor: MiddleCenter}
)");
    SceneManagerSystem& scenes = InstallSceneManager(world);
    std::vector<LoadError> errors;
    ASSERT_TRUE(scenes.LoadSceneNow("Shapes", &errors))
        << (errors.empty() ? "" : errors[0].ToString());
    // Found through the MainCamera tag in the scene file.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->rect, Rect(0, 0, 0.5f, 1));
    auto* box = world.Find("Box")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(box);
    // Shows that enabled, a switch on the component itself, can be set from the file like the
    // other fields.
    EXPECT_FALSE(box->enabled());
    EXPECT_EQ(box->GetColor(), Color(0, 0, 1, 1));
    EXPECT_TRUE(world.Find("Box")->GetComponent<MeshFilter>()->mesh);
    auto* ps = world.Find("Sparks")->GetComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    // With a rate of 0 the burst at time 0 is the only source of particles, so a short step gives
    // exactly 12.
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 12);

    Write("scenes/Broken.yaml",
          "objects:\n  - name: X\n    components:\n      MeshFilter: {mesh: builtin/teapot}\n");
    // Without this an entry left from the first load could be taken for the error of the broken
    // scene.
    errors.clear();
    EXPECT_FALSE(scenes.LoadSceneNow("Broken", &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("teapot"), std::string::npos) << errors[0].ToString();
}

// The range's stand-in bow and camera are game code: with only the engine registered, a scene
// that names them is refused.
TEST_F(AssetFolder, TheEngineAloneKnowsNoGameComponents) {
    SceneManagerSystem& scenes = InstallSceneManager(world);
    for (const char* type : {"FreeLookCamera", "SandboxShooter"}) {
        // SetUp registers only the render and data types, so the lookup must find nothing. The
        // scene load below must then refuse the same name and mention it.
        EXPECT_EQ(TypeRegistry::Instance().Find(type), nullptr) << type;
        Write("scenes/Game.yaml",
              std::string("objects:\n  - name: Eye\n    components:\n      ") + type + ": {}\n");
        std::vector<LoadError> errors;
        EXPECT_FALSE(scenes.LoadSceneNow("Game", &errors)) << type;
        ASSERT_FALSE(errors.empty()) << type;
        EXPECT_NE(errors[0].message.find(type), std::string::npos) << errors[0].ToString();
    }
}

TEST(Text, LayoutAnchorsAndBreaksLines) {
    Font* font = Font::Default();
    // The default font comes from the system, so its absence skips the test and does not count as
    // a failure.
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    TextLayout one = font->Layout("Hello", 20, TextAnchor::UpperLeft, TextAlignment::Left);
    TextLayout two = font->Layout("Hello\nHello", 20, TextAnchor::UpperLeft, TextAlignment::Left);
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_EQ(two.lineCount, 2);
    // One quad for each of the five letters.
    EXPECT_EQ(one.quads.size(), 5u);
    EXPECT_NEAR(two.bounds.height, 2 * one.bounds.height, 1.0f);
    // Upper-left: the block hangs below and to the right of the anchor (y up).
    EXPECT_NEAR(one.bounds.x, 0, 0.5f);
    EXPECT_NEAR(one.bounds.yMax(), 0, 0.5f);
    TextLayout mid = font->Layout("Hello", 20, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_NEAR(mid.bounds.center().x, 0, 0.5f);
    EXPECT_NEAR(mid.bounds.center().y, 0, 0.5f);
    // The mirror image of the upper-left case: the right and bottom edges now lie on the anchor,
    // so xMax and y are the values near 0.
    TextLayout lower = font->Layout("Hello", 20, TextAnchor::LowerRight, TextAlignment::Right);
    EXPECT_NEAR(lower.bounds.xMax(), 0, 0.5f);
    EXPECT_NEAR(lower.bounds.y, 0, 0.5f);
    // Right alignment lines the short line up with the long one's right edge.
    TextLayout right =
        font->Layout("Hi\nHello there", 20, TextAnchor::UpperLeft, TextAlignment::Right);
    float maxX = 0;
    for (const auto& q : right.quads)
        maxX = std::max(maxX, q.max.x);
    // The tolerance is wide because the ink of the last letter need not reach the edge of the
    // measured block.
    EXPECT_NEAR(maxX, right.bounds.xMax(), 4.0f);
    // The first quad is the H of the short line. With left alignment it would start close to the
    // block's left edge, so a gap of more than 20 shows that the line was moved.
    EXPECT_GT(right.quads.front().min.x, right.bounds.x + 20);
}

// Clicks reach GUI buttons without a window (headless runs and scripted checks).
class ClickCounter : public Behaviour, public GuiListener {
  public:
    int clicks = 0;
    std::string name = "abc";
    // Lays out the controls on a virtual canvas of 480 x 320 and scales it to the screen. At 960 x
    // 640 the factor is 2, so the 240 x 160 button covers 480 x 320 pixels. The text field writes
    // back into name and cuts it to 4 characters.
    void OnGUI() override {
        GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
        if (GUI::Button(Rect(0, 0, 240, 160), "Press")) ++clicks;
        GUI::TextField(Rect(0, 200, 200, 30), name, 4);
    }
};

TEST(GuiHeadless, ButtonOnTheVirtualCanvasClicksAndTextFieldsKeepTheirLimit) {
    Screen::SetSize(960, 640);
    World world;
    InstallRenderer(world, nullptr);
    InstallGui(world);
    auto* counter = world.CreateGameObject("Gui")->AddComponent<ClickCounter>();
    counter->name = "abcdefgh";
    // One step of input and world together. Press and release each get a step of their own below,
    // so the GUI sees them as separate events.
    auto frame = [&] {
        Input::NewFrame();
        world.Frame(1.0 / 30);
    };
    // Top-left quarter of the canvas: (0..480, 320..640) in bottom-left screen pixels.
    Input::FeedPointer({100, 500});
    frame();
    Input::FeedMouseButton(0, true);
    frame();
    Input::FeedMouseButton(0, false);
    frame();
    EXPECT_EQ(counter->clicks, 1);
    // The starting name of eight letters was cut by the text field during these frames, although
    // nothing was typed.
    EXPECT_EQ(counter->name, "abcd");
    // Pressing outside and releasing over it is no click.
    Input::FeedPointer({700, 100});
    frame();
    Input::FeedMouseButton(0, true);
    frame();
    Input::FeedPointer({100, 500});
    frame();
    Input::FeedMouseButton(0, false);
    frame();
    // The count stays at 1 because a click needs its press on the button as well as its release.
    EXPECT_EQ(counter->clicks, 1);
    // The pointer and button state is shared by the whole process, so it is cleared for the tests
    // that follow.
    Input::Reset();
}

}  // namespace
