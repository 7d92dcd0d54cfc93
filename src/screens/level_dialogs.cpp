#include "screens/level_dialogs.h"

#include <mutex>

#include "audio/sound_fx_manager.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/game_event_manager.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

void EndLevelDialogController::StartCounting(int newScore, int newBestScore, int newBonusScore,
                                             int stars) {
    score = newScore;
    bestScore = newBestScore;
    bonusScore = newBonusScore;
    numOfStarsEarned = stars;
    isButtonClicked = false;
    isCountingDone = false;
}

void OptionsDialogController::Start() {
    mOriginalTimeScale = Time::timeScale();
    GenericDialogController::Start();
}

void OptionsDialogController::TriggerUnpause() {
    Time::SetTimeScale(mOriginalTimeScale);
    GameEventManager::TriggerGameUnpause();
}

void OptionsDialogController::Show(bool shouldShow) {
    if (shouldShow) {
        PlayInterfaceSound(&SoundFxManager::popupOpenSound);
        GameEventManager::TriggerGamePause();
        Time::SetTimeScale(0);
    } else {
        GameEventManager::timeSinceLastClick = Time::time();
        TriggerUnpause();
    }
    GenericDialogController::Show(shouldShow, true);
    SetDialogVisibleFlags(shouldShow);
    GameEventManager::dialogIsVisible = shouldShow;
}

void TutorialDialogsController::Awake() {
    // The dialog's own creation step is skipped: the first frame records the position.
}

void TutorialDialogsController::Start() {
    pages.clear();
    for (Transform* child : transform().children())
        pages.push_back(child->gameObject());
    Show(false, false, "");
    transformOriginalPosition = transform().position();
}

void TutorialDialogsController::Show(bool shouldShow, bool, std::string pageName) {
    if (!shouldShow && isVisible) mHiddenAtFrame = Time::frameCount();
    GameEventManager::dialogIsVisible = shouldShow;
    isVisible = shouldShow;
    if (shouldShow) GameEventManager::TriggerGamePause();
    for (auto& page : pages) {
        GameObject* p = page.get();
        if (!p) continue;
        const std::string& n = p->name;
        p->SetActive(shouldShow &&
                     (n == pageName || n == "DialogBackground" || n == "CloseButton" ||
                      n == "CloseIcon" || n == "OptionsButton"));
    }
    timeWhenShown = Time::time();
    SetDialogVisibleFlags(shouldShow);
    gameObject()->SetActive(shouldShow);
}

void TutorialDialogsController::Hide() {
    Show(false, false, "");
    GameEventManager::TriggerGameUnpause();
    GameEventManager::timeSinceLastClick = Time::time();
}

bool TutorialDialogsController::WasHiddenThisFrame() const {
    return mHiddenAtFrame == Time::frameCount();
}

void TutorialDialogsController::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Hide();
}

void LostLevelDialogController::Show(bool shouldShow, bool shouldAdjustPosition, std::string) {
    GenericDialogController::Show(shouldShow, shouldAdjustPosition);
}

void RegisterLevelDialogTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUiTypes();
        using E = EndLevelDialogController;
        Class<E, GenericDialogController>("EndLevelDialogController")
            .Field("minimumScoreToContinue", &E::minimumScoreToContinue)
            .Field("scoreCountingTimeInSeconds", &E::scoreCountingTimeInSeconds)
            .Field("numOfStarsEarned", &E::numOfStarsEarned)
            .Field("score", &E::score)
            .Field("bonusScore", &E::bonusScore)
            .Field("bestScore", &E::bestScore)
            .Field("isCountingDone", &E::isCountingDone)
            .Field("isButtonClicked", &E::isButtonClicked)
            .Method("StartCounting", &E::StartCounting)
            .Method("onShowingAnimationCompleted", &E::onShowingAnimationCompleted);
        using O = OptionsDialogController;
        Class<O, GenericDialogController>("OptionsDialogController")
            .Method("Show", static_cast<void (O::*)(bool)>(&O::Show))
            .Method("TriggerUnpause", &O::TriggerUnpause);
        using T = TutorialDialogsController;
        Class<T, GenericDialogController>("TutorialDialogsController")
            .Field("pages", &T::pages)
            .Field("timeWhenShown", &T::timeWhenShown)
            .Field("mouseClickCount", &T::mouseClickCount)
            .Method("Hide", &T::Hide);
        using L = LostLevelDialogController;
        Class<L, GenericDialogController>("LostLevelDialogController")
            .Method("SetMessage", &L::SetMessage);
    });
}

}  // namespace windshot
