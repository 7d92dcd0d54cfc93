// The GUI's text field headless: typed text, Backspace, paste from the clipboard, its length,
// the keys it must leave to the game (Escape, Tab), focus by name and by the pointer, and the
// platform's text entry (the on-screen keyboard) asked for exactly while it is edited.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// A 500 x 300 canvas on a 1280 x 720 screen, like the signup window.
class FieldForm : public Behaviour, public GuiListener {
  public:
    std::string text;
    int maxLength = 30;
    int changes = 0;
    static inline const Rect kField{100, 100, 250, 30};
    void OnGUI() override {
        GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 500.0f, Screen::height() / 300.0f));
        GUI::SetNextControlName("Email");
        if (GUI::TextField(kField, text, maxLength)) ++changes;
        GUI::SetNextControlName("Ok");
        GUI::Button(Rect(100, 200, 150, 30), "OK");
    }
};

class TextFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(1280, 720);
        Input::Reset();
        InstallRenderer(world, nullptr);
        InstallGui(world);
        form = world.CreateGameObject("Form")->AddComponent<FieldForm>();
        Input::TextEntryBackend backend;
        backend.setTextEntry = [this](bool wanted, const Rect& area) {
            entry.emplace_back(wanted, area);
        };
        Input::SetTextEntryBackend(backend);
        Frames(1);
    }
    void TearDown() override {
        GUI::FocusControl("");
        Frames(1);
        world.Clear();
        Input::SetTextEntryBackend({});
        Input::Reset();
    }
    // Input fed before a call lands in its first frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(1.0 / 60);
            Input::NewFrame();
        }
    }
    void Tap(KeyCode key) {
        Input::FeedKey(key, true);
        Frames(1);
        Input::FeedKey(key, false);
        Frames(1);
    }
    void Type(const std::string& text) {
        Input::FeedText(text);
        Frames(1);
    }
    void Edit() {
        GUI::FocusControl("Email");
        Frames(2);
        ASSERT_TRUE(GUI::textFieldEdited());
    }
    World world;
    FieldForm* form = nullptr;
    std::vector<std::pair<bool, Rect>> entry;
};

TEST_F(TextFieldTest, TypingBackspaceAndPasteEditTheField) {
    Type("not yet");  // nothing is edited: typed text goes nowhere
    EXPECT_EQ(form->text, "");
    Edit();
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Email");
    Type("ann+news@example.or");
    Type("g");
    EXPECT_EQ(form->text, "ann+news@example.org");
    Tap(KeyCode::Backspace);
    Tap(KeyCode::Backspace);
    EXPECT_EQ(form->text, "ann+news@example.o");
    // Ctrl+V pastes the clipboard at the caret; a line break in it is dropped.
    Input::SetClipboardText("rg&x=1\n");
    Input::FeedKey(KeyCode::LeftControl, true);
    Tap(KeyCode::V);
    Input::FeedKey(KeyCode::LeftControl, false);
    Frames(1);
    EXPECT_EQ(form->text, "ann+news@example.org&x=1");
    // Shift+Insert pastes too; Left moves the caret, typing goes there.
    form->text.clear();
    GUI::FocusControl("");
    Frames(1);
    Edit();
    Input::SetClipboardText("b@c.de");
    Input::FeedKey(KeyCode::LeftShift, true);
    Tap(KeyCode::Insert);
    Input::FeedKey(KeyCode::LeftShift, false);
    Tap(KeyCode::Home);
    Type("a");
    EXPECT_EQ(form->text, "ab@c.de");
    EXPECT_GT(form->changes, 0);
}

TEST_F(TextFieldTest, TheFieldKeepsToItsLength) {
    struct Case {
        int maxLength;
        std::string typed, kept;
    } cases[] = {
        {30, std::string(40, 'x'), std::string(30, 'x')},
        {5, "abcdefgh", "abcde"},
        // Characters, not bytes: five accented letters are ten bytes.
        {5, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {0, "abc", ""},
    };
    for (const Case& c : cases) {
        form->text.clear();
        form->maxLength = c.maxLength;
        GUI::FocusControl("");
        Frames(1);
        GUI::FocusControl("Email");
        Frames(2);
        Type(c.typed);
        Type("y");  // one more once full
        EXPECT_EQ(form->text, c.kept) << c.maxLength << " " << c.typed;
    }
}

// Escape would undo the typing inside the GUI library and Tab would move its focus: both are
// the game's keys (Back closes the window, Tab is nothing), so the text stays as typed.
TEST_F(TextFieldTest, EscapeAndTabLeaveTheTextAlone) {
    Edit();
    Type("kept@example.org");
    Tap(KeyCode::Escape);
    Tap(KeyCode::Tab);
    Frames(2);
    EXPECT_EQ(form->text, "kept@example.org");
    EXPECT_TRUE(GUI::textFieldEdited());
    // Enter ends the editing.
    Tap(KeyCode::Return);
    EXPECT_FALSE(GUI::textFieldEdited());
    EXPECT_EQ(form->text, "kept@example.org");
}

TEST_F(TextFieldTest, TextEntryIsWantedExactlyWhileTheFieldIsEdited) {
    // The first GUI frame puts away whatever text entry the window started (a phone's
    // keyboard would otherwise cover the game from the start).
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_FALSE(entry[0].first);
    EXPECT_FALSE(Input::textEntryWanted());
    Edit();
    Frames(3);
    ASSERT_EQ(entry.size(), 2u);
    EXPECT_TRUE(entry[1].first);
    // Where the field is on the screen: 100..350 x 100..130 of 500 x 300, in pixels.
    EXPECT_NEAR(entry[1].second.x, 256, 1);
    EXPECT_NEAR(entry[1].second.y, 240, 1);
    EXPECT_NEAR(entry[1].second.width, 640, 1);
    // Focus moved to a button: the keyboard goes, the button has the focus.
    GUI::FocusControl("Ok");
    Frames(2);
    EXPECT_FALSE(GUI::textFieldEdited());
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Ok");
    ASSERT_EQ(entry.size(), 3u);
    EXPECT_FALSE(entry[2].first);
    EXPECT_FALSE(Input::textEntryWanted());
    Type("ignored");
    EXPECT_EQ(form->text, "");
}

TEST_F(TextFieldTest, APressOnTheFieldStartsEditingAndOneElsewhereEndsIt) {
    auto press = [&](float x, float y) {
        // GUI units to pixels from the bottom-left, as the input counts.
        Vector2 p(x * 1280 / 500.0f, 720 - y * 720 / 300.0f);
        Input::FeedPointer(p);
        Frames(1);
        Input::FeedMouseButton(0, true);
        Frames(1);
        Input::FeedMouseButton(0, false);
        Frames(1);
    };
    press(200, 115);
    EXPECT_TRUE(GUI::textFieldEdited());
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Email");
    Type("t@x.io");
    EXPECT_EQ(form->text, "t@x.io");
    press(450, 280);
    EXPECT_FALSE(GUI::textFieldEdited());
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "");
}

}  // namespace
