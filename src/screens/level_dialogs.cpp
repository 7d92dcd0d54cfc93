/*
 * Drives the level's dialogs from opening until a button hands control to another scene, another
 * play or the running game. The results are a chain of timed steps in which each starts the next:
 * stars, score count, verdict, buttons. The options and tutorial dialogs pause and resume the game
 * through GameEventManager, and the options also stop the time scale. The dialogs share static
 * state, namely the dialog-visible flags, the game state, the level number and the next scene's
 * name, so the order in which one closes and another opens or a level starts matters.
 */
#include "screens/level_dialogs.h"

#include <algorithm>
#include <mutex>

#include "audio/music_manager.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "screens/results.h"
#include "ui/button_controller.h"
#include "ui/generic_button.h"
#include "ui/toggle_button.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

namespace {
// An unset clip or an absent sound manager means silence, so callers pass their clips without
// checking them first.
void PlayClip(const SoundClip& clip) {
    if (!clip) return;
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(clip);
}
// Accepts null and returns null when the object or the component is absent, so the result of Child
// can be passed straight in and one test covers both cases.
template <class T>
T* On(GameObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
}
// The path is resolved from self's transform and may name nested objects, as in
// "Stars/EndLevelStar1". A path that leads nowhere gives null, but self itself must not be null.
GameObject* Child(GameObject* self, const std::string& path) {
    Transform* t = self->transform().Find(path);
    return t ? t->gameObject() : nullptr;
}
}  // namespace

// Finds the parts by child name, so renaming a child in the scene drops it from the dialog. The
// two score fields are the exception: they must already be assigned, because only their
// CountingText is looked up here.
void EndLevelDialogController::Awake() {
    GameObject* self = gameObject();
    starsArrayList.clear();
    for (int n = 1; n <= 3; ++n) {
        GameObject* star = Child(self, "Stars/EndLevelStar" + std::to_string(n));
        // A missing star is skipped and leaves no gap, so the list is indexed by stars found: with
        // EndLevelStar2 absent, index 1 holds EndLevelStar3.
        if (!star) continue;
        EndStarScript* script = star->GetComponent<EndStarScript>();
        if (!script) script = star->AddComponent<EndStarScript>();
        script->Hide();
        starsArrayList.push_back(star);
    }
    scoreCountingText = On<CountingText>(scoreTextField);
    bestScoreCountingText = On<CountingText>(bestScoreTextField);
    newHighScoreMessage = Child(self, "NewHighScoreMessage");
    quitButton = Child(self, "QuitButton");
    restartButton = Child(self, "RestartButton");
    // A failedText assigned beforehand survives when there is no such child. The plain assignments
    // around it overwrite their reference even with null.
    if (GameObject* f = Child(self, "FailedText")) failedText = f;
    text = Child(self, "Text");
    if (!mContinueButton) mContinueButton = Child(self, "ContinueButton");
    GenericDialogController::Awake();
}

// Puts the dialog back to its bare state, whether it is opening or closing: stars hidden, no
// buttons, no failure text. It has to run before StartCounting, whose steps bring these parts back
// one at a time; a later call would hide what they had revealed.
void EndLevelDialogController::Show(bool shouldShow, bool shouldAdjustPosition) {
    GenericDialogController::Show(shouldShow, shouldAdjustPosition);
    for (auto& star : starsArrayList)
        if (auto* s = On<EndStarScript>(star)) s->Hide();
    for (GameObject* o :
         {mContinueButton.get(), quitButton.get(), restartButton.get(), failedText.get()})
        if (o) o->SetActive(false);
}

// Stores the results first, since the later steps read them from the members and not from
// arguments. newBestScore has to be the best from before this play: if it already included
// newScore, ShowBestScore could not find a new record.
void EndLevelDialogController::StartCounting(int newScore, int newBestScore, int newBonusScore,
                                             int stars) {
    score = newScore;
    bestScore = newBestScore;
    bonusScore = newBonusScore;
    numOfStarsEarned = stars;
    if (failedText) failedText->SetActive(false);
    // The same test, score >= minimumScoreToContinue, decides the ding, the verdict and the
    // Continue button. Reaching the minimum exactly is a pass, and with the default minimum of 0 a
    // score of 0 passes too.
    if (text) text->SetActive(score >= minimumScoreToContinue);
    if (newHighScoreMessage) newHighScoreMessage->SetActive(false);
    if (bestScoreCountingText) bestScoreCountingText->SetText("");
    if (scoreCountingText) scoreCountingText->SetText("0");
    isButtonClicked = false;
    // The lambda takes self as a parameter and captures nothing, because a coroutine keeps its
    // parameters in its own frame, while captures would die with the temporary lambda at the first
    // suspension. The other routines here follow the same pattern.
    StartRoutine([](EndLevelDialogController* self) -> Routine {
        // Limited to the stars that were found, so earning 3 with only 2 in the list lights 2.
        // starSounds has its own bound below, and a star beyond its end glows silently.
        const int count =
            std::min<int>(self->numOfStarsEarned, static_cast<int>(self->starsArrayList.size()));
        for (int i = 0; i < count; ++i) {
            if (i < static_cast<int>(self->starSounds.size())) PlayClip(self->starSounds[i]);
            if (auto* s = On<EndStarScript>(self->starsArrayList[i])) s->StartGlowing();
            co_await WaitForSeconds(0.5f);
        }
        // Null marks the end of the stars, not of the score count. With no stars earned the loop
        // is skipped and this comes at once.
        self->OnCountingCompleted(nullptr);
    }(this));
}

// Entered twice in each sequence. The null call starts the count from 0 to score and returns; the
// call with a sender runs the part below, which leads on to the verdict.
void EndLevelDialogController::OnCountingCompleted(Object* sender) {
    if (!sender) {
        if (!scoreCountingText) {
            // Without a score label the count is over at once.
            OnCountingCompleted(this);
            return;
        }
        // The listener is registered before the count starts, so that its end can be reported back
        // here. Without that second call the verdict and the buttons would never appear.
        scoreCountingText->AddListener(gameObject());
        scoreCountingText->StartCounting(0, score, scoreCountingTimeInSeconds, "");
        return;
    }
    // From here on HandleButtonClick accepts clicks, although the buttons themselves appear only
    // 0.25 + 1.25 = 1.5 seconds later.
    isCountingDone = true;
    if (scoreTextField)
        if (auto* s = On<EndStarScript>(scoreTextField)) s->StartGlowing();
    if (score >= minimumScoreToContinue) PlayClip(endDingAudioClip);
    StartRoutine([](EndLevelDialogController* self) -> Routine {
        co_await WaitForSeconds(0.25f);
        self->ShowBestScore();
    }(this));
}

// Gives the verdict and, on a pass, unlocks the next level. Both outcomes then wait 1.25 seconds
// before the buttons, so the failure text or the record can be read first.
void EndLevelDialogController::ShowBestScore() {
    if (score < minimumScoreToContinue) {
        PlayClip(failSound);
        if (failedText) {
            const std::string message = "YOU MUST SCORE\n" +
                                        std::to_string(minimumScoreToContinue) +
                                        " OR MORE\nTO CONTINUE";
            // The label may be either a TextMesh or a TextLabel, so both are tried. A minimum of
            // 2000 reads "YOU MUST SCORE", "2000 OR MORE", "TO CONTINUE" on three lines.
            if (auto* t = On<TextMesh>(failedText)) t->text = message;
            if (auto* t = On<TextLabel>(failedText)) t->text = message;
            failedText->SetActive(true);
            if (auto* s = On<EndStarScript>(failedText)) s->StartGlowing();
        }
    } else {
        // Only a strictly higher score is a record. With a best of 500, scoring 500 shows "BEST:
        // 500", while 501 shows the high score message and leaves the best label empty.
        if (score > bestScore) {
            if (newHighScoreMessage) {
                newHighScoreMessage->SetActive(true);
                if (auto* s = On<EndStarScript>(newHighScoreMessage)) s->StartGlowing();
            }
            PlayClip(newHighScoreSound);
        } else {
            if (bestScoreCountingText)
                bestScoreCountingText->SetText("BEST: " + std::to_string(bestScore));
            if (auto* s = On<EndStarScript>(bestScoreTextField)) s->StartGlowing();
        }
        // Unlocking happens with the verdict and does not wait for Continue, so a player who
        // passes level 4 and then quits still has level 5 unlocked. levelNo itself stays at 4
        // until Continue is clicked.
        LevelManager::SetUnlocked(LevelManager::levelNo + 1);
    }
    StartRoutine([](EndLevelDialogController* self) -> Routine {
        co_await WaitForSeconds(1.25f);
        self->ShowButtons();
    }(this));
}

// Restart and Quit are offered after a failure too; Continue only after a pass. The active button
// is chosen after the buttons are switched on.
void EndLevelDialogController::ShowButtons() {
    const bool passed = score >= minimumScoreToContinue;
    if (passed && mContinueButton) mContinueButton->SetActive(true);
    if (restartButton) restartButton->SetActive(true);
    if (quitButton) quitButton->SetActive(true);
    if (buttonController) {
        // Continue first; Restart when there is no Continue.
        GameObject* first = passed && mContinueButton ? mContinueButton.get() : restartButton.get();
        if (auto* b = On<GenericButton>(first)) buttonController->SetActiveButton(b);
    }
}

void EndLevelDialogController::HandleButtonClick(GenericButton* button) {
    // Clicks are ignored until the score has been counted, and again once one has been acted on. A
    // double click on Continue would otherwise raise levelNo twice and skip a level.
    if (!isCountingDone || isButtonClicked || !button) return;
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    const std::string name = button->name();
    auto interstitial = [this] {
        if (auto* screen = gameObject()->world().FindObjectOfType<ScreenController>())
            screen->ShowInterstitial();
    };
    GameController* controller = GameController::Find();
    if (name == "ContinueButton") {
        isButtonClicked = true;
        // Raised before the comparison, so levelNo is already the level to play. With 30 levels,
        // winning level 29 gives 30 and starts it, while winning level 30 gives 31, which is past
        // the end and loads GameWonScene.
        LevelManager::levelNo += 1;
        interstitial();
        if (LevelManager::levelNo > LevelManager::numberOfLevels) {
            Log::Info("EndLevelDialogController: the last level is won, loading GameWonScene");
            SceneManager::LoadScene("GameWonScene");
        } else {
            // The flags and the game state are reset before StartLevel, so the new level begins in
            // the playing state and not behind a visible dialog. The dialog slides away
            // afterwards, with the level already started.
            LeaveForNextPlay();
            if (controller) controller->StartLevel(LevelManager::levelNo);
            SlideToHide();
        }
    } else if (name == "RestartButton") {
        interstitial();
        isButtonClicked = true;
        LeaveForNextPlay();
        if (controller) controller->StartLevel(LevelManager::levelNo);
        SlideToHide();
    } else if (name == "QuitButton") {
        isButtonClicked = true;
        // The loading scene is told its destination through this static, so it must be set before
        // LoadScene is called.
        LoadingScreenController::nextSceneName = "TitleScene";
        SceneManager::LoadScene("LoadingScene");
    }
}

void EndLevelDialogController::LeaveForNextPlay() {
    // The next level of this scene is played under the same screen: were the flags left set,
    // it could not be paused and the keys of everything behind stayed frozen.
    SetDialogVisibleFlags(false);
    GameEventManager::dialogIsVisible = false;
    GameEventManager::state = GameEventManager::GameStatePlaying;
}

void OptionsDialogController::Awake() {
    mSoundToggle = On<ToggleButton>(Child(gameObject(), "SoundToggle"));
    mMusicToggle = On<ToggleButton>(Child(gameObject(), "MusicToggle"));
    GenericDialogController::Awake();
}

// Brings the switches into line with the managers' current settings. The time scale is read once
// here, and TriggerUnpause puts that value back at each closing.
void OptionsDialogController::Start() {
    mOriginalTimeScale = Time::timeScale();
    TurnOnMusic(MusicManager::mIsOn);
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) TurnOnSound(fx->IsOn());
    ActivateButtonController();
    GenericDialogController::Start();
}

// Keeps the switch and the music manager in step. The switch is looked up again if it is not yet
// known, so the call does not depend on Awake having found it; either one may be absent without
// stopping the other.
void OptionsDialogController::TurnOnMusic(bool on) {
    if (!mMusicToggle) mMusicToggle = On<ToggleButton>(Child(gameObject(), "MusicToggle"));
    if (mMusicToggle) mMusicToggle->SetIsOn(on);
    if (MusicManager* music = MusicManager::GetInstance()) music->TurnOn(on, true);
}

void OptionsDialogController::TurnOnSound(bool on) {
    if (!mSoundToggle) mSoundToggle = On<ToggleButton>(Child(gameObject(), "SoundToggle"));
    if (mSoundToggle) mSoundToggle->SetIsOn(on);
    if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->TurnOn(on);
}

void OptionsDialogController::HandleButtonPreClick(GenericButton*) {
    // Holds the moment of the click on the Time::time() clock, not the time elapsed since it.
    GameEventManager::timeSinceLastClick = Time::time();
    GameEventManager::TriggerGameUnpause();
}

void OptionsDialogController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string name = button->name();
    // Only the named buttons act here and close the dialog; the switches act themselves (and
    // report both their press and their release) and leave it open and the game paused.
    static const char* const kClosing[] = {
        "CloseButton",        "QuitButton",        "TurnOffSoundButton", "TurnOnSoundButton",
        "TurnOffMusicButton", "TurnOnMusicButton", "RestartButton"};
    if (std::find(std::begin(kClosing), std::end(kClosing), name) == std::end(kClosing)) return;
    PlayInterfaceSound(&SoundFxManager::buttonClickSound);
    if (name == "QuitButton") {
        LoadingScreenController::nextSceneName = "TitleScene";
        SceneManager::LoadScene("LoadingScene");
    } else if (name == "TurnOffSoundButton" || name == "TurnOnSoundButton") {
        TurnOnSound(name == "TurnOnSoundButton");
    } else if (name == "TurnOffMusicButton" || name == "TurnOnMusicButton") {
        TurnOnMusic(name == "TurnOnMusicButton");
    } else if (name == "RestartButton") {
        if (GameController* controller = GameController::Find()) controller->RestartLevel();
    }
    // Reached after Quit and Restart as well, so the time scale is restored whichever of the
    // listed buttons closed the dialog.
    Show(false);
}

void OptionsDialogController::TriggerUnpause() {
    Time::SetTimeScale(mOriginalTimeScale);
    GameEventManager::TriggerGameUnpause();
}

// Opening sends the pause event and then stops time; closing undoes both through TriggerUnpause.
// The visible flags are set last, after the base class has shown or hidden the dialog.
void OptionsDialogController::Show(bool shouldShow) {
    if (shouldShow) {
        PlayInterfaceSound(&SoundFxManager::popupOpenSound);
        GameEventManager::TriggerGamePause();
        Time::SetTimeScale(0);
        if (activeButton) activeButton->Unhighlight();
    } else {
        GameEventManager::timeSinceLastClick = Time::time();
        TriggerUnpause();
    }
    if (buttonController) {
        // All highlights are cleared before activeButton is chosen, so a button left highlighted
        // from the last opening does not stay lit beside it.
        buttonController->UnhighlightAll();
        if (shouldShow) buttonController->SetActiveButton(activeButton);
    }
    GenericDialogController::Show(shouldShow, true);
    SetDialogVisibleFlags(shouldShow);
    GameEventManager::dialogIsVisible = shouldShow;
}

void TutorialDialogsController::Awake() {
    // The dialog's own creation step is skipped: the first frame records the position.
    optionsDialog = gameObject()->world().FindIncludingInactive("OptionsDialog");
}

// Every direct child becomes a page, including the frame's background and buttons, and Show later
// picks among them by name. Within each page either the TV or the NonTV variant is switched on.
void TutorialDialogsController::Start() {
    pages.clear();
    const bool tv = Util::isTV();
    for (Transform* child : transform().children()) {
        GameObject* page = child->gameObject();
        if (GameObject* o = Child(page, "TV")) o->SetActive(tv);
        if (GameObject* o = Child(page, "NonTV")) o->SetActive(!tv);
        pages.push_back(page);
    }
    // Has to follow the loop, because Show switches off only what is already in pages.
    Show(false, false, "");
    transformOriginalPosition = transform().position();
    if (hasButtonController) ActivateButtonController();
}

void TutorialDialogsController::OnPointerUp() {
    ++mouseClickCount;
    if (Time::time() - timeWhenShown > 1 || mouseClickCount >= 2) Hide();
}

// Contact within the first second is ignored, so a page is not dismissed as it appears: shown at
// 10.0, a contact at 10.6 does nothing and one at 11.2 hides it.
void TutorialDialogsController::OnTriggerEnter(Collider&) {
    if (Time::time() - timeWhenShown > 1) Hide();
}

void TutorialDialogsController::HandleButtonPreClick(GenericButton*) {
    GameEventManager::TriggerGameUnpause();
}

void TutorialDialogsController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string name = button->name();
    if (name == "CloseButton" || name == "CloseIcon") {
        Hide();
    } else if (name == "OptionsButton") {
        // Show(false) is used here and not Hide, which would also send the unpause event just
        // before the options pause the game. The tutorial must close first: both dialogs write the
        // same visible flags, and in the reverse order they would read false with the options
        // open.
        Show(false, false, "");
        // Looked up again when the options came into the scene after the tutorial.
        if (!optionsDialog)
            optionsDialog = gameObject()->world().FindIncludingInactive("OptionsDialog");
        if (auto* options = On<OptionsDialogController>(optionsDialog)) options->Show(true);
    }
}

// Each call sets every page on or off, so showing one page also removes the one before it. A
// pageName that matches no child leaves just the frame, and the unnamed second argument has no
// effect.
void TutorialDialogsController::Show(bool shouldShow, bool, std::string pageName) {
    // Recorded only on the change from visible to hidden. Hiding an already hidden tutorial does
    // not count, so WasHiddenThisFrame stays false for it.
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

// The full dismissal: besides hiding the pages it resumes the game and stamps the click time,
// which Show(false) alone does not do.
void TutorialDialogsController::Hide() {
    Show(false, false, "");
    GameEventManager::TriggerGameUnpause();
    GameEventManager::timeSinceLastClick = Time::time();
}

bool TutorialDialogsController::WasHiddenThisFrame() const {
    // The recorded frame starts at -1, so this is false until the tutorial has been hidden for the
    // first time.
    return mHiddenAtFrame == Time::frameCount();
}

void TutorialDialogsController::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Hide();
}

// The message argument is ignored; the base class does the showing, and the active button is then
// selected.
void LostLevelDialogController::Show(bool shouldShow, bool shouldAdjustPosition, std::string) {
    GenericDialogController::Show(shouldShow, shouldAdjustPosition);
    if (buttonController) buttonController->SetActiveButton(activeButton);
}

void LostLevelDialogController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string name = button->name();
    if (name == "RestartButton") {
        // Restart reloads the current scene by way of the loading scene, unlike the results
        // dialog, which starts the level again within the same scene.
        LoadingScreenController::nextSceneName = SceneManager::activeSceneName();
        SceneManager::LoadScene("LoadingScene");
    } else if (name == "QuitButton") {
        LoadingScreenController::nextSceneName = "TitleScene";
        SceneManager::LoadScene("LoadingScene");
    }
}

void RegisterLevelDialogTypes() {
    // The flag makes repeated calls harmless: the first call registers everything, a concurrent
    // caller waits for it to finish, and later ones return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUiTypes();
        RegisterResultsTypes();
        using E = EndLevelDialogController;
        Class<E, GenericDialogController>("EndLevelDialogController")
            .Field("scoreTextField", &E::scoreTextField)
            .Field("scoreCountingText", &E::scoreCountingText)
            .Field("bestScoreTextField", &E::bestScoreTextField)
            .Field("bestScoreCountingText", &E::bestScoreCountingText)
            .Field("newHighScoreMessage", &E::newHighScoreMessage)
            .Field("restartButton", &E::restartButton)
            .Field("quitButton", &E::quitButton)
            .Field("failedText", &E::failedText)
            .Field("text", &E::text)
            .Field("isCountingDone", &E::isCountingDone)
            .Field("starSounds", &E::starSounds)
            .Field("newHighScoreSound", &E::newHighScoreSound)
            .Field("failSound", &E::failSound)
            .Field("endDingAudioClip", &E::endDingAudioClip)
            .Field("scoreCountingTimeInSeconds", &E::scoreCountingTimeInSeconds)
            .Field("minimumScoreToContinue", &E::minimumScoreToContinue)
            .Field("starsArrayList", &E::starsArrayList)
            .Field("numOfStarsEarned", &E::numOfStarsEarned)
            .Field("score", &E::score)
            .Field("bonusScore", &E::bonusScore)
            .Field("bestScore", &E::bestScore)
            .Field("isButtonClicked", &E::isButtonClicked)
            .Method("StartCounting", &E::StartCounting)
            .Method("OnCountingCompleted", &E::OnCountingCompleted)
            .Method("ShowBestScore", &E::ShowBestScore)
            .Method("ShowButtons", &E::ShowButtons)
            .Method("onShowingAnimationCompleted", &E::onShowingAnimationCompleted);
        using O = OptionsDialogController;
        Class<O, GenericDialogController>("OptionsDialogController")
            .Field("mSoundToggle", &O::mSoundToggle)
            .Field("mMusicToggle", &O::mMusicToggle)
            .Field("mTurnOnMusicButton", &O::mTurnOnMusicButton)
            .Field("mTurnOffMusicButton", &O::mTurnOffMusicButton)
            .Field("mBgrParticleAnimationButton", &O::mBgrParticleAnimationButton)
            .Method("TurnOnMusic", &O::TurnOnMusic)
            .Method("TurnOnSound", &O::TurnOnSound)
            .Method("Show", static_cast<void (O::*)(bool)>(&O::Show))
            .Method("TriggerUnpause", &O::TriggerUnpause);
        using T = TutorialDialogsController;
        Class<T, GenericDialogController>("TutorialDialogsController")
            .Field("pages", &T::pages)
            .Field("timeWhenShown", &T::timeWhenShown)
            .Field("mouseClickCount", &T::mouseClickCount)
            .Field("optionsDialog", &T::optionsDialog)
            .Method("Hide", &T::Hide);
        using L = LostLevelDialogController;
        Class<L, GenericDialogController>("LostLevelDialogController")
            .Method("SetMessage", &L::SetMessage);
    });
}

}  // namespace windshot
