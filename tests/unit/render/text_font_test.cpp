// A 3D text may name its own face; without one it uses the default, and switching faces
// lays the text out again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/renderers.h"

using namespace engine;

TEST(TextMeshFont, ANamedFaceLaysTheTextOutInThatFace) {
    const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!std::filesystem::exists(bold) || !Font::Default()) GTEST_SKIP() << "no DejaVu fonts";
    std::string error;
    std::shared_ptr<Font> face = Font::Load(bold, error);
    ASSERT_TRUE(face) << error;
    World world;
    auto* text = world.CreateGameObject("Title")->AddComponent<TextMesh>();
    text->text = "Windshot";
    float regular = text->localRect().width;
    EXPECT_EQ(text->face(), Font::Default());
    text->font = {face, bold};
    EXPECT_EQ(text->face(), face.get());
    float wide = text->localRect().width;
    EXPECT_GT(wide, regular * 1.02f);  // bold letters are wider
    text->font = {};
    EXPECT_FLOAT_EQ(text->localRect().width, regular);
}

// The atlas starts small and doubles as glyphs come: every glyph keeps its pixels, at the
// coordinates it is given after the growth, and layouts know to lay out again.
TEST(TextMeshFont, TheAtlasGrowsAndKeepsEveryGlyph) {
    const std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(regular)) GTEST_SKIP() << "no DejaVu fonts";
    std::string error;
    std::shared_ptr<Font> face = Font::Load(regular, error);
    ASSERT_TRUE(face) << error;
    const int first = face->atlas()->width();
    EXPECT_LE(first, 256);
    // The alpha of a glyph's bitmap, read through its atlas coordinates.
    auto bitmap = [&](const Glyph& g) {
        const Texture& t = *face->atlas();
        int x0 = static_cast<int>(std::lround(g.uvMin.x * static_cast<float>(t.width())));
        int y0 = static_cast<int>(std::lround(g.uvMin.y * static_cast<float>(t.height())));
        std::vector<std::uint8_t> alpha;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                alpha.push_back(t.pixels()[(static_cast<std::size_t>(y0 + y) * t.width() +
                                            static_cast<std::size_t>(x0 + x)) *
                                               4 +
                                           3]);
        return alpha;
    };
    const Glyph* w = face->GetGlyph(U'W', 40);
    ASSERT_TRUE(w);
    const auto before = bitmap(*w);
    const auto generation = face->atlasGeneration();
    for (int size : {24, 48, 72})
        for (char32_t c = U'A'; c <= U'z'; ++c)
            face->GetGlyph(c, size);
    EXPECT_GT(face->atlas()->width(), first);
    EXPECT_GT(face->atlasGeneration(), generation);
    const Glyph* again = face->GetGlyph(U'W', 40);
    ASSERT_TRUE(again);
    EXPECT_EQ(bitmap(*again), before);
}
