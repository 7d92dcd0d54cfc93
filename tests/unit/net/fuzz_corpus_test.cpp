// Replays the fuzz corpus through the fuzz targets' checks, so every build keeps them true.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/net_checks.h"

namespace fs = std::filesystem;

namespace {

template <class Check>
void Replay(const char* folder, Check check) {
    fs::path dir = fs::path(WINDSHOT_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / folder;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(check(bytes.str()), "") << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0) << dir;
}

}  // namespace

TEST(FuzzCorpus, XmlReaderKeepsItsProperties) {
    Replay("net_xml", netcheck::CheckXml);
}

TEST(FuzzCorpus, UrlFunctionsKeepTheirProperties) {
    Replay("net_url", netcheck::CheckUrl);
}
