// Policy and rating links by button name, and that none acts while the consent dialog is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/gdpr_dialog.h"
#include "ads/policy_link.h"
#include "engine/core/world.h"
#include "engine/net/deployment.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "ui/generic_button.h"

using namespace windshot;

namespace {

// Nothing may open or be noted while the dialog is up, so the same two buttons are pressed before
// and after the flag drops.
TEST(PolicyLinkTest, ButtonsOpenByNameAndNothingWhileTheConsentDialogIsUp) {
    engine::Prefs::DeleteAll();
    engine::Deployment d;
    d.hosts.game = "https://game.example";
    d.applicationId = "games.windshot";
    engine::Deployment::Set(d);
    std::vector<std::string> opened;
    // The spawner stands in for starting a process. It keeps only the last argument of each
    // command, which is where the address is expected, and it holds a reference to opened, so it
    // is replaced again at the end.
    engine::Platform::SetSpawner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    EXPECT_EQ(PolicyLink::PrivacyPolicyUrl(),
              "https://game.example/links/policy.html?app=games.windshot");
    EXPECT_EQ(PolicyLink::GDPRPolicyUrl(),
              "https://game.example/links/ads.html?app=games.windshot");
    EXPECT_EQ(PolicyLink::RateUrl(), "market://details?id=games.windshot");

    engine::World world;
    auto* link = world.CreateGameObject("links")->AddComponent<PolicyLink>();
    auto button = [&](const char* name) {
        return world.CreateGameObject(name)->AddComponent<GenericButton>();
    };
    GenericButton* privacy = button("PrivacyButton");
    GenericButton* rate = button("RateButton");
    GenericButton* other = button("PlayButton");

    // The flag is static and can be set without building a dialog.
    GDPRDialogController::isVisible = true;
    link->HandleButtonClick(privacy);
    link->HandleButtonClick(rate);
    EXPECT_TRUE(opened.empty());
    // Pressing the rate button notes the rating even when no link opens, so an empty list alone
    // would not show that this press was ignored.
    EXPECT_EQ(engine::Prefs::GetString(PolicyLink::RATED_KEY), "");

    GDPRDialogController::isVisible = false;
    link->HandleButtonClick(other);
    EXPECT_TRUE(opened.empty());
    link->HandleButtonClick(privacy);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], PolicyLink::PrivacyPolicyUrl());
    // The store link needs a store app, which a desktop lacks; the rating is noted anyway.
    link->HandleButtonClick(rate);
    EXPECT_EQ(engine::Prefs::GetString(PolicyLink::RATED_KEY), "yes");

    // The spawner, deployment and preferences outlive the world, so each is put back for the tests
    // that follow.
    world.Clear();
    engine::Platform::SetSpawner({});
    engine::Deployment::Reset();
    engine::Prefs::DeleteAll();
}

}  // namespace
