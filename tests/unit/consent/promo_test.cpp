// The promotion answer, its display count and the signup address, the last against a local
// server so the encoding is checked by a real HTTP reader.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "ads/promo.h"
#include "engine/core/world.h"
#include "engine/net/web_request.h"
#include "engine/prefs/prefs.h"

using namespace windshot;

namespace {

TEST(PromoTest, AnswersNeedThreeFieldsAndIgnoreTheRest) {
    struct Case {
        const char* text;
        std::optional<PromoOffer> offer;
    };
    // The separator is the whole run [-], so "a[-b]-c" is one field and gives no offer. Fields are
    // counted, not judged: "[-][-]" gives three empty ones and is accepted. A line break after the
    // last field is dropped, so it does not become part of the id.
    const Case cases[] = {
        {"https://h/i.png[-]https://h/app[-]p7",
         PromoOffer{"https://h/i.png", "https://h/app", "p7"}},
        {"https://h/i.png[-]https://h/app[-]p7[-]extra[-]more",
         PromoOffer{"https://h/i.png", "https://h/app", "p7"}},
        {"https://h/i.png[-]https://h/app[-]p7\n",
         PromoOffer{"https://h/i.png", "https://h/app", "p7"}},
        {"[-][-]", PromoOffer{"", "", ""}},
        {"https://h/i.png[-]https://h/app", std::nullopt},
        {"", std::nullopt},
        {"a[-b]-c", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<PromoOffer> got = ParsePromoResponse(c.text);
        // This has to stop the test on a mismatch, because the lines after it read through both
        // optionals.
        ASSERT_EQ(got.has_value(), c.offer.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->imageUrl, c.offer->imageUrl) << c.text;
        EXPECT_EQ(got->link, c.offer->link) << c.text;
        EXPECT_EQ(got->id, c.offer->id) << c.text;
    }
    // Neighbouring separators keep the empty field between them: a, nothing, b.
    EXPECT_EQ(SplitPromoFields("a[-][-]b").size(), 3u);
}

TEST(PromoTest, APromotionSeenTwiceCountsTwo) {
    engine::Prefs::DeleteAll();
    // The returned number includes the display being counted, so the first call gives 1 and not 0.
    // Each id has its own count, kept under the id followed by displayCount.
    EXPECT_EQ(CountPromoDisplay("p7"), 1);
    EXPECT_EQ(CountPromoDisplay("p7"), 2);
    EXPECT_EQ(CountPromoDisplay("other"), 1);
    EXPECT_EQ(engine::Prefs::GetInt("p7displayCount"), 2);
    engine::Prefs::DeleteAll();
}

TEST(PromoTest, AddressesAreBuiltInOrderAndOfflineWithoutAHost) {
    EXPECT_EQ(
        PromoRequestUrl("https://promo.example", "windshot", "true", "android"),
        "https://promo.example/apps/promo/getPromo.php?app=windshot&freeVersion=true&os=android");
    // An empty host gives an empty address rather than a path without a server.
    EXPECT_EQ(PromoRequestUrl("", "a", "b", "c"), "");
    EXPECT_EQ(SignupUrl("", "a@b.c", "glade_runner"), "");
}

TEST(PromoTest, EmailAddressesAreMaskedForTheLog) {
    // One leading character and a fixed three stars stay in front of the domain, so the length of
    // the name is not shown. With no at sign, or nothing before it, the whole text is masked.
    const std::pair<const char*, const char*> cases[] = {
        {"jane.doe+games@example.org", "j***@example.org"},
        {"x@y", "x***@y"},
        {"no-at-sign", "***"},
        {"@example.org", "***"},
        {"", "***"},
    };
    for (auto [email, masked] : cases)
        EXPECT_EQ(MaskEmail(email), masked) << email;
    std::string logged =
        MaskedSignupUrl("https://s.example", "jane.doe+games@example.org", "glade_runner");
    EXPECT_EQ(logged.find("jane"), std::string::npos);
    EXPECT_NE(logged.find("example.org"), std::string::npos);
}

// Left unencoded, the ampersand would end the email and start a second source value, and the plus
// would be read as a space.
TEST(PromoTest, PlusAndAmpersandInAnAddressReachTheServerAsOneValue) {
    httplib::Server server;
    // The handler runs on a server thread, so the strings and the count are shared under this
    // lock.
    std::mutex mutex;
    std::string email, source;
    int emailValues = 0;
    server.Get("/subscribe/register.php", [&](const httplib::Request& q, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(mutex);
        email = q.get_param_value("email");
        source = q.get_param_value("source");
        emailValues = static_cast<int>(q.get_param_value_count("email"));
        r.set_content("ok", "text/plain");
    });
    // One request per connection means no server thread waits on an idle connection when the
    // server is stopped.
    server.set_keep_alive_max_count(1);
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Listening blocks until stop is called, so it needs its own thread. The port is already
    // bound, so the address is known before that.
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    {
        engine::World world;
        engine::InstallNet(world);
        const std::string typed = "a+b&source=x@example.org";
        auto request = engine::WebRequest::Get(
            SignupUrl("http://127.0.0.1:" + std::to_string(port), typed, "glade_runner"));
        request->SetTimeout(5).Send();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The request advances as the world runs frames. The ten seconds here exceed the request's
        // own limit of five, so a timeout is reported by the request first.
        while (!request->done() && std::chrono::steady_clock::now() < end) {
            world.Frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(request->ok()) << request->error();
        EXPECT_EQ(request->text(), "ok");
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(email, typed);
        EXPECT_EQ(source, "glade_runner");
        EXPECT_EQ(emailValues, 1);
        world.Clear();
    }
    server.stop();
    thread.join();
}

}  // namespace
