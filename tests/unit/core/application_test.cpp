// Asset paths that come from files and tools must stay inside the asset folders.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/application.h"

namespace {

TEST(AssetPath, OnlyRelativePathsInsideTheAssetFoldersPass) {
    struct Case {
        std::string path;
        bool ok;
    } cases[] = {
        {"sounds/click.wav", true},
        {"prefabs/UI/Button.yaml", true},
        {"a..b/c", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {"c:/x", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::Application::IsAssetPath(c.path), c.ok) << c.path;
}

}  // namespace
