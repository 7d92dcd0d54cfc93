/*
 * Runs tweens: values that travel from a start to an end over time and go to a transform, a colour
 * or callbacks. The functions in Tween build a TweenState, hand it to the world's TweenSystem,
 * which keeps it alive, and return a handle with only a weak pointer to it. A tween first moves in
 * PostUpdate, so settings chained onto the handle arrive before it starts. There Advance waits out
 * the delay, lets begin read the start value, then samples, writes and reports. Stopping only sets
 * done; PostUpdate drops finished states at its end.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/anim/properties.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {
namespace detail {

// What part of the transform a tween drives. TweenSystem::Add compares it to find older tweens to
// replace; tweens of group None take no part in that.
enum class Group { None, Move, Scale, Rotate };
enum class ValueKind { None, Float, Int, Vector2, Vector3, Color };

// Everything about one tween: its settings, its callbacks and its progress. The system's list
// shares ownership, while handles only look in, so a handle outliving its tween simply finds
// nothing.
struct TweenState {
    Group group = Group::None;
    ValueKind valueKind = ValueKind::None;
    bool punch = false;
    // Tells a tween that never had an object from one whose object has since gone. Only the second
    // kind ends early.
    bool hasTarget = false;
    Ref<GameObject> target;
    // Set even when the receiver given is null, so that a lost receiver does not turn into the
    // target.
    bool hasReceiver = false;
    Ref<GameObject> receiver;
    std::string name;

    // Every value type is packed into four floats, so one sampling path serves them all. For a
    // punch, `to` holds the reach of the shake.
    Vector4 from{0}, to{0};
    // Reads the start value (and derives the end value) when the tween starts.
    std::function<void(TweenState&)> begin;
    // Empty for plain value tweens, which report through callbacks only.
    std::function<void(const Vector4&)> write;

    float time = 1;
    float delay = 0;
    Ease ease = Ease::EaseOutExpo;
    bool ignoreTimeScale = false;
    LoopType loop = LoopType::None;
    bool local = false;
    bool axes[3] = {true, true, true};

    std::function<void()> onStart, onComplete, onUpdate;
    std::function<void(const Vector4&)> onValue;
    std::string startName, updateName, completeName;
    // Where each name was given, for the log line when nothing answers it.
    std::string startOrigin, updateOrigin, completeOrigin;

    std::int64_t createdFrame = 0;
    // Counts the delay only; elapsed takes over once the tween has started and then measures the
    // current cycle.
    float waited = 0;
    float elapsed = 0;
    bool started = false;
    bool forward = true;
    // The one way a tween ends. Setting it is allowed in the middle of a callback, as the state
    // stays in the list until PostUpdate cleans up.
    bool done = false;
};

// Lets the free functions here read and set the state_ of any handle type.
struct TweenAccess {
    template <class H>
    static std::shared_ptr<TweenState> Get(const H& h) {
        return h.state_.lock();
    }
    template <class H>
    static void Set(H& h, std::weak_ptr<TweenState> state) {
        h.state_ = std::move(state);
    }
};

}  // namespace detail

namespace {

using detail::TweenAccess;

using detail::Group;
using detail::TweenState;
using detail::ValueKind;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because std::equal is given no end for `b`. The casts matter
    // too: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool TargetGone(const TweenState& s) {
    if (!s.hasTarget) return false;
    GameObject* o = s.target.get();
    // An object waiting to be destroyed counts as gone, so nothing more is written to it.
    return !o || o->isDestroyPending();
}

GameObject* Receiver(const TweenState& s) {
    // A receiver set through CallbacksTo replaces the target entirely: if it has gone, the named
    // callbacks are dropped and do not fall back to the target.
    GameObject* o = s.hasReceiver ? s.receiver.get() : s.target.get();
    return o && !o->isDestroyPending() ? o : nullptr;
}

Value ValueOf(ValueKind kind, const Vector4& v) {
    ResolveContext& ctx = DefaultResolveContext();
    switch (kind) {
        case ValueKind::Float:
            return v.x;
        case ValueKind::Int:
            // Rounded to the nearest whole number, as Unpack does, so named callbacks and typed
            // ones see the same int.
            return static_cast<int>(std::lround(v.x));
        case ValueKind::Vector2: {
            Vector2 p(v.x, v.y);
            return ValueTypeOf<Vector2>().ToValue(&p, ctx);
        }
        case ValueKind::Vector3: {
            Vector3 p(v.x, v.y, v.z);
            return ValueTypeOf<Vector3>().ToValue(&p, ctx);
        }
        case ValueKind::Color: {
            Color c(v.x, v.y, v.z, v.w);
            return ValueTypeOf<Color>().ToValue(&c, ctx);
        }
        default:
            return nullptr;
    }
}

// A named callback goes the way a message does; a receiver already gone is not a mistake.
void CallNamed(GameObject* receiver, const std::string& operation, const Value* argument,
               const std::string& origin) {
    // Both cases are ordinary: most callbacks are left unnamed, and a receiver may have been
    // destroyed.
    if (!receiver || operation.empty()) return;
    CallByName(*receiver, operation, argument ? *argument : Value(nullptr), origin);
}

// The shake of a punch: a fast sine that dies away, 0 at both ends.
float PunchCurve(float t) {
    // The sine does not land on zero at t = 1, so the end is cut to 0 and the object gets exactly
    // its start value back. At t = 0.075, a quarter period, the sine is 1 and the result is
    // 2^-0.75, about 0.59.
    if (t <= 0 || t >= 1) return 0;
    constexpr float period = 0.3f;
    return std::pow(2.0f, -10 * t) * std::sin(t * 2 * kPi / period);
}

Vector4 Sample(const TweenState& s, float progress) {
    // A punch ignores the ease and swings around `from`: with a reach of 0.5, progress 0.075 adds
    // about 0.3, and both ends add nothing.
    if (s.punch) return s.from + s.to * PunchCurve(progress);
    float e = Evaluate(s.ease, progress);
    return s.from + (s.to - s.from) * e;
}

// Applies the value at `progress` and runs the update callbacks. False if the target went.
bool Apply(TweenState& s, float progress) {
    Vector4 v = Sample(s, progress);
    if (s.write) s.write(v);
    // Checked after the write and again at the end, because the writer and the callbacks can
    // destroy the target.
    if (TargetGone(s)) return false;
    if (s.onUpdate) s.onUpdate();
    if (s.onValue) s.onValue(v);
    if (!s.updateName.empty()) {
        Value arg = ValueOf(s.valueKind, v);
        // A tween without a value kind, such as a move, calls the operation without an argument.
        CallNamed(Receiver(s), s.updateName, s.valueKind == ValueKind::None ? nullptr : &arg,
                  s.updateOrigin);
    }
    return !TargetGone(s);
}

void Complete(TweenState& s) {
    // The function runs before the named operation, and the receiver is looked up after it, since
    // the function may have destroyed that object.
    if (s.onComplete) s.onComplete();
    CallNamed(Receiver(s), s.completeName, nullptr, s.completeOrigin);
}

// One frame of a tween; `dt` in its own clock. A tween that starts on a hidden object has
// nothing to show on the way, so it goes straight to its end.
void Advance(TweenState& s, float dt, bool hidden) {
    if (!s.started) {
        s.waited += dt;
        if (s.waited < s.delay) return;
        // With a delay of 0.5 and frames of 0.2, the third frame brings waited to 0.6, so the
        // tween starts 0.1 into its run.
        dt = s.waited - s.delay;  // the part of the frame after the delay counts
        s.started = true;
        // The start value is read now and not when the tween was made, so changes during the delay
        // are taken into account.
        if (s.begin) s.begin(s);
        if (s.onStart) s.onStart();
        CallNamed(Receiver(s), s.startName, nullptr, s.startOrigin);
        // The start callbacks may have stopped the tween or destroyed its target; then not even
        // the first value is written.
        if (s.done || TargetGone(s)) return;
        // Stretching the step to the full time sends the tween into the end-of-cycle branch below,
        // so its end value and completion callbacks still happen.
        if (hidden) dt = std::max(dt, s.time);
    }
    s.elapsed += dt;
    // The time > 0 test also guards the division; a tween of zero time falls through and finishes
    // a cycle in a single step.
    if (s.time > 0 && s.elapsed < s.time) {
        float p = s.elapsed / s.time;
        Apply(s, s.forward ? p : 1 - p);
        return;
    }
    // A cycle ended.
    if (!Apply(s, s.forward ? 1.0f : 0.0f)) return;
    // Marked before the callbacks, so a completion callback already sees isRunning() as false. A
    // looping tween calls Complete at the end of each cycle.
    if (s.loop == LoopType::None) s.done = true;
    Complete(s);
    // Looked at again because a completion callback may have stopped the tween or switched its
    // looping off.
    if (s.loop == LoopType::None || s.done) {
        s.done = true;
        return;
    }
    // The overshoot carries into the next cycle: with a time of 1, an elapsed 1.2 continues from
    // 0.2, so loops do not drift with the frame rate.
    s.elapsed = s.time > 0 ? std::fmod(s.elapsed - s.time, s.time) : 0;
    if (s.loop == LoopType::PingPong) s.forward = !s.forward;
}

bool AxesOverlap(const TweenState& a, const TweenState& b) {
    for (int i = 0; i < 3; ++i)
        if (a.axes[i] && b.axes[i]) return true;
    return false;
}

// Axes that are switched off keep the object's present value, read afresh on each write, so other
// code can go on moving them.
Vector3 Masked(const Vector3& current, const Vector4& v, const bool axes[3]) {
    return {axes[0] ? v.x : current.x, axes[1] ? v.y : current.y, axes[2] ? v.z : current.z};
}

std::shared_ptr<TweenState> NewState(GameObject* object, Group group) {
    auto s = std::make_shared<TweenState>();
    s->group = group;
    s->hasTarget = object != nullptr;
    s->target = object;
    return s;
}

template <class H>
H Launch(GameObject* object, std::shared_ptr<TweenState> s) {
    // Without an object the tween belongs to the current world, whose clock then drives it.
    World& world = object ? object->world() : World::Current();
    H h;
    TweenAccess::Set(h, InstallTweens(world).Add(std::move(s)));
    return h;
}

TweenHandle TransformTween(GameObject* object, Group group, float time,
                           std::function<void(TweenState&)> begin,
                           std::function<void(TweenState&, const Vector4&)> write) {
    auto s = NewState(object, group);
    s->time = time;
    if (!object) {
        Log::Error("Tween: no object to move, scale or rotate");
        // The state is still added, so the caller gets a usable handle; being done, it never runs
        // and is dropped at the next PostUpdate.
        s->done = true;
    }
    s->begin = std::move(begin);
    TweenState* raw = s.get();  // the state owns this function, so it outlives it
    // Capturing the shared pointer here would make the state own itself and keep it from being
    // freed.
    s->write = [raw, write](const Vector4& v) { write(*raw, v); };
    return Launch<TweenHandle>(object, std::move(s));
}

Vector4 V4(const Vector3& v) {
    return {v.x, v.y, v.z, 0};
}
Vector3 V3(const Vector4& v) {
    return {v.x, v.y, v.z};
}

// Only called from begin, after PostUpdate has checked the target, so the target is used without a
// null check. The writers below do check.
Vector3 ReadPosition(TweenState& s) {
    Transform& t = s.target->transform();
    return s.local ? t.localPosition() : t.position();
}
void WritePosition(TweenState& s, const Vector4& v) {
    GameObject* o = s.target.get();
    if (!o) return;
    Transform& t = o->transform();
    if (s.local)
        t.SetLocalPosition(Masked(t.localPosition(), v, s.axes));
    else
        t.SetPosition(Masked(t.position(), v, s.axes));
}
void WriteScale(TweenState& s, const Vector4& v) {
    if (GameObject* o = s.target.get())
        o->transform().SetLocalScale(Masked(o->transform().localScale(), v, s.axes));
}
Vector3 ReadEuler(TweenState& s) {
    Transform& t = s.target->transform();
    return s.local ? t.localEulerAngles() : t.eulerAngles();
}
void WriteEuler(TweenState& s, const Vector4& v) {
    GameObject* o = s.target.get();
    if (!o) return;
    if (s.local)
        o->transform().SetLocalEulerAngles(V3(v));
    else
        o->transform().SetEulerAngles(V3(v));
}

// Unused components are zero, so interpolating them has no effect. Unpack is the reverse and has
// to list the types in the same way.
template <class T>
Vector4 Pack(const T& v) {
    if constexpr (std::is_same_v<T, float>)
        return {v, 0, 0, 0};
    else if constexpr (std::is_same_v<T, int>)
        return {static_cast<float>(v), 0, 0, 0};
    else if constexpr (std::is_same_v<T, Vector2>)
        return {v.x, v.y, 0, 0};
    else if constexpr (std::is_same_v<T, Vector3>)
        return {v.x, v.y, v.z, 0};
    else
        return {v.r, v.g, v.b, v.a};
}
template <class T>
T Unpack(const Vector4& v) {
    if constexpr (std::is_same_v<T, float>)
        return v.x;
    else if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(std::lround(v.x));
    else if constexpr (std::is_same_v<T, Vector2>)
        return {v.x, v.y};
    else if constexpr (std::is_same_v<T, Vector3>)
        return {v.x, v.y, v.z};
    else
        return Color(v.x, v.y, v.z, v.w);
}
template <class T>
constexpr ValueKind KindOf() {
    if constexpr (std::is_same_v<T, float>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<T, int>)
        return ValueKind::Int;
    else if constexpr (std::is_same_v<T, Vector2>)
        return ValueKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>)
        return ValueKind::Vector3;
    else
        return ValueKind::Color;
}

template <class T>
ValueTween<T> MakeValue(GameObject* object, const T& from, const T& to, float time) {
    // The object is optional: with one, the tween ends when the object goes and pauses while it is
    // hidden; without one, it simply runs.
    auto s = NewState(object, Group::None);
    s->valueKind = KindOf<T>();
    s->from = Pack(from);
    s->to = Pack(to);
    s->time = time;
    return Launch<ValueTween<T>>(object, std::move(s));
}

}  // namespace

bool ParseLoopType(std::string_view name, LoopType& out) {
    // Ignores case, and leaves `out` untouched when the name is unknown.
    if (SameNameIgnoringCase(name, "none"))
        out = LoopType::None;
    else if (SameNameIgnoringCase(name, "loop"))
        out = LoopType::Loop;
    else if (SameNameIgnoringCase(name, "pingPong"))
        out = LoopType::PingPong;
    else
        return false;
    return true;
}

// ---- Settings ----

#define WITH_STATE if (auto s = state_.lock())
template <class Self>
Self& TweenSettings<Self>::Time(float seconds) {
    // Each setter locks the weak pointer first, so on a handle whose tween has been freed it does
    // nothing and still returns the handle for chaining. Negative times become 0, a tween that
    // finishes in one step.
    WITH_STATE s->time = std::max(0.0f, seconds);
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Delay(float seconds) {
    WITH_STATE s->delay = std::max(0.0f, seconds);
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Ease(engine::Ease ease) {
    WITH_STATE s->ease = ease;
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Ease(std::string_view name) {
    engine::Ease e;
    if (ParseEase(name, e)) return Ease(e);
    Log::Warning(Str("Tween: unknown ease type \"", name, "\", using easeOutExpo"));
    return self();
}
template <class Self>
Self& TweenSettings<Self>::IgnoreTimeScale(bool ignore) {
    WITH_STATE s->ignoreTimeScale = ignore;
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Loop(LoopType loop) {
    WITH_STATE s->loop = loop;
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Local(bool local) {
    // Fixed once started, because begin has already read the start value in one space and writing
    // it in the other would make the object jump.
    WITH_STATE if (!s->started) s->local = local;
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnlyAxes(std::string_view axes) {
    // Letters count in either case and any order: "xZ" leaves y alone, and an empty string
    // switches all three off.
    WITH_STATE {
        for (int i = 0; i < 3; ++i)
            s->axes[i] = axes.find("xyz"[i]) != std::string_view::npos ||
                         axes.find("XYZ"[i]) != std::string_view::npos;
    }
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnStart(std::function<void()> call) {
    WITH_STATE s->onStart = std::move(call);
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnStart(std::string operation, CallSite from) {
    // The named operation is kept beside the function set by the other overload; with both set,
    // both run.
    WITH_STATE {
        s->startName = std::move(operation);
        s->startOrigin = OriginOf(from);
    }
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnComplete(std::function<void()> call) {
    WITH_STATE s->onComplete = std::move(call);
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnComplete(std::string operation, CallSite from) {
    WITH_STATE {
        s->completeName = std::move(operation);
        s->completeOrigin = OriginOf(from);
    }
    return self();
}
template <class Self>
Self& TweenSettings<Self>::OnUpdate(std::string operation, CallSite from) {
    WITH_STATE {
        s->updateName = std::move(operation);
        s->updateOrigin = OriginOf(from);
    }
    return self();
}
template <class Self>
Self& TweenSettings<Self>::CallbacksTo(GameObject* receiver) {
    // The flag is set even for a null receiver, which silences the named callbacks.
    WITH_STATE {
        s->hasReceiver = true;
        s->receiver = receiver;
    }
    return self();
}
template <class Self>
Self& TweenSettings<Self>::Name(std::string name) {
    WITH_STATE s->name = std::move(name);
    return self();
}
template <class Self>
bool TweenSettings<Self>::isRunning() const {
    auto s = state_.lock();
    // A freed state and a stopped one both read as not running; a tween still in its delay reads
    // as running.
    return s && !s->done;
}
template <class Self>
void TweenSettings<Self>::Stop() {
    // Ends the tween where it stands: the value is not moved to its end.
    WITH_STATE s->done = true;
}
#undef WITH_STATE

TweenHandle& TweenHandle::OnUpdate(std::function<void()> call) {
    if (auto s = state_.lock()) s->onUpdate = std::move(call);
    return *this;
}

template <class T>
ValueTween<T>& ValueTween<T>::OnUpdate(std::function<void(const T&)> call) {
    // The typed callback is wrapped to take the packed vector, so Apply can call it without
    // knowing T.
    if (auto s = this->state_.lock())
        s->onValue = [call = std::move(call)](const Vector4& v) { call(Unpack<T>(v)); };
    return *this;
}

// The member templates are defined in this source file, so other files can link only against the
// types listed here. A new value type also needs its branch in Pack, Unpack and KindOf.
template class TweenSettings<TweenHandle>;
template class TweenSettings<ValueTween<float>>;
template class TweenSettings<ValueTween<int>>;
template class TweenSettings<ValueTween<Vector2>>;
template class TweenSettings<ValueTween<Vector3>>;
template class TweenSettings<ValueTween<Color>>;
template class ValueTween<float>;
template class ValueTween<int>;
template class ValueTween<Vector2>;
template class ValueTween<Vector3>;
template class ValueTween<Color>;

// ---- The system ----

std::shared_ptr<TweenState> TweenSystem::Add(std::shared_ptr<TweenState> state) {
    // PostUpdate compares this to give a new tween a zero step in the frame it was made, so it
    // begins at its start value.
    state->createdFrame = world_.clock().frameCount;
    if (state->group != Group::None && state->hasTarget) {
        for (auto& other : tweens_)
            if (!other->done && other->group == state->group &&
                other->target.id() == state->target.id() && AxesOverlap(*other, *state))
                other->done = true;
    }
    tweens_.push_back(state);
    return state;
}

void TweenSystem::PostUpdate() {
    const Clock& clock = world_.clock();
    // The copy also holds each state alive while its callbacks run. Tweens added by a callback
    // wait for the next frame, while a stop is seen at once through the shared done flag.
    auto running = tweens_;  // callbacks may add or stop tweens
    for (auto& s : running) {
        if (s->done) continue;
        if (TargetGone(*s)) {
            s->done = true;
            continue;
        }
        // Hidden mid-way, a tween waits to be shown again.
        const bool hidden = s->hasTarget && !s->target->activeInHierarchy();
        // Time stands still as well, so the tween resumes where it paused. A tween still in its
        // delay goes on to Advance, which keeps counting.
        if (hidden && s->started) continue;
        float dt = clock.frameCount == s->createdFrame
                       ? 0.0f
                       : (s->ignoreTimeScale ? clock.unscaledDeltaTime : clock.deltaTime);
        Advance(*s, dt, hidden);
        if (TargetGone(*s)) s->done = true;
    }
    // Removal waits until the loop is over and takes in whatever callbacks stopped on the way.
    std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->done; });
}

std::size_t TweenSystem::CountOn(const GameObject* object) const {
    std::size_t n = 0;
    for (auto& s : tweens_)
        if (!s->done && s->hasTarget && s->target.get() == object) ++n;
    return n;
}

void TweenSystem::StopOn(const GameObject* object, std::string_view name) {
    // An empty name matches every tween on the object. States are only marked, which lets
    // callbacks call this while PostUpdate is running.
    for (auto& s : tweens_)
        if (s->hasTarget && s->target.get() == object && (name.empty() || s->name == name))
            s->done = true;
}

void TweenSystem::StopAll() {
    for (auto& s : tweens_)
        s->done = true;
}

void RegisterTweenTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::pair<std::string, int>> eases;
        // Names come from the same table ParseEase reads, so reflection and parsing accept the
        // same spellings.
        for (int i = 0; i < kEaseCount; ++i)
            eases.emplace_back(EaseName(static_cast<engine::Ease>(i)), i);
        Enum<engine::Ease>("Ease", std::move(eases));
        Enum<LoopType>("LoopType", {{"none", 0}, {"loop", 1}, {"pingPong", 2}});
    });
}

TweenSystem& InstallTweens(World& world) {
    // Calling this repeatedly for one world returns the same system, so each Launch can go through
    // it.
    if (auto* existing = world.GetSystem<TweenSystem>()) return *existing;
    return *world.AddSystem(std::make_unique<TweenSystem>(world));
}

// ---- Tweens ----

namespace Tween {

TweenHandle MoveTo(GameObject* object, const Vector3& position, float time) {
    return TransformTween(
        object, Group::Move, time,
        [position](TweenState& s) {
            s.from = V4(ReadPosition(s));
            s.to = V4(position);
        },
        WritePosition);
}

TweenHandle MoveBy(GameObject* object, const Vector3& offset, float time) {
    return TransformTween(
        object, Group::Move, time,
        [offset](TweenState& s) {
            // The end is fixed from the position at the start of the tween, so an object that
            // moved during the delay still travels the full offset.
            s.from = V4(ReadPosition(s));
            s.to = s.from + V4(offset);
        },
        WritePosition);
}

TweenHandle ScaleTo(GameObject* object, const Vector3& scale, float time) {
    return TransformTween(
        object, Group::Scale, time,
        [scale](TweenState& s) {
            s.from = V4(s.target->transform().localScale());
            s.to = V4(scale);
        },
        WriteScale);
}

TweenHandle ScaleBy(GameObject* object, const Vector3& factor, float time) {
    return TransformTween(
        object, Group::Scale, time,
        [factor](TweenState& s) {
            s.from = V4(s.target->transform().localScale());
            // Multiplies the scale found at the start, so repeated calls build on each other.
            s.to = V4(V3(s.from) * factor);
        },
        WriteScale);
}

TweenHandle RotateTo(GameObject* object, const Vector3& eulerDegrees, float time) {
    return TransformTween(
        object, Group::Rotate, time,
        [eulerDegrees](TweenState& s) {
            Vector3 from = ReadEuler(s);
            Vector3 to;
            // The end is stored as the start plus the difference from DeltaAngle, so the straight
            // interpolation in Sample covers that difference and not the raw gap between the two
            // angles.
            for (int i = 0; i < 3; ++i)
                to[i] = from[i] + DeltaAngle(from[i], eulerDegrees[i]);
            s.from = V4(from);
            s.to = V4(to);
        },
        WriteEuler);
}

TweenHandle RotateBy(GameObject* object, const Vector3& eulerDegrees, float time) {
    return TransformTween(
        object, Group::Rotate, time,
        [eulerDegrees](TweenState& s) {
            s.from = V4(ReadEuler(s));
            // The offset is added whole, so 720 degrees turns the object twice.
            s.to = s.from + V4(eulerDegrees);
        },
        WriteEuler);
}

TweenHandle PunchScale(GameObject* object, const Vector3& amount, float time) {
    TweenHandle h = TransformTween(
        object, Group::Scale, time,
        [amount](TweenState& s) {
            s.from = V4(s.target->transform().localScale());
            s.to = V4(amount);  // the punch's reach, not an end value
        },
        WriteScale);
    // Punches follow their own curve.
    if (auto s = TweenAccess::Get(h)) s->punch = true;
    return h;
}

ValueTween<float> Value(GameObject* object, float from, float to, float time) {
    return MakeValue(object, from, to, time);
}
ValueTween<int> Value(GameObject* object, int from, int to, float time) {
    return MakeValue(object, from, to, time);
}
ValueTween<Vector2> Value(GameObject* object, const Vector2& from, const Vector2& to, float time) {
    return MakeValue(object, from, to, time);
}
ValueTween<Vector3> Value(GameObject* object, const Vector3& from, const Vector3& to, float time) {
    return MakeValue(object, from, to, time);
}
ValueTween<Color> Value(GameObject* object, const Color& from, const Color& to, float time) {
    return MakeValue(object, from, to, time);
}

ValueTween<Color> ColorTo(GameObject* object, const Color& color, float time,
                          std::function<Color()> read, std::function<void(const Color&)> write) {
    // The target colour stands in as the start until begin reads the real one; without a reader it
    // remains, and the colour is constant.
    ValueTween<Color> h = MakeValue(object, color, color, time);
    if (auto s = TweenAccess::Get(h)) {
        s->begin = [read](TweenState& st) {
            if (read) st.from = Pack(read());
        };
        // Added beside onValue, which stays free for the caller's own OnUpdate.
        s->write = [write](const Vector4& v) {
            if (write) write(Unpack<Color>(v));
        };
    }
    return h;
}

ValueTween<Color> ColorTo(GameObject* object, const Color& color, float time) {
    Color probe;
    // Probed up front, so an object without a colour gives a warning and a handle that is already
    // stopped, and nothing is written to it.
    if (!object || !Animated::GetColor(*object, probe)) {
        Log::Warning(Str("Tween::ColorTo: ", object ? object->name : std::string("(none)"),
                         " has no colour"));
        ValueTween<Color> h = MakeValue(object, color, color, 0);
        h.Stop();
        return h;
    }
    // The callbacks hold a Ref and look the object up on each call, since it may be destroyed
    // before the tween ends.
    Ref<GameObject> ref(object);
    return ColorTo(
        object, color, time,
        [ref]() {
            Color c;
            if (GameObject* o = ref.get()) Animated::GetColor(*o, c);
            return c;
        },
        [ref](const Color& c) {
            if (GameObject* o = ref.get()) Animated::SetColor(*o, c);
        });
}

void Stop(GameObject* object, std::string_view name) {
    if (!object) return;
    // Looks for the system without installing one: a world that has none has no tweens to stop.
    // Count does the same and answers 0.
    if (auto* system = object->world().GetSystem<TweenSystem>()) system->StopOn(object, name);
}

std::size_t Count(GameObject* object) {
    if (!object) return 0;
    auto* system = object->world().GetSystem<TweenSystem>();
    return system ? system->CountOn(object) : 0;
}

}  // namespace Tween
}  // namespace engine
