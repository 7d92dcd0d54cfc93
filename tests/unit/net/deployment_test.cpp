#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/net/deployment.h"

using namespace engine;

namespace {

bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Deployment, ShippedFileIsOfflineAndClean) {
    std::vector<std::string> warnings;
    Deployment d = Deployment::Load(WINDSHOT_SOURCE_DIR "/assets/deployment.yaml", warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(d.hosts.game.empty());
    EXPECT_TRUE(d.hosts.promo.empty());
    EXPECT_TRUE(d.hosts.subscribe.empty());
    EXPECT_TRUE(d.hosts.web.empty());
    EXPECT_EQ(d.applicationId, "games.windshot");
    EXPECT_EQ(d.productToken, "windshot");
    EXPECT_TRUE(d.ads.androidRewardedId.empty());
    EXPECT_EQ(d.gameServices.achievements.size(), 5u);
}

TEST(Deployment, ReadsEveryKey) {
    const char* text = R"(
applicationId: org.example.archery
productToken: bowman
hosts: {game: "https://game.example", promo: "promo.example:8443", subscribe: "http://list.example/", web: "https://studio.example"}
links: {twitter: "https://twitter.example/studio", facebook: ""}
ads:
  androidAppId: "ca-app-pub-1111111111111111~2222222222"
  androidBannerId: "ca-app-pub-1111111111111111/3333333333"
  androidRewardedId: ""
  testDevices: [AAAA, BBBB]
gameServices:
  achievements: [a1, a2]
)";
    std::vector<std::string> warnings;
    Deployment d = Deployment::Parse(text, "deployment.yaml", warnings);
    EXPECT_EQ(d.applicationId, "org.example.archery");
    EXPECT_EQ(d.productToken, "bowman");
    EXPECT_EQ(d.userAgent(), "bowman/0.1");
    EXPECT_EQ(d.hosts.game, "https://game.example");
    EXPECT_EQ(d.hosts.promo, "https://promo.example:8443");
    EXPECT_EQ(d.hosts.subscribe, "http://list.example");
    EXPECT_EQ(d.hosts.web, "https://studio.example");
    EXPECT_EQ(d.links.twitter, "https://twitter.example/studio");
    EXPECT_EQ(d.ads.androidAppId, "ca-app-pub-1111111111111111~2222222222");
    EXPECT_EQ(d.ads.androidBannerId, "ca-app-pub-1111111111111111/3333333333");
    EXPECT_EQ(d.ads.testDevices, (std::vector<std::string>{"AAAA", "BBBB"}));
    EXPECT_EQ(d.gameServices.achievements, (std::vector<std::string>{"a1", "a2", "", "", ""}));
    // Only the plain-http host is worth a word.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("unencrypted"), std::string::npos);
    EXPECT_NE(warnings[0].find("deployment.yaml:4"), std::string::npos) << warnings[0];
}

TEST(Deployment, BadValuesWarnAndKeepTheDefaults) {
    struct Case {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"hosts: {game: \"https://game.example/gdpr\"}", "path"},
        {"hosts: {game: \"https://user:pw@game.example\"}", "usable"},
        {"hosts: {game: \"ftp://game.example\"}", "usable"},
        {"hosts: {game: \"game example\"}", "usable"},
        {"hosts: {game: [a, b]}", "1:15: game: expected a string"},
        {"hosts: [a]", "map"},
        {"hosts: {gmae: \"https://x.example\"}", "unknown key \"gmae\" (did you mean \"game\"?)"},
        {"colour: red", "unknown key \"colour\""},
        {"links: {twitter: \"javascript:alert(1)\"}", "links.twitter"},
        {"applicationId: \"games.windshot&x=1\"", "applicationId"},
        {"applicationId: \"\"", "applicationId"},
        {"productToken: Windshot", "productToken"},
        {"hosts: {game: \"https://a.example\"", "defaults"},  // malformed YAML
        {"- just\n- a list", "map"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        Deployment d = Deployment::Parse(c.text, "deployment.yaml", warnings);
        EXPECT_TRUE(AnyContains(warnings, c.warning))
            << c.text << " -> " << (warnings.empty() ? "" : warnings[0]);
        EXPECT_TRUE(d.hosts.game.empty()) << c.text;
        EXPECT_TRUE(d.links.twitter.empty()) << c.text;
        EXPECT_EQ(d.applicationId, "games.windshot") << c.text;
        EXPECT_EQ(d.productToken, "windshot") << c.text;
    }
}

TEST(Deployment, LongListsAreCutToTheirSize) {
    std::vector<std::string> warnings;
    Deployment d = Deployment::Parse(
        "ads: {testDevices: [a, b, c, d, e, f, g, h, i, j, k, l]}\n"
        "gameServices: {achievements: [a1, a2, a3, a4, a5, a6]}",
        "d", warnings);
    EXPECT_EQ(d.ads.testDevices.size(), 10u);
    EXPECT_EQ(d.ads.testDevices.back(), "j");
    EXPECT_EQ(d.gameServices.achievements.size(), 5u);
    EXPECT_EQ(d.gameServices.achievements.back(), "a5");
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(Deployment, GetReadsTheAssetFolderOnceAndCanBeReplaced) {
    Log::SetEcho(false);
    std::string saved = Application::assetsPath();
    Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
    Deployment::Reset();
    EXPECT_EQ(Deployment::Get().applicationId, "games.windshot");
    EXPECT_TRUE(Deployment::Get().hosts.game.empty());

    Deployment custom;
    custom.hosts.game = "https://game.example";
    Deployment::Set(custom);
    EXPECT_EQ(Deployment::Get().hosts.game, "https://game.example");

    // No file anywhere: the defaults, offline.
    Application::SetAssetsPath("/nonexistent-folder");
    Deployment::Reset();
    EXPECT_TRUE(Deployment::Get().hosts.game.empty());

    Application::SetAssetsPath(saved);
    Deployment::Reset();
    Log::SetEcho(true);
}
