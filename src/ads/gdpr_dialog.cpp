/*
 * Asks the player for ad consent, saves the answer and passes it to the ad controller.
 * CreateInstance makes a single controller; its Awake reads the stored choice and hides the
 * panels, and its Start fetches the wording. However the fetch ends, CheckIfShouldAutoShowDialog
 * follows and either schedules the first panel or removes the controller. Yes saves at once, while
 * No leads to a second panel, where Agree saves and Back returns. BroadcastChoice does the saving,
 * after which the controller fades out and destroys itself. Choice and wording are static, so they
 * outlive the controller.
 */
#include "ads/gdpr_dialog.h"

#include <mutex>
#include <utility>

#include "ads/admob_controller.h"
#include "ads/policy_link.h"
#include "audio/sound_fx_manager.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/net/url.h"
#include "engine/net/web_request.h"
#include "engine/net/xml.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "progress/util.h"
#include "ui/button_controller.h"
#include "ui/generic_button.h"
#include "ui/modal.h"
#include "ui/ui_common.h"
#include "ui/ui_types.h"

namespace windshot {

namespace Log = engine::Log;

namespace {

const char* Flag(bool b) {
    return b ? "True" : "False";
}

// The label under `dialog` at `path`; logged and false when the template lacks it.
bool SetLabel(GDPRDialog* dialog, std::string_view path, const std::string& text,
              std::string& error) {
    // Awake leaves a panel null when the template has no such child, so this is an expected case.
    // The helper only fills `error`; ApplyWording does the logging.
    if (!dialog) {
        error = "no dialog for the label " + std::string(path);
        return false;
    }
    engine::Transform* t = dialog->transform().Find(path);
    // Screen-space labels and the kit's world-space texts alike.
    if (auto* label = t ? t->gameObject()->GetComponent<engine::TextLabel>() : nullptr) {
        label->text = text;
        return true;
    }
    if (auto* mesh = t ? t->gameObject()->GetComponent<engine::TextMesh>() : nullptr) {
        mesh->text = text;
        // A kit button writes its own label into its text when it starts.
        if (engine::Transform* up = t->parent())
            if (auto* button = up->gameObject()->GetComponent<GenericButton>())
                button->mLabel = text;
        return true;
    }
    error = "the dialog " + dialog->name() + " has no label " + std::string(path);
    return false;
}

}  // namespace

// Returns true only when all six elements were found. A document that does not parse leaves
// `wording` untouched. A missing element stops the search but keeps what came before: without
// text2, titleText and text1 are filled, the later fields are not looked up, and `error` names
// text2.
bool ParseConsentWording(std::string_view xml, ConsentWording& wording, std::string& error) {
    engine::XmlDocument doc;
    if (!doc.Parse(xml)) {
        error = doc.error();
        return false;
    }
    // The order of this table decides which texts survive an incomplete document, and ApplyWording
    // applies them in the same order.
    std::pair<const char*, std::optional<std::string>*> fields[] = {
        {"titleText", &wording.titleText}, {"text1", &wording.text1},
        {"text2", &wording.text2},         {"yesText", &wording.yesText},
        {"noText", &wording.noText},       {"enableCheck", &wording.enableCheck},
    };
    for (auto& [name, field] : fields) {
        *field = doc.FirstElementText(name);
        if (!*field) {
            error = std::string("the consent document has no element ") + name;
            return false;
        }
    }
    return true;
}

// ---- GDPRDialog ----

void GDPRDialog::Start() {
    if (!animator) animator = GetComponent<engine::Animator>();
    // Without an animator, Hide shrinks the panel only once this is set; before that it just
    // switches the object off.
    started_ = true;
    // A panel first made active by Show starts here too: it must stay up.
    if (shown_) return;
    Hide();
    // Needed with an animator, where Hide leaves the object active for its "Off" animation.
    gameObject()->SetActive(false);
}

// Picks the answers by position, not by name: the direct child buttons with the smallest and
// largest local x. Buttons at -2, 0 and 2 give -2 as left and 2 as right. A single button becomes
// both, and with none both are null, which Update checks.
void GDPRDialog::FindAnswers() {
    GenericButton* left = nullptr;
    GenericButton* right = nullptr;
    for (engine::Transform* c : transform().children()) {
        auto* b = c->gameObject()->GetComponent<GenericButton>();
        if (!b) continue;
        float x = c->localPosition().x;
        if (!left || x < left->transform().localPosition().x) left = b;
        if (!right || x > right->transform().localPosition().x) right = b;
    }
    leftAnswer_ = left ? left->gameObject() : nullptr;
    rightAnswer_ = right ? right->gameObject() : nullptr;
}

// Reads the full size once, before Show or Hide first changes it. Reading it again during a shrink
// would make the reduced size the new full size.
void GDPRDialog::RememberScale() {
    if (scaleKnown_) return;
    scale_ = transform().localScale();
    scaleKnown_ = true;
}

void GDPRDialog::Show() {
    RememberScale();
    bool wasShown = shown_;
    // Must come before SetActive: if activation leads to Start, Start sees the panel as shown and
    // does not hide it again.
    shown_ = true;
    gameObject()->SetActive(true);
    // No answer has the focus until an arrow picks one.
    if (auto* keys = GetComponent<ButtonController>()) {
        keys->UnhighlightAll();
        keys->activeButton = nullptr;
        // The button controller stays off until Update has seen the first arrow, and Update then
        // enables it with an answer chosen.
        keys->SetEnabled(false);
        awaitingFirstArrow_ = true;
    }
    if (animator) {
        animator->SetBool("Off", false);
        animator->SetTrigger("On");
        return;
    }
    // Only a panel that was hidden jumps to 60% before growing. A repeated Show carries on from
    // the current size, so the panel does not flicker.
    if (!wasShown) transform().SetLocalScale(scale_ * 0.6f);
    engine::Tween::ScaleTo(gameObject(), scale_, kShowSeconds)
        .Ease("easeOutBack")
        .IgnoreTimeScale();
}

void GDPRDialog::Hide() {
    RememberScale();
    bool wasShown = shown_;
    shown_ = false;
    awaitingFirstArrow_ = false;
    if (auto* keys = GetComponent<ButtonController>()) keys->SetEnabled(false);
    if (animator) {
        // The "Off" animation takes it away; the object stays active for it.
        animator->SetBool("On", false);
        animator->SetBool("Off", true);
        animator->SetTrigger("Off");
        return;
    }
    // Nothing visible to shrink, so the object goes at once. Awake's calls on panels without an
    // animator end here. So does a second Hide during the shrink, because the first has already
    // cleared shown_.
    if (!wasShown || !started_ || !gameObject()->activeInHierarchy()) {
        gameObject()->SetActive(false);
        return;
    }
    // Shrinks away, answering nothing meanwhile, then goes.
    engine::Tween::ScaleTo(gameObject(), scale_ * 0.05f, kHideSeconds)
        .Ease("easeInQuad")
        .IgnoreTimeScale()
        .OnComplete([this] {
            // A Show during the shrink must win, so the flag is checked again before switching
            // off. The full scale is put back while the object is inactive. Capturing `this` holds
            // because a tween ends without callbacks when its object is destroyed.
            if (!shown_) {
                gameObject()->SetActive(false);
                transform().SetLocalScale(scale_);
            }
        });
}

// Waits for the first arrow or stick push and turns it into the initial focus, then leaves
// navigation to the button controller.
void GDPRDialog::Update() {
    if (!shown_ || !awaitingFirstArrow_) return;
    // While something else is in front of this panel, an arrow meant for that must not choose an
    // answer here.
    if (!Modal::InFront(gameObject())) return;
    float h = engine::Input::GetAxis("Horizontal");
    bool left = engine::Input::GetKeyDown(engine::KeyCode::LeftArrow) || h < -0.75f;
    bool right = engine::Input::GetKeyDown(engine::KeyCode::RightArrow) || h > 0.75f;
    if (!left && !right) return;
    FindAnswers();
    // Left wins when both directions arrive in the same frame. A stick at -0.8 counts as left,
    // while -0.5 is ignored.
    engine::GameObject* answer = (left ? leftAnswer_ : rightAnswer_).get();
    auto* keys = GetComponent<ButtonController>();
    // Returning before awaitingFirstArrow_ is cleared lets a later arrow try again.
    if (!answer || !keys) return;
    awaitingFirstArrow_ = false;
    Util::isTouchDetected = false;
    keys->isTouchDetected = false;
    keys->SetEnabled(true);
    keys->SetActiveButton(answer->GetComponent<GenericButton>());
    // The arrow that chose the answer must not also move the focus on.
    keys->previousXAxisValue = h;
    keys->lastJoystickMoveTime = engine::Time::unscaledTime();
    PlayInterfaceSound(&SoundFxManager::joystickNavSound);
}

// ---- GDPRDialogController ----

void GDPRDialogController::CreateInstance(bool alwaysShow) {
    Log::Info(std::string("GDPRDialogController::CreateInstance alwaysShow ") + Flag(alwaysShow));
    // With a controller already present the call does nothing, and the existing controller keeps
    // its own alwaysShow.
    if (instance) return;
    engine::GameObject* object = engine::Resources::InstantiatePrefab(kTemplateName);
    GDPRDialogController* controller =
        object ? object->GetComponent<GDPRDialogController>() : nullptr;
    if (!controller) {
        // Without its template the choice must still be asked for and reported: a bare
        // controller runs the same steps, with nothing on screen to answer it but code.
        Log::Warning("GDPRDialogController: no usable template " + kTemplateName);
        if (object) engine::World::Current().Destroy(object);
        object = engine::World::Current().CreateGameObject(kTemplateName);
        controller = object->AddComponent<GDPRDialogController>();
    }
    instance = controller;
    // Set after the component exists, so Awake must not rely on it. CheckIfShouldAutoShowDialog
    // reads it once the wording request has ended.
    controller->alwaysShow = alwaysShow;
}

// "-1" is the default for a missing entry and means no choice yet; another stored value counts as
// a choice. Both statics are refreshed from the preferences, so an unsaved answer in gdprChoice is
// overwritten.
bool GDPRDialogController::CheckIfPlayerHasMadeChoice() {
    gdprChoice = engine::Prefs::GetString(AdMobController::GDPR_KEY, "-1");
    playerHasMadeChoice = gdprChoice != "-1";
    Log::Info(std::string("GDPRDialogController::CheckIfPlayerHasMadeChoice ") +
              Flag(playerHasMadeChoice) + " gdprChoice=" + gdprChoice);
    return playerHasMadeChoice;
}

void GDPRDialogController::Awake() {
    Log::Info("GDPRDialogController::Awake");
    CheckIfPlayerHasMadeChoice();
    // An address already set on the component takes precedence over the deployment's host.
    if (url.empty()) url = engine::BuildUrl(engine::Deployment::Get().hosts.game, kWordingPath);
    // A panel assigned beforehand is kept; otherwise the child of that name is used. It may stay
    // null, so later uses test the pointer.
    if (!gdprDialog1)
        if (engine::Transform* t = transform().Find("GDPRDialog1"))
            gdprDialog1 = t->gameObject()->GetComponent<GDPRDialog>();
    if (!gdprDialog2)
        if (engine::Transform* t = transform().Find("GDPRDialog2"))
            gdprDialog2 = t->gameObject()->GetComponent<GDPRDialog>();
    if (!blackAreaAnimator) {
        // The controller's own child is preferred; the search through the whole world is the
        // fallback for a dimming area placed elsewhere.
        engine::Transform* own = transform().Find("BlackArea");
        engine::GameObject* black =
            own ? own->gameObject() : engine::World::Current().Find("BlackArea");
        if (black) {
            blackArea_ = black;
            blackAreaAnimator = black->GetComponent<engine::Animator>();
        }
    }
    SetBlackArea(false);
    // Hiding here also records each panel's full scale before an animation can change it.
    if (gdprDialog1) gdprDialog1->Hide();
    if (gdprDialog2) gdprDialog2->Hide();
}

void GDPRDialogController::Start() {
    StartRoutine(GetText());
}

// Also covers a controller destroyed by other means than SelfDestruct, when the modal entry would
// otherwise keep blocking the screen behind. The static reference is cleared only if it still
// points here, so a newer controller is not dropped.
void GDPRDialogController::OnDestroy() {
    Modal::Close(this);
    isVisible = false;
    if (instance.get() == this) instance.reset();
}

// Fetches the wording, then runs the show-or-leave check on success and failure alike. The dialog
// waits for this, hence the short timeout and the cap on the response size.
engine::Routine GDPRDialogController::GetText() {
    Log::Info("GDPRDialogController::GetText");
    auto request = engine::WebRequest::Get(url);
    request->SetHeader("Accept", "*/*")
        .SetHeader("User-Agent", engine::Deployment::Get().userAgent())
        .SetTimeout(1)
        .SetMaxResponseBytes(kMaxWordingBytes);
    request->Send();
    co_await request->Wait();
    // A failed request leaves the labels with the template's own wording, and the choice is still
    // asked for.
    if (!request->ok()) {
        Log::Warning("GDPRDialogController::GetText " + request->error());
        CheckIfShouldAutoShowDialog();
        co_return;
    }
    ConsentWording wording;
    std::string error;
    bool complete = ParseConsentWording(request->text(), wording, error);
    // Applied before completeness is looked at, so the texts found ahead of a missing element are
    // still used.
    ApplyWording(wording);
    // The else branch may dereference enableCheck because a complete result has all six fields
    // set.
    if (!complete) Log::Warning("GDPRDialogController::GetText " + error);
    // An "enableCheck" other than "yes" runs the same check: the start-up screen waits for a
    // choice, so the dialog must still show when none is stored (and go when one is).
    else if (*wording.enableCheck != "yes")
        Log::Info("GDPRDialogController::GetText enableCheck=" + *wording.enableCheck +
                  " (the check runs anyway)");
    CheckIfShouldAutoShowDialog();
}

void GDPRDialogController::ApplyWording(const ConsentWording& w) {
    // In document order; whatever came before a missing element or label stays applied.
    std::string error;
    auto apply = [&](const std::optional<std::string>& value, std::string& field,
                     GDPRDialog* dialog, std::string_view label) {
        // `error` doubles as the stop flag: after the first label that cannot be set, the
        // remaining calls do nothing. The static field is written before the label, so the failing
        // text itself is still stored. With no second panel, for example, text2 is kept but
        // yesText and noText are not.
        if (!value || !error.empty()) return;
        field = *value;
        if (!SetLabel(dialog, label, *value, error))
            Log::Warning("GDPRDialogController::GetText " + error);
    };
    apply(w.titleText, titleText, gdprDialog1, "TitleText");
    apply(w.text1, text1, gdprDialog1, "Text");
    apply(w.text2, text2, gdprDialog2, "Text");
    apply(w.yesText, yesText, gdprDialog1, "YesButton/Text");
    apply(w.noText, noText, gdprDialog1, "NoButton/Text");
    if (w.text2) Log::Info("titleText=" + titleText + " text1 = " + text1 + " text2=" + text2);
}

// Shows or hides the dimming behind the panels when no animator does it. Without a sprite, or when
// hiding something that was not shown, the object is switched directly with no fade.
void GDPRDialogController::SetBlackArea(bool shown) {
    engine::GameObject* black = blackArea_.get();
    if (blackAreaAnimator || !black) return;
    auto* sprite = black->GetComponent<engine::SpriteRenderer>();
    bool wasShown = blackShown_;
    blackShown_ = shown;
    if (!sprite || (!shown && !wasShown)) {
        black->SetActive(shown);
        return;
    }
    // Fades, on the real clock: the dimming must come and go over a paused game too.
    if (blackColor_.a <= 0 || sprite->color.a > 0) blackColor_ = sprite->color;
    // blackColor_ remembers the sprite's colour from before it was faded out. With an alpha of
    // 0.6, hiding runs from 0.6 to 0; the next show finds the sprite at 0, keeps the remembered
    // colour and runs from 0 back to 0.6.
    engine::Color clear = blackColor_;
    clear.a = 0;
    engine::Color from = shown ? clear : sprite->color, to = shown ? blackColor_ : clear;
    black->SetActive(true);
    // The tween starts only at the end of the frame, so the first colour is set by hand; otherwise
    // the area could appear at its old colour first.
    sprite->color = from;
    // Value tweens do not replace each other as scale tweens do. An old fade left running would
    // write the same colour, and an old fade-out would switch the area off when it completed. Stop
    // does not call the completion.
    engine::Tween::Stop(black, "fade");
    // The sprite may be destroyed before the fade ends, so the callback holds a checked reference
    // instead of a raw pointer.
    engine::Ref<engine::SpriteRenderer> target(sprite);
    engine::Tween::Value(black, from, to, shown ? 0.3f : 0.5f)
        .Name("fade")
        .Ease("easeOutQuad")
        .IgnoreTimeScale()
        .OnUpdate([target](const engine::Color& c) {
            if (target) target->color = c;
        })
        .OnComplete([black = engine::Ref<engine::GameObject>(black), shown] {
            if (!shown && black) black->SetActive(false);
        });
}

// Chooses the action by the button object's name, so renaming a button in the template disconnects
// it. Unlisted names are logged and otherwise ignored. A button whose parent is not a panel skips
// the check for a leaving panel.
void GDPRDialogController::HandleButtonClick(GenericButton* button) {
    if (!button) return;
    const std::string& n = button->name();
    // A panel on its way out (or not yet shown) answers nothing: a second tap on a shrinking
    // No must not press the confirmation's Agree, nor a late Enter the old panel.
    if (engine::Transform* up = button->transform().parent())
        if (auto* panel = up->gameObject()->GetComponent<GDPRDialog>();
            panel && !panel->IsAnswering()) {
            Log::Info("GDPRDialogController::HandleButtonClick " + n + " ignored: panel leaving");
            return;
        }
    Log::Info("GDPRDialogController::HandleButtonClick " + n);
    if (n == "YesButton")
        OnGDPRYes();
    else if (n == "NoButton")
        OnGDPRNo();
    else if (n == "AgreeButton")
        OnGDPR2Agree();
    else if (n == "BackButton")
        OnGDPR2Back();
    else if (n == "LearnMoreButton")
        OnLearnMoreButtonClicked();
}

// With a stored choice and alwaysShow off, the controller removes itself and nothing appears. In
// the other cases the dialog follows half a second later, so this returns before it is visible.
void GDPRDialogController::CheckIfShouldAutoShowDialog() {
    Log::Info("GDPRDialogController::CheckIfShouldAutoShowDialog");
    Log::Info(std::string("awaitingGDPRChoice=") + Flag(!playerHasMadeChoice) +
              " alwaysShow=" + Flag(alwaysShow));
    if (!playerHasMadeChoice || alwaysShow)
        Schedule([this] { ShowDialog(); }, 0.5f, "ShowDialog");
    else
        SelfDestruct();
}

// Works without panels too: a bare controller still becomes visible in the static flag and opens
// the modal, so code can answer it the same way. Only the first panel opens; the second waits for
// No.
void GDPRDialogController::ShowDialog() {
    Log::Info("GDPRDialogController::ShowDialog");
    if (blackAreaAnimator) blackAreaAnimator->SetTrigger("Running");
    SetBlackArea(true);
    if (gdprDialog1) gdprDialog1->Show();
    isVisible = true;
    // In front: the screen behind neither navigates nor takes the pointer meanwhile.
    Modal::Open(this, gameObject());
}

// The choice must be set before BroadcastChoice, which saves whatever gdprChoice holds. Yes needs
// no confirmation panel.
void GDPRDialogController::OnGDPRYes() {
    gdprChoice = "pa";
    if (gdprDialog1) gdprDialog1->Hide();
    BroadcastChoice();
    InitiateSelfDestruct();
}

void GDPRDialogController::ShowAfterTheOther(GDPRDialog* panel) {
    if (!panel) return;
    // An animated panel is shown at once, without waiting for the other to leave.
    if (panel->animator) {
        panel->Show();
        return;
    }
    // The other panel shrinks away first, so the two never overlap. Real time: the game may
    // be paused under the dialog.
    StartRoutine([](engine::Ref<GDPRDialog> next) -> engine::Routine {
        // The wait uses the same constant as the shrink in Hide, so both change together. The
        // panel is a parameter, not a capture: parameters are copied into the coroutine's frame,
        // while captures would be lost with the temporary lambda. The reference is tested because
        // the panel may be destroyed during the wait.
        co_await engine::WaitForRealSeconds(GDPRDialog::kHideSeconds);
        if (next) next->Show();
    }(panel));
}

// Sets the choice in memory only; nothing is saved or sent until Agree. Going back and pressing
// Yes replaces it with "pa".
void GDPRDialogController::OnGDPRNo() {
    gdprChoice = "npa";
    if (gdprDialog1) gdprDialog1->Hide();
    ShowAfterTheOther(gdprDialog2);
}

void GDPRDialogController::OnGDPR2Agree() {
    // Agree confirms the non-personalised choice whatever was set before.
    gdprChoice = "npa";
    if (gdprDialog2) gdprDialog2->Hide();
    BroadcastChoice();
    InitiateSelfDestruct();
}

// Leaves gdprChoice at "npa" but still unsaved, so the preferences keep what they held before the
// dialog.
void GDPRDialogController::OnGDPR2Back() {
    if (gdprDialog2) gdprDialog2->Hide();
    ShowAfterTheOther(gdprDialog1);
}

// Records no choice and leaves the panel open; what happens next is up to the objects that receive
// the message.
void GDPRDialogController::OnLearnMoreButtonClicked() {
    engine::World::Current().SendMessageToAll("OnGDPRLearnMoreClicked");
}

// The order matters. The consent is handed over before the ads are disposed of, so later requests
// carry the new value and ads loaded under the old one are dropped. The message goes out last,
// when listeners can already read the saved choice.
void GDPRDialogController::BroadcastChoice() {
    Log::Info("GDPRDialogController::BroadcastChoice");
    engine::Prefs::SetString(AdMobController::GDPR_KEY, gdprChoice);
    AdMobController::SetConsent(gdprChoice);
    playerHasMadeChoice = true;
    AdMobController::DisposeAllAds();
    engine::World::Current().SendMessageToAll("OnGDPRChanged", gdprChoice);
}

// Gives the screen behind its input back at once, but destroys the controller a second later,
// leaving time for the 0.5 s fade of the dimming. isVisible stays true until then.
void GDPRDialogController::InitiateSelfDestruct() {
    Log::Info("GDPRDialogController::InitiateSelfDestruct");
    if (blackAreaAnimator) blackAreaAnimator->SetBool("Running", false);
    SetBlackArea(false);
    Modal::Close(this);
    Schedule([this] { SelfDestruct(); }, 1.0f, "SelfDestruct");
}

// Safe to reach after InitiateSelfDestruct or directly from the check, since closing the modal
// again is part of the normal path.
void GDPRDialogController::SelfDestruct() {
    Modal::Close(this);
    isVisible = false;
    // Cleared before Destroy, so a CreateInstance that follows can make a new controller without
    // waiting for this one to go.
    if (instance.get() == this) instance.reset();
    Log::Info("GDPRDialogController::SelfDestruct");
    engine::World::Current().Destroy(gameObject());
}

// Clears the statics only: a controller still in the world is not destroyed, and the saved
// preference stays.
void GDPRDialogController::ResetForTesting() {
    gdprChoice.clear();
    playerHasMadeChoice = false;
    isVisible = false;
    titleText.clear();
    text1.clear();
    text2.clear();
    yesText.clear();
    noText.clear();
    instance.reset();
}

// Has its own once flag, so it can be called directly or through RegisterAdsGameTypes in either
// order.
void RegisterConsentTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Behaviour;
        using engine::Class;
        engine::RegisterCoreTypes();
        RegisterUiTypes();
        Class<GDPRDialog, Behaviour>("GDPRDialog")
            .Field("animator", &GDPRDialog::animator)
            .Method("Show", &GDPRDialog::Show)
            .Method("Hide", &GDPRDialog::Hide);
        using C = GDPRDialogController;
        // The base is IButtonHandler, not Behaviour, which is why the UI types are registered
        // first. The static texts and choice can be read by name even when no controller exists.
        Class<C, IButtonHandler>("GDPRDialogController")
            .Field("gdprDialog1", &C::gdprDialog1)
            .Field("gdprDialog2", &C::gdprDialog2)
            .Field("blackAreaAnimator", &C::blackAreaAnimator)
            .Field("alwaysShow", &C::alwaysShow)
            .Field("url", &C::url)
            .StaticField("gdprChoice", &C::gdprChoice)
            .StaticField("playerHasMadeChoice", &C::playerHasMadeChoice)
            .StaticField("isVisible", &C::isVisible)
            .StaticField("titleText", &C::titleText)
            .StaticField("text1", &C::text1)
            .StaticField("text2", &C::text2)
            .StaticField("yesText", &C::yesText)
            .StaticField("noText", &C::noText)
            .StaticField("instance", &C::instance)
            .StaticMethod("CreateInstance", &C::CreateInstance)
            .StaticMethod("CheckIfPlayerHasMadeChoice", &C::CheckIfPlayerHasMadeChoice)
            .Method("CheckIfShouldAutoShowDialog", &C::CheckIfShouldAutoShowDialog)
            .Method("ShowDialog", &C::ShowDialog)
            .Method("OnGDPRYes", &C::OnGDPRYes)
            .Method("OnGDPRNo", &C::OnGDPRNo)
            .Method("OnGDPR2Agree", &C::OnGDPR2Agree)
            .Method("OnGDPR2Back", &C::OnGDPR2Back)
            .Method("OnLearnMoreButtonClicked", &C::OnLearnMoreButtonClicked)
            .Method("BroadcastChoice", &C::BroadcastChoice)
            .Method("InitiateSelfDestruct", &C::InitiateSelfDestruct)
            .Method("SelfDestruct", &C::SelfDestruct);
        RegisterPolicyLinkTypes();
    });
}

}  // namespace windshot
