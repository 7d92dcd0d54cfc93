// Tweens: move, scale, rotate, punch and value tweens with named ease curves.
//
//   Tween::MoveTo(board, {0, 0, z}, 0.5f).Ease("easeInOutBack").IgnoreTimeScale();
//   Tween::Value(label, 0, 120, 2.0f).OnUpdate("onTweenUpdateCallBack")
//                                    .OnComplete("onTweenCompleteCallBack");
//   Tween::Stop(board);
//
// Defaults: easeOutExpo, no delay, the scaled game clock, no loop. A tween starts at the end of
// the frame it is made in (after its delay) and reads its start value then. It ends silently
// (no callbacks) when its object is destroyed. One that starts while its object is inactive
// jumps to its end at once (a board hidden before it slides away is simply away); one whose
// object is deactivated mid-way waits until it is active again.
// A new move, scale or rotate tween on an object replaces a running one of the same kind on
// the same axes, so a newer tween never fights an older one.
//
// Callbacks are code, or an operation name called on the callback object (the tweened object
// unless CallbacksTo says otherwise) like a message: every component with that operation gets
// it, and a name nothing answers is logged once with where it was given. Code passes a
// std::function rather than a name. Update callbacks get the current value (value tweens).
// Tweens run in the PostUpdate phase of a TweenSystem, installed on first use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType { None, Loop, PingPong };
// "none", "loop", "pingPong" (case-insensitive).
bool ParseLoopType(std::string_view name, LoopType& out);

namespace detail {
struct TweenState;
struct TweenAccess;
}  // namespace detail

// Settings shared by every kind of tween; each returns the handle so calls chain. A handle
// whose tween has ended ignores them.
template <class Self>
class TweenSettings {
  public:
    Self& Time(float seconds);
    Self& Delay(float seconds);
    Self& Ease(engine::Ease ease);
    // By name; an unknown name is logged and the default kept.
    Self& Ease(std::string_view name);
    Self& IgnoreTimeScale(bool ignore = true);
    Self& Loop(LoopType loop);
    // Move and rotate tweens: local instead of world space.
    Self& Local(bool local = true);
    // Move and scale tweens: only these axes change ("x", "xy", "yz" ...).
    Self& OnlyAxes(std::string_view axes);
    Self& OnStart(std::function<void()> call);
    Self& OnStart(std::string operation, CallSite from = {__builtin_FILE(), __builtin_LINE()});
    Self& OnComplete(std::function<void()> call);
    Self& OnComplete(std::string operation, CallSite from = {__builtin_FILE(), __builtin_LINE()});
    Self& OnUpdate(std::string operation, CallSite from = {__builtin_FILE(), __builtin_LINE()});
    // Where named callbacks go.
    Self& CallbacksTo(GameObject* receiver);
    // A name that Tween::Stop(object, name) finds.
    Self& Name(std::string name);

    bool isRunning() const;
    void Stop();

  protected:
    std::weak_ptr<detail::TweenState> state_;
    Self& self() { return static_cast<Self&>(*this); }
    friend struct detail::TweenAccess;
};

class TweenHandle : public TweenSettings<TweenHandle> {
  public:
    using TweenSettings::OnUpdate;
    TweenHandle& OnUpdate(std::function<void()> call);
};

// A value tween of T (float, int, Vector2, Vector3, Color); update callbacks get the value.
template <class T>
class ValueTween : public TweenSettings<ValueTween<T>> {
  public:
    using TweenSettings<ValueTween<T>>::OnUpdate;
    ValueTween& OnUpdate(std::function<void(const T&)> call);
};

class TweenSystem : public System {
  public:
    explicit TweenSystem(World& world) : world_(world) {}
    int order() const override { return 100; }
    void PostUpdate() override;
    std::size_t count() const { return tweens_.size(); }
    std::size_t CountOn(const GameObject* object) const;
    void StopOn(const GameObject* object, std::string_view name = {});
    void StopAll();
    World& world() const { return world_; }

    // Used by the Tween functions.
    std::shared_ptr<detail::TweenState> Add(std::shared_ptr<detail::TweenState> state);

  private:
    World& world_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
};

// Registers Ease and LoopType as enums, so components can hold them as fields and scene
// files name them ("ease: easeOutBack"). Idempotent.
void RegisterTweenTypes();

// The tween system of a world (once; later calls return the same one). The game installs it
// with the other systems; a tween started in a world without one adds it there first.
TweenSystem& InstallTweens(World& world);

namespace Tween {

TweenHandle MoveTo(GameObject* object, const Vector3& position, float time);
TweenHandle MoveBy(GameObject* object, const Vector3& offset, float time);
TweenHandle ScaleTo(GameObject* object, const Vector3& scale, float time);
// Multiplies the scale at the start, component by component.
TweenHandle ScaleBy(GameObject* object, const Vector3& factor, float time);
// Euler angles in degrees; each angle takes the short way round.
TweenHandle RotateTo(GameObject* object, const Vector3& eulerDegrees, float time);
// Adds Euler angles (whole turns included).
TweenHandle RotateBy(GameObject* object, const Vector3& eulerDegrees, float time);
// Shakes the scale by up to `amount` and settles back on the scale it had; ignores the ease.
TweenHandle PunchScale(GameObject* object, const Vector3& amount, float time);

// A value from `from` to `to`; `object` (may be null) owns it and receives named callbacks.
ValueTween<float> Value(GameObject* object, float from, float to, float time);
ValueTween<int> Value(GameObject* object, int from, int to, float time);
ValueTween<Vector2> Value(GameObject* object, const Vector2& from, const Vector2& to, float time);
ValueTween<Vector3> Value(GameObject* object, const Vector3& from, const Vector3& to, float time);
ValueTween<Color> Value(GameObject* object, const Color& from, const Color& to, float time);

// The same under the name designers know from the other kinds.
template <class T>
auto ValueTo(GameObject* object, const T& from, const T& to, float time) {
    return Value(object, from, to, time);
}

// The object's colour (sprite, renderer, text: see engine/anim/properties.h) from its current
// colour to `color`. Logs and does nothing when the object has no colour.
ValueTween<Color> ColorTo(GameObject* object, const Color& color, float time);
// Any colour, read when the tween starts and written at each step.
ValueTween<Color> ColorTo(GameObject* object, const Color& color, float time,
                          std::function<Color()> read, std::function<void(const Color&)> write);

// Stops every tween on the object (or only those of that name); no completion callbacks.
void Stop(GameObject* object, std::string_view name = {});
std::size_t Count(GameObject* object);

}  // namespace Tween
}  // namespace engine
