// A small interface world for the tests: an orthographic "GUICamera" (tagged MainCamera) ten
// units high at z = -10 on a 1280 x 720 screen, tweens installed, and helpers to run frames
// and to put the pointer over a world point.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/util.h"
#include "ui/button_handler.h"
#include "ui/dialog.h"
#include "ui/generic_button.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace uitest {

using namespace engine;
using namespace windshot;

// Records every event a handler gets, with the game time it came at.
class RecordingHandler : public SectionController {
  public:
    struct Event {
        std::string what;
        std::string button;
        float time;
    };
    std::vector<Event> events;
    void HandleButtonPreClick(GenericButton* b) override { Add("PreClick", b); }
    void HandleButtonClick(GenericButton* b) override { Add("Click", b); }
    // Matches the whole event name; each comparison adds 1 or 0 to the count.
    int Count(const std::string& what) const {
        int n = 0;
        for (auto& e : events)
            n += e.what == what;
        return n;
    }
    void Add(const std::string& what, GenericButton* b) {
        // A null button is recorded under an empty name instead of being dereferenced.
        events.push_back({what, b ? b->name() : "", Time::time()});
    }
};

// A rubber button that notes when its zoom ends.
class RecordingRubber : public RubberButton {
  public:
    std::vector<float> doneTimes;
    // Replaces RubberButton's DoneZoomOut without calling it, so nothing the base version does
    // happens in this class.
    void DoneZoomOut() override { doneTimes.push_back(Time::time()); }
};

// Receives a dialog's notification.
class NotificationReceiver : public Behaviour {
  public:
    std::vector<float> received;
    void DialogClosed(float p) { received.push_back(p); }
};

// Runs in the SetUp of each test, so the same types are registered repeatedly in one process. The
// test classes come last because they name base classes from the modules.
inline void RegisterTestTypes() {
    RegisterDataTypes();
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterTweenTypes();
    RegisterUiTypes();
    Class<RecordingHandler, SectionController>("TestRecordingHandler");
    Class<RecordingRubber, RubberButton>("TestRecordingRubber");
    Class<NotificationReceiver, Behaviour>("TestNotificationReceiver")
        .Method("DialogClosed", &NotificationReceiver::DialogClosed);
}

// GoogleTest builds a new fixture, and so a new world, for each test. Prefs, Input, the touch flag
// and the dialog record are static and outlive it, so they are reset both before and after.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterTestTypes();
        Prefs::DeleteAll();
        Screen::SetSize(1280, 720);
        Screen::SetSafeArea({0, 0, 1280, 720});
        Input::Reset();
        InstallTweens(world);
        InstallUtilBackends();
        Util::isTouchDetected = false;
        GenericDialogController::ClearVisibleDialogRecord();
        GameObject* cam = world.CreateGameObject("GUICamera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        // Half the view's height: 5 gives ten units over 720 pixels, or 72 pixels per unit.
        camera->orthographicSize = 5;
    }
    void TearDown() override {
        // Objects go first, so anything they store while being destroyed is still wiped by the
        // DeleteAll below.
        world.Clear();
        Input::Reset();
        Util::isTouchDetected = false;
        GenericDialogController::ClearVisibleDialogRecord();
        Prefs::DeleteAll();
    }
    // One frame of `dt` seconds; input fed before it lands in it.
    void Frame(double dt = 1.0 / 60) {
        world.Frame(dt);
        // Comes after the world's frame; called before it, it would move fed input on before the
        // behaviours had seen it.
        Input::NewFrame();
    }
    void Advance(double seconds, double dt = 1.0 / 60) {
        // The tolerance absorbs rounding in the summed t, which could otherwise add a frame. Part
        // steps round up: Advance(0.5, 0.2) runs at t = 0, 0.2 and 0.4, so 0.6 seconds pass.
        for (double t = 0; t < seconds - 1e-9; t += dt)
            Frame(dt);
    }
    // Puts the pointer over a world point (through the camera).
    void PointAt(const Vector3& world) {
        // The parameter hides the fixture's own `world` here.
        Vector3 s = camera->WorldToScreenPoint(world);
        Input::FeedPointer({s.x, s.y});
    }
    void TapKey(KeyCode key) {
        Input::FeedKey(key, true);
        Frame();
        // The release is fed after the frame, so the key still counts as down until the caller
        // runs another one.
        Input::FeedKey(key, false);
    }
    GameObject* Layer(GameObject* parent, const std::string& name) {
        GameObject* o = world.CreateGameObject(name, &parent->transform());
        return o;
    }
    template <class B = GenericButton>
    B* MakeButton(const std::string& name, IButtonHandler* controller, Vector3 at = {0, 0, 0}) {
        // Both layers and the controller are in place before EndCreation, so whatever start-up
        // runs there can find them.
        world.BeginCreation();
        GameObject* o = world.CreateGameObject(name);
        o->transform().SetPosition(at);
        Layer(o, "Highlighter");
        Layer(o, "DownState");
        B* b = o->AddComponent<B>();
        b->mController = controller;
        world.EndCreation();
        return b;
    }
    template <class H = RecordingHandler>
    H* MakeHandler(const std::string& name = "Handler") {
        GameObject* o = world.CreateGameObject(name);
        return o->AddComponent<H>();
    }
    static bool LayerOn(GenericButton* b, const std::string& name) {
        // Looks at direct children and takes the first of that name. A missing layer gives false,
        // just like one that is switched off.
        for (Transform* c : b->transform().children())
            if (c->gameObject()->name == name) return c->gameObject()->activeSelf();
        return false;
    }

    World world;
    // Belongs to an object in `world`, so it must not be used after TearDown clears the world.
    Camera* camera = nullptr;
};

}  // namespace uitest
