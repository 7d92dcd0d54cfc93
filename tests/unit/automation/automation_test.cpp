/*
 * Sends an Automation session single-line JSON requests and checks both the JSON answers and what
 * the requests did to a live World. The fixture builds a small hierarchy whose components are
 * registered for reflection, so requests reach their fields and methods by name. Keys, pointer and
 * touches sent by request show up in the next frame, where KeyWatch writes down what a component's
 * Update sees. Services such as scene loading or the settings store are plugged in as lambdas or a
 * fake, while the last test runs on the engine's own. Input, Screen, Application, Prefs and the
 * Automation hooks are shared by the whole process, so set-up, tear-down and some test ends reset
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/automation/automation.h"
#include "engine/automation/probe.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"

using namespace engine;

namespace {

// The positions matter: registration below pairs "Calm" with 0 and "Angry" with 1, so reordering
// the enumerators would make requests set the wrong mood.
enum class Mood { Calm, Angry };

// Target of the get, set and call requests, with a field of several kinds so that the conversion
// from JSON is tried for numbers, text, vectors, enums and references. The defaults are part of
// the tests: level 3 is read back after each bad request, and "Level 3" is the text that find
// reports.
class Gauge : public Component {
  public:
    int level = 3;
    float speed = 1.5f;
    std::string text = "Level 3";
    Vector3 offset{1, 2, 3};
    Mood mood = Mood::Calm;
    // Set by a request through the object's path, and answered as a path again.
    Ref<GameObject> target;
    // Static, so a value written by one test would still be there in the next; SetUp puts it back
    // to 7.
    static int created;
    std::vector<std::string> calls;

    int Add(int a, int b) { return a + b; }
    // Returns nothing, which lets a test check that the answer to a void call carries no "value"
    // key.
    void Rename(std::string s) { text = std::move(s); }
    // Stands for an operation that fails while running: the session has to turn the exception into
    // an error answer holding "boom" and go on.
    void Explode() { throw std::runtime_error("boom"); }
    static int Twice(int x) { return 2 * x; }
};
int Gauge::created = 7;

// Shows text through a reader rather than a field named "text".
class Label : public Component {
  public:
    std::string caption = "Play";
};

// Records what the input queries say in each frame's Update.
class KeyWatch : public Component {
  public:
    // One entry per Update, with an empty string for a frame without input, so comparing the whole
    // list also checks how many frames ran. Tests clear it after a first step to start from a
    // known point.
    std::vector<std::string> seen;
    // The words are added in a fixed order, each with a trailing space, and the expected strings
    // depend on both. A key pressed and released before the same frame gives "down up ": both
    // edges are reported, but GetKey is already false, so "held " is absent.
    void Update() override {
        std::string frame;
        if (Input::GetKeyDown(KeyCode::Return)) frame += "down ";
        if (Input::GetKey(KeyCode::Return)) frame += "held ";
        if (Input::GetKeyUp(KeyCode::Return)) frame += "up ";
        if (Input::GetMouseButtonDown(0)) frame += "press ";
        if (Input::GetMouseButton(0)) frame += "button ";
        if (Input::GetMouseButtonUp(0)) frame += "release ";
        if (Input::touchCount() > 0) frame += "touch ";
        seen.push_back(frame);
    }
};

// SetUp calls this for each test, while registered types last as long as the process. The static
// flag therefore lets only the first call through, so nothing is registered twice.
void RegisterFixtureTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAutomationTypes();
    Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}});
    // Requests find these members by the strings given here, not by the C++ names, so a renamed
    // string breaks the requests that use it. Naming Component as the base also brings in its
    // registered fields, which is how a request can read "enabled" on a Gauge.
    Class<Gauge, Component>("Gauge")
        .Field("level", &Gauge::level)
        .Field("speed", &Gauge::speed)
        .Field("text", &Gauge::text)
        .Field("offset", &Gauge::offset)
        .Field("mood", &Gauge::mood)
        .Field("target", &Gauge::target)
        .Method("Add", &Gauge::Add)
        .Method("Rename", &Gauge::Rename)
        .Method("Explode", &Gauge::Explode)
        .StaticField("created", &Gauge::created)
        .StaticMethod("Twice", &Gauge::Twice);
    Class<Label, Component>("Label").Field("caption", &Label::caption);
    // No fields are needed: registering the name alone lets find list "KeyWatch" among an object's
    // components.
    Class<KeyWatch, Component>("KeyWatch");
    // The cast is unchecked and holds because the reader is registered under "Label", the same
    // name as the type it casts to.
    RegisterTextReader("Label", [](Component& c) -> std::optional<std::string> {
        return static_cast<Label&>(c).caption;
    });
}

// Settings store kept in memory, so tests can look at the stored JSON values directly. The typed
// getters are strict: a missing key or a value of another kind reads as 0 or an empty string,
// without conversion.
class FakePrefs : public AutomationPrefs {
  public:
    // std::less<> lets find and count take a string_view without building a std::string first.
    std::map<std::string, Value, std::less<>> values;
    int saves = 0;
    bool Has(std::string_view k) override { return values.count(k) > 0; }
    // Erases through the iterator because erase by key would need a std::string. Deleting an
    // unknown key does nothing.
    void Delete(std::string_view k) override {
        if (auto it = values.find(k); it != values.end()) values.erase(it);
    }
    // The counter goes up before the comparison, so the save is reported as successful, and tests
    // can read how often it was asked for.
    bool Save() override { return ++saves > 0; }
    // A value stored as 0.5 is not an integer to the JSON library and reads as 0 because of the
    // kind check, not by rounding down.
    int GetInt(std::string_view k) override {
        return Read(k).is_number_integer() ? Read(k).get<int>() : 0;
    }
    float GetFloat(std::string_view k) override {
        return Read(k).is_number_float() ? Read(k).get<float>() : 0.0f;
    }
    std::string GetString(std::string_view k) override {
        return Read(k).is_string() ? Read(k).get<std::string>() : "";
    }
    void SetInt(std::string_view k, int v) override { values[std::string(k)] = v; }
    // Widened to double, the JSON library's floating-point type. A value such as 0.5 is exact in
    // both, so the test can compare it with plain equality.
    void SetFloat(std::string_view k, float v) override {
        values[std::string(k)] = static_cast<double>(v);
    }
    void SetString(std::string_view k, std::string_view v) override { values[std::string(k)] = v; }

  private:
    // Looks the key up with find rather than operator[], which would insert it and make Has answer
    // true after a mere read. A missing key gives a null Value, which fails the getters' kind
    // checks and so leads to their defaults.
    Value Read(std::string_view k) {
        auto it = values.find(k);
        return it == values.end() ? Value() : it->second;
    }
};

// Gives each test its own world and session, plus helpers that send a line and check the answer's
// "ok" flag. The helpers use EXPECT, so a failed check is recorded and the test still runs on to
// its end.
class AutomationTest : public ::testing::Test {
  protected:
    // Resets the process-wide state first, so that a key still held or a quit asked for by an
    // earlier test cannot leak in, and only then builds the objects.
    void SetUp() override {
        Log::SetEcho(false);
        RegisterFixtureTypes();
        Input::Reset();
        Application::ResetQuit();
        Gauge::created = 7;
        // Canvas/Panel/Button with a gauge, a hidden Canvas/Hidden, a tagged Target.
        canvas = world.CreateGameObject("Canvas");
        panel = world.CreateGameObject("Panel", &canvas->transform());
        button = world.CreateGameObject("Button", &panel->transform());
        gauge = button->AddComponent<Gauge>();
        hidden = world.CreateGameObject("Hidden", &canvas->transform());
        hidden->AddComponent<Label>();
        // Switched off after its Label is added, which makes it the object that find must leave
        // out unless inactive ones are asked for.
        hidden->SetActive(false);
        target = world.CreateGameObject("Target");
        target->tag = "Target";
        // Later tests count on these numbers: find reports them as the position, and the click
        // test multiplies x and y by 10 to get the screen point (40, 50).
        target->transform().SetPosition({4, 5, 6});
        // Placed on an active root object so that its Update runs in the stepped frames; on Hidden
        // it would record nothing.
        watch = target->AddComponent<KeyWatch>();
    }
    // Clears the world while the session and the rest of the fixture still exist, then drops any
    // quit request and input the test left behind.
    void TearDown() override {
        world.Clear();
        Application::ResetQuit();
        Input::Reset();
    }

    // Parses with exceptions turned off, so an answer that is not JSON becomes a discarded value
    // and fails the check with the raw text shown, instead of throwing out of the test. A blank
    // request is answered with an empty string and so cannot go through here.
    Value Ask(const std::string& line) {
        std::string answer = automation.Handle(line);
        Value v = Value::parse(answer, nullptr, false);
        EXPECT_TRUE(v.is_object()) << answer;
        return v;
    }
    // The default of false makes an answer without any "ok" key fail too. The answer is returned
    // in either case, so callers can index into it directly.
    Value Ok(const std::string& line) {
        Value v = Ask(line);
        EXPECT_EQ(v.value("ok", false), true) << line << " -> " << v.dump();
        return v;
    }
    // The mirror of Ok: here the default is true, so a missing "ok" key counts as a failure.
    // Returns an empty string if the answer has no "error" text.
    std::string Error(const std::string& line) {
        Value v = Ask(line);
        EXPECT_EQ(v.value("ok", true), false) << line << " -> " << v.dump();
        return v.value("error", std::string());
    }
    // Keeps the order of the answer, so comparing the result also checks the order of the objects.
    // Meant for find answers only: indexing a const JSON value requires the "objects" key to
    // exist.
    std::vector<std::string> Paths(const Value& answer) {
        std::vector<std::string> out;
        for (const Value& o : answer["objects"])
            out.push_back(o["path"]);
        return out;
    }

    // Declared before the session, which is built with references to both members below; members
    // are initialised in this order and destroyed in reverse.
    World world;
    AutomationServices services;
    Automation automation{world, services};
    // These pointers do not own anything. The world owns the objects and components, and the
    // pointers are stale once TearDown has cleared it.
    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
    GameObject* button = nullptr;
    GameObject* hidden = nullptr;
    GameObject* target = nullptr;
    Gauge* gauge = nullptr;
    KeyWatch* watch = nullptr;
};

// Sends one bad request after another through the same session. Each must fail with a message that
// names the problem, and the good request after it must still find level at 3, which also proves
// that the refused sets changed nothing.
TEST_F(AutomationTest, BadRequestsAreAnsweredAndTheSessionGoesOn) {
    struct Case {
        std::string line;
        std::string error;  // a part of the expected message
    };
    // Several entries sit at the edge of a range. Layer 32 is one past the last allowed, 31, while
    // 1e300 and -1e39 are valid JSON numbers but exceed what a float can hold, about 3.4e38. The
    // "not available" entries rely on the fixture having no screen point or screenshot service and
    // on no hook being registered at that time.
    const std::vector<Case> cases = {
        {"not json", "not valid JSON"},
        {"[1, 2]", "JSON object"},
        {R"({"frames": 2})", "missing \"cmd\""},
        {R"({"cmd": "fly"})", "unknown command \"fly\""},
        {R"({"cmd": "step", "frames": "two"})", "whole number"},
        {R"({"cmd": "step", "frames": -1})", "between"},
        {R"({"cmd": "config", "dt": 0})", "more than 0"},
        {R"({"cmd": "config", "screen": [0, 720]})", "both more than 0"},
        {R"({"cmd": "config", "screen": [1280.5, 720]})", "whole pixels"},
        {R"({"cmd": "config", "safeArea": [0, 0, 100]})", "[x, y, width, height]"},
        {R"({"cmd": "key", "code": "Return"})", "whole number"},
        {R"({"cmd": "key", "code": 9999})", "no key has code"},
        {R"({"cmd": "key", "code": 13, "state": "pressed"})", "down, up or tap"},
        {R"({"cmd": "pointer", "state": "down"})", "missing \"x\""},
        {R"({"cmd": "touch", "id": 0, "phase": "lifted", "x": 1, "y": 1})", "began, moved"},
        {R"({"cmd": "touch", "id": -1, "phase": "began", "x": 1, "y": 1})", "between 0 and"},
        {R"({"cmd": "pointer", "state": "move", "x": 1e300, "y": 1})", "out of range"},
        {R"({"cmd": "axis", "name": "Horizontal", "value": -1e39})", "out of range"},
        {R"({"cmd": "set", "path": "Target", "component": "GameObject", "field": "layer", "value": 32})",
         "from 0 to 31"},
        {R"({"cmd": "find"})", "find needs"},
        {R"({"cmd": "find", "name": "A", "tag": "B"})", "one of"},
        {R"({"cmd": "find", "component": "Nope"})", "no component type \"Nope\""},
        {R"({"cmd": "get", "path": "Nowhere", "component": "Gauge", "field": "level"})",
         "no object at \"Nowhere\""},
        {R"({"cmd": "get", "path": "Target", "component": "Gauge", "field": "level"})",
         "has no component \"Gauge\""},
        {R"({"cmd": "get", "path": "Canvas/Panel/Button", "component": "Gauge", "field": "depth"})",
         "no field \"depth\""},
        {R"({"cmd": "set", "path": "Canvas/Panel/Button", "component": "Gauge", "field": "level", "value": "high"})",
         "level"},
        {R"({"cmd": "set", "path": "Canvas/Panel/Button", "component": "Gauge", "field": "level"})",
         "missing \"value\""},
        {R"({"cmd": "get", "static": "Gauge.missing"})", "no static field"},
        {R"({"cmd": "call", "path": "Canvas/Panel/Button", "component": "Gauge", "method": "Add", "args": [1]})",
         "takes 2 argument"},
        {R"({"cmd": "call", "path": "Canvas/Panel/Button", "component": "Gauge", "method": "Add", "args": 1})",
         "must be a list"},
        {R"({"cmd": "call", "path": "Canvas/Panel/Button", "component": "Gauge", "method": "Explode"})",
         "boom"},
        {R"({"cmd": "set", "path": "Target", "component": "Transform", "field": "position", "value": [1, 2]})",
         "Transform.position"},
        {R"({"cmd": "load", "scene": "NoSuchScene"})", "no scene named \"NoSuchScene\""},
        {R"({"cmd": "load", "scene": "../../etc/passwd"})", "no scene named"},
        {R"({"cmd": "load"})", "missing \"scene\""},
        {R"({"cmd": "screenpos", "path": "Target"})", "not available: "},
        {R"({"cmd": "click", "path": "Target"})", "not available: "},
        {R"({"cmd": "screenshot", "path": "/tmp/x.png"})", "not available: "},
        {R"({"cmd": "screenshot", "path": ""})", "must name a file"},
        {R"({"cmd": "prefs", "op": "get", "key": "coins", "type": "bool"})",
         "int, float or string"},
    };
    for (const Case& c : cases) {
        std::string error = Error(c.line);
        // Looks for a part of the message only, so the wording around it may change without
        // breaking the table.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
        // Nothing half-done: the next good request is answered as usual.
        EXPECT_EQ(
            Ok(R"({"cmd": "get", "path": "Canvas/Panel/Button", "component": "Gauge", "field": "level"})")
                ["value"],
            3)
            << c.line;
    }
    EXPECT_EQ(automation.Handle("   "), "");
    // A request's id comes back with its answer, failed or not.
    EXPECT_EQ(Ask(R"({"cmd": "fly", "id": 42})")["id"], 42);
    // The id keeps its JSON type: the number 42 comes back as a number and "t1" as a string.
    EXPECT_EQ(Ask(R"({"cmd": "time", "id": "t1"})")["id"], "t1");
}

TEST_F(AutomationTest, FindsByPathNameTagAndComponent) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "path": "Canvas/Panel/Button"})")),
              V{"Canvas/Panel/Button"});
    // A search without a match succeeds with an empty list, whereas get on an unknown path is an
    // error.
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "path": "Canvas/Nope"})")), V{});
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "name": "Panel"})")), V{"Canvas/Panel"});
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "tag": "Target"})")), V{"Target"});
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "component": "Gauge"})")), V{"Canvas/Panel/Button"});
    // Inactive objects only when asked for.
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "name": "Hidden"})")), V{});
    // Even the exact path does not reach an inactive object without includeInactive.
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "path": "Canvas/Hidden"})")), V{});
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "name": "Hidden", "includeInactive": true})")),
              V{"Canvas/Hidden"});
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "component": "Label", "includeInactive": true})")),
              V{"Canvas/Hidden"});
    // Every object of a name, in hierarchy order.
    world.CreateGameObject("Panel");
    // The new root Panel was created after Canvas, so it comes after Canvas and all that lies
    // below it. The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "name": "Panel"})")), (V{"Canvas/Panel", "Panel"}));

    Value t = Ok(R"({"cmd": "find", "tag": "Target"})")["objects"][0];
    EXPECT_EQ(t["name"], "Target");
    EXPECT_EQ(t["tag"], "Target");
    EXPECT_EQ(t["layer"], 0);
    EXPECT_EQ(t["active"], true);
    EXPECT_EQ(t["position"], (Value{4.0, 5.0, 6.0}));
    EXPECT_EQ(t["localScale"], (Value{1.0, 1.0, 1.0}));
    // Braces around one element still make a JSON array, so this expects a list holding
    // "KeyWatch". It also shows that the Transform is not listed as a component.
    EXPECT_EQ(t["components"], Value{"KeyWatch"});
    // Target has nothing that supplies text, and then the key is left out rather than sent empty.
    EXPECT_FALSE(t.contains("text"));
    // Text from a field named "text", and from a registered reader.
    EXPECT_EQ(Ok(R"({"cmd": "find", "name": "Button"})")["objects"][0]["text"], "Level 3");
    Value h = Ok(R"({"cmd": "find", "name": "Hidden", "includeInactive": true})")["objects"][0];
    EXPECT_EQ(h["text"], "Play");
    EXPECT_EQ(h["active"], false);
    EXPECT_EQ(h["activeInHierarchy"], false);
}

TEST_F(AutomationTest, GetsAndSetsFieldsStaticsAndPoses) {
    // The part shared by the requests below, ending in a comma and a space so that the field and
    // value can be appended directly.
    const std::string at = R"("path": "Canvas/Panel/Button", "component": "Gauge", )";
    EXPECT_EQ(Ok("{\"cmd\": \"set\", " + at + R"("field": "level", "value": 9})")["value"], 9);
    EXPECT_EQ(gauge->level, 9);
    EXPECT_EQ(Ok("{\"cmd\": \"set\", " + at + R"("field": "mood", "value": "Angry"})")["value"],
              "Angry");
    EXPECT_EQ(gauge->mood, Mood::Angry);
    Ok("{\"cmd\": \"set\", " + at + R"("field": "offset", "value": [0, 0.5, -1]})");
    EXPECT_EQ(gauge->offset, Vector3(0, 0.5f, -1));
    // A reference field takes the path of an object. The answer gives the path back, and the next
    // check shows that the field refers to the very same object.
    EXPECT_EQ(Ok("{\"cmd\": \"set\", " + at + R"("field": "target", "value": "Target"})")["value"],
              "Target");
    EXPECT_EQ(gauge->target.get(), target);
    EXPECT_EQ(Ok("{\"cmd\": \"get\", " + at + R"("field": "enabled"})")["value"], true);
    // A value of the wrong kind leaves the field alone.
    Error("{\"cmd\": \"set\", " + at + R"("field": "speed", "value": "fast"})");
    // Still the default from Gauge, since "fast" cannot become a number.
    EXPECT_FLOAT_EQ(gauge->speed, 1.5f);

    EXPECT_EQ(Ok(R"({"cmd": "get", "static": "Gauge.created"})")["value"], 7);
    EXPECT_EQ(Ok(R"({"cmd": "set", "static": "Gauge.created", "value": 11})")["value"], 11);
    EXPECT_EQ(Gauge::created, 11);

    // The object's own name, activity and pose.
    Ok(R"({"cmd": "set", "path": "Target", "component": "Transform", "field": "position", "value": [1, 2, 3]})");
    EXPECT_EQ(target->transform().position(), Vector3(1, 2, 3));
    // Target has no parent, so its local position equals the world position set just before.
    EXPECT_EQ(
        Ok(R"({"cmd": "get", "path": "Target", "component": "Transform", "field": "localPosition"})")
            ["value"],
        (Value{1.0, 2.0, 3.0}));
    Ok(R"({"cmd": "set", "path": "Canvas/Hidden", "component": "GameObject", "field": "active", "value": true})");
    // Its own switch was the only thing keeping it inactive, because the parent Canvas is active.
    EXPECT_TRUE(hidden->activeInHierarchy());
    EXPECT_EQ(
        Ok(R"({"cmd": "get", "path": "Canvas/Hidden", "component": "GameObject", "field": "tag"})")
            ["value"],
        "Untagged");
}

TEST_F(AutomationTest, CallsOperationsAndStatics) {
    const std::string at =
        R"("cmd": "call", "path": "Canvas/Panel/Button", "component": "Gauge", )";
    EXPECT_EQ(Ok("{" + at + R"("method": "Add", "args": [2, 40]})")["value"], 42);
    Value v = Ok("{" + at + R"("method": "Rename", "args": ["Done"]})");
    EXPECT_FALSE(v.contains("value"));
    EXPECT_EQ(gauge->text, "Done");
    // A static method can be named in two ways: type and method as separate keys, or joined by a
    // dot in "static" as in the next request.
    EXPECT_EQ(Ok(R"({"cmd": "call", "static": "Gauge", "method": "Twice", "args": [21]})")["value"],
              42);
    EXPECT_EQ(Ok(R"({"cmd": "call", "static": "Gauge.Twice", "args": [4]})")["value"], 8);

    // Building a fixture by name: an object with a component, found right after.
    EXPECT_EQ(Ok(R"({"cmd": "call", "static": "World.CreateObject", "args": ["Probe", "Canvas"]})")
                  ["value"],
              "Canvas/Probe");
    // Uses the path that the call before answered with, so the object must already be reachable
    // without a step in between.
    EXPECT_EQ(
        Ok(R"({"cmd": "call", "static": "World.AddComponent", "args": ["Canvas/Probe", "InputProbe"]})")
            ["value"],
        true);
    EXPECT_EQ(Paths(Ok(R"({"cmd": "find", "component": "InputProbe"})")),
              std::vector<std::string>{"Canvas/Probe"});
    // A parent path that matches nothing is an error; the object is not quietly created as a root.
    Error(R"({"cmd": "call", "static": "World.CreateObject", "args": ["X", "Nowhere"]})");
}

// A resize (a window dragged, a phone turned) and a cut-out, as the next frame sees them.
TEST_F(AutomationTest, ConfigResizesTheScreenAndItsSafeArea) {
    // The safe area is x, y, width, height: starting at 90 and 2160 wide, it leaves 2340 - 90 -
    // 2160 = 90 pixels free on the right as well.
    Value c = Ok(R"({"cmd": "config", "screen": [2340, 1080], "safeArea": [90, 0, 2160, 1080]})");
    EXPECT_EQ(c["screen"], Value::parse("[2340, 1080]"));
    EXPECT_EQ(c["safeArea"], Value::parse("[90.0, 0.0, 2160.0, 1080.0]"));
    // Read without a step in between, so the new size must be in force as soon as the request is
    // answered.
    EXPECT_EQ(Screen::width(), 2340);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_EQ(Screen::safeArea().x, 90);
    // The overrides are process-wide and TearDown does not touch them, so this test takes them
    // back itself.
    Screen::OverrideSize(0, 0);
    Screen::OverrideSafeArea({});
}

TEST_F(AutomationTest, StepAdvancesByTheConfiguredFrameStep) {
    Value s = Ok(R"({"cmd": "step", "frames": 3})");
    EXPECT_EQ(s["frame"], 3);
    // Three frames make 0.1 seconds, so the default step is a thirtieth of a second.
    EXPECT_NEAR(s["unscaledTime"].get<double>(), 0.1, 1e-9);
    EXPECT_EQ(s["scene"], "");
    EXPECT_EQ(Ok(R"({"cmd": "config", "dt": 0.2})")["dt"], 0.2);
    world.SetTimeScale(0.5f);
    s = Ok(R"({"cmd": "step"})");
    EXPECT_EQ(s["frame"], 4);
    // Unscaled time ignores the time scale: 0.1 from the first three frames plus one step of 0.2
    // makes 0.3.
    EXPECT_NEAR(s["unscaledTime"].get<double>(), 0.3, 1e-6);
    // Scaled time takes only half of the last step: 0.1 + 0.2 * 0.5 = 0.2.
    EXPECT_NEAR(s["time"].get<double>(), 0.1 + 0.1, 1e-6);
    EXPECT_EQ(s["timeScale"], 0.5);
    // Zero frames reads the state without moving.
    EXPECT_EQ(Ok(R"({"cmd": "step", "frames": 0})")["frame"], 4);
    Value t = Ok(R"({"cmd": "time"})");
    EXPECT_EQ(t["frameCount"], 4);
    // The scaled length of the last real frame, 0.2 * 0.5. The request for zero frames in between
    // has not changed it.
    EXPECT_NEAR(t["deltaTime"].get<double>(), 0.1, 1e-6);
    EXPECT_NEAR(t["realtimeSinceStartup"].get<double>(), 0.3, 1e-6);
}

TEST_F(AutomationTest, KeysReachComponentsInTheNextFrame) {
    Ok(R"({"cmd": "step"})");  // KeyWatch starts reading
    watch->seen.clear();
    // A tap is down for one frame and up in the next.
    Ok(R"({"cmd": "key", "code": 13, "state": "tap"})");
    Ok(R"({"cmd": "step", "frames": 3})");
    // Three frames give three entries; the last is empty because the tap is over by then.
    EXPECT_EQ(watch->seen, (std::vector<std::string>{"down held ", "up ", ""}));
    // Down and up before a step: both edges in one frame, so a short press is never lost.
    watch->seen.clear();
    Ok(R"({"cmd": "key", "code": 13, "state": "down"})");
    Ok(R"({"cmd": "key", "code": 13, "state": "up"})");
    Ok(R"({"cmd": "step"})");
    EXPECT_EQ(watch->seen, std::vector<std::string>{"down up "});
    // Held across steps until released.
    watch->seen.clear();
    Ok(R"({"cmd": "key", "code": 13, "state": "down"})");
    Ok(R"({"cmd": "step", "frames": 2})");
    Ok(R"({"cmd": "key", "code": 13, "state": "up"})");
    Ok(R"({"cmd": "step"})");
    // The down edge shows in the first frame only, while "held " goes on until the release
    // arrives.
    EXPECT_EQ(watch->seen, (std::vector<std::string>{"down held ", "held ", "up "}));
}

TEST_F(AutomationTest, PointerTouchAndAxisReachInput) {
    Ok(R"({"cmd": "step"})");
    watch->seen.clear();
    Ok(R"({"cmd": "pointer", "state": "down", "x": 10, "y": 20})");
    Ok(R"({"cmd": "step"})");
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
    Ok(R"({"cmd": "pointer", "state": "move", "x": 30, "y": 40})");
    Ok(R"({"cmd": "step"})");
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 40, 0));
    // Released where it last was.
    EXPECT_EQ(Ok(R"({"cmd": "pointer", "state": "up"})")["x"], 30.0);
    Ok(R"({"cmd": "step"})");
    // Moving with the button down adds no second press, so the middle frame reads just "button ".
    EXPECT_EQ(watch->seen, (std::vector<std::string>{"press button ", "button ", "release "}));

    Ok(R"({"cmd": "touch", "id": 3, "phase": "began", "x": 5, "y": 6})");
    Ok(R"({"cmd": "step"})");
    // Stops the test here on failure, since GetTouch(0) below needs a touch to exist.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Ok(R"({"cmd": "touch", "id": 3, "phase": "moved", "x": 8, "y": 6})");
    Ok(R"({"cmd": "step"})");
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // Movement since the previous position: from (5, 6) to (8, 6) gives (3, 0).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(3, 0));
    Ok(R"({"cmd": "touch", "id": 3, "phase": "ended", "x": 8, "y": 6})");
    Ok(R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(Input::touchCount(), 0);

    Ok(R"({"cmd": "axis", "name": "Horizontal", "value": -0.5})");
    // An axis value applies at once, unlike keys, pointer and touches, which this file always
    // steps a frame to see.
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.5f);
    Ok(R"({"cmd": "axis", "name": "Horizontal", "value": 0})");
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(AutomationTest, ClickPressesAtTheObjectsScreenPoint) {
    std::vector<std::string> asked;
    // The service reports failure by returning false and filling error, and that text becomes the
    // answer's error unchanged.
    automation.services().screenPoint = [&](GameObject& o, Vector2& p, std::string& error) {
        asked.push_back(o.name);
        if (o.name == "Canvas") {
            error = "Canvas is behind the camera";
            return false;
        }
        p = {o.transform().position().x * 10, o.transform().position().y * 10};
        return true;
    };
    Ok(R"({"cmd": "step"})");
    watch->seen.clear();
    Value sp = Ok(R"({"cmd": "screenpos", "path": "Target"})");
    EXPECT_EQ(sp["x"], 40.0);
    EXPECT_EQ(sp["y"], 50.0);
    Value c = Ok(R"({"cmd": "click", "path": "Target", "hold": 3})");
    EXPECT_EQ(c["x"], 40.0);
    // One step before the click plus four frames within it: three with the button down, as hold
    // asks, and one for the release. The click runs these frames itself, so no step request
    // follows.
    EXPECT_EQ(c["frame"], 5);
    EXPECT_EQ(watch->seen,
              (std::vector<std::string>{"press button ", "button ", "button ", "release "}));
    EXPECT_EQ(Input::mousePosition(), Vector3(40, 50, 0));
    EXPECT_EQ(Error(R"({"cmd": "click", "path": "Canvas"})"), "Canvas is behind the camera");
    EXPECT_EQ(Ok(R"({"cmd": "time"})")["frameCount"], 5);  // a failed click does not step
}

TEST_F(AutomationTest, PrefsThroughTheSettingsStore) {
    auto prefs = std::make_shared<FakePrefs>();
    // The session and the test share the store, so values written by request can be checked in the
    // map directly.
    automation.services().prefs = prefs;
    Ok(R"({"cmd": "prefs", "op": "set", "key": "coins", "type": "int", "value": 25})");
    // Without a "type" the kind is taken from the JSON value: 0.5 is stored as a float and "true",
    // in the next request, as a string.
    Ok(R"({"cmd": "prefs", "op": "set", "key": "soundVolume", "value": 0.5})");
    Ok(R"({"cmd": "prefs", "op": "set", "key": "soundIsOn", "value": "true"})");
    EXPECT_EQ(prefs->values["coins"], 25);
    EXPECT_EQ(prefs->values["soundVolume"], 0.5);
    EXPECT_EQ(prefs->values["soundIsOn"], "true");
    Value g = Ok(R"({"cmd": "prefs", "op": "get", "key": "coins", "type": "int"})");
    EXPECT_EQ(g["value"], 25);
    EXPECT_EQ(g["exists"], true);
    EXPECT_EQ(
        Ok(R"({"cmd": "prefs", "op": "get", "key": "soundVolume", "type": "float"})")["value"],
        0.5);
    g = Ok(R"({"cmd": "prefs", "op": "get", "key": "level3", "type": "int"})");
    // A missing key reads as the type's zero value, so only "exists" tells it apart from a stored
    // 0.
    EXPECT_EQ(g["value"], 0);
    EXPECT_EQ(g["exists"], false);
    Ok(R"({"cmd": "prefs", "op": "delete", "key": "coins"})");
    EXPECT_EQ(Ok(R"({"cmd": "prefs", "op": "has", "key": "coins"})")["exists"], false);
    Ok(R"({"cmd": "prefs", "op": "save"})");
    EXPECT_EQ(prefs->saves, 1);
    // With type int, 2.5 is refused rather than rounded, and 3000000000 in the next request is
    // refused because it exceeds 2147483647, the largest 32-bit int.
    Error(R"({"cmd": "prefs", "op": "set", "key": "coins", "type": "int", "value": 2.5})");
    Error(R"({"cmd": "prefs", "op": "set", "key": "coins", "type": "int", "value": 3000000000})");
    Error(R"({"cmd": "prefs", "op": "set", "key": "coins", "value": [1]})");
    // With this store a get must name its type; the engine's own store can answer without one, as
    // the last test shows.
    Error(R"({"cmd": "prefs", "op": "get", "key": "coins"})");
    Error(R"({"cmd": "prefs", "op": "wipe", "key": "coins"})");
    // The key was deleted above, so this proves that none of the refused sets wrote it again.
    EXPECT_FALSE(prefs->Has("coins"));
}

TEST_F(AutomationTest, LogLinesSinceASequenceNumber) {
    // The log is shared by the process and may already hold lines from other tests, so the
    // expected numbers are counted from here.
    std::uint64_t before = Log::LastSequence();
    Log::Info("AutomationTest first");
    Log::Warning("AutomationTest second");
    Value v = Ok(R"({"cmd": "log", "since": )" + std::to_string(before) + "}");
    // "since" leaves out the given number itself: the two new lines are before + 1 and before + 2.
    // A size of exactly 2 also means that the request adds no line of its own to its answer.
    ASSERT_EQ(v["lines"].size(), 2u);
    EXPECT_EQ(v["lines"][0]["text"], "AutomationTest first");
    EXPECT_EQ(v["lines"][1]["level"], "warning");
    EXPECT_EQ(v["lines"][1]["seq"], before + 2);
    EXPECT_EQ(v["last"], before + 2);
    EXPECT_EQ(Ok(R"({"cmd": "log", "since": )" + std::to_string(before + 2) + "}")["lines"].size(),
              0u);
}

TEST_F(AutomationTest, QuitAnswersThenAsksTheApplicationToQuit) {
    EXPECT_FALSE(automation.quitRequested());
    Ok(R"({"cmd": "quit"})");
    // The request only raises flags, here and in Application, and Handle still returns its answer.
    // Whoever runs the session has to look at them and stop.
    EXPECT_TRUE(automation.quitRequested());
    EXPECT_TRUE(Application::isQuitRequested());
    EXPECT_EQ(Application::exitCode(), 0);
}

TEST_F(AutomationTest, ServicesRunFramesAndLoadScenes) {
    std::string scene = "Boot";
    int frames = 0;
    // Reads the same variable that loadScene writes, so the scene named in the load answer comes
    // from here after the switch.
    automation.services().sceneName = [&] { return scene; };
    automation.services().loadScene = [&](const std::string& name, std::string& error) {
        if (name != "TitleScene") {
            error = "no scene named \"" + name + "\"";
            return false;
        }
        scene = name;
        return true;
    };
    // Takes over the running of frames, so it must do all the steps in order. Pending input goes
    // in after NewFrame and before world.Frame, so that components see it in this same frame;
    // without ApplyPendingInput, requested keys would never arrive.
    automation.services().runFrame = [&](double dt) {
        EXPECT_DOUBLE_EQ(dt, Automation::kDefaultFrameStep);
        Input::NewFrame();
        automation.ApplyPendingInput();
        world.Frame(dt);
        ++frames;
    };
    EXPECT_EQ(Ok(R"({"cmd": "scene"})")["scene"], "Boot");
    Value l = Ok(R"({"cmd": "load", "scene": "TitleScene"})");
    EXPECT_EQ(l["scene"], "TitleScene");
    EXPECT_EQ(frames, 1);  // the switch happens at a frame's end
    EXPECT_EQ(Error(R"({"cmd": "load", "scene": "Nowhere"})"), "no scene named \"Nowhere\"");
    // A refused load runs no frame.
    EXPECT_EQ(frames, 1);
    Ok(R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(frames, 3);
}

// Without services of its own, a session uses the engine's scene manager and settings
// store, and the renderer's hooks once they are registered.
TEST_F(AutomationTest, EngineStoresAndRendererHooksServeByDefault) {
    namespace fs = std::filesystem;
    fs::path assets = fs::path(::testing::TempDir()) / "automation_assets";
    fs::create_directories(assets / "scenes");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the scene is loaded.
    std::ofstream(assets / "scenes" / "Fixture.yaml") << R"(objects:
  - name: Loaded
    components:
      Gauge: {level: 9}
)";
    // Valid YAML, but with a component type nobody registered, so the load fails on the content
    // and not on a missing file.
    std::ofstream(assets / "scenes" / "Broken.yaml")
        << "objects: [{name: X, components: {Nope: {}}}]\n";
    Application::SetAssetsPath(assets.string());

    // A world of its own, apart from the fixture's, with the scene manager installed before the
    // session asks for it. The session gets no services, so it has to fall back on the engine's.
    World fresh;
    InstallSceneManager(fresh);
    Automation a(fresh);
    // Unlike Ask, this parse throws on an answer that is not JSON.
    auto ask = [&a](const std::string& line) { return Value::parse(a.Handle(line)); };
    EXPECT_EQ(ask(R"({"cmd": "scene"})")["scene"], "");
    Value l = ask(R"({"cmd": "load", "scene": "Fixture"})");
    EXPECT_EQ(l["ok"], true) << l.dump();
    EXPECT_EQ(l["scene"], "Fixture");
    EXPECT_EQ(
        ask(R"({"cmd": "get", "path": "Loaded", "component": "Gauge", "field": "level"})")["value"],
        9);
    Value b = ask(R"({"cmd": "load", "scene": "Broken"})");
    // A load that fails must leave the current scene in place, and the message says which one that
    // is.
    EXPECT_EQ(b["ok"], false);
    EXPECT_NE(b["error"].get<std::string>().find("still \"Fixture\""), std::string::npos)
        << b.dump();

    // Starts from an empty store, so that "nothing" below is certain to be missing; the store is
    // emptied again after these checks.
    Prefs::DeleteAll();
    EXPECT_EQ(ask(R"({"cmd": "prefs", "op": "set", "key": "levelNo", "value": 4})")["ok"], true);
    EXPECT_EQ(Prefs::GetInt("levelNo"), 4);
    Prefs::SetString("name", "Robin");
    EXPECT_EQ(ask(R"({"cmd": "prefs", "op": "get", "key": "name", "type": "string"})")["value"],
              "Robin");
    // Without a type, the store says what the key holds.
    EXPECT_EQ(ask(R"({"cmd": "prefs", "op": "get", "key": "levelNo"})")["value"], 4);
    EXPECT_EQ(ask(R"({"cmd": "prefs", "op": "get", "key": "name"})")["value"], "Robin");
    Value missing = ask(R"({"cmd": "prefs", "op": "get", "key": "nothing"})");
    EXPECT_EQ(missing["ok"], true);
    EXPECT_TRUE(missing["value"].is_null());
    EXPECT_EQ(missing["exists"], false);
    Prefs::DeleteAll();

    std::vector<std::string> shots;
    // Hooks report through the returned text: empty means success, anything else is the error
    // message. They are static, so they also serve the session that was created before they were
    // set.
    Automation::SetScreenshotHook([&shots](const std::string& path) -> std::string {
        if (path == "/nowhere/x.png") return "cannot write /nowhere/x.png";
        shots.push_back(path);
        return "";
    });
    Automation::SetScreenPointHook([](GameObject& o, Vector2& p) -> std::string {
        if (o.name != "Loaded") return o.name + " is behind the camera";
        p = {120, 80};
        return "";
    });
    EXPECT_EQ(ask(R"({"cmd": "screenshot", "path": "shot.png"})")["ok"], true);
    EXPECT_EQ(ask(R"({"cmd": "screenshot", "path": "/nowhere/x.png"})")["error"],
              "cannot write /nowhere/x.png");
    // The refused path is absent, because the hook returns before recording it.
    EXPECT_EQ(shots, std::vector<std::string>{"shot.png"});
    Value sp = ask(R"({"cmd": "screenpos", "path": "Loaded"})");
    EXPECT_EQ(sp["x"], 120.0);
    EXPECT_EQ(sp["y"], 80.0);
    Value c = ask(R"({"cmd": "click", "path": "Loaded", "hold": 1})");
    EXPECT_EQ(c["ok"], true) << c.dump();
    EXPECT_EQ(Input::mousePosition(), Vector3(120, 80, 0));
    // The screenshot hook holds a reference to the local shots, so it must be gone before this
    // test returns. Clearing both also keeps the "not available" cases of the first test true if
    // it runs later.
    Automation::SetScreenshotHook(nullptr);
    Automation::SetScreenPointHook(nullptr);
    EXPECT_EQ(ask(R"({"cmd": "screenpos", "path": "Loaded"})")["ok"], false);
    // TearDown clears only the fixture's own world, so this one is emptied here.
    fresh.Clear();
    Application::SetAssetsPath("");
}

}  // namespace
