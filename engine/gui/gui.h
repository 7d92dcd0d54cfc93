// The immediate-mode GUI, on Dear ImGui. Components that draw GUI implement GuiListener;
// its OnGUI runs once per frame, after every camera has drawn.
//
// Coordinates are Unity-style GUI units: from the top-left, y down. GUI::SetMatrix maps them
// to screen pixels, so a screen can lay itself out on a virtual canvas (480 x 320) and scale:
//   GUI::SetMatrix(GUI::ScaleMatrix(Screen::width() / 480.0f, Screen::height() / 320.0f));
#pragma once

#include <functional>
#include <string>

#include "engine/math/math.h"
#include "engine/render/font.h"

namespace engine {

class Texture;
class JoystickPainter;

// Implemented by components that draw GUI; called only while the component is live.
class GuiListener {
  public:
    virtual ~GuiListener() = default;
    virtual void OnGUI() = 0;
    // Listeners draw in ascending layer, in creation order within a layer; a higher layer
    // lands on top (the ad network's full-screen ads).
    virtual int guiLayer() const { return 0; }
};

struct GuiStyle {
    float fontSize = 16;  // GUI units (scaled by the matrix)
    Color textColor = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    bool background = false;  // fill the rectangle behind the content
    Color backgroundColor{0.1f, 0.12f, 0.16f, 0.85f};

    static GuiStyle Label();
    static GuiStyle Button();
    static GuiStyle Box();
    static GuiStyle TextField();
    static GuiStyle None();  // no background, no frame (texture buttons)
};

// The look of a GUI: styles for its controls and the colours of its windows. A screen keeps
// one per window it draws (scene files set it) and passes its styles to the controls.
struct GuiSkin {
    GuiStyle label = GuiStyle::Label();
    GuiStyle button = GuiStyle::Button();
    GuiStyle textField = GuiStyle::TextField();
    Color windowColor{0.08f, 0.1f, 0.14f, 0.9f};
    Color titleColor{1, 0.93f, 0.75f, 1};
    float titleSize = 16;
};

namespace GUI {

// ---- State that applies to what follows (reset every frame) ----
// Maps GUI units to pixels; only scale and translation are used.
void SetMatrix(const Matrix4& m);
const Matrix4& matrix();
Matrix4 ScaleMatrix(float x, float y);
// Tints everything after it; its alpha fades text, buttons and windows.
void SetColor(const Color& c);
Color color();
// The skin windows are drawn with (reset to the default every frame and for every listener).
void SetSkin(const GuiSkin& skin);
const GuiSkin& skin();
// Controls drawn while disabled do not react.
void SetEnabled(bool enabled);
bool enabled();

// ---- Controls ----
void Label(const Rect& r, const std::string& text, const GuiStyle& style = GuiStyle::Label());
void Box(const Rect& r, const std::string& text, const GuiStyle& style = GuiStyle::Box());
void DrawTexture(const Rect& r, Texture* texture);
// True in the frame the button is clicked (pressed and released over it).
bool Button(const Rect& r, const std::string& text, const GuiStyle& style = GuiStyle::Button());
bool TextureButton(const Rect& r, Texture* texture, const GuiStyle& style = GuiStyle::None());
// Edits `text` in place, never longer than maxLength characters. True when it changed.
// Typed text comes from Input::inputString(); Backspace, Delete, arrows, Home, End, Ctrl+A/C/X/V
// (Shift+Insert pastes too) edit as usual; Escape and Tab are the game's, not the field's.
// While it is edited the platform's text entry is on (Input::SetTextEntryWanted).
bool TextField(const Rect& r, std::string& text, int maxLength,
               const GuiStyle& style = GuiStyle::TextField());
// A window with a title bar; `content` draws its controls in coordinates relative to the
// window's top-left corner. Returns the window's rectangle.
Rect Window(int id, const Rect& r, const std::string& title,
            const std::function<void(int id)>& content);
// Names the next control, for focus queries and FocusControl.
void SetNextControlName(const std::string& name);
// The named control with the keyboard focus: an edited text field, or a button given the focus
// with FocusControl (drawn with a focus ring). Empty when none has it.
std::string GetNameOfFocusedControl();
// Gives the keyboard focus to the control of that name: a text field starts being edited when
// it is next drawn, a button shows the focus ring. "" takes the focus away from every control
// (an edited field stops being edited). A click or tap on a field gives it the focus too.
void FocusControl(const std::string& name);
// True while a text field is being edited (typed keys belong to it, not to the game).
bool textFieldEdited();

// Where a rectangle in GUI units lands on the screen, in pixels from the top-left.
Rect ToScreen(const Rect& r);
// True while the pointer is over a GUI window or control (game input may ignore it then).
bool pointerOverGui();

// ---- Notices from the engine to the player ----
// One short line near the bottom of the screen, over everything the game draws, for
// `seconds` of real time (progress that cannot be saved, say). A new notice replaces the old.
void ShowNotice(const std::string& text, float seconds = 6);
// The notice on screen now; empty when there is none.
std::string notice();

// ---- The developer overlay (frame time, scene tree, the selected object's fields) ----
void SetOverlayVisible(bool visible);
bool overlayVisible();

// Draws what on-screen joysticks report over the scene, in the GUI pass. The application
// hands it to the joystick module (SetJoystickPainter) while the renderer runs.
JoystickPainter& JoystickOverlay();

// ---- Plumbing, called by the renderer and the window ----
void Init();
void Shutdown();
void InitGraphics();
void ShutdownGraphics();
// One GUI frame: feeds ImGui from engine::Input, calls every live GuiListener, builds draw data.
void RunFrame(float deltaTime);
void RenderDrawData();

}  // namespace GUI
}  // namespace engine
