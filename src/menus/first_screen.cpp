/*
 * Runs the start-up as a sequence of gates checked in Update. Start decides whether a consent
 * answer is needed and opens the dialog; until OnGDPRChanged arrives or the dialog disappears, the
 * frame counter stands still. When the counter reaches zero, LoadNextScene starts the background
 * load and stores it in async, which Update then reads to move the bars.
 */
#include "menus/first_screen.h"

#include "ads/gdpr_dialog.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "ui/ui_common.h"

namespace windshot {

using namespace engine;

void FirstScreenController::Awake() {
    // Only the camera fit and the safe-area anchors of the screen base; its first-frame step
    // (music, ads) is not wanted before consent.
    ScreenController::Awake();
}

void FirstScreenController::Start() {
    Log::Info("FirstScreenController");
    Util::FitAspectRatio(14, 10, MainCameraForCreation());
    Application::SetTargetFrameRate(LevelManager::targetFrameRate);
    if (ProgressBar* bar = progressBar.get()) {
        bar->minValue = 0;
        bar->maxValue = 100;
    }
    awaitingGDPRChoice = !GDPRDialogController::CheckIfPlayerHasMadeChoice();
    if (awaitingGDPRChoice) GDPRDialogController::CreateInstance(true);
}

// Any answer opens the gate; the choice itself is only logged here.
void FirstScreenController::OnGDPRChanged(std::string choice) {
    Log::Info("FirstScreenController::OnGDPRChanged " + choice);
    awaitingGDPRChoice = false;
}

void FirstScreenController::Update() {
    if (async) {
        float progress = async->progress();
        Log::Info(Str("FirstScreenController progress=", progress,
                      " isDone=", async->isDone() ? "true" : "false",
                      " allowSceneActivation=", async->allowSceneActivation ? "true" : "false"));
        // The bar starts at 10 of 100 so it never looks empty. At progress 0.95 the value is 105,
        // which ProgressBar::Fraction clamps to full.
        if (ProgressBar* bar = progressBar.get()) bar->SetValue(10 + progress * 100);
        if (ProgressBar* image = progressImage.get()) image->SetValue(progress + 0.1f);
        if (async->isDone()) --afterLoadCountdown;
    }
    if (awaitingGDPRChoice) {
        // A dialog that went without answering would hold the start-up for ever.
        if (!GDPRDialogController::instance) {
            Log::Warning("FirstScreenController: the consent dialog is gone without an answer");
            awaitingGDPRChoice = false;
        }
        return;
    }
    --counter;
    // The counter goes on below zero, so this test holds for one frame and the load starts once.
    if (counter == 0) StartRoutine(LoadNextScene());
}

Routine FirstScreenController::LoadNextScene() {
    Log::Info("FirstScreenController::LoadNextScene " + kTitleSceneName);
    async = SceneManager::LoadSceneAsync(kTitleSceneName);
    // The local copy keeps the operation alive across the waits, whatever happens to the member.
    std::shared_ptr<AsyncOperation> op = async;
    while (!op->isDone())
        co_await NextFrame();
}

}  // namespace windshot
