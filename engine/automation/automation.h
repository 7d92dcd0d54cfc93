// The automation protocol: one JSON request in, one JSON answer out (docs/automation.md).
//
// `Automation` knows nothing of processes or pipes: it takes a line and returns the answer,
// so tests drive it directly. The runner owns the channel (stdin/stdout or a script file)
// and tells it how to run a frame. Scenes and settings go to the engine's scene manager and
// settings store unless `AutomationServices` says otherwise. Cameras and screenshots belong
// to the renderer, which registers hooks for them; without one, those commands answer a
// clear error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"
#include "engine/input/input.h"
#include "engine/math/math.h"

namespace engine {

class Component;
class GameObject;
class World;

// The settings store as the `prefs` command sees it.
class AutomationPrefs {
  public:
    virtual ~AutomationPrefs() = default;
    virtual bool Has(std::string_view key) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual bool Save() = 0;
    virtual int GetInt(std::string_view key) = 0;
    virtual float GetFloat(std::string_view key) = 0;
    virtual std::string GetString(std::string_view key) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    // "int", "float" or "string" for a stored key, "" for a missing one; nullopt when the
    // store cannot tell (a `get` then needs its "type").
    virtual std::optional<std::string> KindOf(std::string_view) { return std::nullopt; }
};

struct AutomationServices {
    // Runs one whole frame of `dt` seconds of real time. It must call Input::NewFrame(),
    // then Automation::ApplyPendingInput(), then World::Frame. When empty, Automation does
    // exactly that itself (enough for headless runs and tests).
    std::function<void(double dt)> runFrame;
    // The current scene's name, and a scene load by name (switching at the end of a frame).
    // Empty: the world's scene manager.
    std::function<std::string()> sceneName;
    std::function<bool(const std::string& name, std::string& error)> loadScene;
    // Where an object's position appears on screen, in pixels from the bottom-left,
    // through the camera that draws it. Empty: the registered screen point hook.
    std::function<bool(GameObject& object, Vector2& point, std::string& error)> screenPoint;
    // Writes what is on screen to a PNG file. Empty: the registered screenshot hook.
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    // Empty: the engine's settings store (engine/prefs).
    std::shared_ptr<AutomationPrefs> prefs;
};

// The engine's settings store (engine::Prefs) as the `prefs` command sees it.
std::shared_ptr<AutomationPrefs> EngineAutomationPrefs();

// Reads the text a component shows (a label, a 3D text). Text components register one
// under their type name; a component with a reflected string field "text" needs none.
using TextReader = std::function<std::optional<std::string>(Component&)>;
void RegisterTextReader(std::string typeName, TextReader reader);
// The text an object shows: the first of its components that has any.
std::optional<std::string> ReadObjectText(GameObject& object);

class Automation {
  public:
    static constexpr double kDefaultFrameStep = 1.0 / 30.0;

    explicit Automation(World& world, AutomationServices services = {});

    // Renderer hooks, shared by every session. Each answers "" on success, else the error.
    // Writes a PNG of what is on screen to `path`.
    using ScreenshotHook = std::function<std::string(const std::string& path)>;
    // Where `object`'s position appears through the camera that draws it, in pixels from the
    // bottom-left of the screen.
    using ScreenPointHook = std::function<std::string(GameObject& object, Vector2& point)>;
    // An empty function removes the hook.
    static void SetScreenshotHook(ScreenshotHook hook);
    static void SetScreenPointHook(ScreenPointHook hook);

    // Answers one line (no trailing newline in either). A blank line gives an empty answer:
    // nothing is to be written back.
    std::string Handle(std::string_view line);
    // The same for a parsed request; the answer always has "ok".
    Value HandleRequest(const Value& request);

    // Delivers the input that commands queued since the last frame. Call right after
    // Input::NewFrame(), so that edges (key down, touch began) land in the new frame.
    void ApplyPendingInput();

    // The real time a headless frame advances by (`config` dt).
    double frameStep() const { return frameStep_; }
    // Set once `quit` has been answered: the runner then runs the application's quit.
    bool quitRequested() const { return quitRequested_; }

    AutomationServices& services() { return services_; }

  private:
    struct PendingInput {
        enum class Kind { Key, Button, Pointer, Touch, Text } kind;
        int code = 0;  // key code, or touch id
        bool down = false;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position{0};
        std::string text{};  // typed text
    };

    Value Step(const Value& r);
    Value Config(const Value& r);
    Value Scene(const Value& r);
    Value Load(const Value& r);
    Value Key(const Value& r);
    Value Text(const Value& r);
    Value Axis(const Value& r);
    Value Pointer(const Value& r);
    Value TouchCommand(const Value& r);
    Value ScreenPos(const Value& r);
    Value Click(const Value& r);
    Value Find(const Value& r);
    Value Get(const Value& r);
    Value Set(const Value& r);
    Value Call(const Value& r);
    Value PrefsCommand(const Value& r);
    Value Screenshot(const Value& r);
    Value LogCommand(const Value& r);
    Value TimeCommand(const Value& r);
    Value Quit(const Value& r);

    void RunFrames(std::int64_t frames);
    Value FrameState() const;
    std::string CurrentScene() const;
    Vector2 ScreenPointOf(GameObject& object, const char* command);
    GameObject* ObjectAt(const Value& r, std::string& error) const;
    Value Describe(GameObject& object) const;

    World& world_;
    AutomationServices services_;
    double frameStep_ = kDefaultFrameStep;
    bool quitRequested_ = false;
    Vector2 pointer_{0};
    std::vector<PendingInput> pending_;
    // Released at the start of the frame after the one they went down in.
    std::vector<PendingInput> nextFrame_;
};

}  // namespace engine
