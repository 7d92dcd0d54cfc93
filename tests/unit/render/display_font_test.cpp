// The display face: a screen label can ask for it by asset path, and without the package the
// labels fall back on DejaVu Sans instead of losing their text.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"

using namespace engine;

TEST(DisplayFont, LabelsChooseTheDisplayFaceByPathAndDefaultToDejaVu) {
    RegisterRenderTypes();
    World world;
    GameObject* o = world.CreateGameObject("Title");
    auto* label = o->AddComponent<TextLabel>();
    label->text = "LVL 10";
    ASSERT_NE(Font::Default(), nullptr);
    EXPECT_EQ(label->resolvedFont(), Font::Default());

    std::string error;
    ASSERT_TRUE(SetField(*label, "font", Value("builtin/display"), error)) << error;
    ASSERT_NE(label->resolvedFont(), nullptr);
    EXPECT_EQ(label->resolvedFont(), Font::Display());
    const bool installed =
        std::filesystem::exists(
            "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf") ||
        std::filesystem::exists("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
    EXPECT_EQ(Font::Display() != Font::Default(), installed);
    Rect r;
    ASSERT_NE(label->BuildMesh(r), nullptr);
    EXPECT_GT(r.width, 0);

    EXPECT_FALSE(SetField(*label, "font", Value("builtin/nothing"), error));
}
