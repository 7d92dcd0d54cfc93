// The pieces of the results sequence: a pop-and-settle for stars and labels, and labels that
// count up to a value with ticks.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {
class TextMesh;
class TextLabel;
}  // namespace engine

namespace windshot {

class EndStarScript : public engine::Behaviour {
  public:
    engine::Vector3 originalScale{1};
    float scalingFactor = 4.5f;

    void Awake() override;
    void Hide();
    void Show();
    // Pops up from nothing to a few times its size, then settles back.
    void StartGlowing();
    void onGlowCompleteCallBack();
    void onGlow2CompleteCallBack() {}
};

class CountingText : public engine::Behaviour {
  public:
    int targetValue = 0;
    int currentValue = 0;
    int initialValue = 0;
    float timeInSeconds = 0;
    engine::Ref<engine::TextLabel> textComponent;
    engine::Ref<engine::TextMesh> textMesh;
    std::vector<engine::Ref<engine::GameObject>> listeners;
    SoundClip endCountingAudioClip;
    SoundClip countingAudioClip;

    void Start() override;
    void SetText(const std::string& text);
    void AddListener(engine::GameObject* listener);
    virtual void StartCounting(int initial, int target, float seconds, std::string suffix);
    virtual void onTweenCompleteCallBack();
    virtual void onTweenUpdateCallBack(int newValue);

  protected:
    std::string suffix;
    std::string prefix;
    // Finds the text components when counting starts before the first frame.
    void FindTexts();
};

class TimeCountingText : public CountingText {
  public:
    float timeTargetValue = 0;
    float timeCurrentValue = 0;
    float timeInitialValue = 0;
    std::string timeString;

    void StartCountingTime(float initial, float target, float seconds, std::string suffix,
                           std::string prefix);
    void onTweenFloatUpdateCallBack(float newValue);
};

// A burst of light that turns behind a star of the results: it fades in once its star is
// drawn (the star popped), with a sound, and out when the star is hidden again. It runs on
// the real clock, so it turns on whatever the time scale.
class ShineBurst : public engine::Behaviour {
  public:
    engine::Ref<engine::GameObject> showWith;
    float degreesPerSecond = 24;
    float fadeSeconds = 0.35f;
    float maxAlpha = 0.9f;
    SoundClip appearSound;
    float alpha = 0;

    void LateUpdate() override;

  private:
    bool wasShown_ = false;
};

void RegisterResultsTypes();

}  // namespace windshot
