// The screen base's promotion and signup routines against a local server standing in for the
// maker's hosts: answers of 3, 2 and 4 fields, a failing host, an image that is not one, and
// signups answered "error" or ok.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/net/deployment.h"
#include "engine/net/web_request.h"
#include "engine/prefs/prefs.h"
#include "ui/screen_controller.h"
#include "unit/consent/local_host.h"

using namespace windshot;

namespace {

// Stands in for a real screen: the empty Awake and Start keep the base versions from running, so
// the tests alone decide when a request starts.
class PromoScreen : public ScreenController {
  public:
    std::vector<std::string> images;
    std::string urlWhenImageCame;
    void Awake() override {}
    void Start() override {}
    void OnPromoImageLoaded(std::string imagePath) override {
        images.push_back(imagePath);
        // Copied inside the hook because a check after Settle could not tell whether the link was
        // set before or after the image arrived.
        urlWhenImageCame = promoURL;
    }
};

// Each test gets a fresh world, a local server and one PromoScreen. A test picks the answer
// through promoBody_ or signupBody_, calls the screen, runs Settle and then compares what the
// handlers recorded.
class ScreenPromoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Prefs::DeleteAll();
        host_.server.Get(
            "/apps/promo/getPromo.php", [this](const httplib::Request& q, httplib::Response& r) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Joined with bars so that one comparison covers all three parameters, as in
                // "windshot|true|android".
                query_ = q.get_param_value("app") + "|" + q.get_param_value("freeVersion") + "|" +
                         q.get_param_value("os");
                // The body "fail" is a switch for the tests: it yields status 500 and is not sent
                // as text.
                if (promoBody_ == "fail") {
                    r.status = 500;
                    return;
                }
                r.set_content(promoBody_, "text/plain");
            });
        host_.server.Get("/img.png", [this](const httplib::Request&, httplib::Response& r) {
            ++imageRequests_;
            r.set_content(consent_test::Png(2, 2, 200), "image/png");
        });
        host_.server.Get("/notimage.png", [this](const httplib::Request&, httplib::Response& r) {
            ++imageRequests_;
            // Still labelled image/png, so only decoding the bytes can show that this is no
            // picture.
            r.set_content("<html>not a picture</html>", "image/png");
        });
        host_.server.Get("/subscribe/register.php",
                         [this](const httplib::Request& q, httplib::Response& r) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             ++signups_;
                             signupEmail_ = q.get_param_value("email");
                             r.set_content(signupBody_, "text/plain");
                         });
        // A fatal failure here makes gtest skip the test body, so screen_ is not used while null;
        // TearDown still runs.
        ASSERT_TRUE(host_.Start());
        engine::InstallNet(world_);
        screen_ = world_.CreateGameObject("ScreenController")->AddComponent<PromoScreen>();
    }
    void TearDown() override {
        // The world goes while the server is still up, and the prefs are wiped last so that
        // display counts do not reach the next test.
        world_.Clear();
        host_.Stop();
        engine::Prefs::DeleteAll();
    }
    std::string Host() const { return host_.Url(); }

    // Frames until the screen's requests have all finished (bounded, so a fault cannot hang).
    void Settle() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The body runs before the first check, so even a call that ends at once gets one frame.
        // The sleep gives the server real time, since the frame step is a fixed 1/60.
        do {
            world_.Frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (world_.routineCount() > 0 && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(world_.routineCount(), 0u);
    }

    engine::World world_;
    consent_test::LocalHost host_;
    // Handlers run on the server's threads, so the tests hold this while reading the recorded
    // query and signup values. imageRequests_ is atomic and needs no lock.
    std::mutex mutex_;
    std::string promoBody_, signupBody_ = "ok", query_, signupEmail_;
    std::atomic<int> imageRequests_ = 0;
    int signups_ = 0;
    PromoScreen* screen_ = nullptr;
};

TEST_F(ScreenPromoTest, AnOfferIsCountedItsImageFetchedAndOnlyThenItsLinkSet) {
    // Fields are split by "[-]": image, link, id, and a fourth that must do no harm. The id p7
    // gives the counter key "p7displayCount".
    promoBody_ = Host() + "/img.png[-]https://store.example/app[-]p7[-]ignored";
    screen_->GetPromo("windshot", true, "android");
    Settle();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        EXPECT_EQ(query_, "windshot|true|android");
    }
    ASSERT_EQ(screen_->images.size(), 1u);
    EXPECT_EQ(screen_->images[0], Host() + "/img.png");
    EXPECT_EQ(screen_->urlWhenImageCame, "https://store.example/app");
    EXPECT_EQ(screen_->promoImage.width, 2);
    EXPECT_EQ(engine::Prefs::GetInt("p7displayCount"), 1);
    screen_->GetPromo("windshot", true, "android");
    Settle();
    EXPECT_EQ(engine::Prefs::GetInt("p7displayCount"), 2);
    // The same offer shown twice fetches its image twice.
    EXPECT_EQ(imageRequests_, 2);
}

TEST_F(ScreenPromoTest, ShortFailingOrUndecodableAnswersShowNothingOrAnEmptyImage) {
    // Two fields only: without an id the offer is neither counted nor its image fetched.
    promoBody_ = Host() + "/img.png[-]https://store.example/app";
    screen_->GetPromo("windshot", false, "android");
    Settle();
    promoBody_ = "fail";
    screen_->GetPromo("windshot", false, "android");
    Settle();
    EXPECT_TRUE(screen_->images.empty());
    EXPECT_EQ(imageRequests_, 0);
    EXPECT_EQ(screen_->promoURL, "");

    // Three fields are enough. The image hook still runs and the display is counted, though
    // decoding leaves promoImage empty.
    promoBody_ = Host() + "/notimage.png[-]https://store.example/app[-]p8";
    screen_->GetPromo("windshot", false, "android");
    Settle();
    ASSERT_EQ(screen_->images.size(), 1u);
    EXPECT_TRUE(screen_->promoImage.empty());
    EXPECT_EQ(engine::Prefs::GetInt("p8displayCount"), 1);
}

TEST_F(ScreenPromoTest, SignupsReachTheServerWhateverItAnswers) {
    for (const char* answer : {"ok", "error: try later"}) {
        signupBody_ = answer;
        // Both "+" and "&" have a meaning in a query string: unescaped, the first would read back
        // as a space and the second would cut the address short.
        screen_->RegisterEmail("a+b&c@example.org", "glade_runner");
        Settle();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // One request per call: the error answer causes no retry.
    EXPECT_EQ(signups_, 2);
    EXPECT_EQ(signupEmail_, "a+b&c@example.org");
}

TEST_F(ScreenPromoTest, OfflineEverythingFailsAtOnce) {
    engine::Deployment::Set(engine::Deployment{});
    screen_->GetPromo("windshot", true, "android");
    screen_->RegisterEmail("x@example.org", "glade_runner");
    // One frame instead of Settle: both routines must have ended by then, without waiting for a
    // timeout.
    world_.Frame(1.0 / 60);
    EXPECT_EQ(world_.routineCount(), 0u);
    EXPECT_TRUE(screen_->images.empty());
}

}  // namespace
