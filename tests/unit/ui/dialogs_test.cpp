// Toggles and dialogs: a drag-release leaves a toggle's state, the keypad toggle always starts
// on, the single visible-dialog record, a paused scale-up hide, Enter dismissing a dialog
// without navigation, yes/no answers, notifications checked when the scene loads.
#include "engine/data/scene_file.h"
#include "ui/button_controller.h"
#include "ui/toggle_button.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using Toggles = UiTest;
using Dialogs = UiTest;

// Builds a toggle with the two child layers it switches between. The tests read onState and
// offState without ever assigning them, so the toggle has to pick them up itself, and the children
// are therefore created before the component. The fixture argument is not used.
template <class T>
T* MakeToggle(UiTest& t, World& world, const std::string& name, IButtonHandler* handler) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject(name);
    world.CreateGameObject("On", &o->transform());
    world.CreateGameObject("Off", &o->transform());
    auto* toggle = o->AddComponent<T>();
    // Set before EndCreation, so the toggle already has its handler when the batch is completed.
    // The keypad and vibration tests pass null here.
    toggle->mController = handler;
    world.EndCreation();
    (void)t;
    return toggle;
}

// Follows one toggle through three inputs: a 0.1 s tap on the spot turns it from off to on, a
// one-second press released 4 units away leaves it on, and a key press turns it off.
TEST_F(Toggles, AValidTapFlipsTheStateAndADragReleaseLeavesIt) {
    auto* handler = MakeHandler();
    auto* toggle = MakeToggle<ToggleButton>(*this, world, "Toggle", handler);
    Frame();
    // Starting from off makes the later "on" the result of the tap and not of a default state.
    toggle->SetIsOn(false);
    PointAt({0, 0, 0});
    toggle->OnPointerDown();
    Advance(0.1);
    toggle->OnPointerUp();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(toggle->onState->activeSelf());
    EXPECT_FALSE(toggle->offState->activeSelf());

    // Pressed, dragged far away (4 world units, hundreds of pixels) for a second.
    toggle->OnPointerDown();
    PointAt({4, 0, 0});
    Advance(1.0);
    toggle->OnPointerDrag();
    toggle->OnPointerUp();
    // Still on from the tap. Had the drag release counted as a flip, the state would be off here.
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_GE(handler->Count("Click"), 2);  // the controller hears both, and ignores toggles

    toggle->HandleKeyDownFromNonTouch();  // Enter flips without any test
    EXPECT_FALSE(toggle->IsOn());
}

// The stored 0 and the inactive keypad object both say "off", and the start overrides both: the
// toggle is on, the object is activated and 1 is written back. Only a later change by the user
// stores 0 again.
TEST_F(Toggles, TheKeypadToggleStartsOnWhateverWasStoredAndStoresEachChange) {
    Prefs::SetInt("keypadVisible", 0);
    // The toggle is given no pointer to this object; its name is the only link the test sets up.
    // It is switched off beforehand, so it must be reachable while inactive.
    GameObject* keypad = world.CreateGameObject("Joystick");
    keypad->SetActive(false);
    auto* toggle = MakeToggle<KeypadToggleButton>(*this, world, "KeypadToggle", nullptr);
    Frame();
    Frame();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(keypad->activeSelf());
    EXPECT_EQ(Prefs::GetInt("keypadVisible"), 1);
    toggle->HandleKeyDownFromNonTouch();
    EXPECT_FALSE(keypad->activeSelf());
    EXPECT_EQ(Prefs::GetInt("keypadVisible"), 0);
}

// Unlike the keypad toggle, this one takes its first state from the stored setting. The last check
// goes through the static reader, so it sees what was written to storage and not the state of the
// instance.
TEST_F(Toggles, TheVibrationToggleReadsAndWritesTheStoredSetting) {
    VibrationEnabled::SetEnabled(true);
    auto* toggle = MakeToggle<VibrationToggleButton>(*this, world, "VibrationToggle", nullptr);
    Frame();
    EXPECT_TRUE(toggle->IsOn());
    toggle->HandleKeyDownFromNonTouch();
    EXPECT_FALSE(VibrationToggleButton::IsEnabledOnPreference());
}

class DialogTest : public UiTest {
  protected:
    // Makes a dialog with a sprite on the root and one on a child panel. withNavigation puts a
    // ButtonController on the same object, which changes who reacts to Enter. Each test runs a
    // frame before the first Show, because dialogs begin by hiding themselves.
    template <class D = GenericDialogController>
    D* MakeDialog(const std::string& name, bool withNavigation = false) {
        world.BeginCreation();
        GameObject* o = world.CreateGameObject(name);
        o->AddComponent<SpriteRenderer>();
        world.CreateGameObject("Panel", &o->transform())->AddComponent<SpriteRenderer>();
        D* d = o->AddComponent<D>();
        if (withNavigation) o->AddComponent<ButtonController>();
        world.EndCreation();
        return d;
    }
};

// The record is one shared slot. Showing b overwrites a without hiding it, so two dialogs can be
// on screen while only the later one is named.
TEST_F(DialogTest, TheRecordNamesTheLastShownDialogAndAnyHideClearsIt) {
    auto* a = MakeDialog("DialogA");
    auto* b = MakeDialog("DialogB");
    Frame();
    EXPECT_FALSE(a->gameObject()->activeSelf());  // dialogs start hidden
    a->Show(true, true);
    EXPECT_EQ(GenericDialogController::currentlyVisibleDialog.get(), a);
    b->Show(true, true);
    EXPECT_EQ(GenericDialogController::currentlyVisibleDialog.get(), b);
    // The record names b at this point, yet hiding a empties it: a hide does not compare itself
    // with the recorded dialog. Code that reads isDialogVisible can thus get false while b is
    // still active.
    a->Show(false, false);
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
    EXPECT_FALSE(GenericDialogController::currentlyVisibleDialog);
    EXPECT_TRUE(b->gameObject()->activeSelf());  // still on screen
    Advance(1.0);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
}

TEST_F(DialogTest, AScaleUpDialogGrowsToItsSizeAndAPausedHideWaitsForTheResume) {
    auto* d = MakeDialog("PauseDialog");
    // Set before the first frame and different from 1, so the test can tell growing back to the
    // dialog's own scale from growing to a fixed scale of 1.
    d->transform().SetLocalScale({2, 2, 1});
    Frame();
    d->Show(true, true);
    EXPECT_EQ(d->transform().localScale(), Vector3(0));
    Advance(0.7);
    EXPECT_NEAR(d->transform().localScale().x, 2, 1e-3);
    EXPECT_NEAR(d->transform().position().z, -9, 1e-3);  // one unit in front of the camera

    Time::SetTimeScale(0);
    // The two halves of a hide come apart under pause. The record is cleared inside the call, but
    // the object stays active through two seconds at time scale 0 and is switched off only after
    // scaled time runs again.
    d->Show(false, false);
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
    Advance(2.0);
    EXPECT_TRUE(d->gameObject()->activeSelf());
    Time::SetTimeScale(1);
    Advance(0.7);
    EXPECT_FALSE(d->gameObject()->activeSelf());
}

TEST_F(DialogTest, EnterDismissesADialogWithoutNavigationAtOnceAndSendsNothing) {
    GameObject* target = world.CreateGameObject("Receiver");
    target->tag = "GameController";
    auto* receiver = target->AddComponent<NotificationReceiver>();
    auto* d = MakeDialog("InfoDialog");
    // The dialog has a valid destination, so an empty list on the receiver means that Enter sent
    // nothing, not that there was nobody to send to.
    d->dialogClosedFunction.targetTag = "GameController";
    auto* withNav = MakeDialog("NavDialog", true);
    Frame();
    d->Show(true, true);
    Frame();
    TapKey(KeyCode::Return);
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
    EXPECT_TRUE(receiver->received.empty());

    // This dialog has a ButtonController but no buttons, so Enter has nothing to press and the
    // dialog stays open. The direct dismissal applies only where no navigation is present.
    withNav->Show(true, true);
    Frame();
    TapKey(KeyCode::Return);
    EXPECT_TRUE(withNav->gameObject()->activeSelf());  // its own navigation handles Enter
}

// Every button click sends the notification, and isYes carries the answer. A button that is
// neither yes nor no counts as no.
TEST_F(DialogTest, ButtonsSendTheNotificationAndOnlyTheYesButtonSaysYes) {
    GameObject* target = world.CreateGameObject("Receiver");
    target->tag = "GameController";
    auto* receiver = target->AddComponent<NotificationReceiver>();
    auto* d = MakeDialog<YesNoDialogController>("QuitDialog");
    d->dialogClosedFunction.targetTag = "GameController";
    d->dialogClosedFunction.functionParameter = 7;
    auto* yes = MakeButton("YesButton", d);
    auto* no = MakeButton("NoButton", d);
    auto* other = MakeButton("Maybe", d);
    Frame();
    struct Case {
        GenericButton* button;
        bool yes;
    };
    // The order matters. Showing again after a yes proves that the old answer is reset, and the
    // yes at the end proves that earlier no answers do not stick.
    for (Case c : {Case{yes, true}, Case{no, false}, Case{other, false}, Case{yes, true}}) {
        d->Show(true, true, "ignored");
        EXPECT_FALSE(d->isYes);  // every show starts with no answer
        d->HandleButtonClick(c.button);
        EXPECT_EQ(d->isYes, c.yes) << c.button->name();
    }
    // One entry per click, with the same parameter 7 for yes and no alike. A receiver that needs
    // the answer has to read isYes.
    EXPECT_EQ(receiver->received, (std::vector<float>{7, 7, 7, 7}));
    EXPECT_TRUE(d->gameObject()->activeSelf());  // the receiver hides it, not the dialog

    // A receiver that is gone is skipped.
    world.Destroy(target);
    // The frame lets the destruction finish. Nothing is checked after the click; the test passes
    // if the call returns normally.
    Frame();
    d->HandleButtonClick(yes);
}

// The same button acts differently by input. A key press only reports a click to the handler,
// while a pointer tap closes the dialog itself. The handler is a recorder and not the dialog, so
// the key click can be counted without closing anything.
TEST_F(DialogTest, ACloseButtonClosesItsDialogFromThePointerAndReportsFromKeys) {
    auto* d = MakeDialog("HelpDialog");
    auto* handler = MakeHandler();
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("CloseButton");
    auto* close = o->AddComponent<CloseDialogButton>();
    close->dialog = d->gameObject();
    close->mController = handler;
    world.EndCreation();
    Frame();
    d->Show(true, true);
    close->HandleKeyDownFromNonTouch();
    // Long enough for a hide to finish, so the dialog being active afterwards means none was
    // started.
    Advance(0.5);
    EXPECT_EQ(handler->Count("Click"), 1);
    EXPECT_TRUE(d->gameObject()->activeSelf());
    PointAt({0, 0, 0});
    close->OnPointerDown();
    Advance(0.05);
    close->OnPointerUp();
    Advance(0.5);
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(GenericDialogController::isDialogVisible);
}

// The record is not a stack: closing b does not bring a back into it. The second Escape therefore
// finds nothing to close, although a is still on screen.
TEST_F(DialogTest, TheBackKeyClosesOnlyTheRecordedDialog) {
    world.CreateGameObject("Back")->AddComponent<BackKeyCloser>();
    auto* a = MakeDialog("DialogA");
    auto* b = MakeDialog("DialogB");
    Frame();
    a->Show(true, true);
    b->Show(true, true);
    Advance(0.6);
    TapKey(KeyCode::Escape);
    Advance(0.6);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(a->gameObject()->activeSelf());  // not recorded: left alone
    TapKey(KeyCode::Escape);                     // nothing recorded: nothing happens
    Advance(0.6);
    EXPECT_TRUE(a->gameObject()->activeSelf());
}

TEST_F(DialogTest, AMisspeltNotificationOrActionIsALoadErrorWithItsPosition) {
    const char* text = R"(objects:
  - name: Dialog
    components:
      GenericDialogController:
        dialogClosedFunction: {functionName: DialogClosd, targetTag: GameController}
  - name: Button
    components:
      ActionButton: {action: OnKitButon}
  - name: Good
    components:
      ActionButton: {action: OnKitButton}
)";
    SceneDocument doc = ParseSceneText(text, "Gallery.yaml");
    BuildResult built;
    // Building only makes sense for a document that parsed. Errors of both stages go into one
    // list, so the test does not depend on which stage finds a bad name.
    if (doc.ok()) built = BuildDocument(world, doc);
    std::vector<std::string> messages;
    for (auto& e : doc.errors)
        messages.push_back(e.ToString());
    for (auto& e : built.errors)
        messages.push_back(e.ToString());
    // Exactly two also shows that the correctly spelt button raises no error. It is an ASSERT
    // because the checks below index both entries.
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("Gallery.yaml:5:"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("DialogClosd"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("Gallery.yaml:8:"), std::string::npos) << messages[1];
}

}  // namespace
}  // namespace uitest
