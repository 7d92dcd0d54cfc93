/*
 * Runs the moving parts of the results sequence: stars that pop, numbers that count up and light
 * that turns behind a star. Each counter or star starts a tween on its own object, and the tween's
 * callbacks do the rest: updates refresh the text and play a tick, completion plays the end clip
 * and tells the listeners, or starts the settling scale. The light burst has no start call; it
 * watches its star's renderer every frame, so showing or hiding the star is what drives it. Sounds
 * started here go through the shared sound manager and are skipped when there is none.
 */
#include "screens/results.h"

#include <algorithm>
#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/util.h"

namespace windshot {

using namespace engine;

namespace {
// An unset clip or a scene without a sound manager means silence, so callers need no checks of
// their own.
void PlayClip(const SoundClip& clip) {
    if (!clip) return;
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(clip);
}
}  // namespace

// The size set in the scene is kept here, before StartGlowing shrinks the object to nothing; both
// tweens take their targets from it.
void EndStarScript::Awake() {
    originalScale = transform().localScale();
}

void EndStarScript::Hide() {
    if (auto* r = GetComponent<RendererComponent>()) r->SetEnabled(false);
}

void EndStarScript::Show() {
    if (auto* r = GetComponent<RendererComponent>()) r->SetEnabled(true);
}

// Two chained tweens: 0.2 s from zero to originalScale times scalingFactor, then 0.3 s back to
// originalScale. With a scale of 1 and the default factor the star swells to 4.5 and settles at 1.
void EndStarScript::StartGlowing() {
    Show();
    if (auto* source = GetComponent<AudioSource>())
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(source);
    transform().SetLocalScale(Vector3(0));
    Tween::ScaleTo(gameObject(), originalScale * scalingFactor, 0.2f)
        .OnlyAxes("xy")
        .Ease("easeOutBounce")
        .OnComplete([this] { onGlowCompleteCallBack(); });
}

void EndStarScript::onGlowCompleteCallBack() {
    Tween::ScaleTo(gameObject(), originalScale, 0.3f)
        .OnlyAxes("xy")
        .Ease("easeOutBounce")
        .OnComplete([this] { onGlow2CompleteCallBack(); });
}

// Fills in only the references still missing, so it costs little to call before each write.
void CountingText::FindTexts() {
    if (!textMesh) textMesh = GetComponent<TextMesh>();
    if (!textComponent) textComponent = GetComponent<TextLabel>();
}

// Looks both components up afresh and writes "0" to the mesh alone. A count begun before this runs
// shows "0" until its next change of value.
void CountingText::Start() {
    textMesh = GetComponent<TextMesh>();
    if (textMesh) textMesh->text = "0";
    textComponent = GetComponent<TextLabel>();
}

void CountingText::SetText(const std::string& text) {
    FindTexts();
    if (textMesh) textMesh->text = text;
    if (textComponent) textComponent->text = text;
}

void CountingText::AddListener(GameObject* listener) {
    listeners.push_back(listener);
}

// Writes no text itself. As currentValue already equals the initial value, an update that brings
// that value is ignored, so a caller that wants the starting number on screen sets it first with
// SetText.
void CountingText::StartCounting(int initial, int target, float seconds, std::string newSuffix) {
    currentValue = initialValue = initial;
    targetValue = target;
    suffix = std::move(newSuffix);
    timeInSeconds = seconds;
    Tween::Value(gameObject(), initial, target, seconds)
        .Ease("easeOutExpo")
        .OnUpdate([this](const int& v) { onTweenUpdateCallBack(v); })
        .OnComplete([this] { onTweenCompleteCallBack(); });
}

// The tween may report the same whole number for several frames; the text and the tick follow
// changes only. Reports of 0, 3, 3, 7 from a start of 0 give two ticks, at 3 and at 7.
void CountingText::onTweenUpdateCallBack(int newValue) {
    if (newValue == currentValue) return;
    PlayClip(countingAudioClip);
    currentValue = newValue;
    SetText(std::to_string(newValue) + suffix);
}

void CountingText::onTweenCompleteCallBack() {
    PlayClip(endCountingAudioClip);
    // A copy: a listener may add listeners while it is told.
    auto targets = listeners;
    // References that no longer lead to an object are skipped. The counter passes itself along, so
    // a listener to several counters can tell which one finished.
    for (auto& l : targets)
        if (GameObject* o = l.get())
            o->SendMessage("OnCountingCompleted", static_cast<Object*>(this));
}

void TimeCountingText::StartCountingTime(float initial, float target, float seconds,
                                         std::string newSuffix, std::string newPrefix) {
    // The remembered text is cleared so that a new count can write a time equal to the last one of
    // the count before.
    timeString.clear();
    timeCurrentValue = timeInitialValue = initial;
    timeTargetValue = target;
    timeInSeconds = seconds;
    suffix = std::move(newSuffix);
    prefix = std::move(newPrefix);
    Tween::Value(gameObject(), initial, target, seconds)
        .Ease("easeOutExpo")
        .OnUpdate([this](const float& v) { onTweenFloatUpdateCallBack(v); })
        .OnComplete([this] { onTweenCompleteCallBack(); });
}

// Filters twice, by value and then by formatted text, because a float changes on nearly every
// frame while the text changes far less often. Without the second test the tick would sound for
// changes nobody can see. timeCurrentValue moves along with the text, so it holds the value at the
// last visible change.
void TimeCountingText::onTweenFloatUpdateCallBack(float newValue) {
    if (newValue == timeCurrentValue) return;
    std::string text = Util::GetTimeTextFromSeconds(newValue);
    if (text == timeString) return;
    timeString = text;
    PlayClip(countingAudioClip);
    timeCurrentValue = newValue;
    FindTexts();
    if (textMesh) textMesh->text = prefix + text + suffix;
}

void ShineBurst::LateUpdate() {
    GameObject* star = showWith.get();
    auto* starRenderer = star ? star->GetComponent<RendererComponent>() : nullptr;
    // A missing star, one without a renderer, a hidden one and one in an inactive parent count
    // alike as not shown, and the light fades out.
    const bool shown = starRenderer && starRenderer->enabled() && star->activeInHierarchy();
    // Compares with the frame before, so the sound plays once per appearance.
    if (shown && !wasShown_) PlayClip(appearSound);
    wasShown_ = shown;
    const float dt = Time::unscaledDeltaTime();
    // The share of the fade this frame covers: 0.07 s of a 0.35 s fade is 0.2, so five such frames
    // reach full light. A fade time of zero or less gives 1, a switch within one frame, and avoids
    // the division.
    const float step = fadeSeconds > 0 ? dt / fadeSeconds : 1;
    alpha = std::clamp(alpha + (shown ? step : -step), 0.0f, 1.0f);
    transform().Rotate(Vector3(0, 0, 1), degreesPerSecond * dt);
    if (auto* sprite = GetComponent<SpriteRenderer>()) {
        // alpha runs from 0 to 1 as fade progress and maxAlpha scales it for drawing: halfway with
        // the default 0.9 gives 0.45. At 0 just the sprite is switched off, so this component
        // keeps running and can fade in again.
        sprite->color.a = alpha * maxAlpha;
        sprite->SetEnabled(alpha > 0);
    }
}

void RegisterResultsTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        using E = EndStarScript;
        Class<E, Behaviour>("EndStarScript")
            .Field("originalScale", &E::originalScale)
            .Field("scalingFactor", &E::scalingFactor)
            .Method("Hide", &E::Hide)
            .Method("Show", &E::Show)
            .Method("StartGlowing", &E::StartGlowing)
            .Method("onGlowCompleteCallBack", &E::onGlowCompleteCallBack)
            .Method("onGlow2CompleteCallBack", &E::onGlow2CompleteCallBack);
        Class<ShineBurst, Behaviour>("ShineBurst")
            .Field("showWith", &ShineBurst::showWith)
            .Field("degreesPerSecond", &ShineBurst::degreesPerSecond)
            .Field("fadeSeconds", &ShineBurst::fadeSeconds)
            .Field("maxAlpha", &ShineBurst::maxAlpha)
            .Field("appearSound", &ShineBurst::appearSound)
            .Field("alpha", &ShineBurst::alpha);
        using C = CountingText;
        Class<C, Behaviour>("CountingText")
            .Field("targetValue", &C::targetValue)
            .Field("currentValue", &C::currentValue)
            .Field("initialValue", &C::initialValue)
            .Field("timeInSeconds", &C::timeInSeconds)
            .Field("textComponent", &C::textComponent)
            .Field("textMesh", &C::textMesh)
            .Field("listeners", &C::listeners)
            .Field("endCountingAudioClip", &C::endCountingAudioClip)
            .Field("countingAudioClip", &C::countingAudioClip)
            .Method("StartCounting", &C::StartCounting)
            .Method("onTweenCompleteCallBack", &C::onTweenCompleteCallBack)
            .Method("onTweenUpdateCallBack", &C::onTweenUpdateCallBack);
        using T = TimeCountingText;
        // Names CountingText as its base, which is declared just above.
        Class<T, CountingText>("TimeCountingText")
            .Field("timeTargetValue", &T::timeTargetValue)
            .Field("timeCurrentValue", &T::timeCurrentValue)
            .Field("timeInitialValue", &T::timeInitialValue)
            .Field("timeString", &T::timeString)
            .Method("StartCountingTime", &T::StartCountingTime)
            .Method("onTweenFloatUpdateCallBack", &T::onTweenFloatUpdateCallBack);
    });
}

}  // namespace windshot
