/*
 * Gives the select screens' buttons their behaviour and registers these screens and buttons with
 * the reflection system. A level or card set button takes its identity from its object's name;
 * when its zoom is done it stores the choice in LevelManager and leaves through the loading
 * screen. The info button reports its click to its controller instead, and the difficulty button
 * turns stored wins and plays into text. The choice has to be stored before the load, since the
 * destination is worked out from it or reads it later.
 */
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "selectscreens/select_screens.h"
#include "ui/button_handler.h"
#include "ui/dialog.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

using namespace engine;

namespace {

// Does nothing when the child or its text mesh is missing, so a button may leave out its labels.
void SetChildText(GameObject* object, std::string_view child, const std::string& text) {
    if (GameObject* c = DirectChild(object, child))
        if (auto* mesh = c->GetComponent<TextMesh>()) mesh->text = text;
}

// The world select's video flag, read by name so the buttons do not depend on that screen.
bool IsWorldSelectVideoPlaying() {
    // Every failed step of the lookup, from an unregistered type to a field without an address,
    // counts as no video playing.
    const TypeInfo* t = TypeRegistry::Instance().Find("WorldSelectScreenController");
    const StaticFieldInfo* f = t ? t->FindStaticField("isVideoPlaying") : nullptr;
    if (!f || !f->type || f->type->kind() != ValueType::Kind::Bool || !f->address) return false;
    // The cast holds because the line above let through a bool field with an address and nothing
    // else.
    return *static_cast<const bool*>(f->address);
}

}  // namespace

// ---- LevelButton ----

int LevelButton::LevelFromName(const std::string& name) {
    // Reads plain decimal digits: "12" goes 1, then 1 * 10 + 2 = 12. An empty name, a sign, a
    // space or a letter gives 0, which stands for no level. Nine digits at most keep the result at
    // 999999999 or less, within a 32-bit int.
    if (name.empty() || name.size() > 9) return 0;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The name is both the label and the level number. A name that is no number leaves levelNo at 0,
// which DoneZoomOut refuses to load.
void LevelButton::Start() {
    RubberButton::Start();
    SetChildText(gameObject(), "Text", name());
    levelNo = LevelFromName(name());
    if (levelNo == 0) Log::Error("LevelButton: the name \"" + name() + "\" is not a level number");
}

// Counted before the base handles the press, so the count is up to date for whatever the press
// leads to.
void LevelButton::OnPointerDown() {
    ++clickCount;
    RubberButton::OnPointerDown();
}

// Keys count like presses, so a remote reaches the sixth press too.
void LevelButton::HandleKeyDownFromNonTouch() {
    ++clickCount;
    RubberButton::HandleKeyDownFromNonTouch();
}

// Opens the level when it is unlocked or, if locked, from the sixth press on (clickCount above 5);
// otherwise it shows the dialog that says no.
void LevelButton::DoneZoomOut() {
    if (!isLocked || clickCount > 5) {
        if (levelNo < 1) return;
        // The number is stored for the scenes that follow, which learn the chosen level from
        // LevelManager.
        LevelManager::levelNo = levelNo;
        LoadThroughLoadingScreen(LevelManager::GetGameSceneName(levelNo));
        return;
    }
    GameObject* dialog = cantPlayLevelDialog.get();
    if (!dialog) return;
    // A dialog with a controller opens itself; a plain object is switched on and given a punch
    // below.
    if (auto* d = dialog->GetComponent<GenericDialogController>()) {
        d->Show(true, false);
        return;
    }
    dialog->SetActive(true);
    // Ends a punch still running from an earlier press, so that two do not work on the same scale.
    Tween::Stop(dialog);
    Tween::PunchScale(dialog, {0.3f, 0.3f, 0.3f}, 6);
}

// ---- CardSetButton ----

std::string CardSetButton::DestinationScene() {
    // Without a board chosen, the first game scene serves as the default.
    return LevelManager::boardName.empty() ? std::string("GameScene1") : LevelManager::boardName;
}

void CardSetButton::Start() {
    RubberButton::Start();
    isLocked = true;
    // The layer is looked up here and starts hidden; Select and Unselect do nothing visible until
    // this has run, unless the scene sets the reference.
    selectedStateLayer = DirectChild(gameObject(), "Selected");
    if (GameObject* s = selectedStateLayer.get()) s->SetActive(false);
}

void CardSetButton::OnPointerDown() {
    ++clickCount;
    RubberButton::OnPointerDown();
}

void CardSetButton::HandleKeyDownFromNonTouch() {
    ++clickCount;
    RubberButton::HandleKeyDownFromNonTouch();
}

// The object's name is the key of the card set, so renaming the object in the scene changes what
// is stored here.
void CardSetButton::DoneZoomOut() {
    Log::Info("CardSetButton::DoneZoomOut " + name());
    LevelManager::cardSetName = name();
    LoadThroughLoadingScreen(DestinationScene());
}

void CardSetButton::Select() {
    if (GameObject* s = selectedStateLayer.get()) s->SetActive(true);
    LevelManager::cardSetName = name();
}

// Takes away the mark but leaves LevelManager::cardSetName alone; the name stays until another set
// is selected or clicked.
void CardSetButton::Unselect() {
    if (GameObject* s = selectedStateLayer.get()) s->SetActive(false);
}

// ---- DifficultyButton ----

std::string DifficultyButton::RatioText(int plays) {
    // No plays gives an empty text, 1 gives "1 PLAY" and 2 gives "2 PLAYS".
    if (plays <= 0) return "";
    return std::to_string(plays) + (plays < 2 ? " PLAY" : " PLAYS");
}

std::string DifficultyButton::PercentText(int wins, int plays) {
    // Keeps the division below away from zero, and a level of difficulty not yet played shows no
    // rate.
    if (plays <= 0) return "";
    // Worked out in double and rounded to the nearest whole: 2 wins in 3 plays is 66.67, shown as
    // "WIN RATE:67%".
    long long rate = std::llround(static_cast<double>(wins) * 100.0 / plays);
    return "WIN RATE:" + Util::WithThousandsSeparators(rate) + "%";
}

// Both texts depend on the same number of plays, so they appear together and are both emptied when
// it is zero.
void DifficultyButton::UpdateWinRate() {
    const int wins = LevelManager::GetNumberOfWins(difficultyLevel);
    const int plays = LevelManager::GetNumberOfGamesPlayed(difficultyLevel);
    SetChildText(gameObject(), "RatioText", RatioText(plays));
    SetChildText(gameObject(), "PercentText", PercentText(wins, plays));
}

// ---- InfoButton ----

void InfoButton::OnPointerDown() {
    if (IsWorldSelectVideoPlaying()) return;
    RubberButton::OnPointerDown();
    // The click is reported once, after the zoom, not by the press as well.
    CancelInvoke("InvokeClickHandler");
    // The pressed look waits for ZoomIn, which shows it again.
    HideDownState();
}

// Ignored during the video just as the press is. The flag is cleared first, so the base handles
// the release with the button already up.
void InfoButton::OnPointerUp() {
    if (IsWorldSelectVideoPlaying()) return;
    isMouseDown = false;
    RubberButton::OnPointerUp();
}

// No scaling here: the button shows its pressed look for 0.15 s and then DoneZoomOut reports the
// click.
void InfoButton::ZoomIn() {
    ShowDownState();
    Highlight();
    Invoke("DoneZoomOut", 0.15f);
}

void InfoButton::DoneZoomOut() {
    if (mController) mController->HandleButtonClick(this);
}

// ---- Registration ----

void RegisterSelectScreenTypes() {
    // The shared types are registered before the classes below that build on them, and call_once
    // lets several callers ask for this without declaring anything twice.
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Class;
        engine::RegisterCoreTypes();
        engine::RegisterRenderTypes();
        RegisterUiTypes();
        RegisterLoadingScreenTypes();

        using H = HelpScreenController;
        Class<HelpScreenController, ScreenController>("HelpScreenController")
            .Field("thanksDialog", &H::thanksDialog)
            .Method("DialogClosed", &H::DialogClosed);

        using L = LevelSelectScreenController;
        Class<LevelSelectScreenController, ScreenController>("LevelSelectScreenController")
            .Field("cantPlayLevelDialog", &L::cantPlayLevelDialog)
            .Method("DialogClosed", &L::DialogClosed)
            .StaticMethod("LastLevelBeaten", &L::LastLevelBeaten)
            .StaticMethod("IsLevelOpen", &L::IsLevelOpen);

        using C = CardSetSelectScreenController;
        Class<CardSetSelectScreenController, ScreenController>("CardSetSelectScreenController")
            .Field("cantPlayLevelDialog", &C::cantPlayLevelDialog)
            .StaticField("numberOfTimesThisScreenHasBeenVisited",
                         &C::numberOfTimesThisScreenHasBeenVisited);

        Class<WinGameScreenController, ScreenController>("WinGameScreenController");

        using G = GameWonScreenController;
        // GameWonScreenController::Start schedules StartPointsCount by name, so that string and
        // this one belong together.
        Class<GameWonScreenController, ScreenController>("GameWonScreenController")
            .Field("counter", &G::counter)
            .Field("countdownTextMesh", &G::countdownTextMesh)
            .Method("StartPointsCount", &G::StartPointsCount);

        using LB = LevelButton;
        Class<LevelButton, RubberButton>("LevelButton")
            .Field("levelNo", &LB::levelNo)
            .Field("isLocked", &LB::isLocked)
            .Field("clickCount", &LB::clickCount)
            .StaticField("cantPlayLevelDialog", &LB::cantPlayLevelDialog)
            .StaticMethod("LevelFromName", &LB::LevelFromName);

        using CB = CardSetButton;
        Class<CardSetButton, RubberButton>("CardSetButton")
            .Field("isLocked", &CB::isLocked)
            .Field("clickCount", &CB::clickCount)
            .Field("selectedStateLayer", &CB::selectedStateLayer)
            .Field("starsArrayList", &CB::starsArrayList)
            .Field("starsOffArrayList", &CB::starsOffArrayList)
            .Method("Select", &CB::Select)
            .Method("Unselect", &CB::Unselect)
            .StaticMethod("DestinationScene", &CB::DestinationScene);

        using DB = DifficultyButton;
        Class<DifficultyButton, GenericButton>("DifficultyButton")
            .Field("difficultyLevel", &DB::difficultyLevel)
            .Method("UpdateWinRate", &DB::UpdateWinRate);

        Class<InfoButton, RubberButton>("InfoButton");
    });
}

}  // namespace windshot
