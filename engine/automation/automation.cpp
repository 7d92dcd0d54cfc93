/*
 * Lets an outside program drive a world through lines of JSON: each request names a command, and
 * the answer carries its results or an error. Handle parses and serialises, HandleRequest picks
 * the handler from a table, and handlers read arguments through helpers that throw CommandError,
 * so the code after such a call can rely on a checked value. Key, text, pointer and touch events
 * are not fed at once but wait in pending_ or nextFrame_ until a frame takes them, so a later
 * command must run frames. Services given to the constructor take precedence over the process-wide
 * hooks and the engine's defaults.
 */
#include "engine/automation/automation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"

namespace engine {
namespace {

// Thrown by the argument helpers; becomes {"ok": false, "error": ...}.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets functions that return a value end in a call to it, as PrefsCommand does,
// and lets a check be followed directly by code that relies on it. The exception is meant for the
// catch in HandleRequest, so call this only from code that runs beneath it.
[[noreturn]] void Fail(const std::string& message) {
    throw CommandError(message);
}

// Inner quotes and control characters are kept as they are, since this text is for messages; JSON
// escaping happens later, when Handle dumps the answer.
std::string Quoted(std::string_view s) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string.
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out.append(s);
    out += '"';
    return out;
}

// An explicit null counts as missing. The result refers into the request, so it stays valid only
// as long as the request does.
const Value& Need(const Value& r, const char* key) {
    auto it = r.find(key);
    if (it == r.end() || it->is_null()) Fail(std::string("missing ") + Quoted(key));
    return *it;
}

std::string NeedString(const Value& r, const char* key) {
    const Value& v = Need(r, key);
    if (!v.is_string()) Fail(Quoted(key) + " must be a string");
    return v.get<std::string>();
}

// Whole numbers and fractions both pass. A Value built in code can hold NaN or infinity although
// JSON text cannot spell them, hence the last check.
double NeedNumber(const Value& r, const char* key) {
    const Value& v = Need(r, key);
    if (!v.is_number()) Fail(Quoted(key) + " must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) Fail(Quoted(key) + " must be a finite number");
    return d;
}

// Input and settings hold single precision; a larger number would not survive the cast.
float NeedFloat(const Value& r, const char* key) {
    double d = NeedNumber(r, key);
    // Compared in double because converting a double beyond float's range is undefined behaviour.
    // 1e39 fails against the limit of about 3.4e38, while 1e-50 passes and rounds to 0.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        Fail(Quoted(key) + " is out of range");
    return static_cast<float>(d);
}

// Both bounds are inclusive. An absent or null key gives the fallback without a range check, and
// 2.0 is refused because the parser stores it as a floating-point number.
std::int64_t IntOr(const Value& r, const char* key, std::int64_t fallback, std::int64_t lo,
                   std::int64_t hi) {
    auto it = r.find(key);
    if (it == r.end() || it->is_null()) return fallback;
    if (!it->is_number_integer()) Fail(Quoted(key) + " must be a whole number");
    std::int64_t v = it->get<std::int64_t>();
    if (v < lo || v > hi)
        Fail(Quoted(key) + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

// Only JSON true and false are accepted; 0, 1 and "true" fail rather than being converted.
bool BoolOr(const Value& r, const char* key, bool fallback) {
    auto it = r.find(key);
    if (it == r.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) Fail(Quoted(key) + " must be true or false");
    return it->get<bool>();
}

// An empty string is a present value and comes back as such; only an absent or null key gives
// nullopt.
std::optional<std::string> OptionalString(const Value& r, const char* key) {
    auto it = r.find(key);
    if (it == r.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) Fail(Quoted(key) + " must be a string");
    return it->get<std::string>();
}

std::string Unavailable(const char* command, const char* what) {
    return std::string(command) + " is not available: " + what;
}

// -0 reads as 0, so answers compare as people expect.
double Clean(float f) {
    // -0 compares equal to 0, so both zeros take the first branch and come out positive; NaN fails
    // the comparison and passes through.
    return f == 0 ? 0.0 : static_cast<double>(f);
}
// Three plain numbers in braces make a JSON array. The library builds an object from braces only
// when each element is itself a pair starting with a string, as in the answers further down.
Value Vec(const Vector3& v) {
    return Value{Clean(v.x), Clean(v.y), Clean(v.z)};
}

// Goes through the reflected Vector3 type, so the forms accepted are the ones its FromValue takes.
// `what` names the field in the error, as in "Transform.position: ...".
Vector3 ReadVector3(const Value& v, const char* what) {
    Vector3 out{0};
    std::string error;
    if (!ValueTypeOf<Vector3>().FromValue(&out, v, DefaultResolveContext(), error))
        Fail(std::string(what) + ": " + error);
    return out;
}

// A function-local static is built on first use, so a reader can be registered from another file's
// static initialiser whatever the link order. No lock guards the map: registration must not
// overlap with reading text on another thread.
std::map<std::string, TextReader, std::less<>>& TextReaders() {
    static std::map<std::string, TextReader, std::less<>> readers;
    return readers;
}

// Objects and transforms are not components, but scripts need their name, tag, activity
// and pose as much as any field; these two names reach them when no component type has them.
bool PseudoGet(GameObject& o, std::string_view component, std::string_view field, Value& out) {
    // False means only that the component name is neither of the two. An unknown field throws
    // instead, so Get does not go on to look for a component after a misspelt field.
    Transform& t = o.transform();
    if (component == "GameObject") {
        if (field == "name")
            out = o.name;
        else if (field == "tag")
            out = o.tag;
        else if (field == "layer")
            out = o.layer();
        else if (field == "active")
            out = o.activeSelf();
        else if (field == "activeInHierarchy")
            out = o.activeInHierarchy();
        else
            Fail("GameObject has no field " + Quoted(field));
        return true;
    }
    if (component == "Transform") {
        if (field == "position")
            out = Vec(t.position());
        else if (field == "localPosition")
            out = Vec(t.localPosition());
        else if (field == "eulerAngles")
            out = Vec(t.eulerAngles());
        else if (field == "localEulerAngles")
            out = Vec(t.localEulerAngles());
        else if (field == "localScale")
            out = Vec(t.localScale());
        else if (field == "lossyScale")
            out = Vec(t.lossyScale());
        else if (field == "childCount")
            out = t.childCount();
        else
            Fail("Transform has no field " + Quoted(field));
        return true;
    }
    return false;
}

// Accepts fewer fields than PseudoGet: activeInHierarchy, lossyScale and childCount can be read
// but not set. Each value is checked or converted before the object is touched, so a bad value
// leaves the object as it was.
bool PseudoSet(GameObject& o, std::string_view component, std::string_view field, const Value& v) {
    Transform& t = o.transform();
    const std::string what = std::string(component) + "." + std::string(field);
    if (component == "GameObject") {
        if (field == "name" || field == "tag") {
            if (!v.is_string()) Fail(what + " must be a string");
            (field == "name" ? o.name : o.tag) = v.get<std::string>();
        } else if (field == "layer") {
            // Tested at 64 bits before narrowing to int; otherwise 4294967296 would be cut to 0
            // and taken for a valid layer.
            if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 31)
                Fail(what + " must be a whole number from 0 to 31");
            o.SetLayer(v.get<int>());
        } else if (field == "active") {
            if (!v.is_boolean()) Fail(what + " must be true or false");
            o.SetActive(v.get<bool>());
        } else {
            Fail("GameObject has no settable field " + Quoted(field));
        }
        return true;
    }
    if (component == "Transform") {
        if (field == "position")
            t.SetPosition(ReadVector3(v, what.c_str()));
        else if (field == "localPosition")
            t.SetLocalPosition(ReadVector3(v, what.c_str()));
        else if (field == "eulerAngles")
            t.SetEulerAngles(ReadVector3(v, what.c_str()));
        else if (field == "localEulerAngles")
            t.SetLocalEulerAngles(ReadVector3(v, what.c_str()));
        else if (field == "localScale")
            t.SetLocalScale(ReadVector3(v, what.c_str()));
        else
            Fail("Transform has no settable field " + Quoted(field));
        return true;
    }
    return false;
}

// The registry is asked on each call, so a component type registered under either name takes
// precedence. PseudoGet and PseudoSet do not make this test themselves, so callers must do so
// first.
bool IsPseudoComponent(std::string_view name) {
    return (name == "GameObject" || name == "Transform") && !Types().Find(name);
}

// Matching is case-sensitive, and both spellings of canceled are taken. An unknown name gives
// nullopt, leaving the error message to the caller.
std::optional<TouchPhase> ParsePhase(std::string_view s) {
    if (s == "began") return TouchPhase::Began;
    if (s == "moved") return TouchPhase::Moved;
    if (s == "stationary") return TouchPhase::Stationary;
    if (s == "ended") return TouchPhase::Ended;
    if (s == "canceled" || s == "cancelled") return TouchPhase::Canceled;
    return std::nullopt;
}

// Hooks shared by every Automation in the process. The mutex covers only the pointers to the
// functions: users copy a hook under the lock and call the copy after releasing it, so a slow hook
// blocks nobody and a hook may itself install another without deadlock.
struct Hooks {
    std::mutex mutex;
    Automation::ScreenshotHook screenshot;
    Automation::ScreenPointHook screenPoint;
};
Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

// Holds no state of its own; each call goes to the static Prefs store, so separate instances see
// the same settings.
class StorePrefs final : public AutomationPrefs {
  public:
    bool Has(std::string_view key) override { return Prefs::HasKey(key); }
    void Delete(std::string_view key) override { Prefs::DeleteKey(key); }
    bool Save() override { return Prefs::Save(); }
    int GetInt(std::string_view key) override { return Prefs::GetInt(key); }
    float GetFloat(std::string_view key) override { return Prefs::GetFloat(key); }
    std::string GetString(std::string_view key) override { return Prefs::GetString(key); }
    void SetInt(std::string_view key, int value) override { Prefs::SetInt(key, value); }
    void SetFloat(std::string_view key, float value) override { Prefs::SetFloat(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        Prefs::SetString(key, value);
    }
    // A key without a value gives an empty string, not nullopt. PrefsCommand tells the two apart:
    // empty means the key does not exist, nullopt means the store cannot say what kind it holds
    // and the request must name a type.
    std::optional<std::string> KindOf(std::string_view key) override {
        switch (Prefs::KindOf(key)) {
            case Prefs::Kind::Int:
                return "int";
            case Prefs::Kind::Float:
                return "float";
            case Prefs::Kind::String:
                return "string";
            case Prefs::Kind::None:
                break;
        }
        return "";
    }
};

}  // namespace

std::shared_ptr<AutomationPrefs> EngineAutomationPrefs() {
    return std::make_shared<StorePrefs>();
}

// Replaces any earlier hook, and an empty one removes it, after which the screenshot command
// reports itself unavailable unless the Automation was given its own service.
void Automation::SetScreenshotHook(ScreenshotHook hook) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().screenshot = std::move(hook);
}

void Automation::SetScreenPointHook(ScreenPointHook hook) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().screenPoint = std::move(hook);
}

// Registering a name again replaces its reader. A reader also serves types derived from the named
// one, because ReadObjectText climbs the base types.
void RegisterTextReader(std::string typeName, TextReader reader) {
    TextReaders()[std::move(typeName)] = std::move(reader);
}

// Components are tried in order and the first text wins. For each, the reader of its nearest
// registered type is asked first, then a reflected string field called "text". Nullopt means no
// component offered text, which differs from a component whose text is empty.
std::optional<std::string> ReadObjectText(GameObject& object) {
    for (const auto& c : object.components()) {
        if (!c || c->isDestroyPending()) continue;
        const TypeInfo* type = c->type();
        // Starts at the component's own type and climbs, so a reader for a derived type hides one
        // registered for its base.
        for (const TypeInfo* t = type; t; t = t->base()) {
            auto it = TextReaders().find(t->name());
            if (it == TextReaders().end()) continue;
            // A reader may decline with nullopt. The break then ends the climb without asking base
            // readers, and the "text" field below gets its turn.
            if (auto text = it->second(*c)) return text;
            break;
        }
        // Without type information the loop above did nothing, and there are no fields to look up
        // either.
        if (!type) continue;
        // The kind is checked because a field called "text" could as well be a reference or a
        // number, which must not be reported as the object's text.
        if (const FieldInfo* f = type->FindField("text");
            f && f->type->kind() == ValueType::Kind::String) {
            Value v =
                f->type->ToValue(f->address(static_cast<void*>(c.get())), DefaultResolveContext());
            if (v.is_string()) return v.get<std::string>();
        }
    }
    return std::nullopt;
}

// Fills in the scene and settings services the caller left empty, so later code uses loadScene and
// prefs without testing them. runFrame, screenPoint and screenshot may stay empty and are tested
// where they are used. The default functions capture the world by reference, so the world must
// outlive this object.
Automation::Automation(World& world, AutomationServices services)
    : world_(world), services_(std::move(services)) {
    if (!services_.sceneName)
        services_.sceneName = [&w = world_] {
            // Looked up on each call, not once in the constructor, so a scene manager added to the
            // world later is still found.
            auto* scenes = w.GetSystem<SceneManagerSystem>();
            return scenes ? scenes->activeSceneName() : std::string();
        };
    if (!services_.loadScene)
        services_.loadScene = [&w = world_](const std::string& name, std::string& error) {
            // Checked first so that an unknown name gets its own message. If LoadScene below
            // returns false, the error stays empty and Load supplies the wording.
            if (!SceneManager::SceneExists(name)) {
                error = "no scene named " + Quoted(name);
                return false;
            }
            auto* scenes = w.GetSystem<SceneManagerSystem>();
            if (!scenes) {
                error = "the world has no scene manager";
                return false;
            }
            return scenes->LoadScene(name);
        };
    if (!services_.prefs) services_.prefs = EngineAutomationPrefs();
}

// A blank line gives an empty string, meaning there is nothing to send back. Any other line gives
// one JSON object on a single line: the dump is compact, and line breaks inside strings are
// escaped.
std::string Automation::Handle(std::string_view line) {
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};
    // The last argument turns parse exceptions off; bad JSON comes back as a discarded value,
    // which is tested below.
    Value request = Value::parse(line.begin(), line.end(), nullptr, false);
    Value answer;
    if (request.is_discarded())
        answer = Value{{"ok", false}, {"error", "the line is not valid JSON"}};
    else
        answer = HandleRequest(request);
    // Replace rather than throw on bad UTF-8 from a component's text: the answer must go out.
    return answer.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// Turns every standard exception into an answer, so a failed command does not end the session.
Value Automation::HandleRequest(const Value& request) {
    using Handler = Value (Automation::*)(const Value&);
    // Built once, on the first request. A new command needs an entry here and a member function
    // with the Handler signature.
    static const std::map<std::string, Handler, std::less<>> handlers = {
        {"step", &Automation::Step},
        {"config", &Automation::Config},
        {"scene", &Automation::Scene},
        {"load", &Automation::Load},
        {"key", &Automation::Key},
        {"text", &Automation::Text},
        {"axis", &Automation::Axis},
        {"pointer", &Automation::Pointer},
        {"touch", &Automation::TouchCommand},
        {"screenpos", &Automation::ScreenPos},
        {"click", &Automation::Click},
        {"find", &Automation::Find},
        {"get", &Automation::Get},
        {"set", &Automation::Set},
        {"call", &Automation::Call},
        {"prefs", &Automation::PrefsCommand},
        {"screenshot", &Automation::Screenshot},
        {"log", &Automation::LogCommand},
        {"time", &Automation::TimeCommand},
        {"quit", &Automation::Quit},
    };
    Value answer;
    try {
        // Comes first because the lookups here and in the handlers assume an object with named
        // members.
        if (!request.is_object()) Fail("a request is a JSON object");
        auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string()) Fail("missing \"cmd\"");
        auto handler = handlers.find(cmd->get<std::string>());
        if (handler == handlers.end()) Fail("unknown command " + Quoted(cmd->get<std::string>()));
        answer = (this->*handler->second)(request);
        // Setting a key on an array or a number would throw, so such a result is replaced with an
        // empty object. "ok" is written after the handler returns and so overrides anything the
        // handler put there.
        if (!answer.is_object()) answer = Value::object();
        answer["ok"] = true;
    } catch (const CommandError& e) {
        // This catch has to stand before the one for std::exception, an ancestor of CommandError;
        // otherwise a simple argument mistake would be reported as "failed: ...".
        answer = Value{{"ok", false}, {"error", e.what()}};
    } catch (const std::exception& e) {
        // A component operation or a library threw: report it, keep the session.
        answer = Value{{"ok", false}, {"error", std::string("failed: ") + e.what()}};
    }
    // The id is copied back unchanged, whatever its JSON type, on success and on failure alike, so
    // a client can match answers to requests.
    if (request.is_object())
        if (auto id = request.find("id"); id != request.end()) answer["id"] = *id;
    return answer;
}

// Call once per frame. Delivers this frame's events in the order they were queued and moves the
// following frame's events up. For a key tap, the first call feeds the press and moves the release
// into pending_; the second call feeds the release.
void Automation::ApplyPendingInput() {
    std::vector<PendingInput> now;
    // The order of the swaps matters: the first empties pending_ into a local list, so the second
    // both promotes nextFrame_ and leaves it empty. Reversed, the release of a tap would be fed at
    // once and the press a frame later.
    now.swap(pending_);
    pending_.swap(nextFrame_);
    for (const PendingInput& p : now) {
        switch (p.kind) {
            case PendingInput::Kind::Key:
                Input::FeedKey(static_cast<KeyCode>(p.code), p.down);
                break;
            case PendingInput::Kind::Button:
                // The position goes in before the button, so the press or release happens at its
                // own point and needs no separate move event.
                Input::FeedPointer(p.position);
                Input::FeedMouseButton(0, p.down);
                break;
            case PendingInput::Kind::Pointer:
                Input::FeedPointer(p.position);
                break;
            case PendingInput::Kind::Touch:
                // For a touch, `code` carries the finger's id; for a key event it is the key code.
                Input::FeedTouch(p.code, p.phase, p.position);
                break;
            case PendingInput::Kind::Text:
                Input::FeedText(p.text);
                break;
        }
    }
}

// Zero frames does nothing. The quit test follows each frame, so a count above zero runs at least
// one: asked for 10, with a quit during the third, it runs 3.
void Automation::RunFrames(std::int64_t frames) {
    for (std::int64_t i = 0; i < frames; ++i) {
        // A host's runFrame takes over the whole frame. This branch neither starts the input frame
        // nor delivers queued events, so the host's function has to see to both.
        if (services_.runFrame) {
            services_.runFrame(frameStep_);
        } else {
            // The input frame is opened first, then the events are fed, then the world runs, so
            // that components see the events during this very frame.
            Input::NewFrame();
            ApplyPendingInput();
            world_.Frame(frameStep_);
        }
        // A component that quits the game ends the step; the runner then quits.
        if (Application::isQuitRequested()) break;
    }
}

std::string Automation::CurrentScene() const {
    return services_.sceneName ? services_.sceneName() : std::string();
}

// Shared by the commands that run frames and taken after the last one, so a client can tell from
// "frame" how far a step got when a quit cut it short.
Value Automation::FrameState() const {
    const Clock& c = world_.clock();
    return Value{{"frame", c.frameCount},
                 {"time", c.time},
                 {"unscaledTime", c.unscaledTime},
                 {"timeScale", c.timeScale},
                 {"scene", CurrentScene()}};
}

Value Automation::Step(const Value& r) {
    // One frame by default, at most a million. Zero is allowed and reports the state without
    // advancing anything.
    RunFrames(IntOr(r, "frames", 1, 0, 1'000'000));
    return FrameState();
}

// Every key is optional, and with none the command just reports the values in force. Keys are
// applied in the order dt, screen, safeArea, each after its own check, so an error in a later one
// comes when the earlier ones already hold.
Value Automation::Config(const Value& r) {
    // The step stays in use for all later frames until changed: with dt 0.02, 50 frames pass 1
    // second to the world in all.
    if (r.contains("dt")) {
        double dt = NeedNumber(r, "dt");
        if (dt <= 0 || dt > 1) Fail("\"dt\" must be more than 0 and at most 1 second");
        frameStep_ = dt;
    }
    // A resize as a window or a rotation makes it: the next frame sees the new size.
    if (r.contains("screen")) {
        // Indexing a const Value by an absent key is undefined in this library, so the contains
        // test around this must stay.
        const Value& v = r["screen"];
        // The array and size tests come first in the chain because v[0] and v[1] may be read only
        // once both are known to exist.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() ||
            !v[1].is_number_integer() || v[0].get<int>() <= 0 || v[1].get<int>() <= 0)
            Fail("\"screen\" is [width, height] in whole pixels, both more than 0");
        Screen::OverrideSize(v[0].get<int>(), v[1].get<int>());
    }
    if (r.contains("safeArea")) {
        const Value& v = r["safeArea"];
        // Four numbers in pixels; unlike the screen size, they may be fractions.
        if (!v.is_array() || v.size() != 4) Fail("\"safeArea\" is [x, y, width, height] in pixels");
        for (const Value& n : v)
            if (!n.is_number()) Fail("\"safeArea\" is [x, y, width, height] in pixels");
        Screen::OverrideSafeArea(
            {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()});
    }
    // Read back after the overrides, so the answer shows what the screen now reports, including
    // values this request did not mention.
    const Rect safe = Screen::safeArea();
    return Value{{"dt", frameStep_},
                 {"screen", {Screen::width(), Screen::height()}},
                 {"safeArea", {safe.x, safe.y, safe.width, safe.height}}};
}

Value Automation::Scene(const Value&) {
    return Value{{"scene", CurrentScene()}};
}

// Succeeds only if the requested name is the active scene's name one frame later. A refusal by the
// service fails before any frame runs; a scene that was accepted but did not become active fails
// after it.
Value Automation::Load(const Value& r) {
    std::string name = NeedString(r, "scene");
    std::string error;
    if (!services_.loadScene(name, error))
        Fail(error.empty() ? "no scene named " + Quoted(name) : error);
    // The switch happens at the end of a frame; run that frame so the answer shows the
    // new scene and the next command finds its objects.
    RunFrames(1);
    // A broken scene file leaves the current scene in place (the log says why).
    if (CurrentScene() != name)
        Fail("the scene " + Quoted(name) + " did not load (see the log); the scene is still " +
             Quoted(CurrentScene()));
    return FrameState();
}

Value Automation::Key(const Value& r) {
    const Value& codeValue = Need(r, "code");
    if (!codeValue.is_number_integer()) Fail("\"code\" must be a whole number (Return is 13)");
    std::int64_t code = codeValue.get<std::int64_t>();
    // Valid codes run from 1 to kMaxKeyCode - 1. The check has to happen here, because
    // ApplyPendingInput casts the number to KeyCode without looking at it.
    if (code <= 0 || code >= kMaxKeyCode) Fail("no key has code " + std::to_string(code));
    std::string state = OptionalString(r, "state").value_or("tap");
    PendingInput down{PendingInput::Kind::Key, static_cast<int>(code), true};
    PendingInput up{PendingInput::Kind::Key, static_cast<int>(code), false};
    if (state == "down") {
        pending_.push_back(down);
    } else if (state == "up") {
        pending_.push_back(up);
    } else if (state == "tap") {
        // Press and release go to successive frames. Were both put in pending_, they would be fed
        // within one frame, and code polling the key in that frame could find it already up.
        pending_.push_back(down);
        nextFrame_.push_back(up);
    } else {
        Fail("\"state\" is down, up or tap, not " + Quoted(state));
    }
    return Value::object();
}

Value Automation::Text(const Value& r) {
    // The loop below reads bytes as unsigned, so UTF-8 text passes: "é" is the bytes C3 A9, both
    // above 0x7F. As signed characters they would be negative and count as control characters.
    std::string text = NeedString(r, "text");
    // Typed text is what a keyboard's text events carry: printable characters, no controls.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) Fail("\"text\" may not hold control characters; use key");
    // Members are initialised by position, so code, down, phase and point need placeholder values
    // to reach the text at the end.
    PendingInput typed{PendingInput::Kind::Text, 0, false, TouchPhase::Began, Vector2(0), text};
    pending_.push_back(std::move(typed));
    return Value::object();
}

Value Automation::Axis(const Value& r) {
    std::string name = NeedString(r, "name");
    float value = NeedFloat(r, "value");
    // Set at once, not queued like keys and pointer events. The answer holds the single-precision
    // value, so 0.1 reads back as 0.10000000149011612.
    Input::SetVirtualAxis(name, value);
    return Value{{"value", value}};
}

Value Automation::Pointer(const Value& r) {
    std::string state = NeedString(r, "state");
    bool hasPoint = r.contains("x") || r.contains("y");
    // A release without coordinates happens at the last point: down at (10, 20) followed by a bare
    // up releases at (10, 20). Giving only one of x and y fails, because both are then required.
    // pointer_ is shared with Click, which moves it too.
    if (state != "up" || hasPoint) pointer_ = {NeedFloat(r, "x"), NeedFloat(r, "y")};
    if (state == "down" || state == "up")
        pending_.push_back(
            {PendingInput::Kind::Button, 0, state == "down", TouchPhase::Began, pointer_});
    else if (state == "move")
        pending_.push_back({PendingInput::Kind::Pointer, 0, false, TouchPhase::Began, pointer_});
    else
        Fail("\"state\" is down, move or up, not " + Quoted(state));
    return Value{{"x", pointer_.x}, {"y", pointer_.y}};
}

// Each call queues one phase for one finger, so a full gesture takes several calls with frames run
// between them.
Value Automation::TouchCommand(const Value& r) {
    const Value& idValue = Need(r, "id");
    if (!idValue.is_number_integer()) Fail("\"id\" must be a whole number");
    std::string phaseName = NeedString(r, "phase");
    auto phase = ParsePhase(phaseName);
    if (!phase) Fail("\"phase\" is began, moved, stationary or ended, not " + Quoted(phaseName));
    // The range is checked at 64 bits before the id is narrowed to int for the queue.
    std::int64_t id = idValue.get<std::int64_t>();
    if (id < 0 || id > 1000) Fail("\"id\" must be between 0 and 1000");
    // Every phase needs a point, ended included; unlike the pointer, no last position is
    // remembered for a finger.
    Vector2 at{NeedFloat(r, "x"), NeedFloat(r, "y")};
    pending_.push_back({PendingInput::Kind::Touch, static_cast<int>(id), false, *phase, at});
    return Value::object();
}

// Throws if "path" is missing or not a string, but returns null with `error` filled if nothing is
// there, so callers must test the result.
GameObject* Automation::ObjectAt(const Value& r, std::string& error) const {
    std::string path = NeedString(r, "path");
    GameObject* o = world_.Find(path);
    // The active search goes first, so where an active and an inactive object share a path, the
    // active one is chosen.
    if (!o) o = world_.FindIncludingInactive(path);
    if (!o) error = "no object at " + Quoted(path);
    return o;
}

// Asks the Automation's own service first and the process-wide hook otherwise. `command` only
// names the caller in the message given when neither exists.
Vector2 Automation::ScreenPointOf(GameObject& o, const char* command) {
    Vector2 p{0};
    std::string error;
    if (services_.screenPoint) {
        if (!services_.screenPoint(o, p, error))
            Fail(error.empty() ? o.name + " is not on screen" : error);
        return p;
    }
    ScreenPointHook hook;
    {
        std::lock_guard lock(TheHooks().mutex);
        hook = TheHooks().screenPoint;
    }
    if (!hook)
        Fail(Unavailable(command, "no renderer draws cameras (run with --offscreen or a window)"));
    // The hook reports through its returned string, empty for success, whereas the service above
    // returns a bool and may fill in an error.
    error = hook(o, p);
    if (!error.empty()) Fail(error);
    return p;
}

Value Automation::ScreenPos(const Value& r) {
    std::string error;
    GameObject* o = ObjectAt(r, error);
    if (!o) Fail(error);
    Vector2 p = ScreenPointOf(*o, "screenpos");
    return Value{{"x", p.x}, {"y", p.y}};
}

// Runs hold + 1 frames in all. With the default of 2, the press is queued and two frames run, then
// the release is queued and one more runs.
Value Automation::Click(const Value& r) {
    std::int64_t hold = IntOr(r, "hold", 2, 1, 100'000);
    std::string error;
    GameObject* o = ObjectAt(r, error);
    if (!o) Fail(error);
    // Taken once, before the press, so press and release share one point even if the object moves
    // meanwhile. Do not use `o` after the frames below: what the click sets off may destroy it.
    Vector2 p = ScreenPointOf(*o, "click");
    pointer_ = p;
    pending_.push_back({PendingInput::Kind::Button, 0, true, TouchPhase::Began, p});
    RunFrames(hold);
    // Queued only after the hold frames have run; put in earlier, it would be delivered together
    // with the press.
    pending_.push_back({PendingInput::Kind::Button, 0, false, TouchPhase::Began, p});
    RunFrames(1);
    Value answer = FrameState();
    answer["x"] = p.x;
    answer["y"] = p.y;
    return answer;
}

// Components about to be destroyed are left out, and a type appears once for each component of it.
// "text" is present only if a component offers some, so its absence differs from an empty string.
Value Automation::Describe(GameObject& o) const {
    Transform& t = o.transform();
    Value components = Value::array();
    for (const auto& c : o.components())
        if (c && !c->isDestroyPending())
            if (const TypeInfo* type = c->type()) components.push_back(type->name());
    Value d{{"path", t.path()},
            {"name", o.name},
            {"tag", o.tag},
            {"layer", o.layer()},
            {"active", o.activeSelf()},
            {"activeInHierarchy", o.activeInHierarchy()},
            {"position", Vec(t.position())},
            {"localPosition", Vec(t.localPosition())},
            {"eulerAngles", Vec(t.eulerAngles())},
            {"localScale", Vec(t.localScale())},
            {"components", components}};
    if (auto text = ReadObjectText(o)) d["text"] = *text;
    return d;
}

Value Automation::Find(const Value& r) {
    bool includeInactive = BoolOr(r, "includeInactive", false);
    const char* keys[] = {"path", "name", "tag", "component"};
    const char* by = nullptr;
    for (const char* k : keys)
        if (r.contains(k)) {
            // A second key is refused rather than used to narrow the search, so a request with
            // both "name" and "tag" fails.
            if (by) Fail("find takes one of \"path\", \"name\", \"tag\" or \"component\"");
            by = k;
        }
    if (!by) Fail("find needs \"path\", \"name\", \"tag\" or \"component\"");
    std::string what = NeedString(r, by);

    std::vector<GameObject*> found;
    // A view makes the comparisons below compare characters; `==` on the bare `by` pointer would
    // compare addresses.
    std::string_view key = by;
    if (key == "path") {
        if (GameObject* o =
                includeInactive ? world_.FindIncludingInactive(what) : world_.Find(what))
            found.push_back(o);
    } else if (key == "component") {
        // An unregistered type is an error, so a misspelt name can be told from a type that no
        // object currently has.
        if (!Types().Find(what)) Fail("no component type " + Quoted(what) + " is registered");
        // An object with several components of the type is listed once, at the place of its first
        // match.
        for (Component* c : world_.FindComponentsByTypeName(what, includeInactive))
            if (std::find(found.begin(), found.end(), c->gameObject()) == found.end())
                found.push_back(c->gameObject());
    } else {
        // Hierarchy order, so answers read like the scene and repeat from run to run.
        for (GameObject* root : world_.rootObjects())
            root->VisitTree(includeInactive, [&](GameObject& o) {
                if (o.isDestroyPending()) return true;
                if (key == "name" ? o.name == what : o.tag == what) found.push_back(&o);
                return true;
            });
    }
    // Finding nothing is a success with an empty list, not an error.
    Value objects = Value::array();
    for (GameObject* o : found)
        objects.push_back(Describe(*o));
    Value answer = Value::object();
    answer["objects"] = std::move(objects);  // an initializer list would copy every object
    return answer;
}

// Looks in a fixed order: a static if "static" is given, then the object or its transform, then a
// real component. Set follows the same order, which is what lets it answer by passing its own
// request on to this method.
Value Automation::Get(const Value& r) {
    Value value;
    std::string error;
    if (auto qualified = OptionalString(r, "static")) {
        if (!GetStatic(*qualified, value, error)) Fail(error);
        return Value{{"value", value}};
    }
    GameObject* o = ObjectAt(r, error);
    if (!o) Fail(error);
    std::string component = NeedString(r, "component");
    std::string field = NeedString(r, "field");
    // Once the name passes the first test, PseudoGet either returns true or throws, so only other
    // names reach the component lookup below.
    if (IsPseudoComponent(component) && PseudoGet(*o, component, field, value))
        return Value{{"value", value}};
    Component* c = o->GetComponent(component);
    if (!c) Fail(Quoted(o->transform().path()) + " has no component " + Quoted(component));
    if (!GetField(*c, field, value, error)) Fail(error);
    return Value{{"value", value}};
}

Value Automation::Set(const Value& r) {
    // Need treats null as missing, so a field cannot be set to null through this command.
    const Value& value = Need(r, "value");
    std::string error;
    if (auto qualified = OptionalString(r, "static")) {
        if (!SetStatic(*qualified, value, error)) Fail(error);
        // The same request works for reading, since Get ignores the extra "value" key.
        return Get(r);
    }
    GameObject* o = ObjectAt(r, error);
    if (!o) Fail(error);
    std::string component = NeedString(r, "component");
    std::string field = NeedString(r, "field");
    if (IsPseudoComponent(component) && PseudoSet(*o, component, field, value)) return Get(r);
    Component* c = o->GetComponent(component);
    if (!c) Fail(Quoted(o->transform().path()) + " has no component " + Quoted(component));
    if (!SetField(*c, field, value, error)) Fail(error);
    // Answer what the field now holds: conversions (enums by name, clamps) show at once.
    return Get(r);
}

Value Automation::Call(const Value& r) {
    std::vector<Value> args;
    // Missing or null "args" means a call without arguments; a single argument still has to be
    // wrapped in a list.
    if (auto it = r.find("args"); it != r.end() && !it->is_null()) {
        if (!it->is_array()) Fail("\"args\" must be a list");
        args.assign(it->begin(), it->end());
    }
    Value result;
    std::string error;
    if (auto qualified = OptionalString(r, "static")) {
        // "LevelManager" with "method", or "LevelManager.GetSceneName" alone.
        std::string name = *qualified;
        if (auto method = OptionalString(r, "method")) name += "." + *method;
        if (!CallStatic(name, args, result, error)) Fail(error);
    } else {
        GameObject* o = ObjectAt(r, error);
        if (!o) Fail(error);
        std::string component = NeedString(r, "component");
        std::string method = NeedString(r, "method");
        Component* c = o->GetComponent(component);
        if (!c) Fail(Quoted(o->transform().path()) + " has no component " + Quoted(component));
        if (!CallMethod(*c, method, args, result, error)) Fail(error);
    }
    // A method that gives nothing back produces an answer without "value" instead of one holding
    // null.
    if (result.is_null()) return Value::object();
    return Value{{"value", result}};
}

Value Automation::PrefsCommand(const Value& r) {
    std::string op = NeedString(r, "op");
    AutomationPrefs* prefs = services_.prefs.get();
    // Handled before the key is read because saving concerns the whole store and takes no key.
    if (op == "save") {
        if (!prefs->Save()) Fail("the settings store could not be saved (see the log)");
        return Value::object();
    }
    std::string key = NeedString(r, "key");
    if (op == "has") return Value{{"exists", prefs->Has(key)}};
    if (op == "delete") {
        prefs->Delete(key);
        return Value::object();
    }
    std::optional<std::string> type = OptionalString(r, "type");
    if (op == "get") {
        if (!type) {
            // The engine's store knows what each key holds; a missing key has no value.
            std::optional<std::string> kind = prefs->KindOf(key);
            // Only a store that cannot tell kinds gets here; the client then has to name the type
            // itself.
            if (!kind) Fail("prefs get needs \"type\": int, float or string");
            if (kind->empty()) return Value{{"value", nullptr}, {"exists", false}};
            type = *kind;
        }
        Value value;
        if (*type == "int")
            value = prefs->GetInt(key);
        else if (*type == "float")
            value = prefs->GetFloat(key);
        else if (*type == "string")
            value = prefs->GetString(key);
        else
            Fail("\"type\" is int, float or string, not " + Quoted(*type));
        // With an explicit type, a missing key still yields whatever the store returns for it, so
        // "exists" is what tells a stored value from that.
        return Value{{"value", value}, {"exists", prefs->Has(key)}};
    }
    if (op == "set") {
        const Value& value = Need(r, "value");
        // The type follows how the number was written: 3 is stored as an int and 3.0 as a float. A
        // request that wants 3 kept as a float has to give "type": "float".
        if (!type) {
            if (value.is_number_integer())
                type = "int";
            else if (value.is_number())
                type = "float";
            else if (value.is_string())
                type = "string";
            else
                Fail("prefs set stores an int, a float or a string");
        }
        if (*type == "int") {
            if (!value.is_number_integer()) Fail("an int setting needs a whole number");
            // Read at 64 bits so that a number like 3000000000, above the int limit of 2147483647,
            // is refused instead of being wrapped by the cast.
            std::int64_t v = value.get<std::int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) Fail("the number does not fit an int setting");
            prefs->SetInt(key, static_cast<int>(v));
        } else if (*type == "float") {
            if (!value.is_number()) Fail("a float setting needs a number");
            // Reads the value again through NeedFloat for its range check, so 1e39 fails here.
            prefs->SetFloat(key, NeedFloat(r, "value"));
        } else if (*type == "string") {
            if (!value.is_string()) Fail("a string setting needs a string");
            prefs->SetString(key, value.get<std::string>());
        } else {
            Fail("\"type\" is int, float or string, not " + Quoted(*type));
        }
        // Echoes the value as sent rather than reading the store again; a float setting may hold a
        // rounded version of it.
        return Value{{"value", value}};
    }
    Fail("\"op\" is get, set, has, delete or save, not " + Quoted(op));
}

// The writer, whether service or hook, gets the path exactly as sent, and the answer repeats it.
// An empty error counts as success for the hook; the service decides by its bool.
Value Automation::Screenshot(const Value& r) {
    std::string path = NeedString(r, "path");
    if (path.empty()) Fail("\"path\" must name a file");
    std::string error;
    if (services_.screenshot) {
        if (!services_.screenshot(path, error))
            Fail(error.empty() ? "the screenshot failed" : error);
        return Value{{"path", path}};
    }
    ScreenshotHook hook;
    {
        std::lock_guard lock(TheHooks().mutex);
        hook = TheHooks().screenshot;
    }
    if (!hook)
        Fail(Unavailable("screenshot", "nothing is rendered (run with --offscreen or a window)"));
    error = hook(path);
    if (!error.empty()) Fail(error);
    return Value{{"path", path}};
}

Value Automation::LogCommand(const Value& r) {
    // The lower bound of 0 keeps the cast to an unsigned sequence number exact. Without "since",
    // the search starts from 0.
    std::int64_t since = IntOr(r, "since", 0, 0, INT64_MAX);
    Value lines = Value::array();
    for (const LogLine& l : Log::Since(static_cast<std::uint64_t>(since)))
        lines.push_back(
            Value{{"seq", l.sequence}, {"level", Log::LevelName(l.level)}, {"text", l.text}});
    return Value{{"lines", lines}, {"last", Log::LastSequence()}};
}

// Runs no frame, so it can be asked between steps without changing the course of the run.
Value Automation::TimeCommand(const Value&) {
    const Clock& c = world_.clock();
    return Value{{"time", c.time},
                 {"deltaTime", c.deltaTime},
                 {"timeScale", c.timeScale},
                 {"unscaledTime", c.unscaledTime},
                 {"realtimeSinceStartup", c.realtimeSinceStartup},
                 {"frameCount", c.frameCount}};
}

// Records the request both here and in Application, whose flag RunFrames tests after each frame.
// The handler then returns normally, so the client still receives its answer.
Value Automation::Quit(const Value&) {
    quitRequested_ = true;
    Application::Quit(0);
    return Value::object();
}

}  // namespace engine
