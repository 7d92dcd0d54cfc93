// The log file keeps the last two runs and no more, however often the game starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, EachRunMovesThePreviousOneAsideAndDropsTheOneBefore) {
    using namespace engine;
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // anything left there under the same id is removed first.
    fs::path dir = fs::path(::testing::TempDir()) / ("log-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log::SetEcho(false);
    // After the third start the files hold runs 3 and 2. The fourth moves run 3 aside and run 2 is
    // gone.
    for (int run = 1; run <= 4; ++run) {
        ASSERT_TRUE(Log::StartRunFile((dir / "windshot.log").string()));
        Log::Info("run " + std::to_string(run));
    }
    Log::SetFile("");
    EXPECT_EQ(Slurp(dir / "windshot.log"), "run 4\n");
    EXPECT_EQ(Slurp(dir / "windshot.1.log"), "run 3\n");
    // Counting the entries also rules out an older log under some other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

}  // namespace
