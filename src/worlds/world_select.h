// Choosing a level: pages of ten level buttons on a plane that swipes from page to page and
// scrolls up and down, the screen that lays it out and answers its buttons and keys, and the
// dialog shown when a locked level cannot be opened. A locked level whose previous level is
// beaten can be bought with carrots on the spot.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "ui/dialog.h"
#include "ui/planes.h"

namespace engine {
class ParticleSystem;
class TextLabel;
class TextMesh;
}  // namespace engine

namespace windshot {

class ButtonController;
class WorldSelectSwipingPlane;

// One level: its number, best score, stars, lock and check. A tap opens an unlocked level,
// or tries to buy a locked one; six taps on one locked button in one visit open it anyway.
class WorldButton : public RubberButton {
  public:
    int levelNo = 0;
    float highlighterAlpha = 0;
    bool isLocked = false;
    static inline engine::Ref<engine::GameObject> cantPlayLevelDialog;
    int clickCount = 0;
    engine::Ref<engine::ParticleSystem> unlockingSequenceParticleSystem;
    engine::Ref<engine::TextLabel> numberLabel;
    engine::Ref<engine::TextMesh> textMesh;
    SoundClip unlockSound;

    // Levels on a page, and buttons in a row of a page.
    static constexpr int kLevelsPerPage = 10;
    static constexpr int kColumns = 5;
    // After this many taps on one locked button in a visit, it opens regardless.
    static constexpr int kTapsBeforeOpening = 5;

    void Awake() override;
    void Start() override;
    void Highlight() override;
    void Unhighlight() override;
    void HighlightTweenOnUpdateCallBack(int newValue);
    void ZoomIn() override;
    void ZoomOut() override;
    void DoneZoomOut() override;
    void PlayUnlockSequence();
    void LaunchLevel();
    void OnPointerDown() override;
    void OnPointerUp() override;
    // Arrows walk the grid of a page and cross to the next or previous page at its sides; up
    // from the top row leads to the plane's home button.
    bool HandleTabbingLeft() override;
    bool HandleTabbingRight() override;
    bool HandleTabbingUp() override;
    bool HandleTabbingDown() override;

    // The level a button's object name stands for; 0 when it is not a whole number.
    static int LevelFromName(const std::string& name);
    // Shows what the store holds for the level (number, score, stars, lock, price, check).
    void ShowProgress();

  private:
    static inline bool launching_ = false;
    WorldSelectSwipingPlane* Plane() const;
    // Moves the key focus to the level button `level` (or `other`), from this button.
    bool MoveFocusTo(int level);
    bool MoveFocusTo(GenericButton* other);
    ButtonController* Navigation() const;
};

// The page row of level buttons. Its pages are the children tagged "Item" ("Anchor1", ...);
// the level buttons are its other children. Keys are the navigation's (the buttons), so the
// plane itself only follows swipes, and a button's press also drives the vertical scroller
// on the same object.
class WorldSelectSwipingPlane : public SwipingPlane {
  public:
    // The scroller's restore of the saved position takes 0.5 s; this is after it.
    static constexpr float kRestoreTime = 0.6f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void focusToItem(engine::GameObject* target) override;
    void SetTweenFlagToFalse();
    void OnDoneTweening() override;
    void OnPointerDown() override;
    void OnPointerUp() override;
    void MouseDownFromButton() override;
    void MouseDragFromButton() override;
    void MouseUpFromButton() override;

    // Goes to a page (from 0), clamped to the pages there are; animated or at once.
    void ShowPage(int index, bool animate = true);
    // The page (from 0) that holds a level.
    static int PageOfLevel(int level);
    // The page the plane opens on: the level played last, else the highest open one.
    static int StartLevel();
    // The level button named by its number, or nullptr.
    WorldButton* GetLevelButton(int level) const;

  private:
    ScrollingPlane* Scroller() const;
    void FitScrollHeight();
    bool pressed_ = false;
    bool lookedForBar_ = false;
    bool restoreSettled_ = false;
    float startTime_ = 0;
};

class WorldSelectScreenController : public ScreenController {
  public:
    engine::Ref<engine::GameObject> cantPlayLevelDialog;
    int pageCount = 0;
    engine::Ref<WorldSelectSwipingPlane> swipingPlane;
    engine::Ref<ScrollingPlane> worldScrollingPanel;
    engine::Ref<engine::GameObject> worldScrollingPanelTopBar;
    engine::Ref<engine::GameObject> headerText;
    engine::Ref<GenericDialogController> messageDialog;
    engine::Ref<YesNoDialogController> yesNoDialogController;
    std::vector<engine::Ref<engine::GameObject>> levelButtons;
    float originalScrollYPos = 0;
    int activePageNumber = 1;
    engine::Ref<engine::GameObject> nextButton, prevButton, textFieldNumberOfCarrots;
    bool hasV4VVideoFinishedPlayingPlaybackHandlerBeenAdded = false;

    static inline int numberOfTimesThisScreenHasBeenVisited = 0;
    static inline bool isVideoPlaying = false;
    static inline bool isMoreAppDialogOpen = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void AdjustPositions() override;
    void HandleButtonClick(GenericButton* button) override;
    bool HandleTabbingLeft(GenericButton* button) override;
    bool HandleTabbingRight(GenericButton* button) override;
    bool HandleTabbingUp(GenericButton* button) override;
    bool HandleTabbingDown(GenericButton* button) override;

    void GotoPage(int pageNumber);
    engine::GameObject* GetLevelButton(int levelNumber);
    void ShowLevelSelectSectionAds();
    void PromptToWatchVideo();
    void YesNoDialogClosed() {}
    void CoinsEarnedDialogClosed() {}
    void CantPlayLevelDialogClosed(float /*parameter*/) {}
    void ShowMessageDialog() {}
    void OnCountingCompleted() {}
    void OnV4VCResult(bool success, std::string name, int amount);
    void OnVideoStarted();
    void OnVideoFinished(bool adWasShown);
    void OnMoreAppsOpened(std::string location);
    void OnMoreAppsDismissed(std::string location);
    void TurnOffMoreAppDialogOpenFlag();

    // The level button a Home or Back button leads to, for a direction ("left", "right",
    // "up", "down") and the page shown (from 1).
    static std::string EntryButtonName(const std::string& direction, int pageNumber);

  private:
    // Bars and plane under the safe area's top, and below a top banner when one shows.
    void LayOut();
    float BannerHeight() const;
    bool TabIntoPage(GenericButton* button, const std::string& direction);
    float laidOutBanner_ = -1;
    bool dialogWasUp_ = false;
    engine::Ref<engine::GameObject> bottomBar_;
};

class CantPlayLevelDialogController : public GenericDialogController {
  public:
    using GenericDialogController::Show;
    void Show(bool shouldShow, bool shouldAdjustPosition, std::string text);
    // OK and the close button both close it.
    void HandleButtonClick(GenericButton* button) override;
};

// The page dots under the pages, with the previous and next page buttons beside them. It
// rides on the plane and keeps still while the plane swipes, and answers its two buttons
// when they report to it.
class PageDots : public IButtonHandler {
  public:
    engine::Ref<WorldSelectSwipingPlane> plane;
    int shownPage = -1;

    void LateUpdate() override;
    void HandleButtonClick(GenericButton* button) override;
};

// A carrot balance on a label ("Text" child or its own text mesh); it bounces when it changes.
class CarrotCounter : public engine::Behaviour {
  public:
    engine::Ref<engine::TextMesh> label;
    int shownCoins = -1;

    void Start() override;
    void Update() override;
};

void RegisterWorldSelectTypes();

}  // namespace windshot
