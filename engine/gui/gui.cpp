#include "engine/gui/gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/joystick/joystick.h"
#include "engine/platform/screen.h"
#include "engine/render/gpu.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

#include <imgui_impl_opengl3.h>

namespace engine {

GuiStyle GuiStyle::Label() {
    return {};
}
GuiStyle GuiStyle::Button() {
    GuiStyle s;
    s.alignment = TextAnchor::MiddleCenter;
    s.background = true;
    s.backgroundColor = {0.16f, 0.22f, 0.32f, 0.92f};
    return s;
}
GuiStyle GuiStyle::Box() {
    GuiStyle s;
    s.alignment = TextAnchor::UpperCenter;
    s.background = true;
    return s;
}
GuiStyle GuiStyle::TextField() {
    GuiStyle s;
    s.alignment = TextAnchor::MiddleLeft;
    s.background = true;
    s.backgroundColor = {0.05f, 0.06f, 0.08f, 0.9f};
    return s;
}
GuiStyle GuiStyle::None() {
    GuiStyle s;
    s.background = false;
    return s;
}

namespace GUI {
namespace {

// The atlas font is rasterised large once and scaled down per control.
constexpr float kAtlasFontSize = 48;
const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct State {
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;
    bool atlasReleased = false;  // the font file and atlas pixels let go (see ReleaseAtlas)
    bool graphics = false;
    bool inFrame = false;
    Matrix4 matrix{1};
    Color color = Color::White();
    bool enabled = true;
    GuiSkin skin;
    std::vector<Vector2> offsets;  // window content origins, GUI units
    std::string nextName;
    std::string focusedName;
    std::string focusedThisFrame;
    std::string focus;           // FocusControl's name, or a field the pointer activated
    bool focusRequest = false;   // a named field is to start being edited
    bool releaseActive = false;  // stop editing at the start of the next frame
    bool editing = false;        // a field was active this frame
    Rect editArea;               // its pixels
    std::string clipboard;       // what ImGui last asked for (it keeps the pointer)
    int controlIndex = 0;
    bool pointerOver = false;
    bool overlay = false;
    GameObject* selected = nullptr;  // in the overlay; only compared until seen in the tree
    float lastDelta = 1.0f / 60.0f;
    std::string notice;
    float noticeLeft = 0;  // seconds
};
State& S() {
    static State s;
    return s;
}

// Applies the current tint, then clamps each channel before packing, since a value above 255 would
// spill into its neighbour's bits. A brightened 0.9 * 1.35 = 1.215 becomes 255; 0.5 becomes 128.
ImU32 ToImColor(const Color& c) {
    Color t = S().color;
    auto b = [](float v) { return static_cast<int>(std::lround(Clamp(v, 0.0f, 1.0f) * 255)); };
    return IM_COL32(b(c.r * t.r), b(c.g * t.g), b(c.b * t.b), b(c.a * t.a));
}

// Font sizes, paddings and corner radii follow the vertical scale alone. On a 320-unit canvas
// shown 640 pixels high it is 2, so a 16-unit font is 32 pixels. The absolute value keeps sizes
// positive under a flipped matrix.
float ScaleY() {
    return std::fabs(S().matrix[1][1]);
}

// The window origin is added before the matrix, so it scales too: with scale 2, a control at x = 8
// in a window at x = 8 lands at pixel 32. The matrix is indexed column first, which puts the
// translation in m[3].
ImVec2 ToPixels(const Vector2& p) {
    Vector2 o = S().offsets.empty() ? Vector2(0) : S().offsets.back();
    const Matrix4& m = S().matrix;
    return {(p.x + o.x) * m[0][0] + m[3][0], (p.y + o.y) * m[1][1] + m[3][1]};
}

struct PixelRect {
    ImVec2 min, max;
    ImVec2 size() const { return {max.x - min.x, max.y - min.y}; }
};
// Sorting the corners keeps min at or below max even when a negative scale or size swaps them; the
// hit tests and size() depend on that.
PixelRect ToPixelRect(const Rect& r) {
    ImVec2 a = ToPixels({r.x, r.y}), b = ToPixels({r.x + r.width, r.y + r.height});
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Yields the list of ImGui's current window, which is the canvas only between its Begin and End in
// RunFrame. Controls therefore test inFrame before they draw.
ImDrawList* Canvas() {
    return ImGui::GetWindowDrawList();
}

// Half-open bounds keep two touching rectangles from both claiming their shared edge. The flag is
// only raised here; RunFrame lowers it.
void NotePointer(const PixelRect& p) {
    ImVec2 m = ImGui::GetIO().MousePos;
    if (m.x >= p.min.x && m.x < p.max.x && m.y >= p.min.y && m.y < p.max.y) S().pointerOver = true;
}

// Text placed inside a pixel rectangle by a nine-way anchor.
void DrawText(const PixelRect& p, const std::string& text, const GuiStyle& style,
              float padding = 0) {
    // Headless nobody sees the draw lists: controls keep their logic, painting is skipped.
    if (!S().graphics || text.empty() || !S().font) return;
    float size = std::max(1.0f, style.fontSize * ScaleY());
    float wrap = style.wordWrap ? std::max(1.0f, p.size().x - 2 * padding) : 0.0f;
    ImVec2 extent = S().font->CalcTextSizeA(size, FLT_MAX, wrap, text.c_str());
    int a = static_cast<int>(style.alignment);
    int col = a % 3, row = a / 3;
    float x = p.min.x + padding, y = p.min.y + padding;
    float freeW = p.size().x - 2 * padding - extent.x, freeH = p.size().y - 2 * padding - extent.y;
    x += col == 1 ? freeW / 2 : col == 2 ? freeW : 0;
    y += row == 1 ? freeH / 2 : row == 2 ? freeH : 0;
    ImVec2 pos(std::round(x), std::round(y));
    Canvas()->AddText(S().font, size, pos, ToImColor(style.textColor), text.c_str(), nullptr, wrap);
}

void DrawBackground(const PixelRect& p, const Color& c, bool frame) {
    if (!S().graphics) return;
    float rounding = 4 * ScaleY();
    Canvas()->AddRectFilled(p.min, p.max, ToImColor(c), rounding);
    if (frame)
        Canvas()->AddRect(p.min, p.max, ToImColor({1, 1, 1, 0.18f}), rounding, 0,
                          std::max(1.0f, ScaleY()));
}

// The interface kit's focus: yellow with a dark edge, readable on any colour.
void DrawFocusRing(const PixelRect& p) {
    if (!S().graphics) return;
    float w = std::max(2.0f, 2 * ScaleY()), rounding = 4 * ScaleY();
    ImVec2 out(w, w);
    Canvas()->AddRect(ImVec2(p.min.x - 2 * w, p.min.y - 2 * w),
                      ImVec2(p.max.x + 2 * w, p.max.y + 2 * w), ToImColor({0.2f, 0.15f, 0.1f, 1}),
                      rounding + 2 * w, 0, w);
    Canvas()->AddRect(ImVec2(p.min.x - out.x, p.min.y - out.y),
                      ImVec2(p.max.x + out.x, p.max.y + out.y), ToImColor({1, 0.84f, 0.15f, 1}),
                      rounding + w, 0, w);
}

Color Brighten(const Color& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The keys ImGui hears, each under its own number. Tab and Escape stay the game's: ImGui
// would move the focus into a field with Tab and undo the typing with Escape.
constexpr std::pair<ImGuiKey_, KeyCode> kKeyMap[] = {
    {ImGuiKey_Backspace, KeyCode::Backspace},
    {ImGuiKey_Enter, KeyCode::Return},
    {ImGuiKey_KeyPadEnter, KeyCode::KeypadEnter},
    {ImGuiKey_Delete, KeyCode::Delete},
    {ImGuiKey_Insert, KeyCode::Insert},
    {ImGuiKey_LeftArrow, KeyCode::LeftArrow},
    {ImGuiKey_RightArrow, KeyCode::RightArrow},
    {ImGuiKey_UpArrow, KeyCode::UpArrow},
    {ImGuiKey_DownArrow, KeyCode::DownArrow},
    {ImGuiKey_Home, KeyCode::Home},
    {ImGuiKey_End, KeyCode::End},
    {ImGuiKey_A, KeyCode::A},
    {ImGuiKey_C, KeyCode::C},
    {ImGuiKey_V, KeyCode::V},
    {ImGuiKey_X, KeyCode::X},
    {ImGuiKey_Y, KeyCode::Y},
    {ImGuiKey_Z, KeyCode::Z},
};

void FeedInput(float dt) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())),
                            static_cast<float>(std::max(1, Screen::height())));
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    // The game's pointer counts from the bottom-left, ImGui's from the top-left.
    Vector3 m = Input::mousePosition();
    bool touching = false;
    if (Input::touchCount() > 0) {
        Touch t = Input::GetTouch(0);
        m = Vector3(t.position, 0);
        touching = true;
    }
    io.MousePos = ImVec2(m.x, io.DisplaySize.y - m.y);
    for (int b = 0; b < 3; ++b)
        io.MouseDown[b] = Input::GetMouseButton(b);
    if (touching) io.MouseDown[0] = true;
    for (int k = 0; k < 512; ++k)
        io.KeysDown[k] = false;
    for (auto [key, code] : kKeyMap)
        io.KeysDown[static_cast<int>(code)] = Input::GetKey(code);
    io.KeyCtrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    io.KeyShift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    io.KeyAlt = false;
    io.KeySuper = false;
    if (!Input::inputString().empty()) io.AddInputCharactersUTF8(Input::inputString().c_str());
}

void DrawOverlay() {
    // Top-right, clear of the game's own corner widgets on the left.
    ImVec2 display = ImGui::GetIO().DisplaySize;
    // 328 is the 320-pixel width plus an 8-pixel margin; on displays narrower than 336 the window
    // stays at x = 8. The FirstUseEver condition lets the user move and resize it afterwards.
    ImGui::SetNextWindowPos(ImVec2(std::max(8.0f, display.x - 328), 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320, 360), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("Developer")) {
        // lastDelta starts at 1/60 and RunFrame replaces it only with positive values, so this
        // division never meets zero.
        ImGui::Text("frame %.2f ms (%.0f fps)", S().lastDelta * 1000, 1.0f / S().lastDelta);
        if (Renderer* r = Renderer::Current(); r && r->hasGL())
            ImGui::Text("quality %s (%s), render %.2f ms", QualityLevelName(r->qualityLevel()),
                        QualitySettingName(r->qualitySetting()), r->renderCost() * 1000);
        if (World::HasCurrent()) {
            std::vector<GameObject*> roots = World::Current().rootObjects();
            ImGui::Text("%d root objects", static_cast<int>(roots.size()));
            ImGui::Separator();
            GameObject* selected = nullptr;
            // A std::function, because the lambda has to call itself through a name. It walks
            // depth first and visits the children of open nodes only.
            std::function<void(Transform*)> node = [&](Transform* t) {
                GameObject* go = t->gameObject();
                ImGuiTreeNodeFlags flags = t->childCount() ? 0 : ImGuiTreeNodeFlags_Leaf;
                if (go == S().selected) {
                    flags |= ImGuiTreeNodeFlags_Selected;
                    selected = go;
                }
                // The Transform's address serves as the ImGui id, so objects with equal names keep
                // separate open and closed states. TreePop below must run exactly when this
                // returns true.
                bool open = ImGui::TreeNodeEx(static_cast<void*>(t), flags, "%s%s",
                                              go->name.c_str(), go->activeSelf() ? "" : " (off)");
                if (ImGui::IsItemClicked()) S().selected = go;
                if (open) {
                    for (int i = 0; i < t->childCount(); ++i)
                        node(t->GetChild(i));
                    ImGui::TreePop();
                }
            };
            for (GameObject* r : roots)
                node(&r->transform());
            // The selected object's fields, read through the reflection.
            if (selected) {
                ImGui::Separator();
                ImGui::Text("%s", selected->name.c_str());
                for (const auto& c : selected->components()) {
                    const Component& component = *c;
                    // typeid on a reference to a polymorphic object gives its dynamic type, so the
                    // fields listed are those of the concrete component. Components not registered
                    // with the reflection are skipped, as are fields whose value cannot be read.
                    const TypeInfo* type = Types().Find(std::type_index(typeid(component)));
                    if (!type) continue;
                    ImGui::Text("%s%s", type->name().c_str(), c->enabled() ? "" : " (disabled)");
                    for (const FieldInfo* f : type->AllFields()) {
                        Value v;
                        std::string error;
                        if (GetField(*c, f->name, v, error))
                            ImGui::TextDisabled("  %s: %s", f->name.c_str(), v.dump().c_str());
                    }
                }
            } else {
                S().selected = nullptr;  // gone or never chosen
            }
        }
    }
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow)) S().pointerOver = true;
    // ImGui requires End even when Begin returned false for a collapsed window, so it stands
    // outside the if.
    ImGui::End();
}

// Readable on a phone and from a sofa: text a thirtieth of the screen high, white on a
// dark band, centred in the lower part of the screen.
void DrawNotice(float dt) {
    State& s = S();
    if (s.notice.empty()) return;
    ImVec2 display = ImGui::GetIO().DisplaySize;
    float size = std::max(16.0f, display.y / 30);
    ImVec2 text = s.font->CalcTextSizeA(size, display.x * 0.9f, display.x * 0.9f, s.notice.c_str());
    float pad = size * 0.5f;
    // Its bottom edge at 84% of the height: above the hint lines games keep at the very bottom.
    ImVec2 min((display.x - text.x) / 2 - pad, display.y * 0.84f - text.y - 2 * pad);
    ImVec2 max(min.x + text.x + 2 * pad, min.y + text.y + 2 * pad);
    // Fades out over its last half second.
    float alpha = std::clamp(s.noticeLeft * 2, 0.0f, 1.0f);
    if (s.graphics) {
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        draw->AddRectFilled(min, max, ToImColor({0.1f, 0.12f, 0.16f, 0.9f * alpha}), size * 0.3f);
        draw->AddText(s.font, size, ImVec2(min.x + pad, min.y + pad), ToImColor({1, 1, 1, alpha}),
                      s.notice.c_str(), nullptr, display.x * 0.9f);
    }
    s.noticeLeft -= dt;
    if (s.noticeLeft <= 0) s.notice.clear();
}

}  // namespace

// May be called at any time, in or out of a frame, since it only stores the text for the next
// RunFrame. An empty text takes the current notice away.
void ShowNotice(const std::string& text, float seconds) {
    S().notice = text;
    S().noticeLeft = seconds;
}

std::string notice() {
    return S().notice;
}

void SetMatrix(const Matrix4& m) {
    S().matrix = m;
}
const Matrix4& matrix() {
    return S().matrix;
}
Matrix4 ScaleMatrix(float x, float y) {
    Matrix4 m(1);
    m[0][0] = x;
    m[1][1] = y;
    return m;
}
void SetColor(const Color& c) {
    S().color = c;
}
Color color() {
    return S().color;
}
void SetSkin(const GuiSkin& skin) {
    S().skin = skin;
}
const GuiSkin& skin() {
    return S().skin;
}
void SetEnabled(bool e) {
    S().enabled = e;
}
bool enabled() {
    return S().enabled;
}

// Uses the matrix and window offset in force at the call, so the same rectangle gives a different
// answer inside a Window's content than outside it.
Rect ToScreen(const Rect& r) {
    PixelRect p = ToPixelRect(r);
    return {p.min.x, p.min.y, p.size().x, p.size().y};
}

bool pointerOverGui() {
    return S().pointerOver;
}

void SetNextControlName(const std::string& name) {
    S().nextName = name;
}
void FocusControl(const std::string& name) {
    State& s = S();
    if (s.editing && name != s.focus) s.releaseActive = true;
    s.focus = name;
    s.focusRequest = !name.empty();
}
bool textFieldEdited() {
    return S().editing;
}
std::string GetNameOfFocusedControl() {
    return S().focusedName;
}

void SetOverlayVisible(bool v) {
    S().overlay = v;
}
bool overlayVisible() {
    return S().overlay;
}

// Leaves the pointer flag alone, so a label does not count as GUI under the pointer, while a Box
// does. Padding applies only when there is a background to keep the text away from.
void Label(const Rect& r, const std::string& text, const GuiStyle& style) {
    if (!S().inFrame) return;
    PixelRect p = ToPixelRect(r);
    if (style.background) DrawBackground(p, style.backgroundColor, false);
    DrawText(p, text, style, style.background ? 4 * ScaleY() : 0);
}

void Box(const Rect& r, const std::string& text, const GuiStyle& style) {
    if (!S().inFrame) return;
    PixelRect p = ToPixelRect(r);
    if (style.background) DrawBackground(p, style.backgroundColor, true);
    NotePointer(p);
    DrawText(p, text, style, 6 * ScaleY());
}

void DrawTexture(const Rect& r, Texture* texture) {
    if (!S().inFrame || !texture || !S().graphics) return;
    PixelRect p = ToPixelRect(r);
    if (unsigned id = gpu::TextureHandle(*texture))
        // Texture rows run bottom-up, so v is flipped.
        Canvas()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id)), p.min,
                           p.max, ImVec2(0, 1), ImVec2(1, 0), ToImColor(Color::White()));
}

namespace {
// An invisible ImGui button over the rectangle: ImGui tracks press and release over it.
bool HitButton(const PixelRect& p, bool& hovered, bool& held) {
    // All these buttons share the label "b", so the running index makes their ids unique. A
    // control is thus known by its place in the call order: if an earlier one appears or vanishes
    // during a press, the later ones change id and the press can be lost.
    ImGui::PushID(S().controlIndex++);
    ImGui::SetCursorScreenPos(p.min);
    // ImGui asserts on an invisible button of zero size, hence the 1-pixel minimum.
    ImVec2 size(std::max(1.0f, p.size().x), std::max(1.0f, p.size().y));
    ImGui::BeginDisabled(!S().enabled);
    bool clicked = ImGui::InvisibleButton("b", size);
    hovered = ImGui::IsItemHovered();
    held = ImGui::IsItemActive();
    ImGui::EndDisabled();
    ImGui::PopID();
    NotePointer(p);
    S().nextName.clear();
    return clicked && S().enabled;
}
}  // namespace

bool Button(const Rect& r, const std::string& text, const GuiStyle& style) {
    if (!S().inFrame) return false;
    PixelRect p = ToPixelRect(r);
    bool focused = !S().nextName.empty() && S().nextName == S().focus;
    if (focused) S().focusedThisFrame = S().focus;
    bool hovered = false, held = false;
    bool clicked = HitButton(p, hovered, held);
    if (style.background) {
        Color bg = style.backgroundColor;
        if (!S().enabled)
            bg.a *= 0.5f;
        else if (held)
            bg = Brighten(bg, 0.75f);
        else if (hovered)
            bg = Brighten(bg, 1.35f);
        DrawBackground(p, bg, true);
    }
    DrawText(p, text, style, 4 * ScaleY());
    if (focused) DrawFocusRing(p);
    return clicked;
}

bool TextureButton(const Rect& r, Texture* texture, const GuiStyle& style) {
    if (!S().inFrame) return false;
    PixelRect p = ToPixelRect(r);
    bool hovered = false, held = false;
    bool clicked = HitButton(p, hovered, held);
    if (style.background) DrawBackground(p, style.backgroundColor, true);
    // The press is shown by dimming the shared tint for this one texture; it must be put back, or
    // the controls that follow would be dimmed too. A null texture draws no image but can still be
    // clicked.
    Color saved = S().color;
    if (held) S().color = Brighten(saved, 0.8f);
    DrawTexture(r, texture);
    S().color = saved;
    return clicked;
}

namespace {
// Cuts UTF-8 text after `maxChars` code points.
void TruncateUtf8(std::string& s, int maxChars) {
    int chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so only bytes that start a code point
        // are counted. The cut falls just before the first one too many: with maxChars 2, "aéb"
        // (four bytes) is resized to three and becomes "aé", never half a character.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) {
                s.resize(i);
                return;
            }
            ++chars;
        }
    }
}
}  // namespace

// Keeps an edited field within its length while ImGui still holds the text.
int LimitLength(ImGuiInputTextCallbackData* data) {
    int maxChars = *static_cast<int*>(data->UserData);
    int chars = 0;
    for (int i = 0; i < data->BufTextLen; ++i) {
        if ((static_cast<unsigned char>(data->Buf[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) {
            data->DeleteChars(i, data->BufTextLen - i);
            break;
        }
        ++chars;
    }
    return 0;
}

bool TextField(const Rect& r, std::string& text, int maxLength, const GuiStyle& style) {
    maxLength = std::max(0, maxLength);
    TruncateUtf8(text, maxLength);
    if (!S().inFrame) return false;
    State& s = S();
    PixelRect p = ToPixelRect(r);
    NotePointer(p);
    std::string name = s.nextName;
    s.nextName.clear();
    if (style.background) DrawBackground(p, style.backgroundColor, true);

    std::vector<char> buffer(static_cast<std::size_t>(maxLength) * 4 + 1, 0);
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
    float size = std::max(1.0f, style.fontSize * ScaleY());
    ImGui::PushID(s.controlIndex++);
    // ImGui multiplies the window's scale by the global one.
    ImGui::SetWindowFontScale(size / (kAtlasFontSize * ImGui::GetIO().FontGlobalScale));
    float padY = std::max(0.0f, (p.size().y - size) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4 * ScaleY(), padY));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(style.textColor));
    ImGui::SetCursorScreenPos(p.min);
    ImGui::SetNextItemWidth(p.size().x);
    ImGui::BeginDisabled(!s.enabled);
    if (s.focusRequest && !name.empty() && name == s.focus && s.enabled) {
        ImGui::SetKeyboardFocusHere();
        s.focusRequest = false;
    }
    bool changed = ImGui::InputText("##t", buffer.data(), buffer.size(),
                                    ImGuiInputTextFlags_CallbackEdit, LimitLength, &maxLength);
    bool active = ImGui::IsItemActive();
    bool deactivated = ImGui::IsItemDeactivated();
    ImGui::EndDisabled();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1);
    ImGui::PopID();
    if (active) {
        // The pointer may have chosen it; either way it holds the focus now.
        if (!name.empty()) s.focus = name;
        s.focusedThisFrame = name;
        s.editing = true;
        s.editArea = {p.min.x, p.min.y, p.size().x, p.size().y};
        if (style.background) DrawFocusRing(p);
    } else if (deactivated && !name.empty() && s.focus == name && !s.focusRequest) {
        s.focus.clear();  // a click elsewhere, or Enter
    }
    if (!changed) return false;
    std::string edited(buffer.data());
    TruncateUtf8(edited, maxLength);
    if (edited == text) return false;
    text = std::move(edited);
    return true;
}

Rect Window(int id, const Rect& r, const std::string& title,
            const std::function<void(int id)>& content) {
    if (!S().inFrame) return r;
    PixelRect p = ToPixelRect(r);
    DrawBackground(p, S().skin.windowColor, true);
    NotePointer(p);
    GuiStyle titleStyle;
    titleStyle.alignment = TextAnchor::UpperCenter;
    titleStyle.fontSize = S().skin.titleSize;
    titleStyle.textColor = S().skin.titleColor;
    DrawText(p, title, titleStyle, 4 * ScaleY());
    Vector2 origin = (S().offsets.empty() ? Vector2(0) : S().offsets.back()) + Vector2(r.x, r.y);
    S().offsets.push_back(origin);
    if (content) content(id);
    S().offsets.pop_back();
    return r;
}

namespace {

// Joysticks report what they show during LateUpdate; the GUI pass draws it over the scene.
class GuiJoystickPainter : public JoystickPainter {
  public:
    void Paint(const JoystickView& view) override {
        if (views.size() < kMaxViews) views.push_back(view);
    }
    void Draw() {
        if (!S().graphics) {
            views.clear();
            return;
        }
        ImDrawList* list = ImGui::GetForegroundDrawList();
        float height = ImGui::GetIO().DisplaySize.y;
        for (const JoystickView& v : views) {
            ImVec2 base(v.center.x, height - v.center.y);
            ImVec2 thumb(v.thumb.x, height - v.thumb.y);
            float alpha = v.held ? 0.55f : 0.35f;
            // White with a dark edge, so the stick reads on snow and bright sky as on grass.
            ImU32 edge = ImGui::GetColorU32(ImVec4(0.05f, 0.08f, 0.12f, alpha * 0.8f));
            list->AddCircleFilled(base, v.radius,
                                  ImGui::GetColorU32(ImVec4(1, 1, 1, alpha * 0.35f)), 48);
            list->AddCircle(base, v.radius + 2.5f, edge, 48, 2);
            list->AddCircle(base, v.radius, ImGui::GetColorU32(ImVec4(1, 1, 1, alpha)), 48, 3);
            list->AddCircleFilled(thumb, v.radius * 0.42f,
                                  ImGui::GetColorU32(ImVec4(1, 1, 1, alpha + 0.2f)), 32);
            list->AddCircle(thumb, v.radius * 0.42f + 1.5f, edge, 32, 2);
        }
        views.clear();
    }
    static constexpr std::size_t kMaxViews = 8;
    std::vector<JoystickView> views;
};

GuiJoystickPainter& Painter() {
    static GuiJoystickPainter painter;
    return painter;
}

}  // namespace

JoystickPainter& JoystickOverlay() {
    return Painter();
}

namespace {

// Reads the font and rasterises the atlas (its glyph table is needed headless too).
void BuildAtlas() {
    State& s = S();
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig config;
    config.OversampleH = 2;
    s.font = io.Fonts->AddFontFromFileTTF(kFontPath, kAtlasFontSize, &config);
    if (!s.font) {
        Log::Warning(Str("GUI: no font at ", kFontPath, "; using ImGui's own"));
        s.font = io.Fonts->AddFontDefault();
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.FontDefault = s.font;
    s.atlasReleased = false;
}

// Once the GL backend has the atlas on the GPU (or there is no GL), the font file and the
// atlas pixels (3.4 MB) are not needed again: a new GL context builds them anew.
void ReleaseAtlas() {
    State& s = S();
    ImGuiIO& io = ImGui::GetIO();
    if (s.atlasReleased || (s.graphics && !io.Fonts->TexID)) return;
    io.Fonts->ClearInputData();
    io.Fonts->ClearTexData();
    s.atlasReleased = true;
}

}  // namespace

void Init() {
    State& s = S();
    if (s.context) return;
    IMGUI_CHECKVERSION();
    s.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    io.LogFilename = nullptr;
    for (auto [key, code] : kKeyMap)
        io.KeyMap[key] = static_cast<int>(code);
    // Paste and copy go through the platform's clipboard (Input's, headless).
    io.GetClipboardTextFn = [](void*) -> const char* {
        S().clipboard = Input::clipboardText();
        return S().clipboard.c_str();
    };
    io.SetClipboardTextFn = [](void*, const char* text) { Input::SetClipboardText(text); };
    ImGui::StyleColorsDark();
    BuildAtlas();
    io.FontGlobalScale = 16 / kAtlasFontSize;
}

void Shutdown() {
    State& s = S();
    if (!s.context) return;
    Painter().views.clear();
    // The GL backend keeps its data in the ImGui context, so it has to go before the context is
    // destroyed.
    if (s.graphics) ShutdownGraphics();
    ImGui::DestroyContext(s.context);
    s = State();
}

void InitGraphics() {
    if (!S().context || S().graphics) return;
    if (S().atlasReleased) BuildAtlas();  // a new context needs the atlas again
    S().graphics = ImGui_ImplOpenGL3_Init("#version 300 es");
    if (!S().graphics) {
        Log::Warning("GUI: the GL backend did not start; GUI drawn nowhere");
        return;
    }
    // The atlas goes to the GPU now rather than in the first frame, so its copies are gone
    // before that frame (the one that uploads everything else) makes the memory's peak.
    if (ImGui_ImplOpenGL3_CreateDeviceObjects()) ReleaseAtlas();
}

void ShutdownGraphics() {
    if (!S().graphics) return;
    ImGui_ImplOpenGL3_Shutdown();
    S().graphics = false;
}

void RunFrame(float deltaTime) {
    State& s = S();
    if (!s.context) return;
    ReleaseAtlas();
    s.lastDelta = deltaTime > 0 ? deltaTime : s.lastDelta;
    if (Input::GetKeyDown(KeyCode::F3)) s.overlay = !s.overlay;
    std::vector<GuiListener*> listeners;
    if (World::HasCurrent()) listeners = World::Current().FindObjectsOfType<GuiListener>();
    std::stable_sort(
        listeners.begin(), listeners.end(),
        [](const GuiListener* a, const GuiListener* b) { return a->guiLayer() < b->guiLayer(); });
    // Headless with nothing to run (no listener, joystick, notice or overlay): no frame at all,
    // so the bot's levels do not build GUI frames nobody sees. With a listener the frame
    // runs, drawn or not, so scripted clicks still reach its buttons.
    if (!s.graphics && listeners.empty() && Painter().views.empty() && s.notice.empty() &&
        !s.overlay) {
        s.pointerOver = false;
        s.focusedName.clear();
        s.editing = false;
        Input::SetTextEntryWanted(false);
        return;
    }
    if (s.graphics) ImGui_ImplOpenGL3_NewFrame();
    FeedInput(deltaTime);
    ImGui::NewFrame();
    if (s.releaseActive) {
        ImGui::ClearActiveID();
        s.releaseActive = false;
    }
    s.editing = false;
    s.matrix = Matrix4(1);
    s.color = Color::White();
    s.enabled = true;
    s.skin = GuiSkin();
    s.offsets.clear();
    s.controlIndex = 0;
    s.pointerOver = false;
    s.focusedThisFrame.clear();

    // One borderless, see-through window over the whole screen holds every control.
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##canvas", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    s.inFrame = true;
    {
        for (GuiListener* l : listeners) {
            auto* c = dynamic_cast<Component*>(l);
            if (!c || !c->isActiveAndEnabled()) continue;
            try {
                l->OnGUI();
            } catch (const std::exception& e) {
                Log::Error(Str("GUI: ", c->name(), " OnGUI failed: ", e.what()));
            }
            // Each listener starts from a clean state, as if it were alone.
            s.matrix = Matrix4(1);
            s.color = Color::White();
            s.enabled = true;
            s.skin = GuiSkin();
            s.offsets.clear();
        }
    }
    s.inFrame = false;
    ImGui::End();
    ImGui::PopStyleVar(2);
    Painter().Draw();
    DrawNotice(deltaTime);
    if (s.overlay) DrawOverlay();
    s.focusedName = s.focusedThisFrame;
    // The on-screen keyboard (where there is one) shows exactly while a field is edited.
    Input::SetTextEntryWanted(s.editing, s.editArea);
    // Headless the frame ends without building draw data nobody would draw.
    if (s.graphics)
        ImGui::Render();
    else
        ImGui::EndFrame();
}

void RenderDrawData() {
    if (S().graphics && S().context) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace GUI
}  // namespace engine
