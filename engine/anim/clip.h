// Animation clips: keyframed curves on properties of an object and its children, written in
// YAML under assets/anim (see docs/motion.md for the format).
//
//   name: BowPullIndie
//   wrap: once
//   curves:
//     - path: String                 # a child path; left out for the animated object itself
//       property: localPosition      # any name engine/anim/properties.h binds
//       keys: [[0, [0, 0, 0]], [1, [0, 0, -0.3]]]
//   events:
//     - {time: 1, call: OnPulled}     # an operation on the animated object, like a message
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/properties.h"
#include "engine/core/game_object.h"
#include "engine/data/scene_file.h"

namespace engine {

// What happens past a clip's end. Default means "the clip's own mode" on a state.
enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
// "once", "loop", "pingPong", "clampForever", "default" (case-insensitive).
bool ParseWrapMode(std::string_view name, WrapMode& out);
// The time inside 0..length that `time` shows under `mode` (Once and ClampForever clamp).
float WrapTime(float time, float length, WrapMode mode);

enum class Interpolation { Linear, Step, Smooth };

struct Curve {
    std::string path;      // child path from the animated object; empty for the object itself
    std::string property;  // "localPosition", "color.a", "active", "Type.field" ...
    Interpolation interpolation = Interpolation::Linear;
    int size = 1;               // floats per key
    std::vector<float> times;   // ascending
    std::vector<float> values;  // `size` floats per key
    // The value at `time`, held flat before the first key and after the last.
    void Evaluate(float time, float* out) const;
};

// An operation called by name on the animated object (like a message) when playback passes
// `time`; `argument` is its one optional argument.
struct ClipEvent {
    float time = 0;
    std::string operation;
    MessageArg argument;
    std::string origin;  // "file:line:col" of the name, for the log when nothing answers it
};

class AnimationClip {
  public:
    std::string name;
    float length = 0;  // seconds; the last key's time unless the file says
    WrapMode wrapMode = WrapMode::Once;
    std::vector<Curve> curves;
    std::vector<ClipEvent> events;  // by time

    // Sends the events that playback passes going from unwrapped time `from` to `to` (both
    // before wrapping, `to` >= `from`); an event at `from` itself counts only when
    // `includeFrom` (the first step after a start or rewind).
    void FireEvents(GameObject& target, float from, float to, WrapMode mode,
                    bool includeFrom) const;

    // False with "file:line: message" on any mistake; nothing half-read is returned.
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& file,
                                                std::string& error);
    // The same with the mistake's place kept apart (the asset check).
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& file,
                                                LoadError& problem);
    // A clip file under the asset folders ("anim/Banner.yaml").
    static std::shared_ptr<AnimationClip> Load(const std::string& path, std::string& error);
};

// A clip bound to one object tree: each curve to its property, looked up once.
class ClipBinding {
  public:
    // Curves whose child or property is missing are logged once and skipped.
    void Bind(GameObject& root, std::shared_ptr<const AnimationClip> clip);
    bool boundTo(const GameObject& root, const AnimationClip* clip) const {
        return clip == clip_.get() && root.id() == root_;
    }
    // Writes every curve's value at clip time `time` (already wrapped).
    void Sample(float time) const;

  private:
    std::shared_ptr<const AnimationClip> clip_;
    ObjectId root_;
    std::vector<Animated::Binding> bindings_;  // one per curve; empty when unbound
};

// Reads a clip or controller file named by its asset path (`kind` names it in errors); the
// path must stay inside the asset folders.
bool ReadAnimationFile(const std::string& path, const char* kind, std::string& text,
                       std::string& error);

// Registers the animation module's types and asset kinds. Idempotent.
void RegisterAnimTypes();

}  // namespace engine
