// Textures on the GPU: a file's pixels are let go once uploaded and read again when asked
// for, edits keep theirs, and mipmaps made on the CPU average what they shrink.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/render/texture.h"
#include "tests/unit/render/render_fixture.h"

using namespace engine;

namespace {

class TextureMemoryTest : public rendertest::OffscreenTest {
  protected:
    // A quad in front of the camera showing `texture`, `size` world units across at z 4.
    void ShowQuad(const std::shared_ptr<Texture>& texture, float size, float z = 4) {
        auto* go = world->CreateGameObject("Quad");
        go->transform().SetPosition({0, 0, z});
        go->AddComponent<MeshFilter>()->SetMesh(Meshes::Quad(size, size));
        go->AddComponent<MeshRenderer>()->SetMaterial(
            Material::Make(ShaderKind::Unlit, Color::White(), texture));
    }
};

TEST_F(TextureMemoryTest, AFilesPixelsAreLetGoOnceUploadedAndReadAgainWhenAsked) {
    auto dir = std::filesystem::temp_directory_path() / "windshot_texture_memory";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "red_green.png").string();
    // Top row red, bottom row green (PNG rows run top-down).
    const unsigned char rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, rgba, 8));
    std::string error;
    auto texture = Texture::LoadFile(path, error);
    ASSERT_TRUE(texture) << error;
    texture->filterMode = FilterMode::Point;
    AddCamera({0, 0, 0});
    ShowQuad(texture, 8);
    rendertest::Pixels p = Render();
    EXPECT_TRUE(texture->pixelsReleased());
    EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight - 4), Color(1, 0, 0, 1)));
    // Read again from the file, and let go again at the next upload (nothing changed).
    EXPECT_TRUE(rendertest::Near(texture->GetPixel(0, 0), Color(0, 1, 0, 1)));
    EXPECT_FALSE(texture->pixelsReleased());
    EXPECT_EQ(std::as_const(*texture).pixels().size(), 16u);
    // Changed pixels are the only copy: kept, and drawn.
    texture->SetPixel(0, 1, Color(0, 0, 1, 1));
    texture->SetPixel(1, 1, Color(0, 0, 1, 1));
    texture->Apply();
    p = Render();
    EXPECT_FALSE(texture->pixelsReleased());
    EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight - 4), Color(0, 0, 1, 1)));
    EXPECT_TRUE(rendertest::Near(texture->GetPixel(0, 1), Color(0, 0, 1, 1)));
    // Textures made in code never let go.
    auto made = std::make_shared<Texture>(4, 4, Color(1, 1, 0, 1));
    EXPECT_FALSE(made->ReleasePixels());
    std::filesystem::remove_all(dir);
}

// Opened files and baked copies read only their size until the pixels are wanted.
TEST_F(TextureMemoryTest, OpenedTexturesDecodeOnlyWhenAskedOrDrawn) {
    auto dir = std::filesystem::temp_directory_path() / "windshot_texture_open";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "red_green.png").string();
    const unsigned char rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(stbi_write_png(png.c_str(), 2, 2, 4, rgba, 8));
    std::string error;
    auto opened = Texture::OpenFile(png, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->width(), 2);
    EXPECT_EQ(opened->height(), 2);
    EXPECT_TRUE(opened->pixelsReleased());
    opened->filterMode = FilterMode::Point;
    AddCamera({0, 0, 0});
    ShowQuad(opened, 8);
    rendertest::Pixels p = Render();
    EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight - 4), Color(1, 0, 0, 1)));
    EXPECT_TRUE(opened->pixelsReleased());  // decoded for the upload, let go after it

    // A baked copy: the same pixels at the first ask; a cut-short file is refused at once.
    const std::string baked = (dir / "copy.rgba").string();
    ASSERT_TRUE(Textures::WriteBaked(*Texture::LoadFile(png, error), baked, error)) << error;
    auto copy = Textures::OpenBaked(baked);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->pixelsReleased());
    EXPECT_TRUE(rendertest::Near(copy->GetPixel(0, 0), Color(0, 1, 0, 1)));
    EXPECT_TRUE(rendertest::Near(copy->GetPixel(1, 1), Color(1, 0, 0, 1)));
    std::filesystem::resize_file(baked, std::filesystem::file_size(baked) - 1);
    EXPECT_FALSE(Textures::OpenBaked(baked));

    std::ofstream(dir / "broken.png") << "not an image";
    EXPECT_FALSE(Texture::OpenFile((dir / "broken.png").string(), error));
    EXPECT_NE(error.find("broken.png"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// A texture painted in code with a way to paint it again lets go like a file's; an edit (or a
// resize) makes its copy the only one again.
TEST_F(TextureMemoryTest, APaintedTextureWithARemakeIsLetGoAndPaintedAgainWhenAsked) {
    int painted = 0;
    auto paint = [&painted] {
        ++painted;
        auto t = std::make_shared<Texture>(2, 2, Color(1, 0, 0, 1));
        t->SetPixel(1, 1, Color(0, 1, 0, 1));
        return t;
    };
    std::shared_ptr<Texture> texture = paint();
    texture->SetRemake(paint);
    texture->filterMode = FilterMode::Point;
    AddCamera({0, 0, 0});
    ShowQuad(texture, 8);
    rendertest::Pixels p = Render();
    EXPECT_TRUE(texture->pixelsReleased());
    EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2 + 10, kHeight / 2 + 10), Color(0, 1, 0, 1)));
    EXPECT_TRUE(rendertest::Near(texture->GetPixel(1, 1), Color(0, 1, 0, 1)));
    EXPECT_TRUE(rendertest::Near(texture->GetPixel(0, 0), Color(1, 0, 0, 1)));
    EXPECT_EQ(painted, 2);
    EXPECT_TRUE(texture->ReleasePixels());
    texture->SetPixel(0, 0, Color(0, 0, 1, 1));
    EXPECT_EQ(painted, 3);
    EXPECT_FALSE(texture->ReleasePixels());
    EXPECT_TRUE(rendertest::Near(texture->GetPixel(0, 0), Color(0, 0, 1, 1)));
}

// Far away, black and white stripes a texel wide blend to grey at every quality level (the
// low one takes the nearest mipmap): the smaller levels are there and average their texels.
TEST_F(TextureMemoryTest, MipmapsAverageWhatTheyShrink) {
    auto stripes = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes->SetPixel(x, y, x % 2 ? Color(1, 1, 1, 1) : Color(0, 0, 0, 1));
    stripes->Apply();
    AddCamera({0, 0, 0});
    ShowQuad(stripes, 4, 40);  // 64 texels over a few pixels
    for (QualitySetting s : {QualitySetting::High, QualitySetting::Low}) {
        SCOPED_TRACE(QualitySettingName(s));
        renderer->SetQuality(s);
        rendertest::Pixels p = Render();
        EXPECT_TRUE(
            rendertest::Near(p.At(kWidth / 2, kHeight / 2), Color(0.5f, 0.5f, 0.5f, 1), 0.1f));
    }
}

}  // namespace
