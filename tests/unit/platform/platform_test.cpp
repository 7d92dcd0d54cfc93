/*
 * Exercises opening links, parsing screen and safe-area text, and applying a simulated device. The
 * link tests swap the process-wide spawner for a recorder, so a link's path can be followed from
 * check to argument list without starting a program; the last test runs a real script instead.
 * Screen, device and spawner state is shared by the whole process, so the fixtures put back or
 * clear what they override after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"

using namespace engine;

namespace {

class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The lambda captures this fixture, so it must not outlive it. TearDown replaces it with
        // an empty function before the fixture is destroyed; otherwise a later OpenURL would call
        // through a dangling pointer.
        Platform::SetSpawner([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return spawnResult;
        });
    }
    void TearDown() override { Platform::SetSpawner({}); }
    std::vector<std::vector<std::string>> spawned;
    // What the recorder reports to OpenURL. GoogleTest builds a new fixture for each test, so
    // setting it to false in one test does not leak into the next.
    bool spawnResult = true;
};

TEST_F(OpenUrlTest, OnlyWebAndMailLinksReachTheOpenerAsOneArgument) {
    const std::string opened[] = {
        "http://example.com",
        "https://example.com/privacy.html",
        "HTTPS://Example.com/a?b=1&c=2#top",  // & ; $ ( ) are URL characters, harmless without a
                                              // shell
        "https://example.com/;$(id)",
        "mailto:games@example.com",
        "mailto:games@example.com?subject=Hi%20there",
    };
    for (const std::string& url : opened) {
        // Dropping the previous link's call makes the size check below count this link alone.
        spawned.clear();
        EXPECT_TRUE(Platform::OpenURL(url)) << url;
        // ASSERT rather than EXPECT, because spawned[0] below would be out of range if nothing was
        // recorded.
        ASSERT_EQ(spawned.size(), 1u) << url;
        EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", url}));
    }
}

TEST_F(OpenUrlTest, EverythingElseIsRefusedWithALogLine) {
    // The entry with an explicit length needs it: 20 characters up to the slash, then a NUL and an
    // x, make 22. Built from a plain literal, the string would end at the NUL and become an
    // acceptable link.
    const std::string refused[] = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com",
        "intent://scan/#Intent;scheme=zxing;end",
        "-ehttps://example.com",  // would read as an option
        "://example.com",
        "example.com",
        "https:example.com",
        "https:///path",
        "mailto:",
        "https://example.com/`reboot`",
        "https://example.com/|cat",
        "https://example.com/<script>",
        "https://example.com/\"x\"",
        "https://example.com/a b",
        "https://example.com/\nhttps://evil.example",
        "https://example.com/\r",
        "https://example.com/\t",
        std::string("https://example.com/\0x", 22),
        "https://example.com/\x7f",
    };
    for (const std::string& url : refused) {
        // Log lines are picked out by sequence number, so anything logged earlier does not disturb
        // the count.
        std::uint64_t before = Log::LastSequence();
        EXPECT_FALSE(Platform::OpenURL(url)) << url;
        EXPECT_FALSE(Platform::CheckUrl(url).empty()) << url;
        auto lines = Log::Since(before);
        ASSERT_EQ(lines.size(), 1u) << url;
        EXPECT_NE(lines[0].text.find("refused"), std::string::npos) << url;
        // The log line itself cannot be split by a newline in the link.
        EXPECT_EQ(lines[0].text.find('\n'), std::string::npos) << url;
    }
    // The loop never clears the recorder, so this one check covers all the refused links.
    EXPECT_TRUE(spawned.empty());
}

TEST_F(OpenUrlTest, StoreLinksPassTheCheckButOpenNothingOnADesktop) {
    const std::string url = "market://details?id=games.windshot";
    EXPECT_EQ(Platform::CheckUrl(url), "");
    std::uint64_t before = Log::LastSequence();
    EXPECT_FALSE(Platform::OpenURL(url));
    EXPECT_TRUE(spawned.empty());
    // An accepted link that cannot be opened still leaves exactly one log line, as a refused one
    // does.
    ASSERT_EQ(Log::Since(before).size(), 1u);
}

TEST_F(OpenUrlTest, AnOpenerThatCannotStartReportsFalse) {
    spawnResult = false;
    EXPECT_FALSE(Platform::OpenURL("https://example.com"));
}

TEST(PlatformTest, ADesktopCannotMoveToTheBackground) {
    EXPECT_FALSE(Platform::MoveTaskToBack());
}

TEST(PlatformTest, DeviceModelNamesTheDesktopUntilSimulated) {
    EXPECT_NE(Device::model().find("desktop"), std::string::npos);
    EXPECT_EQ(Device::model().find("AFTB"), std::string::npos);
}

TEST(DeviceSimulationTest, ScreenSizeParsing) {
    struct Case {
        const char* text;
        int width, height;  // 0: rejected
    };
    // The limits are tested from both sides: 1 and 16384 pass, 0 and 16385 fail. 99999999999 does
    // not fit a 32-bit int, so it must be rejected rather than wrapped into range.
    const Case cases[] = {
        {"1920x1080", 1920, 1080},
        {"480X320", 480, 320},
        {"1x1", 1, 1},
        {"16384x16384", 16384, 16384},
        {"", 0, 0},
        {"1920", 0, 0},
        {"1920x", 0, 0},
        {"x1080", 0, 0},
        {"0x1080", 0, 0},
        {"-1920x1080", 0, 0},
        {"1920x-1", 0, 0},
        {"1920x1080x3", 0, 0},
        {" 1920x1080", 0, 0},
        {"19.5x10", 0, 0},
        {"abcxdef", 0, 0},
        {"99999999999x1", 0, 0},
        {"16385x100", 0, 0},
    };
    for (const Case& c : cases) {
        auto size = Platform::ParseScreenSize(c.text);
        if (c.width == 0) {
            EXPECT_FALSE(size) << c.text;
        } else {
            ASSERT_TRUE(size) << c.text;
            EXPECT_EQ(size->width, c.width) << c.text;
            EXPECT_EQ(size->height, c.height) << c.text;
        }
    }
}

TEST(DeviceSimulationTest, SafeAreaParsing) {
    // The parser sees no screen, so it cannot tell whether a rectangle fits one;
    // ApplyDeviceSimulation checks that. Spaces after commas and fractions are accepted, while an
    // empty or negative size, a negative origin and non-finite numbers are not.
    EXPECT_EQ(Platform::ParseSafeArea("0,0,1920,1000"), Rect(0, 0, 1920, 1000));
    EXPECT_EQ(Platform::ParseSafeArea("88, 0, 2160, 1080"), Rect(88, 0, 2160, 1080));
    EXPECT_EQ(Platform::ParseSafeArea("0.5,0,10,10"), Rect(0.5f, 0, 10, 10));
    for (const char* bad :
         {"", "0,0,100", "0,0,100,100,5", "0,0,0,100", "0,0,100,-1", "-1,0,100,100", "a,b,c,d",
          "0,0,100,100,", ",0,0,100,100", "0;0;100;100", "0,0,inf,100", "0,0,nan,100"})
        EXPECT_FALSE(Platform::ParseSafeArea(bad)) << bad;
}

class ApplySimulationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        model = Device::model();
        Screen::SetSize(1280, 720);
        Screen::SetDpi(96);
    }
    // The model and overrides outlive the fixture. Left in place, they would hide the 1280x720 at
    // 96 dpi that the next SetUp establishes, and other tests would still see the simulated model.
    void TearDown() override {
        Device::SetModel(model);
        Screen::OverrideSize(0, 0);
        Screen::OverrideDpi(0);
        Screen::OverrideSafeArea({});
    }
    std::string model;
};

TEST_F(ApplySimulationTest, ATvBoxWithItsScreen) {
    // The safe area has to fit the requested screen: 48 + 1824 = 1872 of 1920 across, 27 + 1026 =
    // 1053 of 1080 down.
    EXPECT_EQ(Platform::ApplyDeviceSimulation({"AFTB", "1920x1080", "48,27,1824,1026", 320}), "");
    EXPECT_EQ(Device::model(), "AFTB");
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_EQ(Screen::dpi(), 320);
    EXPECT_EQ(Screen::safeArea(), Rect(48, 27, 1824, 1026));
}

TEST_F(ApplySimulationTest, NothingAskedChangesNothing) {
    EXPECT_EQ(Platform::ApplyDeviceSimulation({}), "");
    EXPECT_EQ(Device::model(), model);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::dpi(), 96);
}

TEST_F(ApplySimulationTest, AMalformedValueIsExplainedAndNothingIsApplied) {
    struct Case {
        Platform::DeviceSimulation simulation;
        const char* message;
    };
    // Every row carries a valid model next to its one bad value, so applying fields before all are
    // checked would show up as a changed model. In the third row 0 + 1921 exceeds 1920, and the
    // message proves the area is measured against the requested screen, not the current 1280x720.
    const Case cases[] = {
        {{"AFTB", "1920*1080", "", 0}, "--screen expects WxH like 1920x1080"},
        {{"AFTB", "1920x1080", "0,0,1920", 0}, "--safe-area expects x,y,w,h"},
        {{"AFTB", "1920x1080", "0,0,1921,1080", 0}, "reaches outside the 1920x1080 screen"},
        {{"AFTB", "", "", -5}, "--dpi expects a positive number"},
    };
    for (const Case& c : cases) {
        std::string error = Platform::ApplyDeviceSimulation(c.simulation);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(Device::model(), model);
        EXPECT_EQ(Screen::width(), 1280);
        // With no override in force, the safe area is the full screen.
        EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));
        EXPECT_EQ(Screen::dpi(), 96);
    }
}

}  // namespace

// The system's spawner, with a stand-in opener first on PATH that records its arguments.
TEST(SystemOpenerTest, TheLinkArrivesAsOneArgumentWithNoShellInBetween) {
    namespace fs = std::filesystem;
    Log::SetEcho(false);
    fs::path dir = fs::path(WINDSHOT_BINARY_DIR) / "platform_test_opener";
    // A record left by an earlier run would end the wait below at once and be compared in place of
    // the new one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path record = dir / "args.txt";
    {
        // The inner scope closes the stream, so the script is fully written and no longer open for
        // writing when it is executed.
        std::ofstream script(dir / "xdg-open");
        // The script brackets each argument, so two arguments would read [a][b]. It writes to a
        // temporary name and then renames it, so args.txt never exists half written.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << record.string()
               << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    Platform::SetSpawner({});

    const std::string url = "https://example.com/a?b=1&c=$(touch%20x);echo";
    EXPECT_TRUE(Platform::OpenURL(url));
    setenv("PATH", oldPath.c_str(), 1);
    // The opener runs as a separate process and may finish after OpenURL returns. Polling gives it
    // up to 500 x 10 ms, about 5 seconds; if no record appears, args stays empty and the
    // comparison fails.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A shell in between would have cut the link at & or ; and replaced the $(...) part, so an
    // exact match shows that none touched it.
    EXPECT_EQ(args, "[" + url + "]");
}
