/*
 * Runs one level button of the world select grid: its look follows the stored progress, a tap
 * opens the level, buys it or tells why it can't be played, and the arrow keys move the focus over
 * the grid. The level number is read from the object's name, and progress, price and neighbours
 * are all looked up with it. A tap goes from ZoomIn through a delayed DoneZoomOut to LaunchLevel,
 * directly or by way of PlayUnlockSequence, and launching_ blocks a second start meanwhile. The
 * delayed steps are invoked by name, so those strings must keep matching the methods.
 */
#include <charconv>

#include "ads/admob_controller.h"
#include "audio/sound_fx_manager.h"
#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/level_manager.h"
#include "progress/util.h"
#include "screens/loading_screen_controller.h"
#include "ui/button_controller.h"
#include "ui/ui_common.h"
#include "worlds/world_select.h"

namespace windshot {

using namespace engine;

namespace {

// Depth first: a child is checked before its own descendants, and those before the next child. The
// root's own components are not considered, and the root must not be null.
template <class T>
T* FirstInChildren(GameObject* root) {
    for (Transform* c : root->transform().children()) {
        if (auto* found = c->gameObject()->GetComponent<T>()) return found;
        if (auto* deeper = FirstInChildren<T>(c->gameObject())) return deeper;
    }
    return nullptr;
}

// Follows one name per level, so "Stars/EndLevelStar2" looks for Stars and then for EndLevelStar2
// inside it. A missing step gives null, an empty path gives the root itself.
GameObject* ChildAt(GameObject* root, std::string_view path) {
    GameObject* at = root;
    while (at && !path.empty()) {
        std::size_t slash = path.find('/');
        at = DirectChild(at, path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

void SetMeshText(GameObject* o, const std::string& text) {
    if (!o) return;
    if (auto* mesh = o->GetComponent<TextMesh>()) mesh->text = text;
}

}  // namespace

// The whole name must be a number that fits an int: "12" gives 12, while "12a", "" and an
// overflowing number give 0. The key navigation treats 0 as no level, and PageDots uses the same
// parsing for its dot numbers.
int WorldButton::LevelFromName(const std::string& name) {
    int value = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, value);
    if (ec != std::errc() || ptr != end || name.empty()) return 0;
    return value;
}

void WorldButton::Awake() {
    RubberButton::Awake();
    launching_ = false;  // a new visit
    levelNo = LevelFromName(name());
    if (!unlockingSequenceParticleSystem)
        unlockingSequenceParticleSystem = FirstInChildren<ParticleSystem>(gameObject());
    if (ParticleSystem* sparks = unlockingSequenceParticleSystem.get()) {
        sparks->Stop();
        sparks->Clear();
        // When the particles sit on the button's own object, switching that object off would hide
        // the button too.
        if (sparks->gameObject() != gameObject()) sparks->gameObject()->SetActive(false);
    }
    if (!numberLabel) numberLabel = FirstInChildren<TextLabel>(gameObject());
    if (!textMesh)
        if (GameObject* text = DirectChild(gameObject(), "Text"))
            textMesh = text->GetComponent<TextMesh>();
}

void WorldButton::Start() {
    RubberButton::Start();
    // Read again, so a name given after Awake still counts before the progress is shown.
    levelNo = LevelFromName(name());
    ShowProgress();
}

// Writes the number first and clears it again further down if the level is locked, so isLocked has
// to be worked out in between.
void WorldButton::ShowProgress() {
    const std::string number = std::to_string(levelNo);
    if (DirectChild(gameObject(), "Text")) {
        if (TextMesh* mesh = textMesh.get()) mesh->text = number;
        if (TextLabel* label = numberLabel.get()) label->text = number;
    }
    GameObject* score = DirectChild(gameObject(), "ScoreText");
    if (!score) {
        Log::Error("WorldButton " + name() + " has no ScoreText");
    } else {
        int best = LevelManager::GetBestScore(levelNo);
        // A level with no score yet shows an empty text rather than 0.
        SetMeshText(score, best > 0 ? std::to_string(best) : std::string());
    }
    // Each star object stands for a whole result, not for one star: with 2 stars only
    // EndLevelStar2 is active, and with 0 none of the three is.
    int stars = LevelManager::GetNumberOfStars(levelNo);
    for (int s = 1; s <= 3; ++s)
        if (GameObject* star = ChildAt(gameObject(), "Stars/EndLevelStar" + std::to_string(s)))
            star->SetActive(s == stars);

    // Level 1 is open whatever the stored progress says, so a new player has somewhere to start.
    isLocked = levelNo != 1 && !LevelManager::IsUnlocked(levelNo);
    if (GameObject* lock = DirectChild(gameObject(), "LockIcon")) {
        lock->SetActive(isLocked);
        // The price, so a player sees what a level costs before tapping it.
        SetMeshText(ChildAt(lock, "Price/Text"),
                    std::to_string(LevelManager::GetCoinsRequirement(levelNo)));
    }
    if (isLocked) {
        if (TextMesh* mesh = textMesh.get()) mesh->text.clear();
        if (TextLabel* label = numberLabel.get()) label->text.clear();
    }
    if (GameObject* check = DirectChild(gameObject(), "CheckIcon"))
        check->SetActive(LevelManager::IsBeaten(levelNo));
}

void WorldButton::Highlight() {
    if (GameObject* h = highlighter.get()) h->SetActive(true);
    // Ends the fade still running on this button, otherwise two tweens would write the same alpha.
    // The new one starts from the current alpha, so a fade turned round halfway goes on from there
    // without a jump.
    Tween::Stop(gameObject());
    Tween::Value(gameObject(), highlighterAlpha * 100, 100.0f, 1.0f)
        .Ease("easeOutQuad")
        .OnUpdate([this](const float& v) { HighlightTweenOnUpdateCallBack(static_cast<int>(v)); });
    // The key focus brings its page into view.
    if (!Util::isTouchDetected)
        if (WorldSelectSwipingPlane* plane = Plane())
            plane->ShowPage(WorldSelectSwipingPlane::PageOfLevel(levelNo));
}

void WorldButton::Unhighlight() {
    // The highlighter stays active while it fades, since an inactive one would vanish at once. At
    // alpha 0 it is invisible anyway.
    if (GameObject* h = highlighter.get()) h->SetActive(true);
    Tween::Stop(gameObject());
    Tween::Value(gameObject(), highlighterAlpha * 100, 0.0f, 1.0f)
        .Ease("easeOutQuad")
        .OnUpdate([this](const float& v) { HighlightTweenOnUpdateCallBack(static_cast<int>(v)); });
}

// The tween runs from 0 to 100 and is cut to whole numbers: 57.9 arrives as 57 and gives an alpha
// of 0.57.
void WorldButton::HighlightTweenOnUpdateCallBack(int newValue) {
    highlighterAlpha = static_cast<float>(newValue) / 100;
    if (GameObject* h = highlighter.get())
        if (auto* sprite = h->GetComponent<SpriteRenderer>())
            sprite->color = Color(1, 1, 1, highlighterAlpha);
}

void WorldButton::OnPointerDown() {
    // A press on a level is a touch: the key focus hides until the arrows come back.
    Util::isTouchDetected = true;
    RubberButton::OnPointerDown();
    HideDownState();
}

void WorldButton::OnPointerUp() {
    // On a container plane no click is scheduled to end the press, so end it here: else the
    // button would ignore every later press.
    isMouseDown = false;
    RubberButton::OnPointerUp();
}

void WorldButton::ZoomIn() {
    ShowDownState();
    if (GameObject* h = highlighter.get()) h->SetActive(true);
    // The short wait lets the pressed look be seen before the tap is acted on.
    Invoke("DoneZoomOut", 0.15f);
}

// Empty because ZoomIn has already scheduled DoneZoomOut, which decides what the tap does.
void WorldButton::ZoomOut() {}

void WorldButton::DoneZoomOut() {
    if (AdsController::isAdVisible) return;
    // Once a level is on its way, further taps must not start another.
    if (launching_) return;
    ++clickCount;
    // A locked level is refused or sold only up to kTapsBeforeOpening taps; a later tap falls
    // through to the opening code below.
    if (clickCount <= kTapsBeforeOpening && isLocked) {
        GameObject* dialog = cantPlayLevelDialog.get();
        // Without a dialog the tap ends here, before the coins are looked at, so nothing can be
        // bought either.
        if (!dialog) return;
        LevelManager::clickedLevelButtonNumber = levelNo;
        std::string text;
        if (LevelManager::IsPreviousLevelBeaten(levelNo)) {
            int cost = LevelManager::GetCoinsRequirement(levelNo);
            int have = LevelManager::GetAvailableCoins();
            HideDownState();
            // Having exactly the price is enough. The coins are taken before the unlock is stored
            // and its sequence starts.
            if (have >= cost) {
                LevelManager::RemoveCoins(cost);
                PlayUnlockSequence();
                return;
            }
            text = Str("Need ", cost,
                       " carrots to unlock.\n\nPlay earlier levels\nto get more carrots.");
        } else {
            HideDownState();
            text = "You must finish the\nprevious level before\nyou can unlock this.";
        }
        Log::Info("WorldButton::DoneZoomOut " + name() + " can't be played");
        if (auto* d = dialog->GetComponent<CantPlayLevelDialogController>())
            d->Show(true, false, text);
        else if (auto* g = dialog->GetComponent<GenericDialogController>())
            g->Show(true, false);
        return;
    }
    LevelManager::levelNo = levelNo;
    // Opening by repeated taps fills in the progress before the level: for level 4, levels 1 to 3
    // become unlocked and beaten, and 4 itself only unlocked.
    if (clickCount > kTapsBeforeOpening) {
        for (int n = 1; n < levelNo; ++n) {
            LevelManager::SetUnlocked(n);
            LevelManager::SetBeaten(n);
        }
        LevelManager::SetUnlocked(levelNo);
    }
    launching_ = true;
    // Keeps the list's height for the next visit to this screen.
    if (GameObject* list = World::Current().Find("WorldScrollingPlane"))
        if (list->GetComponent<ScrollingPlane>())
            Prefs::SetFloat(ScrollingPlane::SCROLL_POSITION_KEY,
                            list->transform().localPosition().y);
    Invoke("LaunchLevel", 0.3f);
}

// Stores the unlock at once, before the animation, so leaving during the sequence does not lose a
// level already paid for.
void WorldButton::PlayUnlockSequence() {
    Prefs::SetInt(LevelManager::LevelKey(levelNo, "isUnlocked"), 1);
    Prefs::SetInt("lastUnlockedLevelNumber", levelNo);
    if (GameObject* lock = DirectChild(gameObject(), "LockIcon"))
        if (auto* animator = lock->GetComponent<Animator>()) animator->SetBool("locked", false);
    isLocked = false;
    // The number comes back from behind the lock as it opens.
    if (TextMesh* mesh = textMesh.get()) mesh->text = std::to_string(levelNo);
    if (TextLabel* label = numberLabel.get()) label->text = std::to_string(levelNo);
    if (ParticleSystem* sparks = unlockingSequenceParticleSystem.get()) {
        sparks->gameObject()->SetActive(true);
        sparks->Play();
    }
    if (unlockSound)
        if (SoundFxManager* fx = SoundFxManager::GetInstance()) fx->Play(unlockSound);
    LevelManager::levelNo = levelNo;
    launching_ = true;
    // Longer than the 0.3 seconds of a plain launch, to leave time for the lock and the sparks.
    // launching_ is already set, so taps during the wait do nothing.
    Invoke("LaunchLevel", 2.0f);
}

void WorldButton::LaunchLevel() {
    // Set before the loading scene is requested, since that scene is only a stop on the way to
    // this one.
    LoadingScreenController::nextSceneName = LevelManager::GetGameSceneName(levelNo);
    Log::Info("WorldButton::LaunchLevel " + LoadingScreenController::nextSceneName);
    // A scene that cannot be loaded leaves the buttons working.
    if (!SceneManager::LoadScene("LoadingScene")) launching_ = false;
}

// ---- key navigation over the grid ----

WorldSelectSwipingPlane* WorldButton::Plane() const {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject()->GetComponent<WorldSelectSwipingPlane>() : nullptr;
}

// Finds the controller whose focus is on this very button. A button without the focus gets null,
// so MoveFocusTo then reports the key as unhandled.
ButtonController* WorldButton::Navigation() const {
    for (ButtonController* bc : World::Current().FindObjectsOfType<ButtonController>())
        if (bc->activeButton.get() == this) return bc;
    return nullptr;
}

// Returns true even when the focus stays, so the key counts as used up. False means only that no
// controller has its focus here.
bool WorldButton::MoveFocusTo(GenericButton* other) {
    ButtonController* bc = Navigation();
    if (!bc) return false;
    // Nowhere to go: the focus stays here rather than wander off along another direction.
    if (!other || !bc->FindActive({Ref<GenericButton>(other)}, true)) Highlight();
    return true;
}

bool WorldButton::MoveFocusTo(int level) {
    WorldSelectSwipingPlane* plane = Plane();
    return MoveFocusTo(plane ? plane->GetLevelButton(level) : nullptr);
}

namespace {
struct GridPlace {
    int page, row, column;
};
// Zero-based places, counted row by row. If a page held 10 levels in 5 columns, level 17 would
// have i = 16 and so page 1, row 1, column 1. Levels below 1 have no valid place, which is why the
// handlers return before using one.
GridPlace PlaceOf(int level) {
    int i = level - 1;
    return {i / WorldButton::kLevelsPerPage,
            (i % WorldButton::kLevelsPerPage) / WorldButton::kColumns, i % WorldButton::kColumns};
}
}  // namespace

bool WorldButton::HandleTabbingLeft() {
    if (GenericButton::HandleTabbingLeft()) return true;
    GridPlace p = PlaceOf(levelNo);
    if (levelNo < 1) return false;
    if (p.column > 0) return MoveFocusTo(levelNo - 1);
    // The first column leads to the last column of the previous page's same row.
    return MoveFocusTo(levelNo - kLevelsPerPage + kColumns - 1);
}

bool WorldButton::HandleTabbingRight() {
    if (GenericButton::HandleTabbingRight()) return true;
    GridPlace p = PlaceOf(levelNo);
    if (levelNo < 1) return false;
    if (p.column < kColumns - 1) return MoveFocusTo(levelNo + 1);
    // The mirror of the step to the left: with 10 levels in 5 columns, level 5 leads to 5 + 10 - 5
    // + 1 = 11. Past the last level there is no button, so the focus stays.
    return MoveFocusTo(levelNo + kLevelsPerPage - kColumns + 1);
}

bool WorldButton::HandleTabbingUp() {
    if (GenericButton::HandleTabbingUp()) return true;
    if (levelNo < 1) return false;
    if (PlaceOf(levelNo).row > 0) return MoveFocusTo(levelNo - kColumns);
    WorldSelectSwipingPlane* plane = Plane();
    // The top row leads out of the grid to the plane's back button.
    return MoveFocusTo(plane ? plane->backButton.get() : nullptr);
}

bool WorldButton::HandleTabbingDown() {
    if (GenericButton::HandleTabbingDown()) return true;
    if (levelNo < 1) return false;
    if (PlaceOf(levelNo).row == 0) return MoveFocusTo(levelNo + kColumns);
    // Below the first row the key is used up without moving, so nothing else acts on it.
    return true;
}

}  // namespace windshot
