/*
 * Plays keyframe clips on game objects in two ways. An Animation keeps a list of named states,
 * each with its own time, and plays them by name; an Animator is in one state of a controller at a
 * time and moves between states when conditions on its parameters hold. Controllers are parsed
 * here from YAML, and a broken file gives null and one located problem. Both components join the
 * world's AnimationSystem while enabled, and its PostUpdate steps them: time moves on, the pose is
 * sampled, clip events fire, and an Animator then looks for a transition. Setup is lazy, so most
 * entry points first make sure that the states or the controller are ready.
 */
#include "engine/anim/animation.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/anim/file_error.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/data/record_file.h"

namespace engine {

// ---- Animation ----

void Animation::EnsureStates() {
    // The list is built once, so a change to clip or clips after that adds no state; AddClip does.
    // AddClip itself does not come through here, so a clip added before the first build is
    // replaced if a serialized one has the same name.
    if (statesBuilt_) return;
    statesBuilt_ = true;
    auto add = [this](const Asset<AnimationClip>& a) {
        if (a) AddClip(a.ptr);
    };
    // The default clip goes first. If clips lists it again, AddClip finds the name and replaces
    // the clip in place, so there is still one state.
    add(clip);
    for (const auto& c : clips)
        add(c);
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, std::string name) {
    if (!c) return;
    if (name.empty()) name = c->name;
    // State names are unique. Replacing the clip keeps the state's time, its enabled flag and any
    // pointer GetState has handed out; SampleState sees that the clip differs and binds again.
    for (auto& s : states_)
        if (s->name == name) {
            s->clip = std::move(c);
            return;
        }
    // Each state has its own allocation, so pointers to it stay valid when the vector grows, as it
    // may when an event adds clips during Step.
    auto s = std::make_unique<AnimationState>();
    s->name = std::move(name);
    s->clip = std::move(c);
    states_.push_back(std::move(s));
}

const std::vector<std::unique_ptr<AnimationState>>& Animation::states() {
    EnsureStates();
    return states_;
}

AnimationState* Animation::GetState(std::string_view name) {
    EnsureStates();
    for (auto& s : states_)
        if (s->name == name) return s.get();
    return nullptr;
}

bool Animation::Play(std::string name) {
    AnimationState* target = GetState(name);
    if (!target) {
        Log::Warning(Str("Animation::Play: no clip \"", name, "\" on ", gameObject()->name));
        return false;
    }
    // The other states stop and rewind, but the target's time is left alone: playing a clip that
    // is already playing lets it run on instead of restarting it.
    for (auto& s : states_)
        if (s.get() != target && s->enabled) {
            s->enabled = false;
            s->time = 0;
        }
    // Only a state that was off counts as fresh; Step passes the flag to FireEvents with the next
    // forward step and clears it.
    if (!target->enabled) target->fresh_ = true;
    target->enabled = true;
    return true;
}

bool Animation::Play() {
    if (!clip) {
        Log::Warning(Str("Animation::Play: ", gameObject()->name, " has no default clip"));
        return false;
    }
    // The default clip is looked up by its name, so if AddClip has put another clip under that
    // name, the other one plays.
    EnsureStates();
    return Play(clip->name);
}

void Animation::Stop() {
    EnsureStates();
    // Nothing is sampled here, so the object keeps the pose it was last given.
    for (auto& s : states_) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Stop(std::string name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Rewind() {
    EnsureStates();
    // Enabled flags stay as they are: a playing state goes on from 0, and the pose follows at the
    // next Step or Sample.
    for (auto& s : states_) {
        s->time = 0;
        s->fresh_ = true;
    }
}

void Animation::Rewind(std::string name) {
    if (AnimationState* s = GetState(name)) {
        s->time = 0;
        s->fresh_ = true;
    }
}

bool Animation::IsPlaying(std::string name) const {
    // Being const, this cannot build the states. Before they are built nothing can be playing, so
    // false is the right answer.
    for (auto& s : states_)
        if (s->name == name) return s->enabled;
    return false;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](auto& s) { return s->enabled; });
}

void Animation::SampleState(AnimationState& s, float time) {
    if (!s.clip) return;
    // Binding is done again only when the object or the clip has changed, so repeated samples
    // reuse it.
    if (!s.binding_.boundTo(*gameObject(), s.clip.get())) s.binding_.Bind(*gameObject(), s.clip);
    s.binding_.Sample(time);
}

void Animation::Sample() {
    EnsureStates();
    // Applies the enabled states at their present times, in list order, without moving time or
    // firing events.
    for (auto& s : states_)
        if (s->enabled) {
            WrapMode w = s->effectiveWrap() == WrapMode::Default ? wrapMode : s->effectiveWrap();
            SampleState(*s, WrapTime(s->time, s->length(), w));
        }
}

bool Animation::SampleAt(std::string name, float time) {
    AnimationState* s = GetState(name);
    if (!s) {
        Log::Warning(Str("Animation::SampleAt: no clip \"", name, "\" on ", gameObject()->name));
        return false;
    }
    // The given time is wrapped like a playing one, but the state's own time and enabled flag are
    // untouched, so a clip that is playing carries on from where it was at the next Step.
    WrapMode w = s->effectiveWrap() == WrapMode::Default ? wrapMode : s->effectiveWrap();
    SampleState(*s, WrapTime(time, s->length(), w));
    return true;
}

void Animation::Step(float dt) {
    EnsureStates();
    // By index: an event may add clips.
    for (std::size_t i = 0; i < states_.size(); ++i) {
        AnimationState* s = states_[i].get();
        if (!s->enabled) continue;
        // The unwrapped times before and after the step are what FireEvents gets.
        const float before = s->time;
        s->time += dt * s->speed;
        // The first mode that is not Default wins: the state's, then the component's, then the
        // clip's, and Once if there is none. With a Default state, a Loop component and a Once
        // clip, the clip loops.
        WrapMode w = s->wrapMode != WrapMode::Default ? s->wrapMode
                     : wrapMode != WrapMode::Default  ? wrapMode
                     : s->clip                        ? s->clip->wrapMode
                                                      : WrapMode::Once;
        const float length = s->length();
        // With a length of 1, time 0.95 and a step of 0.1, time becomes 1.05 and a Once clip ends,
        // sampled at exactly 1. Played backwards from 0.05 it reaches -0.05 and ends at pose 0.
        const bool ends = w == WrapMode::Once && (s->time >= length || s->time < 0);
        // Shown at its last pose, then stopped and rewound.
        SampleState(*s, ends ? (s->speed >= 0 ? length : 0) : WrapTime(s->time, length, w));
        // The end time is saved before the rewind, since the events need it. The state is stopped
        // before they fire, so a handler that plays the same clip again is not undone afterwards.
        const float after = s->time;
        if (ends) {
            s->enabled = false;
            s->time = 0;
        }
        // Events only going forward; a clip played backwards is a pose, not a timeline.
        if (s->clip && s->speed > 0) {
            // Cleared before the events fire, so that a Play or Rewind made by a handler can set
            // it again for the next step.
            const bool fresh = s->fresh_;
            s->fresh_ = false;
            auto keep = s->clip;  // an event may replace the clip
            keep->FireEvents(*gameObject(), before, after, w, fresh);
        }
    }
}

void Animation::Awake() {
    EnsureStates();
}

void Animation::OnEnable() {
    InstallAnimation(gameObject()->world()).Add(this);
    // Runs at every enable, not just the first. States keep their time while disabled, so a
    // default clip that was still playing resumes where it was, and any other playing state is
    // stopped.
    if (playAutomatically && clip) Play();
}

void Animation::OnDisable() {
    // Looks the system up instead of installing it, so disabling a component never creates one.
    if (auto* system = gameObject()->world().GetSystem<AnimationSystem>()) system->Remove(this);
}

// ---- Animator controller files ----

namespace {

using anim::Fail;

bool ParseParameterType(const std::string& s, AnimatorParameterType& out) {
    if (s == "bool")
        out = AnimatorParameterType::Bool;
    else if (s == "trigger")
        out = AnimatorParameterType::Trigger;
    else if (s == "int")
        out = AnimatorParameterType::Int;
    else if (s == "float")
        out = AnimatorParameterType::Float;
    else
        return false;
    return true;
}

float ReadDefault(const std::string& file, const YAML::Node& n) {
    // Also reads a state's speed and a transition's exitTime, so true and false mean 1 and 0 there
    // too.
    if (n.Scalar() == "true") return 1;
    if (n.Scalar() == "false") return 0;
    try {
        return n.as<float>();
    } catch (const YAML::Exception&) {
        // Fail leaves by throwing, which is why no value is returned here; Parse catches it and
        // turns it into the reported problem.
        Fail(file, n, "a default is a number, true or false");
    }
}

std::string Trim(std::string_view s) {
    // isspace is undefined for negative values, which a plain char can hold for non-ASCII text,
    // hence the cast.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// "locked", "!locked", "speed > 0.5", "count == 3", "count != 3", "speed < 1".
AnimatorCondition ReadCondition(const std::string& file, const YAML::Node& n,
                                const AnimatorController& c) {
    using Op = AnimatorCondition::Op;
    if (!n.IsScalar()) Fail(file, n, "a condition is text such as \"locked\" or \"speed > 0.5\"");
    const std::string text = n.Scalar();
    AnimatorCondition out;
    // Tried in this order, not by place in the text. There is no >=: "speed >= 1" matches ">" and
    // leaves "= 1", which is refused as a number.
    static constexpr std::pair<const char*, Op> kOps[] = {
        {"==", Op::Equals}, {"!=", Op::NotEqual}, {">", Op::Greater}, {"<", Op::Less}};
    std::size_t at = std::string::npos;
    for (const auto& [symbol, op] : kOps) {
        at = text.find(symbol);
        if (at == std::string::npos) continue;
        out.parameter = Trim(std::string_view(text).substr(0, at));
        out.op = op;
        std::string number =
            Trim(std::string_view(text).substr(at + std::string_view(symbol).size()));
        try {
            std::size_t used = 0;
            out.threshold = std::stof(number, &used);
            // stof stops at the first character it cannot use: for "0.5x" it uses 3 of 4, and the
            // throw sends that to the same error as text with no number at all.
            if (used != number.size()) throw std::invalid_argument("trailing");
        } catch (const std::exception&) {
            Fail(file, n, "\"" + number + "\" is not a number");
        }
        break;
    }
    // No operator was found, as a match leaves the loop with its position still in at. "!locked"
    // becomes IfNot on "locked", and spaces after the ! are dropped.
    if (at == std::string::npos) {
        std::string name = Trim(text);
        out.op = Op::If;
        if (!name.empty() && name[0] == '!') {
            out.op = Op::IfNot;
            name = Trim(std::string_view(name).substr(1));
        }
        out.parameter = name;
    }
    // The parameters must be in the controller by now, so Parse reads them before the transitions.
    const AnimatorParameterInfo* p = c.FindParameter(out.parameter);
    if (!p) Fail(file, n, "no parameter \"" + out.parameter + "\"");
    const bool flag =
        p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger;
    // Bools and triggers go only with If and IfNot, numbers only with comparisons: "locked > 1"
    // and a bare "speed" are both refused.
    if (flag != (out.op == Op::If || out.op == Op::IfNot))
        Fail(file, n,
             flag ? "\"" + out.parameter + "\" is a flag: write it alone or with !"
                  : "\"" + out.parameter + "\" is a number: compare it with > < == !=");
    return out;
}
}  // namespace

// The pointer leads into the states vector, so it holds only while that vector is unchanged and
// the controller is alive. Animator keeps such a pointer for its current state.
const AnimatorStateInfo* AnimatorController::FindState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimatorParameterInfo* AnimatorController::FindParameter(std::string_view name) const {
    for (const auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              const std::string& file,
                                                              LoadError& problem) {
    // The first problem ends the parse: it is thrown from wherever it is found, the half-built
    // controller is dropped and null is returned.
    try {
        YAML::Node root = YAML::Load(std::string(text));
        if (!root.IsMap()) Fail(file, root, "a controller file is a map with states");
        // Keys are checked first, so a misspelt section is reported instead of being silently
        // ignored.
        for (const auto& kv : root) {
            const std::string key = kv.first.Scalar();
            if (key != "parameters" && key != "states" && key != "transitions" && key != "start")
                Fail(file, kv.first, "unknown controller key \"" + key + "\"");
        }
        auto c = std::make_shared<AnimatorController>();
        if (YAML::Node params = root["parameters"]) {
            if (!params.IsMap()) Fail(file, params, "parameters is a map of name: type");
            for (const auto& kv : params) {
                AnimatorParameterInfo p;
                p.name = kv.first.Scalar();
                const YAML::Node& v = kv.second;
                // Both forms are accepted: "locked: bool", or a map with type and an optional
                // default.
                std::string type = v.IsMap() ? v["type"].Scalar() : v.Scalar();
                if (!ParseParameterType(type, p.type))
                    Fail(file, v, "a parameter is bool, trigger, int or float");
                if (v.IsMap() && v["default"]) p.defaultValue = ReadDefault(file, v["default"]);
                if (c->FindParameter(p.name))
                    Fail(file, kv.first, "parameter \"" + p.name + "\" twice");
                c->parameters.push_back(p);
            }
        }
        YAML::Node states = root["states"];
        if (!states || !states.IsSequence() || states.size() == 0)
            Fail(file, root, "states is a list of at least one state");
        for (const auto& s : states) {
            AnimatorStateInfo info;
            if (s.IsScalar()) {
                info.name = s.Scalar();
            } else if (s.IsMap()) {
                for (const auto& kv : s) {
                    const std::string key = kv.first.Scalar();
                    if (key == "name") {
                        info.name = kv.second.Scalar();
                    } else if (key == "clip") {
                        std::string clipError;
                        Asset<AnimationClip> a =
                            LoadAsset<AnimationClip>(kv.second.Scalar(), clipError);
                        // A clip that cannot be loaded fails the whole controller, reported at the
                        // clip's place in this file.
                        if (!a) Fail(file, kv.second, clipError);
                        info.clip = a.ptr;
                    } else if (key == "speed") {
                        info.speed = ReadDefault(file, kv.second);
                    } else {
                        Fail(file, kv.first, "unknown state key \"" + key + "\"");
                    }
                }
            } else {
                Fail(file, s, "a state is a name or a map with name, clip and speed");
            }
            // "any" is kept back because a transition's from uses it to mean every state.
            if (info.name.empty() || info.name == "any")
                Fail(file, s, "a state needs a name (not \"any\")");
            if (c->FindState(info.name)) Fail(file, s, "state \"" + info.name + "\" twice");
            c->states.push_back(std::move(info));
        }
        // The first state listed is where the controller starts unless start names another; the
        // list was checked above not to be empty.
        c->defaultState = c->states.front().name;
        if (YAML::Node start = root["start"]) {
            if (!c->FindState(start.Scalar()))
                Fail(file, start, "no state \"" + start.Scalar() + "\"");
            c->defaultState = start.Scalar();
        }
        // Read last, so that from, to and the conditions can be checked against known states and
        // parameters. File order is kept and matters: Animator::Transition takes the first one
        // that fits.
        if (YAML::Node transitions = root["transitions"]) {
            if (!transitions.IsSequence()) Fail(file, transitions, "transitions is a list");
            for (const auto& t : transitions) {
                if (!t.IsMap()) Fail(file, t, "a transition is a map with from, to and when");
                AnimatorTransition tr;
                for (const auto& kv : t) {
                    const std::string key = kv.first.Scalar();
                    const YAML::Node& v = kv.second;
                    if (key == "from") {
                        tr.from = v.Scalar();
                        if (tr.from != "any" && !c->FindState(tr.from))
                            Fail(file, v, "no state \"" + tr.from + "\"");
                    } else if (key == "to") {
                        tr.to = v.Scalar();
                        if (!c->FindState(tr.to)) Fail(file, v, "no state \"" + tr.to + "\"");
                    } else if (key == "when") {
                        if (v.IsScalar())
                            tr.conditions.push_back(ReadCondition(file, v, *c));
                        else if (v.IsSequence())
                            for (const auto& cond : v)
                                tr.conditions.push_back(ReadCondition(file, cond, *c));
                        else
                            Fail(file, v, "when is a condition or a list of them");
                    } else if (key == "exitTime") {
                        // Counted in clip lengths: 0.5 is halfway through, 1 is after one full
                        // pass. A negative value means no exit time.
                        tr.exitTime = ReadDefault(file, v);
                    } else {
                        Fail(file, kv.first, "unknown transition key \"" + key + "\"");
                    }
                }
                if (tr.from.empty() || tr.to.empty())
                    Fail(file, t, "a transition needs from and to");
                // With neither, the transition would fire on the first step in its source state.
                if (tr.conditions.empty() && tr.exitTime < 0)
                    Fail(file, t, "a transition needs a condition (when) or an exitTime");
                c->transitions.push_back(std::move(tr));
            }
        }
        return c;
    } catch (const anim::FileError& e) {
        problem = e.error;
    } catch (const YAML::Exception& e) {
        // Errors raised by the YAML library itself, such as bad syntax, are given the same form as
        // our own, with their position.
        problem = {yaml::MarkOf(e.mark, file), e.msg};
    }
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              const std::string& file,
                                                              std::string& error) {
    LoadError problem;
    auto parsed = Parse(text, file, problem);
    if (!parsed) error = problem.ToString();
    return parsed;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& path,
                                                             std::string& error) {
    std::string text;
    if (!ReadAnimationFile(path, "animator controller", text, error)) return nullptr;
    return Parse(text, path, error);
}

// ---- Animator ----

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    controller = {std::move(c), {}};
    // Forces a full reset even when the same controller is set again: parameters return to their
    // defaults and the start state is entered.
    ready_ = false;
    EnsureReady();
}

void Animator::EnsureReady() {
    // The comparison also catches a controller field that was assigned directly. live_ shares
    // ownership of the controller in use, so currentInfo_ does not dangle when the field changes.
    if (ready_ && live_ == controller.ptr) return;
    // Marked ready before Enter below, which samples a pose; a call that comes back here from that
    // returns at once instead of resetting again.
    ready_ = true;
    live_ = controller.ptr;
    params_.clear();
    current_.clear();
    currentInfo_ = nullptr;
    if (!live_) return;
    for (const auto& p : live_->parameters)
        params_.push_back({p.name, p.type, p.defaultValue});
    if (const AnimatorStateInfo* s = live_->FindState(live_->defaultState)) Enter(*s);
}

Animator::Param* Animator::Find(const std::string& name, const char* operation) {
    EnsureReady();
    for (auto& p : params_)
        if (p.name == name) return &p;
    // The setters warn about an unknown name. The object may be null, since parameters can be set
    // before the component is attached.
    Log::Warning(Str("Animator::", operation, ": no parameter \"", name, "\" on ",
                     gameObject() ? gameObject()->name : std::string("(none)")));
    return nullptr;
}

const Animator::Param* Animator::Find(const std::string& name) const {
    // The reading lookup neither prepares the controller nor warns, so until EnsureReady has run
    // the getters give 0 or false.
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::SetBool(std::string name, bool value) {
    // Every parameter is stored as a float whatever its type: flags as 0 or 1, whole numbers as
    // their value.
    if (Param* p = Find(name, "SetBool")) p->value = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string name) const {
    const Param* p = Find(name);
    return p && p->value != 0;
}
void Animator::SetInteger(std::string name, int value) {
    if (Param* p = Find(name, "SetInteger")) p->value = static_cast<float>(value);
}
int Animator::GetInteger(std::string name) const {
    const Param* p = Find(name);
    return p ? static_cast<int>(std::lround(p->value)) : 0;
}
void Animator::SetFloat(std::string name, float value) {
    // Int parameters are rounded, so that exact comparisons work: 2.6 is stored as 3 and "count ==
    // 3" holds.
    if (Param* p = Find(name, "SetFloat"))
        p->value = p->type == AnimatorParameterType::Int ? std::round(value) : value;
}
float Animator::GetFloat(std::string name) const {
    const Param* p = Find(name);
    return p ? p->value : 0;
}
void Animator::SetTrigger(std::string name) {
    // Stays set over any number of frames until a transition that tests it is taken or
    // ResetTrigger clears it.
    if (Param* p = Find(name, "SetTrigger")) p->value = 1;
}
void Animator::ResetTrigger(std::string name) {
    if (Param* p = Find(name, "ResetTrigger")) p->value = 0;
}

bool Animator::Play(std::string state) {
    EnsureReady();
    const AnimatorStateInfo* s = live_ ? live_->FindState(state) : nullptr;
    if (!s) {
        Log::Warning(Str("Animator::Play: no state \"", state, "\" on ", gameObject()->name));
        return false;
    }
    // Ignores transitions and leaves triggers set. Playing the current state restarts it from 0.
    Enter(*s);
    return true;
}

float Animator::normalizedTime() const {
    // Not wrapped: 2.5 seconds into a looping clip of 1 second gives 2.5. Without a clip, or with
    // one of zero length, it is 0, so an exitTime above 0 is not reached in such a state.
    float length = currentInfo_ && currentInfo_->clip ? currentInfo_->clip->length : 0;
    return length > 0 ? stateTime_ / length : 0;
}

// The state must belong to live_, because its address is kept. The first pose is applied at once,
// without waiting for the next step.
void Animator::Enter(const AnimatorStateInfo& state) {
    current_ = state.name;
    currentInfo_ = &state;
    stateTime_ = 0;
    fresh_ = true;
    SampleCurrent();
}

bool Animator::Holds(const AnimatorCondition& c) const {
    using Op = AnimatorCondition::Op;
    const Param* p = Find(c.parameter);
    // An undeclared parameter fails the condition, even a negated one.
    if (!p) return false;
    switch (c.op) {
        case Op::If:
            return p->value != 0;
        case Op::IfNot:
            return p->value == 0;
        case Op::Greater:
            return p->value > c.threshold;
        case Op::Less:
            return p->value < c.threshold;
        case Op::Equals:
            return p->value == c.threshold;
        case Op::NotEqual:
            return p->value != c.threshold;
    }
    return false;
}

void Animator::Transition() {
    if (!live_ || !currentInfo_) return;
    for (const AnimatorTransition& t : live_->transitions) {
        // A transition that names its own state in both from and to is allowed and does restart
        // it.
        const bool fromHere = t.from == current_;
        // An any-state transition never restarts the state it leads to.
        if (!fromHere && !(t.from == "any" && t.to != current_)) continue;
        // Time keeps counting over loops, so an exitTime of 1.5 on a clip of 2 seconds opens at 3
        // seconds and stays open while the state moves forward.
        if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
        // An empty list holds, which lets a transition with only an exitTime through.
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [this](const AnimatorCondition& c) { return Holds(c); }))
            continue;
        // Triggers are used up only once the whole transition is accepted; one that fails on
        // another condition leaves them set for later.
        for (const AnimatorCondition& c : t.conditions)
            for (auto& p : params_)
                if (p.name == c.parameter && p.type == AnimatorParameterType::Trigger) p.value = 0;
        if (const AnimatorStateInfo* to = live_->FindState(t.to)) Enter(*to);
        return;  // one transition a frame, so a cycle of them cannot spin
    }
}

void Animator::SampleCurrent() {
    // A state may have no clip, and the controller may be set before the component has an object;
    // there is then nothing to pose.
    if (!currentInfo_ || !currentInfo_->clip || !gameObject()) return;
    const AnimationClip& clip = *currentInfo_->clip;
    if (!binding_.boundTo(*gameObject(), &clip)) binding_.Bind(*gameObject(), currentInfo_->clip);
    // A state holds its clip's last pose unless the clip loops.
    WrapMode w = clip.wrapMode == WrapMode::Loop || clip.wrapMode == WrapMode::PingPong
                     ? clip.wrapMode
                     : WrapMode::ClampForever;
    binding_.Sample(WrapTime(stateTime_, clip.length, w));
}

void Animator::Step(float dt) {
    EnsureReady();
    if (!currentInfo_) return;
    const float before = stateTime_;
    // Both speeds multiply: a step of 0.02 with the animator at 2 and the state at 0.5 moves time
    // by 0.02.
    stateTime_ += dt * speed * currentInfo_->speed;
    // The pose of the state being left is shown up to its last moment.
    SampleCurrent();
    // Events need time to have moved forward, so a paused or backwards state fires none. The local
    // copy of the pointer keeps the clip alive if a handler swaps the controller.
    if (auto clip = currentInfo_->clip; clip && stateTime_ > before) {
        const bool fresh = fresh_;
        fresh_ = false;
        WrapMode w = clip->wrapMode == WrapMode::Loop || clip->wrapMode == WrapMode::PingPong
                         ? clip->wrapMode
                         : WrapMode::ClampForever;
        // Copied by value, because a handler that calls Play overwrites current_. If the state has
        // changed, this step is over and the new state waits for the next one.
        const std::string state = current_;
        clip->FireEvents(*gameObject(), before, stateTime_, w, fresh);
        if (current_ != state || !currentInfo_) return;  // an event moved it on
    }
    // Comes after the events, so a trigger set by a handler can cause a transition in this same
    // step.
    Transition();
}

void Animator::Awake() {
    EnsureReady();
}

void Animator::OnEnable() {
    InstallAnimation(gameObject()->world()).Add(this);
}

void Animator::OnDisable() {
    if (auto* system = gameObject()->world().GetSystem<AnimationSystem>()) system->Remove(this);
}

// ---- The system ----

void AnimationSystem::Add(Component* c) {
    // A component is listed once however often it is added; twice in the list would step it twice
    // a frame.
    for (auto& r : live_)
        if (r.get() == c) return;
    live_.emplace_back(c);
}

void AnimationSystem::Remove(Component* c) {
    // Drops references to destroyed components along the way.
    std::erase_if(live_, [c](const Ref<Component>& r) { return r.get() == c || !r; });
}

void AnimationSystem::PostUpdate() {
    const Clock& clock = world_.clock();
    auto running = live_;  // a sampled "active" curve may enable or disable components
    for (auto& r : running) {
        Component* c = r.get();
        // The copy can still hold components that were destroyed or disabled earlier in this walk.
        // One enabled during it is stepped from the next PostUpdate.
        if (!c || !c->isActiveAndEnabled()) continue;
        // Unscaled time keeps an animation running when the time scale is 0, as for a menu over a
        // paused game.
        if (auto* a = dynamic_cast<Animation*>(c))
            a->Step(a->ignoreTimeScale ? clock.unscaledDeltaTime : clock.deltaTime);
        else if (auto* m = dynamic_cast<Animator*>(c))
            m->Step(m->ignoreTimeScale ? clock.unscaledDeltaTime : clock.deltaTime);
    }
    std::erase_if(live_, [](const Ref<Component>& r) { return !r; });
}

AnimationSystem& InstallAnimation(World& world) {
    // One system per world, owned by the world; later calls return the same one.
    if (auto* existing = world.GetSystem<AnimationSystem>()) return *existing;
    return *world.AddSystem(std::make_unique<AnimationSystem>(world));
}

// ---- Registration ----

void RegisterAnimTypes() {
    static std::once_flag once;
    // Repeated calls do nothing, so callers need not track whether the types are registered.
    std::call_once(once, [] {
        RegisterCoreTypes();
        Enum<WrapMode>(
            "WrapMode",
            {{"default", 0}, {"once", 1}, {"loop", 2}, {"pingPong", 3}, {"clampForever", 4}});
        RegisterAssetType<AnimationClip>("AnimationClip",
                                         [](const std::string& path, std::string& error) {
                                             return AnimationClip::Load(path, error);
                                         });
        RegisterAssetType<AnimatorController>("AnimatorController",
                                              [](const std::string& path, std::string& error) {
                                                  return AnimatorController::Load(path, error);
                                              });
        // The asset check reads every file under anim/, controllers by their longer suffix.
        auto check = [](auto parse) {
            // Wraps either parser as a file check. An empty list means the file parsed; otherwise
            // it holds the one problem that stopped the read or the parse.
            return [parse](const std::string& path) -> std::vector<LoadError> {
                std::string full = Application::ResolveAsset(path), text, error;
                if (full.empty()) return FileProblem(path, "cannot read the file");
                if (!Application::ReadDataFile(full, text, error)) return FileProblem(full, error);
                LoadError problem;
                if (parse(text, full, problem)) return {};
                return {problem};
            };
        };
        RegisterDataFolder("anim", ".controller.yaml",
                           check([](std::string_view text, const std::string& file, LoadError& p) {
                               return AnimatorController::Parse(text, file, p) != nullptr;
                           }));
        RegisterDataFolder("anim", ".yaml",
                           check([](std::string_view text, const std::string& file, LoadError& p) {
                               return AnimationClip::Parse(text, file, p) != nullptr;
                           }));
        // The casts pick one overload for each name: "Play" takes a clip name and "PlayDefault" is
        // the form without arguments, while "Stop" and "Rewind" act on all states.
        Class<Animation, Behaviour>("Animation")
            .Field("clip", &Animation::clip)
            .Field("clips", &Animation::clips)
            .Field("playAutomatically", &Animation::playAutomatically)
            .Field("wrapMode", &Animation::wrapMode)
            .Field("ignoreTimeScale", &Animation::ignoreTimeScale)
            .Method("Play", static_cast<bool (Animation::*)(std::string)>(&Animation::Play))
            .Method("PlayDefault", static_cast<bool (Animation::*)()>(&Animation::Play))
            .Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop))
            .Method("Rewind", static_cast<void (Animation::*)()>(&Animation::Rewind))
            .Method("Sample", &Animation::Sample)
            .Method("SampleAt", &Animation::SampleAt)
            .Method("IsPlaying", &Animation::IsPlaying)
            .Method("isPlaying", &Animation::isPlaying);
        // Assigning the controller field through reflection bypasses SetController; EnsureReady
        // notices the change at the next setter, Play or Step.
        Class<Animator, Behaviour>("Animator")
            .Field("controller", &Animator::controller)
            .Field("speed", &Animator::speed)
            .Field("ignoreTimeScale", &Animator::ignoreTimeScale)
            .Method("SetBool", &Animator::SetBool)
            .Method("GetBool", &Animator::GetBool)
            .Method("SetInteger", &Animator::SetInteger)
            .Method("GetInteger", &Animator::GetInteger)
            .Method("SetFloat", &Animator::SetFloat)
            .Method("GetFloat", &Animator::GetFloat)
            .Method("SetTrigger", &Animator::SetTrigger)
            .Method("ResetTrigger", &Animator::ResetTrigger)
            .Method("Play", &Animator::Play)
            .Method("IsInState", &Animator::IsInState)
            .Method("currentState", &Animator::currentState);
    });
}

}  // namespace engine
