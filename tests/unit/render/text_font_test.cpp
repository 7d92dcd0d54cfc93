// A 3D text may name its own face; without one it uses the default, and switching faces
// lays the text out again.
#include <gtest/gtest.h>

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
