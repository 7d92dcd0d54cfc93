/*
 * Loads font files through FreeType, packs rendered glyphs into a texture atlas, and turns UTF-8
 * strings into positioned quads or into pixels of another texture. Layout decodes the string and
 * asks GetGlyph for each character; a glyph not yet cached goes through AddGlyph, which may
 * enlarge or restart the atlas to make room. Both of those change atlas coordinates and raise
 * generation_. The FreeType face holds one active size at a time, so SetSize has to come before
 * metrics, kerning or glyph loading. Rasterize shares the face but bypasses the atlas.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {

namespace {
// The atlas starts small (most screens need a few sizes of a few dozen glyphs) and doubles
// when full, up to the largest, which starts over when it fills.
constexpr int kFirstAtlasSize = 256;
constexpr int kAtlasSize = 1024;
constexpr int kPadding = 2;
FT_Face Face(void* f) {
    return static_cast<FT_Face>(f);
}
// Cached sizes are whole pixels from 6 to 160, so 3 and 6 share an entry and so do 12.2 and 12.
int RoundSize(float s) {
    return Clamp(static_cast<int>(std::lround(s)), 6, 160);
}
}  // namespace

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence, such as a stray continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 A9, extra is 1 and the mask 0x1F,
        // leaving 3; then (3 << 6) | 0x29 gives U+00E9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (n & 0x3F);
        }
        // Only the lead byte is skipped, so the bytes after it are examined again and a valid
        // character right behind a broken sequence is kept. A string ending in E2 82 yields two
        // U+FFFD.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

Font::~Font() {
    // The face belongs to the library and goes first. It also reads from fileData_, which as a
    // member outlives this destructor body.
    if (face_) FT_Done_Face(Face(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Font* Font::Default() {
    // The initialiser runs once and its result is kept, failure included: a font installed later
    // is not picked up until the program restarts.
    static std::shared_ptr<Font> font = [] {
        std::string error;
        auto f = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error);
        if (!f) Log::Warning("Font::Default " + error + "; text is not drawn");
        return f;
    }();
    return font.get();
}

Font* Font::Display() {
    static std::shared_ptr<Font> font = [] {
        std::shared_ptr<Font> f;
        for (const char* path : {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
                                 "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"}) {
            std::string error;
            // The first path that loads wins. Errors of single candidates are dropped, since
            // Default() still stands behind them.
            if ((f = Load(path, error))) break;
        }
        if (!f) Log::Warning("Font::Display no display face installed; using the default one");
        return f;
    }();
    return font ? font.get() : Default();
}

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font " + path;
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. From here on an early return lets
    // ~Font release whatever handles were set.
    std::shared_ptr<Font> f(new Font());
    f->fileData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    f->library_ = lib;
    FT_Face face = nullptr;
    // FreeType does not copy the buffer: fileData_ must stay unchanged for as long as the face
    // exists.
    if (FT_New_Memory_Face(lib, f->fileData_.data(), static_cast<FT_Long>(f->fileData_.size()), 0,
                           &face) != 0) {
        error = "not a font: " + path;
        return nullptr;
    }
    f->face_ = face;
    f->ResetAtlas();
    return f;
}

void Font::ResetAtlas() {
    // An existing texture object is reused, so holders of atlas() keep pointing at the current
    // one. Clearing glyphs_ invalidates pointers that GetGlyph returned earlier. missing_ stays,
    // because what the font lacks does not depend on the atlas.
    if (!atlas_) {
        atlas_ = std::make_shared<Texture>(kFirstAtlasSize, kFirstAtlasSize, Color(1, 1, 1, 0));
        atlas_->name = "font atlas";
        atlas_->wrapMode = TextureWrap::Clamp;
        atlas_->filterMode = FilterMode::Bilinear;
    } else {
        atlas_->Resize(kFirstAtlasSize, kFirstAtlasSize, Color(1, 1, 1, 0));
    }
    glyphs_.clear();
    penX_ = kPadding;
    penY_ = kPadding;
    rowHeight_ = 0;
    ++generation_;
}

// Remembering the active size spares a FreeType call when it is unchanged. On failure currentSize_
// keeps its old value, so the next request tries again.
bool Font::SetSize(int pixelSize) const {
    if (currentSize_ == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

float Font::Ascender(int pixelSize) const {
    SetSize(pixelSize);
    // FreeType metrics are 26.6 fixed point, in 64ths of a pixel: 832 means 13 pixels.
    return static_cast<float>(Face(face_)->size->metrics.ascender) / 64.0f;
}

float Font::LineHeight(int pixelSize) const {
    SetSize(pixelSize);
    return static_cast<float>(Face(face_)->size->metrics.height) / 64.0f;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    FT_Face face = Face(face_);
    if (!FT_HAS_KERNING(face) || !SetSize(pixelSize)) return 0;
    FT_Vector k{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                   FT_KERNING_DEFAULT, &k);
    return static_cast<float>(k.x) / 64.0f;
}

// The pointer leads into a map node, so adding other glyphs does not move it, but a call that
// restarts the atlas destroys it. Failures are remembered in missing_ and not looked up again.
const Glyph* Font::GetGlyph(char32_t cp, int pixelSize) {
    pixelSize = RoundSize(static_cast<float>(pixelSize));
    auto key = std::make_pair(cp, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (missing_.count(key)) return nullptr;
    return AddGlyph(cp, pixelSize);
}

void Font::GrowAtlas() {
    const int from = atlas_->width(), to = from * 2;
    // Moving the pixels out keeps them across the Resize below, which gives the texture its new
    // size and fill.
    std::vector<std::uint8_t> old = std::move(atlas_->pixels());
    atlas_->Resize(to, to, Color(1, 1, 1, 0));
    auto& px = atlas_->pixels();
    // Rows keep their place (from the bottom); the glyphs' pixels stay where they were.
    for (int y = 0; y < from; ++y)
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(y) * from * 4, from * 4,
                    px.begin() + static_cast<std::ptrdiff_t>(y) * to * 4);
    // Doubling the side halves the coordinates: pixel 128 was 0.5 of 256 and is 0.25 of 512. The
    // pen is left alone, so packing goes on in the same row, now with more room to the right.
    const float k = static_cast<float>(from) / static_cast<float>(to);
    for (auto& [key, g] : glyphs_) {
        g.uvMin *= k;
        g.uvMax *= k;
    }
    atlas_->Apply();
    ++generation_;  // layouts made with the old coordinates are laid out again
}

const Glyph* Font::AddGlyph(char32_t cp, int pixelSize) {
    FT_Face face = Face(face_);
    auto key = std::make_pair(cp, pixelSize);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // Index 0 is FreeType's answer for a character the font does not have. The size must be set
    // before the load, because the bitmap is rendered at the active size.
    if (index == 0 || !SetSize(pixelSize) || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
        missing_[key] = true;
        return nullptr;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    int size = atlas_->width();
    // Glyphs are packed in rows as high as their tallest member. In a 256 atlas with the pen at
    // 240, a 15 pixel glyph needs 257, so it starts a new row above the current one.
    if (penX_ + w + kPadding > size) {
        penX_ = kPadding;
        penY_ += rowHeight_ + kPadding;
        rowHeight_ = 0;
    }
    if (penY_ + h + kPadding > size || w + 2 * kPadding > size) {
        if (size < kAtlasSize) {
            GrowAtlas();
        } else {
            // Full: start over. Layouts notice the new generation and lay out again.
            ResetAtlas();
        }
        // Size and pen have changed, so the whole placement runs again. After a restart the atlas
        // is back at its first size and may grow once more on the way.
        return AddGlyph(cp, pixelSize);
    }
    Glyph g;
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    g.left = static_cast<float>(face->glyph->bitmap_left);
    g.top = static_cast<float>(face->glyph->bitmap_top);
    g.width = w;
    g.height = h;
    auto& px = atlas_->pixels();
    // Bitmap rows run top-down; the atlas keeps the bottom row first, so flip.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are pitch bytes apart, which can be more than the width.
            unsigned char a = bm.buffer[y * bm.pitch + x];
            std::size_t dst = (static_cast<std::size_t>(penY_ + (h - 1 - y)) * size +
                               static_cast<std::size_t>(penX_ + x)) *
                              4;
            // Colour is white everywhere, as in the atlas fill, and coverage goes to alpha alone;
            // bilinear filtering at a glyph's edge then does not mix in a darker colour.
            px[dst] = px[dst + 1] = px[dst + 2] = 255;
            px[dst + 3] = a;
        }
    const auto fs = static_cast<float>(size);
    g.uvMin = {static_cast<float>(penX_) / fs, static_cast<float>(penY_) / fs};
    g.uvMax = {static_cast<float>(penX_ + w) / fs, static_cast<float>(penY_ + h) / fs};
    penX_ += w + kPadding;
    rowHeight_ = std::max(rowHeight_, h);
    atlas_->Apply();
    return &(glyphs_[key] = g);
}

TextLayout Font::Layout(const std::string& utf8, float pixelSize, TextAnchor anchor,
                        TextAlignment alignment, float lineSpacing) {
    TextLayout out;
    int size = RoundSize(pixelSize);
    // A request for 200 uses the 160 pixel glyphs at scale 1.25; fractional sizes are also made up
    // here, 12.4 being 12 times about 1.033.
    float scale = pixelSize / static_cast<float>(size);  // sizes beyond the cache are scaled
    std::u32string text = DecodeUtf8(utf8);
    float lineHeight = LineHeight(size) * scale * lineSpacing;
    float ascender = Ascender(size) * scale;

    // First pass: glyph quads per line with the pen starting at 0; line widths.
    struct Line {
        std::size_t first, last;
        float width;
    };
    std::vector<Line> lines;
    float penX = 0;
    std::size_t lineStart = 0;
    char32_t previous = 0;
    int lineIndex = 0;
    for (char32_t c : text) {
        if (c == U'\r') continue;
        if (c == U'\n') {
            // Lines are recorded as ranges of quads, not of characters, since a space advances the
            // pen without making a quad.
            lines.push_back({lineStart, out.quads.size(), penX});
            lineStart = out.quads.size();
            penX = 0;
            previous = 0;
            ++lineIndex;
            continue;
        }
        if (previous) penX += Kerning(previous, c, size) * scale;
        const Glyph* g = GetGlyph(c, size);
        // A character the font lacks shows as a question mark; if that is missing too, it gets no
        // quad and no advance.
        if (!g) g = GetGlyph(U'?', size);
        if (!g) continue;
        if (g->width > 0 && g->height > 0) {
            // The block's top is y 0 and lines go down: with ascender 15 and line height 20, the
            // second line's baseline is at -35.
            float baseline = -ascender - lineIndex * lineHeight;
            TextLayout::Quad q;
            q.min = {penX + g->left * scale, baseline + (g->top - g->height) * scale};
            q.max = {q.min.x + g->width * scale, q.min.y + g->height * scale};
            q.uvMin = g->uvMin;
            q.uvMax = g->uvMax;
            out.quads.push_back(q);
        }
        penX += g->advance * scale;
        previous = c;
    }
    // The last line has no newline to close it. Empty text therefore still counts as one line and
    // has a height.
    lines.push_back({lineStart, out.quads.size(), penX});
    out.lineCount = static_cast<int>(lines.size());

    float blockWidth = 0;
    for (auto& l : lines)
        blockWidth = std::max(blockWidth, l.width);
    // lineSpacing stretches the distance between lines but not the last line's own height: three
    // lines of height 20 at spacing 1.5 give 30 * 2 + 20 = 80.
    float blockHeight = lineHeight * (out.lineCount - 1) + LineHeight(size) * scale;
    for (auto& l : lines) {
        float shift = alignment == TextAlignment::Left     ? 0
                      : alignment == TextAlignment::Center ? (blockWidth - l.width) * 0.5f
                                                           : blockWidth - l.width;
        for (std::size_t i = l.first; i < l.last; ++i) {
            out.quads[i].min.x += shift;
            out.quads[i].max.x += shift;
        }
    }
    // The block spans x 0..blockWidth, y -blockHeight..0; move the anchor point to the origin.
    int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    float ax = col == 0 ? 0 : col == 1 ? blockWidth * 0.5f : blockWidth;
    float ay = row == 0 ? 0 : row == 1 ? -blockHeight * 0.5f : -blockHeight;
    for (auto& q : out.quads) {
        q.min -= Vector2(ax, ay);
        q.max -= Vector2(ax, ay);
    }
    out.bounds = Rect(-ax, -blockHeight - ay, blockWidth, blockHeight);
    out.atlasGeneration = generation_;
    return out;
}

void Font::Rasterize(Texture& target, const std::string& utf8, float cx, float cy, float pixelSize,
                     const Color& color) {
    // The range is wider than the glyph cache's because nothing here is stored in the atlas.
    int size = Clamp(static_cast<int>(std::lround(pixelSize)), 4, 512);
    if (!SetSize(size)) return;
    FT_Face face = Face(face_);
    std::u32string text = DecodeUtf8(utf8);
    // Measure, then draw centred on the cap height.
    float width = 0;
    // Advances are summed without rendering. Neither pass applies kerning, so the measured width
    // matches what is drawn.
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            width += static_cast<float>(face->glyph->advance.x) / 64.0f;
    }
    // Capitals are taken to be 0.72 of the size high: at size 100 the baseline lies 36 below cy.
    float capHeight = size * 0.72f;
    float penX = cx - width * 0.5f;
    float baseline = cy - capHeight * 0.5f;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int x0 = static_cast<int>(std::lround(penX)) + face->glyph->bitmap_left;
        int yTop = static_cast<int>(std::lround(baseline)) + face->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                float a = bm.buffer[y * bm.pitch + x] / 255.0f * color.a;
                if (a <= 0) continue;
                int tx = x0 + static_cast<int>(x), ty = yTop - static_cast<int>(y);
                Color under = target.GetPixel(tx, ty);
                Color mixed = Color::Lerp(under, color, a);
                // Taking the larger alpha keeps an opaque target opaque under the soft edges of
                // glyphs.
                mixed.a = std::max(under.a, a);
                target.SetPixel(tx, ty, mixed);
            }
        penX += static_cast<float>(face->glyph->advance.x) / 64.0f;
    }
    currentSize_ = 0;  // the glyph cache's size must be set again
    target.Apply();
}

}  // namespace engine
