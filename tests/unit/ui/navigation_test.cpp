// Key and remote navigation: the dominant axis and the diagonals, the 0.2 s repeat gate,
// disabled candidates, the dialog guard, and switching between touch and key modes.
#include "ui/button_controller.h"
#include "ui/modal.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Five buttons in a cross under one controller; the centre links to each arm, each arm back.
class Navigation : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        handler = MakeHandler();
        world.BeginCreation();
        GameObject* section = world.CreateGameObject("Section");
        for (const char* name : {"Center", "Left", "Right", "Up", "Down"}) {
            GameObject* o = world.CreateGameObject(name, &section->transform());
            world.CreateGameObject("Highlighter", &o->transform());
            auto* b = o->AddComponent<GenericButton>();
            b->mController = handler;
            buttons[name] = b;
        }
        nav = section->AddComponent<ButtonController>();
        world.EndCreation();
        GenericButton* c = buttons["Center"];
        c->tabbingLeft = {buttons["Left"]};
        c->tabbingRight = {buttons["Right"]};
        c->tabbingUp = {buttons["Up"]};
        c->tabbingDown = {buttons["Down"]};
        for (const char* arm : {"Left", "Right", "Up", "Down"}) {
            GenericButton* b = buttons[arm];
            b->tabbingLeft = b->tabbingRight = b->tabbingUp = b->tabbingDown = {c};
        }
        Frame();
    }
    std::string Focused() const { return nav->activeButton ? nav->activeButton->name() : ""; }
    int Highlighted() {
        int n = 0;
        for (auto& [name, b] : buttons)
            n += LayerOn(b, "Highlighter");
        return n;
    }
    void Stick(float h, float v) {
        Input::SetVirtualAxis("Horizontal", h);
        Input::SetVirtualAxis("Vertical", v);
    }
    RecordingHandler* handler = nullptr;
    ButtonController* nav = nullptr;
    std::map<std::string, GenericButton*> buttons;
};

TEST_F(Navigation, StartsOnTheFirstButtonWithExactlyOneHighlight) {
    EXPECT_EQ(Focused(), "Center");
    EXPECT_EQ(Highlighted(), 1);
}

TEST_F(Navigation, ASectionOpenedInTouchModeStillHasAFocusForTheFirstKey) {
    Util::isTouchDetected = true;
    world.BeginCreation();
    GameObject* section = world.CreateGameObject("Dialog");
    GameObject* o = world.CreateGameObject("OkButton", &section->transform());
    world.CreateGameObject("Highlighter", &o->transform());
    auto* ok = o->AddComponent<GenericButton>();
    ok->mController = handler;
    auto* dialogNav = section->AddComponent<ButtonController>();
    world.EndCreation();
    Frame();
    EXPECT_EQ(dialogNav->activeButton.get(), ok);
    EXPECT_FALSE(LayerOn(ok, "Highlighter"));
}

TEST_F(Navigation, TheDominantAxisDecidesAndTheBackwardTestWinsTies) {
    struct Case {
        float h, v;
        const char* to;
    };
    const Case cases[] = {
        {0.8f, 0.6f, "Right"},  {0.6f, 0.8f, "Up"},    {0.8f, 0.8f, "Up"},
        {-0.9f, 0.2f, "Left"},  {0.1f, -0.9f, "Down"}, {-0.8f, -0.8f, "Left"},
        {0.5f, 0.0f, "Center"},  // below the 0.75 threshold: no move
    };
    for (const Case& c : cases) {
        nav->SetActiveButton(buttons["Center"]);
        Stick(c.h, c.v);
        Frame();
        EXPECT_EQ(Focused(), c.to) << c.h << ", " << c.v;
        EXPECT_EQ(Highlighted(), 1) << c.h << ", " << c.v;
        Stick(0, 0);
        Frame();
    }
}

TEST_F(Navigation, AHeldStickMovesOnceAndThenEveryFifthOfASecond) {
    buttons["Right"]->tabbingRight = {buttons["Center"]};
    Stick(1, 0);
    Frame(0.05);
    EXPECT_EQ(Focused(), "Right");
    Frame(0.05);
    Frame(0.05);
    EXPECT_EQ(Focused(), "Right");  // 0.1 s: held, gated
    Advance(0.15, 0.05);
    EXPECT_EQ(Focused(), "Center");  // past 0.2 s: moves again
    // Let go and push again at once: the sign went through 0, so it moves at once.
    Stick(0, 0);
    Frame(0.05);
    Stick(1, 0);
    Frame(0.05);
    EXPECT_EQ(Focused(), "Right");
}

TEST_F(Navigation, AllCandidatesDisabledLeavesNoHighlightAndEnterActivatesTheOldFocus) {
    buttons["Right"]->Enable(false);
    buttons["Down"]->gameObject()->SetActive(false);
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(Focused(), "Center");
    EXPECT_EQ(Highlighted(), 0);
    TapKey(KeyCode::Return);
    ASSERT_EQ(handler->Count("Click"), 1);
    EXPECT_EQ(handler->events[0].button, "Center");
}

TEST_F(Navigation, AMoveAndEnterInOneFrameActivateTheNewFocus) {
    Input::FeedKey(KeyCode::LeftArrow, true);
    Input::FeedKey(KeyCode::Return, true);
    Frame();
    ASSERT_EQ(handler->Count("Click"), 1);
    EXPECT_EQ(handler->events[0].button, "Left");
}

TEST_F(Navigation, ADialogUpFreezesTheScreenBehindIt) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("Dialog");
    auto* dialog = o->AddComponent<GenericDialogController>();
    world.EndCreation();
    Frame();
    dialog->Show(true, true);
    TapKey(KeyCode::RightArrow);
    TapKey(KeyCode::Return);
    EXPECT_EQ(Focused(), "Center");
    EXPECT_EQ(handler->Count("Click"), 0);
    EXPECT_EQ(Highlighted(), 0);  // the dialog's focus is the only one on screen
    dialog->Show(false, false);
    Frame();
    EXPECT_EQ(Highlighted(), 1);  // back on the screen's own focus
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(Focused(), "Right");
}

TEST_F(Navigation, AParkedSlidingDialogIgnoresTheKeysUntilItSlidesIn) {
    GameObject* target = world.CreateGameObject("Receiver");
    target->tag = "GameController";
    auto* receiver = target->AddComponent<NotificationReceiver>();
    world.BeginCreation();
    GameObject* board = world.CreateGameObject("Board");
    board->transform().SetPosition({0, 11, 0});
    auto* dialog = board->AddComponent<GenericDialogController>();
    dialog->useSlidingAnimation = true;
    dialog->dialogClosedFunction.targetTag = "GameController";
    GameObject* o = world.CreateGameObject("CloseButton", &board->transform());
    world.CreateGameObject("Highlighter", &o->transform());
    auto* close = o->AddComponent<GenericButton>();
    close->mController = dialog;
    board->AddComponent<ButtonController>();
    world.EndCreation();
    Frame();
    Frame();
    EXPECT_FALSE(LayerOn(close, "Highlighter"));
    TapKey(KeyCode::Return);
    EXPECT_TRUE(receiver->received.empty());
    ASSERT_EQ(handler->Count("Click"), 1);  // the screen's own focus took it
    dialog->Show(true, false);
    Frame();
    EXPECT_TRUE(LayerOn(close, "Highlighter"));
    EXPECT_EQ(Highlighted(), 0);  // and the screen's focus is hidden behind it
    TapKey(KeyCode::Return);
    EXPECT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(handler->Count("Click"), 1);  // the screen is frozen behind it
}

TEST_F(Navigation, ATapSwitchesNavigationOffUntilADirectionKeyClearsIt) {
    world.CreateGameObject("Util")->AddComponent<Util>();
    Frame();
    PointAt({0, 0, 0});
    buttons["Up"]->OnPointerDown();
    Advance(0.1);
    ASSERT_TRUE(Util::isTouchDetected);
    handler->events.clear();
    Frame();
    // Touch mode: Enter and SetActiveButton do nothing.
    TapKey(KeyCode::Return);
    nav->SetActiveButton(buttons["Down"]);
    EXPECT_EQ(handler->Count("Click"), 0);
    EXPECT_EQ(Focused(), "Center");
    EXPECT_EQ(Highlighted(), 0);  // touch hides the focus at once
    // A direction key clears the flag; the first frame that sees it cleared drops every
    // highlight, and navigation goes on from the old focus.
    TapKey(KeyCode::RightArrow);
    EXPECT_FALSE(Util::isTouchDetected);
    Frame();
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(Focused(), "Right");
    EXPECT_EQ(Highlighted(), 1);
}

// Whatever is in front (a popup, a window, the consent dialog) keeps the screen behind still:
// one focus on screen, arrows and Enter reach only the front, and buttons behind take no
// pointer, so a click on the front never also presses a button behind it.
class ModalFront : public Navigation {
  protected:
    void SetUp() override {
        Navigation::SetUp();
        Modal::ResetForTesting();
        frontHandler = MakeHandler("FrontHandler");
        world.BeginCreation();
        front = world.CreateGameObject("Front");
        for (const char* name : {"Yes", "No"}) {
            GameObject* o = world.CreateGameObject(name, &front->transform());
            world.CreateGameObject("Highlighter", &o->transform());
            auto* b = o->AddComponent<GenericButton>();
            b->mController = frontHandler;
            frontButtons[name] = b;
        }
        frontButtons["Yes"]->tabbingRight = {frontButtons["No"]};
        frontButtons["No"]->tabbingLeft = {frontButtons["Yes"]};
        frontNav = front->AddComponent<ButtonController>();
        world.EndCreation();
        Frame();
    }
    void TearDown() override {
        Modal::ResetForTesting();
        Navigation::TearDown();
    }
    RecordingHandler* frontHandler = nullptr;
    GameObject* front = nullptr;
    ButtonController* frontNav = nullptr;
    std::map<std::string, GenericButton*> frontButtons;
};

TEST_F(ModalFront, KeysReachOnlyTheFrontAndTheScreenMovesAgainOnceItCloses) {
    Modal::Open(frontHandler, front);
    Frame();
    EXPECT_EQ(Highlighted(), 0);  // the screen's focus is hidden: one focus on screen
    EXPECT_TRUE(LayerOn(frontButtons["Yes"], "Highlighter"));
    TapKey(KeyCode::RightArrow);
    Advance(0.3);
    EXPECT_EQ(Focused(), "Center");
    EXPECT_EQ(frontNav->activeButton->name(), "No");
    TapKey(KeyCode::Return);
    Advance(0.3);
    EXPECT_EQ(handler->Count("Click"), 0);
    ASSERT_EQ(frontHandler->Count("Click"), 1);
    EXPECT_EQ(frontHandler->events.back().button, "No");

    Modal::Close(frontHandler);
    front->SetActive(false);
    Frame();
    EXPECT_EQ(Highlighted(), 1);
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(Focused(), "Right");
}

TEST_F(ModalFront, ButtonsBehindTakeNoPointerWhileSomethingIsInFront) {
    auto* behindRubber = MakeButton<RecordingRubber>("Rubber", handler, {3, 0, 0});
    Frame();
    // A GUI window has no scene buttons: everything in the scene is behind it.
    GameObject* windowOwner = world.CreateGameObject("Window");
    auto* window = windowOwner->AddComponent<RecordingHandler>();
    struct Case {
        Component* owner;
        GameObject* root;
        bool frontButtonTakes;
    } cases[] = {{frontHandler, front, true}, {window, nullptr, false}};
    for (const Case& c : cases) {
        handler->events.clear();
        frontHandler->events.clear();
        Modal::Open(c.owner, c.root);
        PointAt({0, 0, 0});
        buttons["Center"]->OnPointerDown();
        frontButtons["Yes"]->OnPointerDown();
        PointAt({3, 0, 0});
        behindRubber->OnPointerDown();
        behindRubber->OnPointerUp();
        Advance(0.5);
        EXPECT_EQ(handler->Count("Click") + handler->Count("PreClick"), 0);
        EXPECT_TRUE(behindRubber->doneTimes.empty());
        EXPECT_EQ(frontHandler->Count("Click"), c.frontButtonTakes ? 1 : 0);
        Modal::Close(c.owner);
    }
    // With nothing in front the same press counts.
    PointAt({0, 0, 0});
    buttons["Center"]->OnPointerDown();
    Advance(0.2);
    EXPECT_EQ(handler->Count("Click"), 1);
}

TEST_F(ModalFront, TheLastOpenedIsTheFrontAndADestroyedOneFreesTheScreen) {
    Modal::Open(frontHandler, front);
    GameObject* windowOwner = world.CreateGameObject("Window");
    Modal::Open(windowOwner->AddComponent<RecordingHandler>(), nullptr);
    EXPECT_FALSE(Modal::InFront(frontButtons["Yes"]->gameObject()));
    world.Destroy(windowOwner);
    Frame();
    EXPECT_TRUE(Modal::InFront(frontButtons["Yes"]->gameObject()));
    EXPECT_FALSE(Modal::InFront(buttons["Center"]->gameObject()));
    world.Destroy(front);
    world.Destroy(frontHandler->gameObject());
    Frame();
    EXPECT_FALSE(Modal::IsOpen());
    EXPECT_TRUE(Modal::InFront(buttons["Center"]->gameObject()));
}

}  // namespace
}  // namespace uitest
