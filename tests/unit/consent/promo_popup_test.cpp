// The promotion popup and the signup window against a local server standing in for the maker's
// hosts: answers of 3, 2 and 4 fields, a picture that is not one, a host that drips its answer,
// taps, the close icon and keys on the popup; the signup window answered by keys ("+" and "&"
// arrive intact, Cancel, Escape and pad B send nothing, the log never holds the address).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/promo_popup.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_system.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "progress/util.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "unit/consent/local_host.h"

using namespace windshot;
using engine::KeyCode;

namespace {

// A screen that shows its promotions in the scene's popup, as the title screen does.
class PopupScreen : public ScreenController {
  public:
    // The popup's resting height is measured from this point: a picture 0.2 units high comes to
    // rest with its centre at -5 + 0.1 = -4.9.
    void Awake() override { bottomPosition = {0, -5, 0}; }
    // The empty override keeps the base class's Start from running on this screen.
    void Start() override {}
    void OnPromoImageLoaded(std::string path) override {
        // The base handles the loaded picture first, and the popup is shown after it. Because of
        // this hook a test needs no more than GetPromo to bring the popup up.
        ScreenController::OnPromoImageLoaded(path);
        PromoPopupController::ShowPromo(*this);
    }
};

// Builds a small scene with a screen, a popup and its close icon, against a local server. GetPromo
// fetches promoBody_, whose parts are split by "[-]" into picture address, link and id; then the
// picture is fetched and the popup slides in. Handlers run on the server's threads, so the signup
// lists are guarded by mutex_ and the picture counter is atomic. SignupTest reuses the same scene.
class PromoPopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAdsGameTypes();
        engine::Prefs::DeleteAll();
        engine::Input::Reset();
        engine::Screen::SetSize(1280, 720);
        Util::isTouchDetected = false;
        Modal::ResetForTesting();
        // Catches the command that would open a link, so no browser starts; the address is its
        // last argument. The lambda holds this fixture, so TearDown puts an empty spawner back.
        engine::Platform::SetSpawner([this](const std::vector<std::string>& argv) {
            opened_.push_back(argv.back());
            return true;
        });
        host_.server.Get("/apps/promo/getPromo.php", [this](const httplib::Request&,
                                                            httplib::Response& r) {
            if (promoBody_ == "drip") {
                r.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& s) {
                    // Ten sleeps of 20 ms give a byte about every 200 ms. Data keeps trickling in,
                    // so the request has to be ended by a limit on its whole length, not by a long
                    // silence.
                    for (int i = 0; i < 10 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    if (stopping_) return false;
                    s.write("h", 1);
                    return true;
                });
                return;
            }
            r.set_content(promoBody_, "text/plain");
        });
        host_.server.Get("/banner.png", [this](const httplib::Request&, httplib::Response& r) {
            ++imageRequests_;
            r.set_content(consent_test::Png(40, 20), "image/png");
        });
        host_.server.Get("/notimage.png", [this](const httplib::Request&, httplib::Response& r) {
            ++imageRequests_;
            // The header claims a PNG but the body is text, so the failure has to come from
            // decoding the bytes and not from the content type.
            r.set_content("<html>no picture here</html>", "image/png");
        });
        host_.server.Get("/subscribe/register.php",
                         [this](const httplib::Request& q, httplib::Response& r) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             // httplib decodes the query, so these are the values after
                             // unescaping; a "+" or "&" survives only if the sender escaped it.
                             emails_.push_back(q.get_param_value("email"));
                             sources_.push_back(q.get_param_value("source"));
                             r.set_content("ok", "text/plain");
                         });
        // The routes above have to be in place before this call, which also points the promotion
        // and subscription hosts at the server.
        ASSERT_TRUE(host_.Start());
        engine::InstallNet(world_);
        engine::InstallRenderer(world_, nullptr);
        engine::InstallGui(world_);

        world_.BeginCreation();
        screen_ = world_.CreateGameObject("ScreenController")->AddComponent<PopupScreen>();
        engine::GameObject* p = world_.CreateGameObject("PromoPopup");
        p->AddComponent<engine::SpriteRenderer>();
        p->AddComponent<engine::BoxCollider2D>();
        popup_ = p->AddComponent<PromoPopupController>();
        engine::GameObject* icon = world_.CreateGameObject("PromoCloseIcon", &p->transform());
        // The icon's x and y are moved later to the corner of the picture, but this z must
        // survive; the slide test checks for -0.1.
        icon->transform().SetLocalPosition({0, 0, -0.1f});
        close_ = icon->AddComponent<GenericButton>();
        close_->mController = popup_;
        world_.EndCreation();
        // Two frames let the new scene settle before the log position is taken, so that warnings
        // from setting up are not counted against a test.
        Frames(2);
        logStart_ = engine::Log::LastSequence();
    }
    void TearDown() override {
        world_.Clear();
        // Set before the host is stopped, since Stop joins the server's thread and a dripping
        // answer ends early when it sees the flag.
        stopping_ = true;
        host_.Stop();
        engine::Platform::SetSpawner({});
        engine::Prefs::DeleteAll();
        engine::Input::Reset();
        Modal::ResetForTesting();
        Util::isTouchDetected = false;
    }
    std::string Host() const { return host_.Url(); }
    // Input fed before a call lands in its first frame.
    void Frames(int n, double dt = 1.0 / 30) {
        for (int i = 0; i < n; ++i) {
            // NewFrame comes after the world's frame; the other way round, a key fed just before
            // would no longer count as newly pressed.
            world_.Frame(dt);
            engine::Input::NewFrame();
        }
    }
    // Adding 0.5 rounds to the nearest frame at 30 a second. For 0.3 s, a product that came out
    // just under 9 would otherwise be cut to 8.
    void Seconds(double s) { Frames(static_cast<int>(s * 30 + 0.5)); }
    // One frame down and one frame up, so that tapping the same key twice gives two separate
    // presses.
    void Tap(KeyCode key) {
        engine::Input::FeedKey(key, true);
        Frames(1);
        engine::Input::FeedKey(key, false);
        Frames(1);
    }
    // Frames until every request has finished, bounded in real time.
    void Settle(double bound = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
        // One frame runs before the first check. The popup's slide does not count as a routine, so
        // this returns when the requests are done and the popup is still on its way in. If time
        // runs out, the count below is not zero and the test fails.
        do {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (world_.routineCount() > 0 && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(world_.routineCount(), 0u);
    }
    std::vector<engine::LogLine> Warnings() const {
        std::vector<engine::LogLine> out;
        for (auto& l : engine::Log::Since(logStart_))
            if (l.level >= engine::LogLevel::Warning) out.push_back(l);
        return out;
    }
    std::vector<std::string> Emails() {
        // Returns a copy made under the lock, because the server's thread appends to the list.
        std::lock_guard<std::mutex> lock(mutex_);
        return emails_;
    }

    engine::World world_;
    consent_test::LocalHost host_;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::string promoBody_;
    std::vector<std::string> emails_, sources_;
    std::atomic<int> imageRequests_ = 0;
    std::vector<std::string> opened_;
    std::uint64_t logStart_ = 0;
    PopupScreen* screen_ = nullptr;
    PromoPopupController* popup_ = nullptr;
    GenericButton* close_ = nullptr;
};

TEST_F(PromoPopupTest, AnOfferSlidesInFittedToItsPictureAndATapOpensItsLinkOnce) {
    // The second pass adds further parts after the id, which must change nothing. Both passes use
    // the id p1.
    for (const char* extra : {"", "[-]more[-]and more"}) {
        opened_.clear();
        promoBody_ = Host() + "/banner.png[-]https://store.example/app[-]p1" + extra;
        screen_->GetPromo("windshot", true, "android");
        Settle();
        ASSERT_EQ(popup_->state(), PromoPopupController::State::SlidingIn) << extra;
        EXPECT_EQ(popup_->promoURL, "https://store.example/app");
        // 40 x 20 pixels at 100 a unit: the collider and the icon's corner follow the picture.
        auto* box = popup_->GetComponent<engine::BoxCollider2D>();
        EXPECT_FLOAT_EQ(box->size.x, 0.4f);
        EXPECT_FLOAT_EQ(box->size.y, 0.2f);
        engine::Vector3 icon = close_->transform().localPosition();
        // Half of the 0.2 height puts the icon at y 0.1; x 0.16 is a little inside the half width
        // of 0.2.
        EXPECT_FLOAT_EQ(icon.x, 0.16f);
        EXPECT_FLOAT_EQ(icon.y, 0.1f);
        EXPECT_FLOAT_EQ(icon.z, -0.1f);
        EXPECT_TRUE(Modal::IsFront(popup_));
        // The 0.3 s on top of the slide's own length is a margin, so the check does not hang on
        // the last frame.
        Seconds(PromoPopupController::kSlideInSeconds + 0.3);
        EXPECT_EQ(popup_->state(), PromoPopupController::State::Shown);
        EXPECT_NEAR(popup_->transform().position().y, -5 + 0.1f, 1e-3);

        popup_->OnPointerUpAsButton();
        popup_->OnPointerUpAsButton();  // a second tap while it slides away opens nothing
        EXPECT_EQ(opened_, std::vector<std::string>{"https://store.example/app"});
        EXPECT_EQ(popup_->state(), PromoPopupController::State::SlidingOut);
        // The modal hold is released as soon as the popup starts to leave, not when it has gone.
        EXPECT_FALSE(Modal::IsOpen());
        Seconds(PromoPopupController::kSlideOutSeconds + 0.3);
        EXPECT_EQ(popup_->state(), PromoPopupController::State::Hidden);
        // A hidden popup is parked far below the screen at y -50.
        EXPECT_NEAR(popup_->transform().position().y, -50, 1e-3);
    }
    // The key is the offer's id followed by "displayCount". Two passes with p1 make 2, and the
    // second tap in each adds nothing.
    EXPECT_EQ(engine::Prefs::GetInt("p1displayCount"), 2);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(PromoPopupTest, TheCloseIconAndBackOnlySlideItAwayAndAHiddenPopupIgnoresKeys) {
    promoBody_ = Host() + "/banner.png[-]https://store.example/app[-]p2";
    Tap(KeyCode::Return);  // hidden: nothing to open
    Tap(KeyCode::Escape);
    EXPECT_TRUE(opened_.empty());
    struct Case {
        const char* how;
        // Whether this way of answering also opens the link; in all five cases the popup must
        // slide away.
        bool opens;
    } cases[] = {
        {"icon", false}, {"escape", false}, {"padB", false}, {"enter", true}, {"padA", true}};
    for (const Case& c : cases) {
        opened_.clear();
        screen_->GetPromo("windshot", true, "android");
        Settle();
        // Asks for IsUp and not for the Shown state, because Settle can return while the popup is
        // still sliding in. The popup has to take its answer even then.
        ASSERT_TRUE(popup_->IsUp()) << c.how;
        std::string how = c.how;
        if (how == "icon")
            popup_->HandleButtonClick(close_);
        else
            Tap(how == "escape"  ? KeyCode::Escape
                : how == "padB"  ? KeyCode::JoystickButton1
                : how == "enter" ? KeyCode::Return
                                 : KeyCode::JoystickButton0);
        EXPECT_EQ(popup_->state(), PromoPopupController::State::SlidingOut) << c.how;
        EXPECT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.how;
        // On its way out it answers nothing more.
        Tap(KeyCode::Return);
        EXPECT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.how;
        // Waits out the slide, so that the next case asks for its offer with the popup hidden
        // again.
        Seconds(PromoPopupController::kSlideOutSeconds + 0.3);
    }
}

// The three bodies fail at different stages. With two parts the answer is dropped quietly before
// any picture is requested; with a bad picture there is one request and one warning; the dripping
// host fails before there is an answer to read.
TEST_F(PromoPopupTest, ShortAnswersPicturesThatAreNotOnesAndADrippingHostShowNothing) {
    struct Case {
        std::string body;
        int imageRequests;
        const char* warning;  // the one line the log gets
    } cases[] = {
        {Host() + "/banner.png[-]https://store.example/app", 0, nullptr},
        {Host() + "/notimage.png[-]https://store.example/app[-]p3", 1, "OnPromoLoaded image"},
        {"drip", 0, "GetPromo error"},
    };
    for (const Case& c : cases) {
        imageRequests_ = 0;
        // Moves the log mark for each case, so that a warning from the previous one is not counted
        // again.
        logStart_ = engine::Log::LastSequence();
        promoBody_ = c.body;
        screen_->GetPromo("windshot", true, "android");
        Settle(12);  // the dripping host runs into the five-second limit
        EXPECT_EQ(popup_->state(), PromoPopupController::State::Hidden) << c.body;
        EXPECT_FALSE(Modal::IsOpen());
        EXPECT_EQ(imageRequests_, c.imageRequests) << c.body;
        auto warnings = Warnings();
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty()) << c.body;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.body;
        EXPECT_NE(warnings[0].text.find(c.warning), std::string::npos) << warnings[0].text;
    }
    // Handed an empty picture directly, the popup says so once and stays as it was.
    logStart_ = engine::Log::LastSequence();
    // Calls the popup without going through the screen or the network: false tells the caller that
    // the picture was refused.
    EXPECT_FALSE(popup_->SetPromoImage(engine::WebImage{}));
    EXPECT_EQ(Warnings().size(), 1u);
}

// ---- The signup window ----

class SignupTest : public PromoPopupTest {
  protected:
    // Down moves field -> Cancel -> "Sign me up!".
    void Open() {
        screen_->OpenSignupPopup();
        // The window is drawn by the GUI as frames run, so focus and modal state are read after a
        // few of them.
        Frames(3);
    }
    void Type(const std::string& text) {
        engine::Input::FeedText(text);
        Frames(1);
    }
    void ExpectClosed() {
        // The request to show the window must be dropped at once, while the window itself and its
        // modal hold get 0.3 s, nine frames, to go away.
        EXPECT_FALSE(screen_->shouldShowSignupPopUp);
        Seconds(0.3);
        EXPECT_FALSE(screen_->isSignupPopUpOpen);
        EXPECT_FALSE(Modal::IsOpen());
    }
    bool LogHolds(const std::string& text) {
        // Looks through lines of any level, from the position that SetUp recorded.
        for (auto& l : engine::Log::Since(logStart_))
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SignupTest, AnAddressTypedAndSentByKeysArrivesIntactAndIsNeverLogged) {
    // Both special characters would be damaged without escaping: a bare "+" is read as a space in
    // a query, and a bare "&" ends the value, leaving "ann news".
    const std::string address = "ann+news&more@example.org";
    Open();
    EXPECT_TRUE(screen_->shouldShowSignupPopUp);
    EXPECT_TRUE(screen_->isSignupPopUpOpen);
    EXPECT_TRUE(engine::GUI::textFieldEdited());  // with keys the field is ready for typing
    EXPECT_TRUE(engine::Input::textEntryWanted());
    EXPECT_TRUE(Modal::IsOpen());
    Type(address);
    EXPECT_EQ(screen_->signupEmail, address);
    Tap(KeyCode::DownArrow);
    EXPECT_FALSE(engine::GUI::textFieldEdited());
    EXPECT_EQ(engine::GUI::GetNameOfFocusedControl(), "SignupCancel");
    Tap(KeyCode::DownArrow);
    EXPECT_EQ(engine::GUI::GetNameOfFocusedControl(), "SignupSend");
    Tap(KeyCode::Return);
    ExpectClosed();
    Settle();
    EXPECT_EQ(Emails(), std::vector<std::string>{address});
    EXPECT_EQ(sources_, std::vector<std::string>{"glade_runner"});
    EXPECT_FALSE(LogHolds(address));
    // The escaped form is searched for as well, since a logged request address would hold the text
    // that way.
    EXPECT_FALSE(LogHolds("ann%2Bnews"));
    EXPECT_TRUE(LogHolds("RegisterEmail ok"));
    EXPECT_EQ(screen_->signupEmail, address);  // kept for the life of the screen

    // Again, with the field emptied: Enter in the field moves to "Sign me up!", Enter sends
    // the empty value as it is.
    Open();
    // The reopened field still holds the 25 characters sent before, so it takes one Backspace for
    // each.
    for (std::size_t i = 0; i < address.size(); ++i)
        Tap(KeyCode::Backspace);
    EXPECT_EQ(screen_->signupEmail, "");
    Tap(KeyCode::Return);
    EXPECT_EQ(engine::GUI::GetNameOfFocusedControl(), "SignupSend");
    Tap(KeyCode::Return);
    ExpectClosed();
    Settle();
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces. The second entry shows that an empty value is sent, not held
    // back.
    EXPECT_EQ(Emails(), (std::vector<std::string>{address, ""}));
}

TEST_F(SignupTest, CancelEscapeAndPadBSendNothing) {
    for (const char* how : {"cancel", "escape", "padB"}) {
        Open();
        Type("x@example.org");
        std::string h = how;
        if (h == "cancel") {
            Tap(KeyCode::DownArrow);
            Tap(KeyCode::Return);
        } else {
            Tap(h == "escape" ? KeyCode::Escape : KeyCode::JoystickButton1);
        }
        ExpectClosed();
        // Gives a request time to reach the server, so the empty list at the end means that none
        // was sent.
        Settle();
        // The typed text stays as it was (Escape is not the field's undo).
        EXPECT_EQ(screen_->signupEmail.substr(0, 13), "x@example.org") << how;
        // The screen keeps its text between openings, so without this the next pass would start
        // with the old address in the field.
        screen_->signupEmail.clear();
    }
    EXPECT_TRUE(Emails().empty());
}

TEST_F(SignupTest, OnTouchTheFieldWaitsForATapAndTheWindowFreezesTheScreenBehind) {
    // Set before the window opens, since it decides whether the field starts out being edited.
    Util::isTouchDetected = true;
    Open();
    EXPECT_TRUE(screen_->shouldShowSignupPopUp);
    EXPECT_FALSE(engine::GUI::textFieldEdited());
    EXPECT_FALSE(engine::Input::textEntryWanted());  // no on-screen keyboard over the window
    // Nothing in the scene takes the pointer meanwhile: not even the popup's close icon.
    EXPECT_FALSE(Modal::InFront(close_->gameObject()));
    // The first arrow brings the keys back, onto the field.
    Tap(KeyCode::DownArrow);
    EXPECT_TRUE(engine::GUI::textFieldEdited());
    // A single Escape must close the window even while the field is being edited, not merely end
    // the editing.
    Tap(KeyCode::Escape);
    ExpectClosed();
    EXPECT_TRUE(Modal::InFront(close_->gameObject()));
}

}  // namespace
