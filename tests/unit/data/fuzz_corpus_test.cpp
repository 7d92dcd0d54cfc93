// Replays the scene reader's fuzz corpus, so every build runs the inputs the fuzzer
// started from (and any crash it found once, saved there) without needing clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "fuzz/scene_reader_target.h"

namespace {

TEST(FuzzCorpus, SceneReaderTakesEveryCorpusInput) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(WINDSHOT_SOURCE_DIR) / "tests/fuzz/corpus/scene_reader";
    std::set<std::string> built;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        ++files;
        if (fuzzing::FeedSceneReader(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size()))
            built.insert(entry.path().filename().string());
    }
    EXPECT_GE(files, 5);
    // The seeds that should load keep loading, so the fuzzer starts deep in the builder.
    EXPECT_TRUE(built.count("full_scene.yaml"));
    EXPECT_TRUE(built.count("anchors.yaml"));
    EXPECT_FALSE(built.count("bad_values.yaml"));
}

}  // namespace
