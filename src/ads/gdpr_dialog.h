// The consent dialog: asks once whether ads may be personalised, stores the answer under
// "GDPR_npa", hands it to the ad controller and tells every scene object ("OnGDPRChanged").
// Its wording comes from a small XML document on the game's host; offline, or when the
// document is unusable, the dialog keeps the wording of its template. The network never holds
// the dialog up longer than the one-second timeout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/animation.h"
#include "engine/core/behaviour.h"
#include "ui/button_handler.h"

namespace windshot {

// The wording a consent document gives; a field is unset when the document lacks it (or
// reading stopped before it).
struct ConsentWording {
    std::optional<std::string> titleText, text1, text2, yesText, noText, enableCheck;
};

// Reads a consent document. Fills `wording` element by element in the order titleText,
// text1, text2, yesText, noText, enableCheck (trimmed) and stops at the first that is
// missing; false with the reason in `error` then, or when the XML is malformed.
bool ParseConsentWording(std::string_view xml, ConsentWording& wording, std::string& error);

// One panel of the dialog, animated in and out by its animator ("On"/"Off"); a panel without
// an animator scales up and away with tweens that ignore the time scale (the game may be
// paused under it). A panel opens with neither answer focused: the first Left or Right lands
// on the answer on that side, so a remote's first OK accepts nothing. A panel on its way out
// answers nothing.
class GDPRDialog : public engine::Behaviour {
  public:
    engine::Ref<engine::Animator> animator;
    static constexpr float kShowSeconds = 0.3f;
    static constexpr float kHideSeconds = 0.2f;

    void Start() override;
    void Update() override;
    void Show();
    void Hide();
    // Shown and not leaving: its buttons count.
    bool IsAnswering() const { return shown_; }

  private:
    // The panel's answers by where they sit: the leftmost and the rightmost.
    void FindAnswers();
    engine::Ref<engine::GameObject> leftAnswer_, rightAnswer_;
    bool shown_ = false;
    bool started_ = false;
    // Keys wait for the first arrow; then the panel's ButtonController takes over.
    bool awaitingFirstArrow_ = false;
    engine::Vector3 scale_{1};
    bool scaleKnown_ = false;
    void RememberScale();
};

// The template's buttons report here and act by name: "YesButton", "NoButton" (first panel),
// "AgreeButton", "BackButton" (second panel), "LearnMoreButton".
class GDPRDialogController : public IButtonHandler {
  public:
    static inline const std::string kTemplateName = "GDPRDialogController";
    static inline const std::string kWordingPath = "/gdpr/cst.xml";
    // A consent document is a few hundred bytes; anything far larger is not one.
    static constexpr std::size_t kMaxWordingBytes = 64 * 1024;

    engine::Ref<GDPRDialog> gdprDialog1;
    engine::Ref<GDPRDialog> gdprDialog2;
    engine::Ref<engine::Animator> blackAreaAnimator;
    bool alwaysShow = false;
    // Empty until the dialog is created: then the game host's wording address (empty when
    // no host is configured, which makes the fetch fail at once).
    std::string url;

    static inline std::string gdprChoice;
    static inline bool playerHasMadeChoice = false;
    static inline bool isVisible = false;
    static inline std::string titleText, text1, text2, yesText, noText;
    static inline engine::Ref<GDPRDialogController> instance;

    static void CreateInstance(bool alwaysShow);
    static bool CheckIfPlayerHasMadeChoice();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void HandleButtonClick(GenericButton* button) override;

    void CheckIfShouldAutoShowDialog();
    void ShowDialog();
    void OnGDPRYes();
    void OnGDPRNo();
    void OnGDPR2Agree();
    void OnGDPR2Back();
    void OnLearnMoreButtonClicked();
    void BroadcastChoice();
    void InitiateSelfDestruct();
    void SelfDestruct();

    // Statics back to a fresh process; tests only.
    static void ResetForTesting();

  private:
    engine::Routine GetText();
    // Shows `panel` once the other has gone (at once with an animator).
    void ShowAfterTheOther(GDPRDialog* panel);
    // Writes what the document gave into the statics and the dialogs' labels.
    void ApplyWording(const ConsentWording& wording);
    // The dimming layer without an animator: fades in and out (unscaled).
    void SetBlackArea(bool shown);

    engine::Ref<engine::GameObject> blackArea_;
    engine::Color blackColor_ = engine::Color::White();
    bool blackShown_ = false;
};

// Idempotent.
void RegisterConsentTypes();

}  // namespace windshot
