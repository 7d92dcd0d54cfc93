// Device tests, formatting, layout rectangles and fitting, the touch flag, vibration and
// the switchable logger.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/device.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/spine_types.h"
#include "progress/util.h"

using namespace windshot;
using engine::Rect;

namespace {

// Exercises the static helpers of Util, VibrationEnabled and Debug2 through one fixture, mostly
// with tables of inputs and expected results. These helpers keep their state in process-wide
// statics, so SetUp saves the Util backends and empties the preference store, and TearDown puts
// shared state back for the next test. Camera and collider access goes through the replaceable
// functions in Util::Backends(), which lets the fitting tests run on fakes. The last test installs
// the real backends and physics and drives the same helpers against actual components. Tests that
// need objects create them in the fixture's world.
class Utilities : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        engine::Prefs::DeleteAll();
        // Taken before a test body can replace single backends or install the real ones, so
        // TearDown can restore the whole set by one assignment.
        saved = Util::Backends();
    }
    // Several tests assign backend lambdas that capture their own locals by reference. Restoring
    // the saved set here keeps a later test from calling into variables that no longer exist. The
    // screen size, touch flag, debug switch and quit request are static too and would otherwise
    // leak in the same way.
    void TearDown() override {
        Util::Backends() = saved;
        engine::Prefs::DeleteAll();
        engine::Screen::SetSize(1280, 720);
        Util::isTouchDetected = false;
        Debug2::isDebugBuild = true;
        engine::Application::ResetQuit();
        world.Clear();
    }
    // Takes a sequence number read from Log::LastSequence() just before the action under test, so
    // lines logged earlier do not count. Only the text is kept, which lets a test compare whole
    // lists of messages.
    std::vector<std::string> LogSince(std::uint64_t since) {
        std::vector<std::string> out;
        for (auto& l : engine::Log::Since(since))
            out.push_back(l.text);
        return out;
    }
    UtilBackends saved;
    engine::World world;
};

TEST_F(Utilities, TimeText) {
    // Fractions are cut, not rounded: 59.99 stays at 00:59 instead of becoming 01:00. The hours
    // field appears from 3600 on, so 3725 = 3600 + 2 * 60 + 5 gives 01:02:05.
    const std::vector<std::pair<float, const char*>> cases = {
        {0, "00:00"},    {59.99f, "00:59"},  {75.9f, "01:15"},
        {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"},
    };
    for (auto [t, text] : cases)
        EXPECT_EQ(Util::GetTimeTextFromSeconds(t), text) << t;
}

TEST_F(Utilities, KiloFormat) {
    // Values below 10000 are written in full with separators. Above that the rest is cut off, so
    // 99999 gives 99K, not 100K. Thousands are still used for 1234567, while 12345678 is already
    // in millions. Negative numbers are never shortened here, whatever their size.
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "0"},
        {999, "999"},
        {9999, "9,999"},
        {10000, "10K"},
        {12345, "12K"},
        {99999, "99K"},
        {100000, "100K"},
        {123456, "123K"},
        {1234567, "1,234K"},
        {12345678, "12M"},
        {123456789, "123M"},
        {2000000000, "2,000M"},
        {-12345, "-12,345"},
        {-5, "-5"},
    };
    for (auto [n, text] : cases)
        EXPECT_EQ(Util::KiloFormat(n), text) << n;
}

TEST_F(Utilities, FormatNumber) {
    struct Case {
        int num;
        bool suffix;
        const char* text;
    };
    // Unlike KiloFormat this one rounds and may keep one decimal: 12345 gives 12.3, a zero decimal
    // is dropped for 12000, and 99999 rounds up to 100. Without the suffix flag the number is
    // still scaled, so 12345 becomes a bare 12.3. A negative number is written in full.
    const std::vector<Case> cases = {
        {9999, true, "9,999"},  {12345, true, "12.3 K"}, {12000, true, "12 K"},
        {12345, false, "12.3"}, {99999, true, "100 K"},  {123456, true, "123 K"},
        {2500000, true, "2 M"}, {2500000, false, "2"},   {-1500, true, "-1,500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::FormatNumber(c.num, c.suffix), c.text) << c.num << " " << c.suffix;
}

TEST_F(Utilities, DeviceTests) {
    struct Case {
        const char* model;
        bool tv;
        bool kindle;
    };
    // The two tests are independent: a bare AFTB counts as a TV but not as a Kindle, and with
    // Amazon in front it counts as both.
    const std::vector<Case> cases = {
        {"AFTB", true, false},
        {"Amazon AFTB", true, true},
        {"Amazon KFMUWI", false, true},
        {"AFTMM", false, false},  // other TV boxes are not recognised
        {"Linux desktop", false, false},
    };
    for (const Case& c : cases) {
        engine::Device::SetModel(c.model);
        EXPECT_EQ(Util::isTV(), c.tv) << c.model;
        EXPECT_EQ(Util::isAmazonTV(), c.tv) << c.model;
        EXPECT_EQ(Util::IsKindle(), c.kindle) << c.model;
    }
    struct Screen {
        float width, dpi;
        bool tablet;
    };
    // The deciding value is width divided by dpi. 1000 / 200 = 5 is a tablet and 999 / 200 = 4.995
    // is not, so the limit itself is included. A dpi of 0, where the division has no meaning, must
    // give false.
    const std::vector<Screen> screens = {{1080, 440, false},
                                         {2560, 320, true},
                                         {1000, 200, true},
                                         {999, 200, false},
                                         {1000, 0, false}};
    for (const Screen& s : screens)
        EXPECT_EQ(Util::IsTabletScreen(s.width, s.dpi), s.tablet) << s.width << "/" << s.dpi;
}

TEST_F(Utilities, AspectRatioRectangles) {
    struct Case {
        float screenW, screenH;
        Rect expected;
    };
    // Design aspect 14 x 10 (1.4).
    const std::vector<Case> cases = {
        // Wider than the design: centred horizontally by the screen's own aspect.
        {1920, 1080, {(1 - 1920.f / 1080.f) * 0.5f, 0, 1920.f / 1080.f, 1}},
        // Exactly the design aspect takes the same branch.
        {1400, 1000, {(1 - 1.4f) * 0.5f, 0, 1.4f, 1}},
        // Narrower: the rectangle is given in pixels and reaches far past the screen.
        {800, 1280, {0, (1 - 1280.f) * 0.5f, 800, 1280}},
    };
    // For 1920 x 1080 the aspect is about 1.778, so x is (1 - 1.778) / 2 = -0.389 with full
    // height. For 800 x 1280 the aspect 0.625 is below 1.4, and y becomes (1 - 1280) / 2 = -639.5.
    for (const Case& c : cases) {
        Rect r = Util::AspectRatioRect(14, 10, c.screenW, c.screenH);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.screenW;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.screenW;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.screenW;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.screenW;
    }
    // The H/V variant: the pixel rectangle when wider, else centred both ways keeping height.
    Rect keep{0, 0, 1, 0.8f};
    Rect wide = Util::AspectRatioRectHV(14, 10, 1920, 1080, keep);
    EXPECT_FLOAT_EQ(wide.width, 1920);
    EXPECT_FLOAT_EQ(wide.y, (1 - 1080.f) * 0.5f);
    // The aspect is 800 / 1280 = 0.625, which gives x = 0.1875 and, from 1 / 0.625 = 1.6, y =
    // -0.3. The height of 0.8 comes from the rectangle passed in, not from the aspect.
    Rect narrow = Util::AspectRatioRectHV(14, 10, 800, 1280, keep);
    EXPECT_FLOAT_EQ(narrow.x, (1 - 0.625f) * 0.5f);
    EXPECT_FLOAT_EQ(narrow.y, (1 - 1 / 0.625f) * 0.5f);
    EXPECT_FLOAT_EQ(narrow.width, 0.625f);
    EXPECT_FLOAT_EQ(narrow.height, 0.8f);
}

TEST_F(Utilities, FitAspectRatioSetsTheMainCameraViewport) {
    int fakeCamera = 0;
    // The address serves only as an identity to compare against. Both backends are faked, so the
    // test never reads a camera through it.
    auto* camera = reinterpret_cast<engine::Camera*>(&fakeCamera);
    std::vector<std::pair<engine::Camera*, Rect>> set;
    Util::Backends().mainCamera = [&] { return camera; };
    Util::Backends().setViewport = [&](engine::Camera* c, const Rect& r) { set.push_back({c, r}); };
    engine::Screen::SetSize(1920, 1080);
    auto since = engine::Log::LastSequence();
    Util::FitAspectRatio(14, 10);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].first, camera);
    EXPECT_FLOAT_EQ(set[0].second.width, 1920.f / 1080.f);
    auto lines = LogSince(since);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // logged number open.
    EXPECT_EQ(lines[0].rfind("windowaspect=", 0), 0u) << lines[0];

    // Without any camera it logs and leaves everything alone.
    Util::Backends().mainCamera = [] { return nullptr; };
    Util::FitAspectRatio(14, 10);
    // Still one entry, the one from the first call: the viewport backend was not called again.
    EXPECT_EQ(set.size(), 1u);
}

TEST_F(Utilities, FitIntoBoxColliderScalesUniformly) {
    struct Case {
        float w, h, boxW, boxH, fraction;
    };
    const std::vector<Case> cases = {
        {2, 1, 10, 10, 0.5f},  // width limits
        {1, 4, 10, 10, 0.8f},  // height limits: the search walks down from the width's scale
        {3, 3, 3, 3, 1.0f},
    };
    // The usable box is the box size times the fraction. For 2 x 1 in half of 10 x 10 the limits
    // are 5 / 2 = 2.5 and 5 / 1 = 5, so the width decides. For 1 x 4 at 0.8 they are 8 and 2, so
    // the height decides. The comparisons are strict: the scaled object must stay below the limit,
    // never on it.
    for (const Case& c : cases) {
        float f = Util::FitScale(c.w, c.h, c.boxW, c.boxH, c.fraction);
        EXPECT_LT(c.w * f, c.boxW * c.fraction);
        EXPECT_LT(c.h * f, c.boxH * c.fraction);
        // The largest such scale, to the search's step.
        float limit = std::min(c.boxW * c.fraction / c.w, c.boxH * c.fraction / c.h);
        EXPECT_NEAR(f, limit, 0.0011f) << c.w << "x" << c.h;
    }
    // Nothing to measure: natural scale, at once.
    EXPECT_FLOAT_EQ(Util::FitScale(0, 0, 10, 10, 0.5f), 1);
    // One zero side is enough to give up measuring, even though the width of 2 could be fitted.
    EXPECT_FLOAT_EQ(Util::FitScale(2, 0, 10, 10, 0.5f), 1);

    engine::GameObject* o = world.CreateGameObject("label");
    // A starting scale other than 1 shows that the fit replaces the old scale. Had it been
    // multiplied in, the result would be 17.5 instead of 2.5.
    o->transform().SetLocalScale(engine::Vector3(7, 7, 7));
    int fakeBox = 0;
    Util::Backends().measureObject = [](engine::GameObject*) { return engine::Vector2(2, 1); };
    Util::Backends().boxSize = [](engine::BoxCollider*) { return engine::Vector2(10, 10); };
    Util::FitIntoBoxCollider(o, reinterpret_cast<engine::BoxCollider*>(&fakeBox), 0.5f);
    EXPECT_NEAR(o->transform().localScale().x, 2.5f, 0.0011f);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, o->transform().localScale().z);
}

TEST_F(Utilities, KeysAndAxesSwitchTheTouchFlagOff) {
    world.CreateGameObject("util")->AddComponent<Util>();
    world.Frame(0.02);
    struct Case {
        const char* what;
        void (*feed)();
        bool touchAfter;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, true},
        {"left arrow", [] { engine::Input::FeedKey(engine::KeyCode::LeftArrow, true); }, false},
        {"down arrow", [] { engine::Input::FeedKey(engine::KeyCode::DownArrow, true); }, false},
        {"stick up", [] { engine::Input::SetVirtualAxis("Vertical", 0.5f); }, false},
        {"stick left", [] { engine::Input::SetVirtualAxis("Horizontal", -0.5f); }, false},
        // Only up and left on the stick count.
        {"stick right", [] { engine::Input::SetVirtualAxis("Horizontal", 0.5f); }, true},
    };
    for (const Case& c : cases) {
        // Clears the key or axis fed by the previous case. Otherwise a left arrow still held would
        // switch the flag off in the stick right case, which expects it to stay on.
        engine::Input::Reset();
        Util::SetTouchDetected(true);
        engine::Input::NewFrame();
        c.feed();
        world.Frame(0.02);
        EXPECT_EQ(Util::IsTouchDetected(), c.touchAfter) << c.what;
    }
    // Input state is static and TearDown does not touch it, so the last axis value is cleared
    // here.
    engine::Input::Reset();
}

TEST_F(Utilities, VibrationSettingIsReadFromTheStoreEachTime) {
    EXPECT_FALSE(VibrationEnabled::IsEnabled());
    VibrationEnabled::SetEnabled(true);
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(engine::Prefs::GetInt("vibrationEnabled", -1), 1);
    EXPECT_TRUE(VibrationEnabled::IsEnabled());
    engine::Prefs::SetInt("vibrationEnabled", 2);  // only 1 is on
    EXPECT_FALSE(VibrationEnabled::IsEnabled());
    // The static field was left true by the enabled state before, so this shows that IsEnabled
    // also refreshes it from the store.
    EXPECT_FALSE(VibrationEnabled::isEnabled);
    VibrationEnabled::SetEnabled(false);
    EXPECT_EQ(engine::Prefs::GetInt("vibrationEnabled", -1), 0);
}

TEST_F(Utilities, CustomApplicationQuitSavesAndQuits) {
    engine::Prefs::SetInt("coins", 4);
    Util::CustomApplicationQuit();
    // Quitting is only recorded as a request, so the test process goes on, and TearDown clears it
    // with ResetQuit.
    EXPECT_TRUE(engine::Application::isQuitRequested());
}

TEST_F(Utilities, Debug2CanBeSwitchedOff) {
    auto since = engine::Log::LastSequence();
    Debug2::Log("hello");
    Debug2::LogWarning("careful");
    // Log puts MYLOG: in front of its text, while LogWarning passes the text on unchanged.
    EXPECT_EQ(LogSince(since), (std::vector<std::string>{"MYLOG:hello", "careful"}));
    Debug2::isDebugBuild = false;
    // Read again so that the two lines logged while the switch was on are not counted.
    since = engine::Log::LastSequence();
    Debug2::Log("hello");
    Debug2::LogError("bad");
    Debug2::DrawLine({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(LogSince(since).empty());
}

TEST_F(Utilities, FindInChildrenByPathThenByName) {
    engine::GameObject* root = world.CreateGameObject("Root");
    engine::GameObject* a = world.CreateGameObject("A", &root->transform());
    engine::GameObject* text = world.CreateGameObject("Text", &a->transform());
    engine::GameObject* hidden = world.CreateGameObject("Hidden", &root->transform());
    hidden->SetActive(false);
    world.CreateGameObject("Deep", &hidden->transform());
    EXPECT_EQ(Util::FindInChildren(root, "A/Text"), text);
    // Text is a grandchild of Root, so a plain name is searched through deeper levels and not just
    // among direct children. The next line shows that the root itself can match.
    EXPECT_EQ(Util::FindInChildren(root, "Text"), text);
    EXPECT_EQ(Util::FindInChildren(root, "Root"), root);
    EXPECT_EQ(Util::FindInChildren(root, "Nope"), nullptr);
    EXPECT_EQ(Util::FindInChildren(nullptr, "A"), nullptr);
}

TEST_F(Utilities, BackendsReachRealCamerasCollidersRenderersAndBodies) {
    InstallUtilBackends();
    engine::InstallPhysics(world);
    engine::Screen::SetSize(1920, 1080);
    auto* cameraObject = world.CreateGameObject("Main Camera");
    // The real backend looks for the main camera, and this tag is what marks the object as such.
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    Util::FitAspectRatio(14, 10);
    EXPECT_FLOAT_EQ(camera->rect.width, 1920.f / 1080.f);

    // A 2 x 1 label fitted to half of a 10 x 10 box.
    auto* box = world.CreateGameObject("Box")->AddComponent<engine::BoxCollider>();
    box->size = engine::Vector3(10, 10, 1);
    auto* label = world.CreateGameObject("Label");
    // Gives the label a measurable size of 2 x 1, so the expected scale is the same 2.5 as with
    // the faked backends.
    label->AddComponent<engine::BoxCollider>()->size = engine::Vector3(2, 1, 0.1f);
    world.Frame(0.02);
    Util::FitIntoBoxCollider(label, box, 0.5f);
    EXPECT_NEAR(label->transform().localScale().x, 2.5f, 0.0011f);

    auto* shape = world.CreateGameObject("Shape");
    shape->transform().SetPosition(engine::Vector3(0, 100, 0));  // clear of the boxes
    auto* child = world.CreateGameObject("Child");
    child->transform().SetParent(&shape->transform());
    auto* own = shape->AddComponent<engine::MeshRenderer>();
    auto* inner = child->AddComponent<engine::MeshRenderer>();
    Util::DisableAllRenderers(shape);
    EXPECT_FALSE(own->enabled());
    EXPECT_FALSE(inner->enabled());

    auto* body = shape->AddComponent<engine::Rigidbody>();
    shape->AddComponent<engine::SphereCollider>();
    // Without gravity the added force is the only source of motion, so a zero velocity after the
    // reset is exact.
    body->useGravity = false;
    body->AddForce(engine::Vector3(0, 0, 500), engine::ForceMode::VelocityChange);
    world.Frame(0.02);
    // Guards the rest of the test: stopping a body that never moved would prove nothing.
    ASSERT_GT(glm::length(body->velocity), 1.0f);
    // Leaves a force waiting when the reset comes. ResetPhysic must drop it as well as the current
    // velocity, or the next frame would set the body moving again.
    body->AddForce(engine::Vector3(0, 0, 500), engine::ForceMode::VelocityChange);
    Util::ResetPhysic(shape);
    engine::Vector3 at = body->position();  // where the simulation stops it
    world.Frame(0.02);
    EXPECT_EQ(body->velocity, engine::Vector3(0));
    EXPECT_EQ(shape->transform().position(), at);
    // The objects go first, while the physics they belong to is still installed.
    world.Clear();
    world.RemoveSystems();
}

}  // namespace
