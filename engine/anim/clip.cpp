/*
 * Reads animation clips from YAML, folds running time into a clip's length and writes the
 * resulting values onto a GameObject's properties. The parse helpers report bad input through
 * Fail, which leaves by exception; Parse turns that into a null result and a located problem.
 * Playback binds first, which resolves curves to properties, then samples at a time that WrapTime
 * has brought into range. FireEvents takes unwrapped time instead, so that it can tell which
 * cycles a step crossed. Playback relies on what parsing enforces: keys and events in time order,
 * at least one key per curve, and one to four values per key.
 */
#include "engine/anim/clip.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/file_error.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {
namespace {

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

using anim::Fail;

float ReadNumber(const std::string& file, const YAML::Node& n) {
    if (!n.IsScalar()) Fail(file, n, "expected a number");
    try {
        float v = n.as<float>();
        // yaml-cpp reads .inf and .nan as floats. Either would spoil the ordering of key times and
        // the interpolation, so they are refused here.
        if (!std::isfinite(v)) Fail(file, n, "expected a finite number");
        return v;
    } catch (const YAML::Exception&) {
        Fail(file, n, "expected a number, not \"" + n.Scalar() + "\"");
    }
}

// A key's value: a number, true/false (for flags) or a list of numbers.
std::vector<float> ReadKeyValue(const std::string& file, const YAML::Node& n) {
    if (n.IsScalar()) {
        // Flags become 1 and 0, so a flag curve is stored like a one-number curve. The match is
        // exact: True with a capital goes on to ReadNumber and is refused.
        if (n.Scalar() == "true") return {1};
        if (n.Scalar() == "false") return {0};
        return {ReadNumber(file, n)};
    }
    // The limit of 4 matches the fixed buffer that ClipBinding::Sample evaluates into; raising one
    // means raising the other.
    if (!n.IsSequence() || n.size() == 0 || n.size() > 4)
        Fail(file, n, "a key's value is a number or a list of 1 to 4 numbers");
    std::vector<float> out;
    for (const auto& e : n)
        out.push_back(ReadNumber(file, e));
    return out;
}

Curve ReadCurve(const std::string& file, const YAML::Node& n) {
    if (!n.IsMap()) Fail(file, n, "a curve is a map with property and keys");
    Curve c;
    bool interpolationGiven = false;
    // Keys may come in any order, so checks that depend on several of them wait until after the
    // loop.
    for (const auto& kv : n) {
        const std::string key = kv.first.Scalar();
        const YAML::Node& v = kv.second;
        if (key == "path") {
            c.path = v.IsNull() ? "" : v.Scalar();
        } else if (key == "property") {
            c.property = v.Scalar();
        } else if (key == "interpolation") {
            interpolationGiven = true;
            const std::string s = v.Scalar();
            if (SameIgnoringCase(s, "linear"))
                c.interpolation = Interpolation::Linear;
            else if (SameIgnoringCase(s, "step"))
                c.interpolation = Interpolation::Step;
            else if (SameIgnoringCase(s, "smooth"))
                c.interpolation = Interpolation::Smooth;
            else
                Fail(file, v, "interpolation is linear, step or smooth, not \"" + s + "\"");
        } else if (key == "keys") {
            if (!v.IsSequence() || v.size() == 0) Fail(file, v, "keys is a list of [time, value]");
            for (const auto& k : v) {
                if (!k.IsSequence() || k.size() != 2) Fail(file, k, "a key is [time, value]");
                float t = ReadNumber(file, k[0]);
                if (t < 0) Fail(file, k[0], "key times are not negative");
                // Equal times are allowed and make a jump: with keys at 0, 1, 1 and 2, Evaluate at
                // exactly 1 takes the later of the two.
                if (!c.times.empty() && t < c.times.back())
                    Fail(file, k[0], "key times must not go back");
                std::vector<float> value = ReadKeyValue(file, k[1]);
                // The first key fixes the curve's size and later ones must match it, since values
                // is one flat array in which key k starts at k * size.
                if (c.times.empty())
                    c.size = static_cast<int>(value.size());
                else if (static_cast<int>(value.size()) != c.size)
                    Fail(file, k[1], "every key of a curve has the same number of values");
                c.times.push_back(t);
                c.values.insert(c.values.end(), value.begin(), value.end());
            }
        } else {
            Fail(file, kv.first, "unknown curve key \"" + key + "\"");
        }
    }
    if (c.property.empty()) Fail(file, n, "a curve needs a property");
    // AnimationClip::Parse reads times.back() of its curves when it works out the length, so a
    // curve without keys must not get through.
    if (c.times.empty()) Fail(file, n, "a curve needs keys");
    // A flag has no in-between.
    if (!interpolationGiven && c.property == "active") c.interpolation = Interpolation::Step;
    return c;
}

ClipEvent ReadEvent(const std::string& file, const YAML::Node& n) {
    if (!n.IsMap()) Fail(file, n, "an event is a map with time and call");
    ClipEvent e;
    bool timeGiven = false;
    for (const auto& kv : n) {
        const std::string key = kv.first.Scalar();
        const YAML::Node& v = kv.second;
        if (key == "time") {
            e.time = ReadNumber(file, v);
            if (e.time < 0) Fail(file, v, "event times are not negative");
            timeGiven = true;
        } else if (key == "call") {
            // An empty call skips the declared-operation check and is reported after the loop as a
            // missing one.
            e.operation = v.Scalar();
            // As scene files do: a misspelt name is found when the file loads, not never.
            if (!e.operation.empty() && !IsDeclaredOperation(e.operation))
                Fail(file, v, "no class declares an operation \"" + e.operation + "\"");
            const YAML::Mark m = v.Mark();
            // yaml-cpp counts lines and columns from 0, people from 1. FireEvents passes this
            // origin along with the call.
            e.origin = file + ":" + std::to_string(m.line + 1) + ":" + std::to_string(m.column + 1);
        } else if (key == "arg") {
            if (!v.IsScalar()) Fail(file, v, "an event's arg is one value");
            // yaml-cpp tags a quoted scalar with "!", so a quoted "5" stays text while a plain 5
            // becomes an int.
            const std::string& text = v.Scalar();
            // Plain scalars that read as flags or numbers are those; anything else is text.
            if (v.Tag() == "!")
                e.argument = text;
            else if (text == "true" || text == "false")
                e.argument = text == "true";
            else {
                // stol stops at the first character it cannot use, and `used` shows whether the
                // whole text was read. 12 becomes an int; 1.5 stops after one character and is
                // read again as a float; 3 steps is left over by both and stays text.
                try {
                    std::size_t used = 0;
                    long whole = std::stol(text, &used);
                    if (used == text.size())
                        e.argument = static_cast<int>(whole);
                    else {
                        float f = std::stof(text, &used);
                        e.argument = used == text.size() ? MessageArg(f) : MessageArg(text);
                    }
                } catch (const std::exception&) {
                    // Text that does not start as a number, such as abc, makes stol throw, as does
                    // a number out of its range; both are kept as text.
                    e.argument = text;
                }
            }
        } else {
            Fail(file, kv.first, "unknown event key \"" + key + "\"");
        }
    }
    if (!timeGiven || e.operation.empty()) Fail(file, n, "an event needs a time and a call");
    return e;
}
}  // namespace

// Leaves `out` untouched when the name is unknown. "default" is accepted here, though Parse
// refuses it in a clip file.
bool ParseWrapMode(std::string_view name, WrapMode& out) {
    static constexpr std::pair<const char*, WrapMode> kNames[] = {
        {"default", WrapMode::Default},
        {"once", WrapMode::Once},
        {"loop", WrapMode::Loop},
        {"pingPong", WrapMode::PingPong},
        {"clampForever", WrapMode::ClampForever},
    };
    for (const auto& [n, m] : kNames)
        if (SameIgnoringCase(name, n)) {
            out = m;
            return true;
        }
    return false;
}

float WrapTime(float time, float length, WrapMode mode) {
    // A clip without length has one pose, at 0; returning early also keeps fmod from dividing by
    // zero.
    if (length <= 0) return 0;
    switch (mode) {
        case WrapMode::Loop: {
            // fmod keeps the sign of `time`, so negative times are shifted up: with length 2, -0.5
            // gives 1.5. A time of exactly 2 gives 0, so a loop does not return its own length.
            float t = std::fmod(time, length);
            return t < 0 ? t + length : t;
        }
        case WrapMode::PingPong: {
            // A full cycle is out and back. With length 2, time 3 is past the turn and gives 4 - 3
            // = 1; time 2 gives the far end itself.
            float t = std::fmod(time, 2 * length);
            if (t < 0) t += 2 * length;
            return t > length ? 2 * length - t : t;
        }
        default:
            // The other modes hold the first or last pose outside the clip: with length 2, time 5
            // gives 2.
            return std::clamp(time, 0.0f, length);
    }
}

// Writes `size` floats to `out`, which must have room for them; a curve without keys leaves `out`
// as it was.
void Curve::Evaluate(float time, float* out) const {
    const std::size_t n = times.size();
    auto copy = [&](std::size_t key) {
        for (int i = 0; i < size; ++i)
            out[i] = values[key * size + i];
    };
    if (n == 0) return;
    // Outside its keys a curve holds its end values. These two tests also ensure that the search
    // below finds a key with another before it.
    if (time <= times.front()) return copy(0);
    if (time >= times.back()) return copy(n - 1);
    // The first key after `time`; keys are few, but clips may be long.
    std::size_t hi = std::upper_bound(times.begin(), times.end(), time) - times.begin();
    std::size_t lo = hi - 1;
    if (interpolation == Interpolation::Step) return copy(lo);
    float span = times[hi] - times[lo];
    // For keys at 1 and 3, time 1.5 gives u = 0.25. Going from 0 to 10, linear yields 2.5; smooth
    // turns u into 0.15625 and yields 1.5625.
    float u = span > 0 ? (time - times[lo]) / span : 1;
    if (interpolation == Interpolation::Smooth) u = u * u * (3 - 2 * u);
    for (int i = 0; i < size; ++i) {
        float a = values[lo * size + i], b = values[hi * size + i];
        out[i] = a + (b - a) * u;
    }
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                    LoadError& problem) {
    try {
        YAML::Node root = YAML::Load(std::string(text));
        // An empty file loads as a null node and is refused here as well.
        if (!root.IsMap()) Fail(file, root, "a clip file is a map with curves");
        auto clip = std::make_shared<AnimationClip>();
        // The file's stem is the fallback name, so walk.yaml gives "walk"; a name key replaces it.
        clip->name = std::filesystem::path(file).stem().string();
        bool lengthGiven = false;
        for (const auto& kv : root) {
            const std::string key = kv.first.Scalar();
            const YAML::Node& v = kv.second;
            if (key == "name") {
                clip->name = v.Scalar();
            } else if (key == "length") {
                clip->length = ReadNumber(file, v);
                if (clip->length < 0) Fail(file, v, "length is not negative");
                lengthGiven = true;
            } else if (key == "wrap") {
                if (!ParseWrapMode(v.Scalar(), clip->wrapMode) ||
                    clip->wrapMode == WrapMode::Default)
                    Fail(file, v, "wrap is once, loop, pingPong or clampForever");
            } else if (key == "events") {
                if (!v.IsSequence()) Fail(file, v, "events is a list");
                for (const auto& e : v)
                    clip->events.push_back(ReadEvent(file, e));
                // FireEvents walks the list in order, so it must be sorted by time. The stable
                // sort keeps events at the same time in file order.
                std::stable_sort(
                    clip->events.begin(), clip->events.end(),
                    [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
            } else if (key == "curves") {
                if (!v.IsSequence()) Fail(file, v, "curves is a list");
                for (const auto& c : v)
                    clip->curves.push_back(ReadCurve(file, c));
            } else {
                Fail(file, kv.first, "unknown clip key \"" + key + "\"");
            }
        }
        // Waits until the whole map is read, since curves may come before or after length. Curves
        // ending at 1.5 and 2 give a length of 2; event times do not extend it.
        if (!lengthGiven)
            for (const Curve& c : clip->curves)
                clip->length = std::max(clip->length, c.times.back());
        return clip;
    } catch (const anim::FileError& e) {
        problem = e.error;
    } catch (const YAML::Exception& e) {
        problem = {yaml::MarkOf(e.mark, file), e.msg};
    }
    return nullptr;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                    std::string& error) {
    LoadError problem;
    auto parsed = Parse(text, file, problem);
    if (!parsed) error = problem.ToString();
    return parsed;
}

// Sends the events in the span after `from` up to and including `to`, so steps that meet at a time
// send its event once. `includeFrom` also takes in the start, for playback that has just begun
// there. A step going backwards sends nothing.
void AnimationClip::FireEvents(GameObject& target, float from, float to, WrapMode mode,
                               bool includeFrom) const {
    if (events.empty() || to < from) return;
    // A called operation may destroy the target, so it is looked up again before each send and the
    // remaining events are dropped once it is gone.
    Ref<GameObject> ref(&target);
    auto passes = [&](float at) {
        return includeFrom ? at >= from && at <= to : at > from && at <= to;
    };
    auto send = [&](const ClipEvent& e) {
        if (GameObject* o = ref.get(); o && !o->isDestroyPending())
            CallByName(*o, e.operation, MessageArgToValue(e.argument), e.origin);
    };
    // A zero length must not reach the cycle loop: it would divide by zero and `start` would not
    // advance.
    const bool repeats = (mode == WrapMode::Loop || mode == WrapMode::PingPong) && length > 0;
    if (!repeats) {
        // An event placed after the end is sent at the end: with length 2, one at 3 goes out at 2.
        // Repeating clips skip such events instead.
        for (const ClipEvent& e : events)
            if (passes(std::min(e.time, length))) send(e);
        return;
    }
    // Walk the cycles the step covers; ping-pong cycles go out and back.
    const float cycle = mode == WrapMode::Loop ? length : 2 * length;
    // Starts at the cycle containing `from`. With a loop of length 2 and an event at 0.5, a step
    // from 2.4 to 2.6 starts at 2 and finds the event at 2.5. A long step can cover several cycles
    // and send the event once for each.
    for (float start = std::floor(from / cycle) * cycle; start <= to; start += cycle) {
        for (const ClipEvent& e : events)
            if (e.time <= length && passes(start + e.time)) send(e);
        // The way back runs through the events in reverse to stay in time order. With length 2, an
        // event at 0.5 is sent at 0.5 and again at 3.5. Events at the two ends are left out here:
        // the far one was sent on the way out, and the one at 0 belongs to the next cycle's start.
        if (mode == WrapMode::PingPong)
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (it->time > 0 && it->time < length && passes(start + 2 * length - it->time))
                    send(*it);
    }
}
// On false, `error` says why; `kind` serves only to word the message.
bool ReadAnimationFile(const std::string& path, const char* kind, std::string& text,
                       std::string& error) {
    if (!Application::IsAssetPath(path)) {
        error = "\"" + path + "\" is not a path inside the asset folders";
        return false;
    }
    std::string full = Application::ResolveAsset(path);
    if (full.empty()) {
        error = std::string("no ") + kind + " \"" + path + "\" in the asset folders";
        return false;
    }
    return Application::ReadDataFile(full, text, error);  // refuses oversized files too
}

std::shared_ptr<AnimationClip> AnimationClip::Load(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadAnimationFile(path, "animation clip", text, error)) return nullptr;
    return Parse(text, path, error);
}

void ClipBinding::Bind(GameObject& root, std::shared_ptr<const AnimationClip> clip) {
    clip_ = std::move(clip);
    root_ = root.id();
    // Slot i belongs to curve i, and a curve that cannot be bound leaves its slot empty, so one
    // bad curve does not stop the others. Sample relies on this pairing, so the clip's curves must
    // not be added, removed or reordered without binding again.
    bindings_.assign(clip_ ? clip_->curves.size() : 0, {});
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const Curve& c = clip_->curves[i];
        Transform* t = root.transform().Find(c.path);
        if (!t) {
            Log::Warning(Str("Animation: clip ", clip_->name, " on ", root.name, ": no child \"",
                             c.path, "\""));
            continue;
        }
        Animated::Binding b;
        std::string error;
        if (!Animated::Bind(*t->gameObject(), c.property, b, error)) {
            Log::Warning(Str("Animation: clip ", clip_->name, ": ", error));
            continue;
        }
        // Evaluate fills as many floats as the curve has, so a property taking more would read
        // values that were not written.
        if (b.size != c.size) {
            Log::Warning(Str("Animation: clip ", clip_->name, ": ", c.property, " takes ", b.size,
                             " value(s), its keys have ", c.size));
            continue;
        }
        bindings_[i] = std::move(b);
    }
}

// `time` is used as given; past the last key the curves just hold, so looping needs WrapTime
// beforehand.
void ClipBinding::Sample(float time) const {
    if (!clip_) return;
    // Holds the four values that parsing allows at most; a clip built in code must keep to that
    // limit too.
    float value[4];
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (!bindings_[i]) continue;
        clip_->curves[i].Evaluate(time, value);
        bindings_[i].set(value);
    }
}

}  // namespace engine
