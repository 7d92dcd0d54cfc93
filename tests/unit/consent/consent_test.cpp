// The consent dialog's logic against a local server standing in for the game's host: the
// wording document (good, malformed, incomplete, slow, oversized), the choice it stores and
// announces, and the offline start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/gdpr_dialog.h"
#include "app/modules.h"
#include "engine/ads/ads.h"
#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/net/web_request.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "progress/util.h"
#include "ui/generic_button.h"

using namespace windshot;
namespace Prefs = engine::Prefs;

namespace {

// The padding and line breaks inside titleText, text2 and yesText matter: the tests expect "Ads
// and you", "Ads will not use your data." and "Yes", so tidying the document would stop it from
// proving the trim. It also gives the parser test its complete case, with six fields present.
const char* kGoodDocument = R"(<?xml version="1.0"?>
<gdpr>
  <titleText>
    Ads and you
  </titleText>
  <text1>May we show ads picked for you?</text1>
  <text2>
Ads will not use your data.
</text2>
  <yesText> Yes </yesText>
  <noText>No</noText>
  <enableCheck>yes</enableCheck>
</gdpr>)";

// Hears what the dialog announces, as a screen would.
class ConsentListener : public engine::Behaviour {
  public:
    // Static, so a test can read the announcements without holding the component, which belongs to
    // the world. It outlives that world too, so SetUp clears it, and the offline test clears it
    // again for each case.
    static inline std::vector<std::string> heard;
    void OnGDPRChanged(std::string choice) { heard.push_back(choice); }
};

// Gives a test its own world and a real HTTP server on a loopback port, with the game host
// pointing at it. The test chooses the answer through body_, builds a dialog, then runs frames
// until the dialog reaches the state it waits for. Handlers run on the server's threads, so the
// recorded headers are guarded by mutex_ and stopping_ is atomic.
class ConsentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAdsGameTypes();
        static std::once_flag once;
        // SetUp runs once per test, but the type registration is process-wide; the flag keeps a
        // second test from registering the listener again.
        std::call_once(once, [] {
            engine::Class<ConsentListener, engine::Behaviour>("ConsentTestListener")
                .Method("OnGDPRChanged", &ConsentListener::OnGDPRChanged);
        });
        ConsentListener::heard.clear();
        // Preferences and the controllers' static state outlast a test's world. A "GDPR_npa" left
        // by an earlier test would make a dialog with alwaysShow off remove itself instead of
        // opening.
        Prefs::DeleteAll();
        GDPRDialogController::ResetForTesting();
        AdMobController::ResetForTesting();
        engine::AdNetwork::ResetForTesting();

        // The handler looks at body_ when a request comes in, so a test changes the answer by
        // assigning body_ before it builds the dialog; the route stays as it is.
        server_.Get("/gdpr/cst.xml", [this](const httplib::Request& q, httplib::Response& r) {
            {
                // The inner braces release the mutex as soon as both headers are copied. The test
                // thread takes the same mutex before it compares them.
                std::lock_guard<std::mutex> lock(mutex_);
                accept_ = q.get_header_value("Accept");
                userAgent_ = q.get_header_value("User-Agent");
            }
            if (body_ == "slow") {
                // Drips a byte at a time, far slower than the timeout allows.
                r.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
                    // A hundred sleeps of 20 ms put about 2 s between bytes. Sleeping in short
                    // steps lets the provider notice stopping_ within about 20 ms, where one long
                    // sleep would hold up TearDown.
                    for (int i = 0; i < 100 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // False makes httplib give up the response, while true asks for another call.
                    // Without this exit the answer has no end of its own.
                    if (stopping_) return false;
                    sink.write("<", 1);
                    return true;
                });
                return;
            }
            if (body_ == "404") {
                r.status = 404;
                return;
            }
            r.set_content(body_, "text/xml");
        });
        server_.set_keep_alive_max_count(1);  // one request a connection: a quick stop
        // Binding here, before the thread starts, makes the port known in time for SetHost. The
        // system picks a free one, so test runs side by side do not fight over a fixed port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // A failed bind leaves SetUp at this point, before the thread exists. GoogleTest still
        // calls TearDown, which is why the join there is guarded by joinable().
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() acts on a running server. Going on before the server runs could let a very short
        // test call it too early and then wait in join for a thread that keeps listening.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SetHost("http://127.0.0.1:" + std::to_string(port_));
        engine::InstallNet(world_);
        engine::InstallAds(world_);
        // The listener sits on an object of its own, outside the dialog's hierarchy, so what it
        // hears shows that the announcement reaches the rest of the scene.
        world_.CreateGameObject("listener")->AddComponent<ConsentListener>();
    }
    void TearDown() override {
        world_.Clear();
        // The flag has to be set before the server is stopped and joined: a dripping provider
        // leaves its loop early when it sees the flag, and the join waits for the server to finish
        // its work.
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
        GDPRDialogController::ResetForTesting();
        AdMobController::ResetForTesting();
        engine::AdNetwork::ResetForTesting();
        engine::Deployment::Reset();
        Prefs::DeleteAll();
    }

    static void SetHost(const std::string& host) {
        // Starts from a default Deployment, so hosts other than the game's fall back to their
        // defaults. The offline tests pass an empty string here.
        engine::Deployment d;
        d.hosts.game = host;
        engine::Deployment::Set(d);
    }

    static engine::TextLabel* AddLabel(engine::World& w, engine::GameObject* parent,
                                       const std::string& path, const std::string& text) {
        engine::Transform* at = &parent->transform();
        // Splits at the first slash: "YesButton/Text" makes a YesButton under the parent and a
        // Text under that. A path without a slash puts the label directly under the parent. The
        // middle object is created on each call, not looked up, so two labels under one button
        // name would give two buttons.
        std::size_t slash = path.find('/');
        if (slash != std::string::npos)
            at = &w.CreateGameObject(path.substr(0, slash), at)->transform();
        auto* label =
            w.CreateGameObject(path.substr(slash == std::string::npos ? 0 : slash + 1), at)
                ->AddComponent<engine::TextLabel>();
        label->text = text;
        return label;
    }

    // The dialog as its template lays it out: two panels with their labels.
    GDPRDialogController* MakeDialog(bool alwaysShow) {
        engine::GameObject* root = world_.CreateGameObject("GDPRDialogController");
        engine::GameObject* d1 = world_.CreateGameObject("GDPRDialog1", &root->transform());
        engine::GameObject* d2 = world_.CreateGameObject("GDPRDialog2", &root->transform());
        d1->AddComponent<GDPRDialog>();
        d2->AddComponent<GDPRDialog>();
        title_ = AddLabel(world_, d1, "TitleText", "template title");
        text1_ = AddLabel(world_, d1, "Text", "template text1");
        yes_ = AddLabel(world_, d1, "YesButton/Text", "template yes");
        AddLabel(world_, d1, "NoButton/Text", "template no");
        text2_ = AddLabel(world_, d2, "Text", "template text2");
        // The controller is added after the panels and labels, so the hierarchy is complete by
        // then. Nothing here assigns gdprDialog1 or gdprDialog2, yet the tests read them through
        // Panel, so the controller has to get them from its children; the object names above are
        // part of that contract.
        auto* c = root->AddComponent<GDPRDialogController>();
        c->alwaysShow = alwaysShow;
        // This helper bypasses CreateInstance, so it sets the static instance itself; the tests
        // use it to reach the dialog and to see when it has gone.
        GDPRDialogController::instance = c;
        return c;
    }

    // Frames of 0.1 s until `done`, with a bound in real time so a fault cannot hang the run.
    template <class F>
    bool RunUntil(F done, double realSeconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        // The condition is checked before the first frame, so one that already holds runs no
        // frames at all. A pass advances game time by 0.1 s but real time by roughly 5 ms, so
        // waits counted in game time go by about twenty times faster than the network does. On
        // running out of time it returns false, which callers turn into a failure with
        // ASSERT_TRUE.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            world_.Frame(0.1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world_.Frame(0.1);
    }
    static GDPRDialog* Panel(GDPRDialogController* c, int n) {
        return n == 1 ? c->gdprDialog1.get() : c->gdprDialog2.get();
    }

    engine::World world_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    int port_ = 0;
    // Sent as the document itself, except for two keywords: "slow" selects the dripping answer and
    // "404" the error status.
    std::string body_ = kGoodDocument;
    std::mutex mutex_;
    std::string accept_, userAgent_;
    // Borrowed from the world and overwritten by the next MakeDialog; they are valid as long as
    // the dialog they were made for.
    engine::TextLabel *title_ = nullptr, *text1_ = nullptr, *text2_ = nullptr, *yes_ = nullptr;
};

TEST(ConsentWordingTest, DocumentsAreReadElementByElement) {
    struct Case {
        const char* xml;
        bool complete;
        // A count from the front of that order, not a set: 5 means the first five fields are
        // present and enableCheck is missing.
        int fieldsRead;  // of titleText, text1, text2, yesText, noText, enableCheck
    };
    // Two kinds of failure are told apart. A well-formed document that lacks fields keeps those it
    // has, so the second case gives 2. One whose root is not closed gives 0, even though its
    // titleText is whole.
    const Case cases[] = {
        {kGoodDocument, true, 6},
        {"<gdpr><titleText>a</titleText><text1>b</text1></gdpr>", false, 2},
        {"<gdpr><titleText>a</titleText><text1>b</text1><text2>c</text2><yesText>d</yesText>"
         "<noText>e</noText></gdpr>",
         false, 5},
        {"<gdpr><titleText>a</titleText>", false, 0},
        {"not xml at all", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        ConsentWording w;
        std::string error;
        EXPECT_EQ(ParseConsentWording(c.xml, w, error), c.complete) << c.xml;
        // The error text must be empty exactly when the document is complete, so a merely
        // incomplete one has to report a reason too.
        EXPECT_EQ(error.empty(), c.complete) << c.xml;
        // The order must match the one fieldsRead counts in. With fieldsRead at 2, indexes 0 and 1
        // must hold a value and 2 to 5 must not.
        const std::optional<std::string>* fields[] = {&w.titleText, &w.text1,  &w.text2,
                                                      &w.yesText,   &w.noText, &w.enableCheck};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields[i]->has_value(), i < c.fieldsRead) << c.xml << " field " << i;
    }
    ConsentWording w;
    std::string error;
    // Fatal on failure, because the lines below dereference optionals that would otherwise be
    // empty.
    ASSERT_TRUE(ParseConsentWording(kGoodDocument, w, error));
    EXPECT_EQ(*w.titleText, "Ads and you");
    EXPECT_EQ(*w.text2, "Ads will not use your data.");
    EXPECT_EQ(*w.yesText, "Yes");
}

TEST_F(ConsentTest, WordingIsFetchedWithItsHeadersShownTrimmedAndTheDialogOpens) {
    GDPRDialogController* c = MakeDialog(false);
    ASSERT_TRUE(RunUntil([&] { return GDPRDialogController::isVisible; }));
    // MakeDialog gave these labels "template ..." texts, so a match here proves that the fetched
    // wording replaced them.
    EXPECT_EQ(title_->text, "Ads and you");
    EXPECT_EQ(text1_->text, "May we show ads picked for you?");
    EXPECT_EQ(text2_->text, "Ads will not use your data.");
    EXPECT_EQ(yes_->text, "Yes");
    EXPECT_EQ(GDPRDialogController::titleText, "Ads and you");
    EXPECT_TRUE(Panel(c, 1)->gameObject()->activeSelf());
    EXPECT_FALSE(Panel(c, 2)->gameObject()->activeSelf());
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(accept_, "*/*");
    EXPECT_EQ(userAgent_, "windshot/0.1");
}

// Whatever the host does wrong, the dialog still opens when no choice is stored, keeping the
// wording it had (the template's, plus what the document gave before it went wrong).
TEST_F(ConsentTest, ABadOrSlowHostStillOpensTheDialog) {
    struct Case {
        std::string body;
        const char* title;
        const char* text2;
    };
    // The second case shows the mixed result: the title becomes "T", but the document has no
    // text2, so the second panel keeps the template's. A document that lacks just enableCheck
    // still has its texts applied. The last body is one byte over the size limit.
    const Case cases[] = {
        {"<gdpr><titleText>broken", "template title", "template text2"},
        {"<gdpr><titleText>T</titleText><text1>one</text1></gdpr>", "T", "template text2"},
        {"<gdpr><titleText>T</titleText><text1>1</text1><text2>2</text2><yesText>y</yesText>"
         "<noText>n</noText><enableCheck>no</enableCheck></gdpr>",
         "T", "2"},
        {"<gdpr><titleText>T</titleText><text1>1</text1><text2>2</text2><yesText>y</yesText>"
         "<noText>n</noText></gdpr>",
         "T", "2"},
        {"404", "template title", "template text2"},
        {"slow", "template title", "template text2"},
        {std::string(GDPRDialogController::kMaxWordingBytes + 1, ' '), "template title",
         "template text2"},
    };
    for (const Case& k : cases) {
        // Cut to 60 characters so that the oversized body does not flood a failure message.
        SCOPED_TRACE(k.body.substr(0, 60));
        body_ = k.body;
        // Static state outlasts the dialog destroyed in the previous pass; titleText, for one,
        // could carry the last case's wording into this one.
        GDPRDialogController::ResetForTesting();
        GDPRDialogController* c = MakeDialog(false);
        ASSERT_TRUE(RunUntil([&] { return GDPRDialogController::isVisible; }));
        EXPECT_EQ(title_->text, k.title);
        EXPECT_EQ(text2_->text, k.text2);
        EXPECT_TRUE(Panel(c, 1)->gameObject()->activeSelf());
        world_.Destroy(c->gameObject());
        // The frame lets the destruction take effect. isVisible must fall back to false here, or
        // the next pass would stop waiting before its own dialog had opened.
        Frames(1);
        EXPECT_FALSE(GDPRDialogController::isVisible);
    }
}

TEST_F(ConsentTest, AStoredChoiceRemovesTheDialogUnlessAlwaysShown) {
    for (bool alwaysShow : {false, true}) {
        SCOPED_TRACE(alwaysShow);
        GDPRDialogController::ResetForTesting();
        Prefs::SetString("GDPR_npa", "pa");
        MakeDialog(alwaysShow);
        // With alwaysShow the dialog opens in spite of the stored "pa", and the test has to remove
        // it. Without it the controller goes away by itself, so the wait is for instance to become
        // empty.
        if (alwaysShow) {
            ASSERT_TRUE(RunUntil([&] { return GDPRDialogController::isVisible; }));
            world_.Destroy(GDPRDialogController::instance->gameObject());
        } else {
            ASSERT_TRUE(RunUntil([&] { return !GDPRDialogController::instance; }));
            EXPECT_FALSE(GDPRDialogController::isVisible);
        }
        Frames(1);
        EXPECT_EQ(world_.Find("GDPRDialogController"), nullptr);
    }
}

TEST_F(ConsentTest, OfflineTheBareDialogOpensAndAnswersReachTheAdRequests) {
    SetHost("");
    struct Case {
        // The answers given in order, as pointers to the controller's methods. An empty npaExtra
        // means that the ad request must carry no "npa" extra at all.
        std::vector<void (GDPRDialogController::*)()> presses;
        const char* stored;
        std::optional<std::string> npaExtra;
    };
    using C = GDPRDialogController;
    // Yes stores "pa" at once. No needs Agree on the second panel before "npa" is stored and the
    // request carries "1". Going back from there and choosing Yes must leave the same result as a
    // plain Yes.
    const Case cases[] = {
        {{&C::OnGDPRYes}, "pa", std::nullopt},
        {{&C::OnGDPRNo, &C::OnGDPR2Agree}, "npa", "1"},
        {{&C::OnGDPRNo, &C::OnGDPR2Back, &C::OnGDPRYes}, "pa", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        Prefs::DeleteAll();
        ConsentListener::heard.clear();
        GDPRDialogController::ResetForTesting();
        // No template among the assets: the controller stands alone and still asks.
        GDPRDialogController::CreateInstance(true);
        GDPRDialogController::CreateInstance(false);  // ignored: one exists
        ASSERT_TRUE(GDPRDialogController::instance);
        EXPECT_TRUE(GDPRDialogController::instance->alwaysShow);
        ASSERT_TRUE(RunUntil([&] { return GDPRDialogController::isVisible; }));
        for (auto press : k.presses)
            (GDPRDialogController::instance.get()->*press)();
        // No frame runs between the presses and these checks, so storing and announcing must
        // happen within the press itself. The one-element list also shows that No and Back
        // announce nothing on the way.
        EXPECT_EQ(Prefs::GetString("GDPR_npa"), k.stored);
        EXPECT_EQ(ConsentListener::heard, std::vector<std::string>{k.stored});
        EXPECT_TRUE(GDPRDialogController::playerHasMadeChoice);
        EXPECT_EQ(AdMobController::createAdRequest().Extra("npa"), k.npaExtra);
        // Closing does need frames. The dialog goes once it is answered, even though alwaysShow is
        // true.
        ASSERT_TRUE(RunUntil([&] { return !GDPRDialogController::instance; }));
        EXPECT_FALSE(GDPRDialogController::isVisible);
    }
}

// The shipped template, offline: the built-in wording, the panels in turn, the dimming layer
// while the question is up, and the buttons answering by name.
TEST_F(ConsentTest, TheTemplateAsksWithItsOwnWordingAndItsButtonsAnswer) {
    SetHost("");
    // The asset path and roots are process-wide, so the old path is kept here and put back at the
    // end for the tests that follow.
    std::string saved = engine::Application::assetsPath();
    engine::Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
    engine::Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
    engine::ReloadProject();
    RegisterAllTypes();
    engine::InstallSceneManager(world_);

    GDPRDialogController::CreateInstance(true);
    GDPRDialogController* c = GDPRDialogController::instance.get();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->gdprDialog1.get(), nullptr);
    ASSERT_NE(c->gdprDialog2.get(), nullptr);
    engine::GameObject* black = c->transform().Find("BlackArea")->gameObject();
    EXPECT_FALSE(black->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return GDPRDialogController::isVisible; }));
    // The dimming layer is checked two frames after isVisible turns true, which leaves it time to
    // be switched on.
    Frames(2);
    EXPECT_TRUE(black->activeSelf());
    GDPRDialog* first = c->gdprDialog1.get();
    GDPRDialog* second = c->gdprDialog2.get();
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_FALSE(second->gameObject()->activeSelf());
    auto* title =
        first->transform().Find("TitleText")->gameObject()->GetComponent<engine::TextMesh>();
    // Differs from the "Ads and you" of the served document, so the two sources of wording cannot
    // be confused.
    EXPECT_EQ(title->text, "Ads and your data");
    auto* yesText =
        first->transform().Find("YesButton/Text")->gameObject()->GetComponent<engine::TextMesh>();
    EXPECT_EQ(yesText->text, "Yes");

    // Passes the button straight to the controller instead of simulating a pointer. The
    // mController check covers the skipped part: the button in the template must be wired to this
    // controller. A failed ASSERT leaves just the lambda, not the test.
    auto press = [&](GDPRDialog* panel, const char* name) {
        auto* button = panel->transform().Find(name)->gameObject()->GetComponent<GenericButton>();
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->mController.get(), c) << name;
        c->HandleButtonClick(button);
        Frames(4);  // past the panels' animations
    };
    press(first, "NoButton");
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_TRUE(second->gameObject()->activeSelf());
    press(second, "BackButton");
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_FALSE(second->gameObject()->activeSelf());
    // The "-1" default tells "nothing stored" from a stored value: going to the second panel and
    // back must not record a choice.
    EXPECT_EQ(Prefs::GetString("GDPR_npa", "-1"), "-1");
    press(first, "YesButton");
    EXPECT_EQ(Prefs::GetString("GDPR_npa"), "pa");
    EXPECT_EQ(ConsentListener::heard, std::vector<std::string>{"pa"});
    ASSERT_TRUE(RunUntil([&] { return !GDPRDialogController::instance; }));
    Frames(1);
    EXPECT_EQ(world_.Find("GDPRDialogController"), nullptr);

    // TearDown clears the world as well, but after these lines. Clearing it here removes the
    // template's objects before the project is reloaded under other paths.
    world_.Clear();
    engine::Application::SetAssetsPath(saved);
    engine::Application::ClearAssetRoots();
    engine::ReloadProject();
}

// The template by keys alone, as with a remote: a panel opens with neither answer focused, so
// a first OK answers nothing; Right lands on No, Enter answers; on the confirmation panel
// again nothing is focused until Left lands on Agree.
TEST_F(ConsentTest, TheTemplateIsAnsweredWithTheKeys) {
    SetHost("");
    std::string saved = engine::Application::assetsPath();
    engine::Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
    engine::Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
    engine::ReloadProject();
    RegisterAllTypes();
    engine::InstallSceneManager(world_);
    // Key state and the touch flag are static and may be left over from another test, so both are
    // set before the first frame.
    engine::Input::Reset();
    Util::isTouchDetected = false;

    auto frame = [&] {
        // The world runs first and NewFrame follows, so a key fed beforehand is still a fresh
        // press when the world sees it.
        world_.Frame(1.0 / 60);
        engine::Input::NewFrame();
    };
    auto tap = [&](engine::KeyCode key) {
        // The key is down for one frame, and 20 frames at 1/60 s, about a third of a second,
        // follow its release. With a shorter wait the next tap could be swallowed.
        engine::Input::FeedKey(key, true);
        frame();
        engine::Input::FeedKey(key, false);
        for (int i = 0; i < 20; ++i)  // past the click delay and the repeat gate
            frame();
    };
    GDPRDialogController::CreateInstance(true);
    ASSERT_TRUE(GDPRDialogController::instance);
    // At most 60 frames, one second of game time. There is no real sleep, because with an empty
    // host the opening does not wait for a server.
    for (int i = 0; i < 60 && !GDPRDialogController::isVisible; ++i)
        frame();
    ASSERT_TRUE(GDPRDialogController::isVisible);
    for (int i = 0; i < 5; ++i)
        frame();
    GDPRDialog* first = GDPRDialogController::instance->gdprDialog1.get();
    GDPRDialog* second = GDPRDialogController::instance->gdprDialog2.get();
    tap(engine::KeyCode::Return);
    // Still waiting for an answer after the first Return: the key neither opened the second panel
    // nor stored anything.
    EXPECT_TRUE(first->IsAnswering());
    EXPECT_FALSE(second->gameObject()->activeSelf());
    EXPECT_EQ(Prefs::GetString("GDPR_npa", "-1"), "-1");
    tap(engine::KeyCode::RightArrow);
    tap(engine::KeyCode::Return);
    // Return on No opens the confirmation panel, but the preference stays unset until Agree is
    // chosen there.
    EXPECT_TRUE(second->gameObject()->activeSelf());
    EXPECT_EQ(Prefs::GetString("GDPR_npa", "-1"), "-1");
    tap(engine::KeyCode::Return);
    EXPECT_EQ(Prefs::GetString("GDPR_npa", "-1"), "-1");
    EXPECT_TRUE(second->IsAnswering());
    tap(engine::KeyCode::LeftArrow);
    tap(engine::KeyCode::Return);
    EXPECT_EQ(Prefs::GetString("GDPR_npa"), "npa");
    EXPECT_EQ(ConsentListener::heard, std::vector<std::string>{"npa"});

    world_.Clear();
    engine::Input::Reset();
    engine::Application::SetAssetsPath(saved);
    engine::Application::ClearAssetRoots();
    engine::ReloadProject();
}

}  // namespace
