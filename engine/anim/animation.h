// Playing clips: the Animation component (clips played by name, one state per clip) and the
// Animator (a small state machine whose states play clips and whose transitions test
// parameters). Both advance in the PostUpdate phase of the AnimationSystem, which the first
// enabled component installs, on the scaled game clock unless `ignoreTimeScale` is set.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/asset.h"
#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace engine {

// The playback of one clip on an Animation.
class AnimationState {
  public:
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float time = 0;  // seconds since the clip's start; wrapped when sampled
    float speed = 1;
    bool enabled = false;  // playing: advanced and sampled each frame
    WrapMode wrapMode = WrapMode::Default;

    float length() const { return clip ? clip->length : 0; }
    WrapMode effectiveWrap() const {
        return wrapMode != WrapMode::Default || !clip ? wrapMode : clip->wrapMode;
    }
    float normalizedTime() const { return length() > 0 ? time / length() : 0; }
    void SetNormalizedTime(float t) { time = t * length(); }

  private:
    friend class Animation;
    ClipBinding binding_;
    bool fresh_ = true;  // at its start: an event at the current time is still due
};

// Names are taken by value: these operations are also called by name through reflection.
class Animation : public Behaviour {
  public:
    Asset<AnimationClip> clip;                // the default clip
    std::vector<Asset<AnimationClip>> clips;  // every clip it can play, by name
    bool playAutomatically = true;            // the default clip starts when enabled
    WrapMode wrapMode = WrapMode::Default;    // for states that do not set their own
    bool ignoreTimeScale = false;

    // Plays the state by clip name, stopping the others; a state already playing is not
    // rewound. False (logged) for an unknown name.
    bool Play(std::string name);
    bool Play();  // the default clip
    void Stop();
    void Stop(std::string name);
    // Back to time 0, playing or not.
    void Rewind();
    void Rewind(std::string name);
    bool IsPlaying(std::string name) const;
    bool isPlaying() const;
    // Writes the pose of every enabled state at its current time, now.
    void Sample();
    // Writes one clip's pose at `time` (wrapped by its mode), playing or not; playback is
    // left as it was. False (logged) for an unknown name.
    bool SampleAt(std::string name, float time);
    // nullptr for an unknown name.
    AnimationState* GetState(std::string_view name);
    const std::vector<std::unique_ptr<AnimationState>>& states();
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = {});

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // One frame; the system calls it.
    void Step(float dt);

  private:
    void EnsureStates();
    void SampleState(AnimationState& s, float time);
    std::vector<std::unique_ptr<AnimationState>> states_;
    bool statesBuilt_ = false;
};

// ---- Animator ----

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorCondition {
    enum class Op { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Op op = Op::If;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // a state name, or "any"
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold; triggers used are consumed
    float exitTime = -1;  // >= 0: only once the state's normalized time reaches it
};

struct AnimatorStateInfo {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // may be empty: a state that shows nothing
    float speed = 1;
};

struct AnimatorParameterInfo {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;
};

// A controller file under assets/anim (see docs/motion.md): parameters, states, transitions.
class AnimatorController {
  public:
    std::vector<AnimatorParameterInfo> parameters;
    std::vector<AnimatorStateInfo> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // the first state unless the file says

    const AnimatorStateInfo* FindState(std::string_view name) const;
    const AnimatorParameterInfo* FindParameter(std::string_view name) const;

    // Clips that states name are loaded through the asset cache.
    static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& file,
                                                     std::string& error);
    static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& file,
                                                     LoadError& problem);
    static std::shared_ptr<AnimatorController> Load(const std::string& path, std::string& error);
};

class Animator : public Behaviour {
  public:
    Asset<AnimatorController> controller;
    float speed = 1;
    bool ignoreTimeScale = false;

    // Parameters by name. Setting one the controller lacks is logged and ignored; a trigger
    // set as a bool (or a bool as a trigger) takes the value, so dialogs that drive the same
    // name both ways behave.
    void SetBool(std::string name, bool value);
    bool GetBool(std::string name) const;
    void SetInteger(std::string name, int value);
    int GetInteger(std::string name) const;
    void SetFloat(std::string name, float value);
    float GetFloat(std::string name) const;
    // Stays set until a transition uses it.
    void SetTrigger(std::string name);
    void ResetTrigger(std::string name);

    // Jumps to a state at its start. False (logged) for an unknown state.
    bool Play(std::string state);
    const std::string& currentState() const { return current_; }
    bool IsInState(std::string state) const { return current_ == state; }
    float stateTime() const { return stateTime_; }
    float normalizedTime() const;

    // Use a controller made in code (tests, tools).
    void SetController(std::shared_ptr<AnimatorController> c);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Step(float dt);

  private:
    struct Param {
        std::string name;
        AnimatorParameterType type;
        float value;
    };
    Param* Find(const std::string& name, const char* operation);
    const Param* Find(const std::string& name) const;
    void EnsureReady();
    void Enter(const AnimatorStateInfo& state);
    bool Holds(const AnimatorCondition& c) const;
    void Transition();
    void SampleCurrent();

    std::shared_ptr<AnimatorController> live_;
    std::vector<Param> params_;
    std::string current_;
    const AnimatorStateInfo* currentInfo_ = nullptr;
    float stateTime_ = 0;
    ClipBinding binding_;
    bool fresh_ = true;
    bool ready_ = false;
};

// Advances every enabled Animation and Animator of a world once a frame.
class AnimationSystem : public System {
  public:
    explicit AnimationSystem(World& world) : world_(world) {}
    int order() const override { return 200; }  // after tweens: a clip has the last word
    void PostUpdate() override;
    void Add(Component* c);
    void Remove(Component* c);

  private:
    World& world_;
    std::vector<Ref<Component>> live_;
};

// The animation system of a world (once; later calls return the same one). The game installs
// it with the other systems; an Animation or Animator enabled without one adds it first.
AnimationSystem& InstallAnimation(World& world);

}  // namespace engine
