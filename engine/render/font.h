// Fonts through FreeType: glyphs are rasterised on demand, per pixel size, into one atlas
// texture that text meshes, screen labels and generated textures draw from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class TextAlignment { Left, Center, Right };

struct Glyph {
    float advance = 0;           // pixels
    float left = 0, top = 0;     // bitmap offset from the pen, y up
    int width = 0, height = 0;   // bitmap size in pixels
    Vector2 uvMin{0}, uvMax{0};  // in the atlas
};

// Text laid out in pixels of the requested size, y up, relative to the anchor point.
struct TextLayout {
    struct Quad {
        Vector2 min, max;      // corners in pixels
        Vector2 uvMin, uvMax;  // atlas coordinates
    };
    std::vector<Quad> quads;
    Rect bounds;  // the text block (line boxes), relative to the anchor
    int lineCount = 0;
    std::uint64_t atlasGeneration = 0;  // quads are stale once the atlas is rebuilt
};

class Font {
  public:
    ~Font();
    // DejaVu Sans from fonts-dejavu-core; nullptr (logged once) when it is not installed.
    static Font* Default();
    // The display face for titles, numbers and the HUD: League Spartan Bold from
    // fonts-league-spartan, else Comfortaa Bold from fonts-comfortaa, else Default().
    static Font* Display();
    static std::shared_ptr<Font> Load(const std::string& path, std::string& error);

    // The glyph of a code point at a pixel size (rounded, 6..160); nullptr if the font has none.
    const Glyph* GetGlyph(char32_t codePoint, int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize);
    // Line metrics at a pixel size.
    float Ascender(int pixelSize) const;
    float LineHeight(int pixelSize) const;

    std::shared_ptr<Texture> atlas() const { return atlas_; }
    std::uint64_t atlasGeneration() const { return generation_; }

    // Lays text out: "\n" breaks lines, lines are aligned inside the block and the block is
    // placed so that its anchor point is at (0, 0). lineSpacing multiplies the line height.
    TextLayout Layout(const std::string& utf8, float pixelSize, TextAnchor anchor,
                      TextAlignment alignment, float lineSpacing = 1.0f);

    // Draws text straight into a texture, centred on (cx, cy) in pixels (generated textures).
    void Rasterize(Texture& target, const std::string& utf8, float cx, float cy, float pixelSize,
                   const Color& color);

  private:
    Font() = default;
    bool SetSize(int pixelSize) const;
    const Glyph* AddGlyph(char32_t codePoint, int pixelSize);
    void GrowAtlas();
    void ResetAtlas();

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    std::vector<unsigned char> fileData_;
    mutable int currentSize_ = 0;
    std::shared_ptr<Texture> atlas_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::map<std::pair<char32_t, int>, bool> missing_;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    std::uint64_t generation_ = 1;
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace engine
