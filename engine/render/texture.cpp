/*
 * Keeps RGBA8 images in memory, bottom row first, and fills them from image files, raw baked
 * copies or procedural painting. Pixels can be dropped after ReleasePixels and come back through
 * EnsurePixels, which repaints or rereads them from the remembered origin. Editing or resizing
 * forgets that origin, because the memory copy is then the only one. Painters write with SetPixel
 * and finish with Apply, whose version bump marks the pixels as changed. Builtin hands out the
 * named textures, preferring a baked file for the large ones and sharing each live texture between
 * its users.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/application.h"
#include "engine/core/log.h"

#include "engine/render/font.h"
#include "engine/render/gpu.h"

namespace engine {

namespace {
// Clamps before scaling, so an out-of-range colour saturates instead of wrapping in the byte.
// Rounds to nearest: 0.5 gives 127.5 and is stored as 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Texture::Texture(int width, int height, const Color& fill) {
    Resize(width, height, fill);
}

Texture::~Texture() {
    gpu::ReleaseTexture(*this);
}

// Merely calling this form drops the origin, even if nothing is written, and ReleasePixels then
// refuses. Use the const form for reading. It does not bump the version, so call Apply after
// writing.
std::vector<std::uint8_t>& Texture::pixels() {
    EnsurePixels();
    source_.clear();  // about to change: this copy is the only one now
    remake_ = nullptr;
    return pixels_;
}

// Const, yet it may decode a file or repaint: pixels_ and released_ are mutable for this. The
// origin survives, so the pixels can be released again.
const std::vector<std::uint8_t>& Texture::pixels() const {
    EnsurePixels();
    return pixels_;
}

// Set this after the pixels are filled, since pixels() and Resize clear it. `baked` selects
// LoadBaked over LoadFile when the pixels are read back.
void Texture::SetSource(std::string path, bool baked) {
    source_ = std::move(path);
    sourceBaked_ = baked;
}

// Takes precedence over a source path when both are set.
void Texture::SetRemake(std::function<std::shared_ptr<Texture>()> make) {
    remake_ = std::move(make);
}

bool Texture::ReleasePixels() {
    if ((source_.empty() && !remake_) || released_) return false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
    released_ = true;
    return true;
}

void Texture::EnsurePixels() const {
    if (!released_) return;
    // Reset before loading, so a failed read is not tried again on each access.
    released_ = false;
    const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * 4;
    std::shared_ptr<Texture> again;
    std::string error;
    if (remake_)
        again = remake_();
    else if (sourceBaked_)
        again = Textures::LoadBaked(source_);
    else
        again = LoadFile(source_, error);
    // The size must still match, as width_ and height_ are already in use by callers. A file
    // replaced by one of another size therefore counts as unreadable.
    if (again && again->width_ == width_ && again->height_ == height_) {
        pixels_ = std::move(again->pixels_);
        return;
    }
    Log::Warning("Texture: cannot read " + (remake_ ? name : source_) +
                 " again; its pixels are lost");
    // Zero bytes at the expected size keep indexing by width_ and height_ valid; the result is
    // black with zero alpha.
    pixels_.assign(bytes, 0);
}

void Texture::Resize(int width, int height, const Color& fill) {
    // Turns released_ off. Left on, the next pixels() call would try to reload from the origin
    // cleared below and overwrite the fill.
    EnsurePixels();
    source_.clear();
    remake_ = nullptr;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    const std::uint8_t texel[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    // The cast comes first so the product is computed in size_t: 30000 x 30000 x 4 is 3.6 billion,
    // too big for an int.
    const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * 4;
    // Four equal bytes, such as opaque white at 255 each, can be filled as one run; other colours
    // are copied texel by texel.
    if (texel[0] == texel[1] && texel[1] == texel[2] && texel[2] == texel[3]) {
        pixels_.assign(bytes, texel[0]);
    } else {
        pixels_.resize(bytes);
        for (std::size_t i = 0; i < bytes; i += 4)
            std::memcpy(&pixels_[i], texel, 4);
    }
    Apply();
}

// Coordinates outside are clamped to the nearest edge texel, unlike SetPixel, which ignores them.
// An empty texture has no edge to clamp to and gives Clear.
Color Texture::GetPixel(int x, int y) const {
    if (width_ == 0 || height_ == 0) return Color::Clear();
    x = Clamp(x, 0, width_ - 1);
    y = Clamp(y, 0, height_ - 1);
    const std::uint8_t* p = &pixels()[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Color::Bytes(p[0], p[1], p[2], p[3]);
}

// Goes through the non-const pixels(), so the first write restores released pixels and drops the
// origin. The caller runs Apply once after a batch of writes.
void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels()[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

namespace {
// Takes ownership of `data` and frees it once copied. Rows are flipped on the way: with h = 4, row
// 0 is read from stb's row 3.
std::shared_ptr<Texture> FromStb(unsigned char* data, int w, int h, std::string& error) {
    if (!data) {
        error = std::string("cannot decode image: ") + stbi_failure_reason();
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h);
    // stb gives rows top first; textures keep the bottom row first.
    auto& px = t->pixels();
    for (int y = 0; y < h; ++y)
        std::copy_n(data + static_cast<std::size_t>(h - 1 - y) * w * 4,
                    static_cast<std::size_t>(w) * 4,
                    px.data() + static_cast<std::size_t>(y) * w * 4);
    stbi_image_free(data);
    t->Apply();
    return t;
}
}  // namespace

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any image to RGBA; `n` only receives the file's own channel
    // count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        error = "cannot read image " + path + ": " + stbi_failure_reason();
        return nullptr;
    }
    auto t = FromStb(data, w, h, error);
    if (t) {
        t->name = path;
        // Has to follow FromStb, whose use of the non-const pixels() would clear the source.
        t->SetSource(path, false);
    }
    return t;
}

// Sets the size fields directly instead of calling Resize, which would allocate the pixels this is
// meant to postpone. With released_ on and pixels_ empty, the first pixels() call loads them
// through EnsurePixels.
std::shared_ptr<Texture> OpenDeferred(int width, int height, std::string path, bool baked) {
    auto t = std::make_shared<Texture>();
    t->width_ = width;
    t->height_ = height;
    // Copied before the path is moved into the source on the next line.
    t->name = path;
    t->SetSource(std::move(path), baked);
    t->released_ = true;
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Texture::OpenFile(const std::string& path, std::string& error) {
    int w = 0, h = 0, n = 0;
    // Reads only the image header, so damage further into the file shows up later, as a warning
    // from EnsurePixels rather than through `error`.
    if (!stbi_info(path.c_str(), &w, &h, &n) || w <= 0 || h <= 0) {
        error = "cannot read image " + path + ": " + stbi_failure_reason();
        return nullptr;
    }
    return OpenDeferred(w, h, path, false);
}

// No source is recorded, so ReleasePixels refuses and these pixels stay in memory.
std::shared_ptr<Texture> Texture::LoadMemory(const void* bytes, std::size_t size,
                                             std::string& error) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes),
                                                static_cast<int>(size), &w, &h, &n, 4);
    return FromStb(data, w, h, error);
}

// ---- Generated textures ----

namespace Textures {
namespace {

// Repeatable pseudo-random value from 0 to 1 inclusive for a lattice point. The arithmetic is
// unsigned so overflow wraps by definition, and the 24 bits kept fit a float exactly.
float Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / static_cast<float>(0xffffff);
}

// Tileable value noise with `period` cells across.
float Noise(float x, float y, int period, int seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // The remainder of a negative number is negative in C++, hence the second step: with period 4,
    // -1 gives -1, then 3. Cell 4 gives 0, so the last column blends into the first.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    float a = Hash(wrap(x0), wrap(y0), seed), b = Hash(wrap(x0 + 1), wrap(y0), seed);
    float c = Hash(wrap(x0), wrap(y0 + 1), seed), d = Hash(wrap(x0 + 1), wrap(y0 + 1), seed);
    // Smoothstep weights flatten the slope at the lattice points, which hides the cell edges. A
    // quarter of the way in, the weight is 0.0625 * 2.5 = 0.156.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Adds octaves of half the strength and twice the frequency. The period doubles along with the
// frequency, so each octave still repeats over u and v from 0 to 1. Dividing by the summed weights
// (0.9375 for four octaves) brings the result back to 0 to 1.
float Fbm(float u, float v, int basePeriod, int octaves, int seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(u * period, v * period, period, seed + i * 17);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

Color Mix(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, t);
}

}  // namespace

// The static pointer keeps this one texture alive until exit, and each caller shares it, so an
// edit would show everywhere.
std::shared_ptr<Texture> White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(4, 4, Color::White());
        t->name = "builtin:white";
        return t;
    }();
    return white;
}

std::shared_ptr<Texture> Checker(int size, int cells) {
    auto t = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Integer division gives the cell index: at size 256 with 8 cells, x = 31 is in cell 0
            // and x = 32 in cell 1. Cells whose indices add up to an odd number are the lighter
            // ones.
            bool odd = ((x * cells / size) + (y * cells / size)) % 2;
            t->SetPixel(x, y, odd ? Color(0.85f, 0.85f, 0.85f) : Color(0.55f, 0.55f, 0.55f));
        }
    t->name = "builtin:checker";
    t->Apply();
    return t;
}

std::shared_ptr<Texture> TargetFace(int size) {
    auto t = std::make_shared<Texture>(size, size, Color(0, 0, 0, 0));
    // Ring colours from the outside in: two white, two black, two blue, two red, two gold.
    const Color ringColor[10] = {
        {0.96f, 0.96f, 0.94f}, {0.96f, 0.96f, 0.94f}, {0.08f, 0.08f, 0.09f}, {0.08f, 0.08f, 0.09f},
        {0.10f, 0.45f, 0.85f}, {0.10f, 0.45f, 0.85f}, {0.88f, 0.12f, 0.12f}, {0.88f, 0.12f, 0.12f},
        {1.00f, 0.84f, 0.15f}, {1.00f, 0.84f, 0.15f}};
    // At the default 1024, half is 512, a ring is 51.2 pixels wide and the outline 2.56.
    const float half = size * 0.5f;
    const float ringWidth = half / 10.0f;
    const float line = std::max(1.5f, size / 400.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre, which keeps the face symmetric. An odd size has a
            // pixel at distance 0, where the division below yields 10, hence the cap at 9.
            float dx = x + 0.5f - half, dy = y + 0.5f - half;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > half) continue;
            int ring = std::min(9, static_cast<int>((half - r) / ringWidth));  // 0 = outermost
            Color c = ringColor[ring];
            // Outline on every ring edge: dark on light rings, light on the black rings.
            float edge = std::fmod(half - r, ringWidth);
            float toEdge = std::min(edge, ringWidth - edge);
            if (half - r < ringWidth * 0.5f) toEdge = half - r;  // the rim
            Color lineColor =
                (ring == 2 || ring == 3) ? Color(0.85f, 0.85f, 0.85f) : Color(0.05f, 0.05f, 0.05f);
            // Full line colour within half the line's width of an edge, then a one-pixel fade: at
            // size 1024, solid up to 1.28 pixels and gone at 2.28.
            float cover = 1.0f - Clamp01((toEdge - line * 0.5f) / 1.0f);
            c = Mix(c, lineColor, cover);
            // The inner ten: a fine cross-ring marks the centre.
            float inner = std::fabs(r - ringWidth * 0.5f);
            c = Mix(c, Color(0.1f, 0.1f, 0.1f), (1.0f - Clamp01(inner - line * 0.3f)) * 0.8f);
            float alpha = Clamp01(half - r);  // smooth rim
            c.a = alpha;
            t->SetPixel(x, y, c);
        }
    // Ring numbers at left and right on the horizontal axis, and at the top and bottom.
    if (Font* font = Font::Default()) {
        float px = ringWidth * 0.62f;
        // Stops at ring 8, score 9; the central ten carries no number. Without a default font the
        // face is left unnumbered.
        for (int ring = 0; ring < 9; ++ring) {
            int score = ring + 1;
            Color numberColor =
                (ring == 2 || ring == 3) ? Color(0.95f, 0.95f, 0.95f) : Color(0.05f, 0.05f, 0.05f);
            // Radius of the middle of the band: 486.4 for ring 0 and 76.8 for ring 8 at size 1024.
            float mid = half - (ring + 0.5f) * ringWidth;
            std::string text = std::to_string(score);
            for (int side = 0; side < 4; ++side) {
                float cx = half, cy = half;
                if (side == 0) cx += mid;
                if (side == 1) cx -= mid;
                if (side == 2) cy += mid;
                if (side == 3) cy -= mid;
                font->Rasterize(*t, text, cx, cy, px, numberColor);
            }
        }
    }
    t->name = "builtin:target";
    t->wrapMode = TextureWrap::Clamp;
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Grass(int size) {
    auto t = std::make_shared<Texture>(size, size);
    const Color dark(0.16f, 0.30f, 0.08f), mid(0.30f, 0.50f, 0.14f), light(0.48f, 0.64f, 0.24f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            // Three scales combine: broad patches choose the colour, while fine blades and streaks
            // only vary its brightness, between 0.76 and 1.18.
            float patches = Fbm(u, v, 4, 4, 3);
            float blades = Fbm(u, v, 64, 2, 11);
            float streak = Noise(u * 128, v * 16, 128, 5);  // short blades leaning one way
            // Below 0.5 the colour runs from dark to mid, above it from mid to light. A patch
            // value of 0.5 gives k = 0.45, nine tenths of the way to mid.
            float k = Clamp01(patches * 1.1f - 0.1f);
            Color c = k < 0.5f ? Mix(dark, mid, k * 2) : Mix(mid, light, (k - 0.5f) * 2);
            float shade = 0.82f + 0.3f * blades + 0.12f * (streak - 0.5f);
            t->SetPixel(x, y, {c.r * shade, c.g * shade, c.b * shade, 1});
        }
    t->name = "builtin:grass";
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Wood(int size) {
    auto t = std::make_shared<Texture>(size, size);
    const Color dark(0.36f, 0.22f, 0.11f), light(0.66f, 0.46f, 0.27f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            // Grain runs along v; rings bend with low-frequency noise.
            float warp = Fbm(u, v, 3, 3, 21) * 3.0f;
            float ring = 0.5f + 0.5f * std::sin((u * 14.0f + warp) * kPi * 2);
            // Cubing narrows the dark bands: a halfway value of 0.5 drops to 0.125, leaving mostly
            // light wood between them.
            ring = std::pow(ring, 3.0f);
            float fibre = Noise(u * 256, v * 8, 256, 9);
            Color c = Mix(light, dark, ring * 0.7f + fibre * 0.25f);
            t->SetPixel(x, y, c);
        }
    t->name = "builtin:wood";
    t->Apply();
    return t;
}

std::shared_ptr<Texture> SoftDot(int size) {
    auto t = std::make_shared<Texture>(size, size, Color(1, 1, 1, 0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = Clamp01(1 - d);
            // Colour stays white even where alpha is 0, so filtering at the rim does not pull in a
            // dark fringe. Alpha eases out with distance: 0.5 halfway, about 0.16 at three
            // quarters, 0 in the corners.
            t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
        }
    t->name = "builtin:particle";
    t->wrapMode = TextureWrap::Clamp;
    t->Apply();
    return t;
}

namespace {
// Both readers compare all eight bytes. After a change here, existing baked files are rejected and
// Builtin falls back to painting.
constexpr char kBakedMagic[8] = {'W', 'S', 'R', 'G', 'B', 'A', '1', '\0'};
}

// Writes the 8-byte mark, width and height as two 32-bit values in the machine's byte order, then
// the pixels. Taking a const Texture selects the const pixels(), so saving does not cost the
// texture its source.
bool WriteBaked(const Texture& t, const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    std::uint32_t size[2] = {static_cast<std::uint32_t>(t.width()),
                             static_cast<std::uint32_t>(t.height())};
    bool ok = std::fwrite(kBakedMagic, sizeof kBakedMagic, 1, f) == 1 &&
              std::fwrite(size, sizeof size, 1, f) == 1 &&
              std::fwrite(t.pixels().data(), t.pixels().size(), 1, f) == 1;
    // fclose comes first in the expression so the file is closed even after a failed write. Its
    // result counts too, since buffered data may only reach the disk then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

std::shared_ptr<Texture> LoadBaked(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    char magic[8] = {};
    std::uint32_t size[2] = {};
    std::shared_ptr<Texture> t;
    if (std::fread(magic, sizeof magic, 1, f) == 1 &&
        std::memcmp(magic, kBakedMagic, sizeof magic) == 0 &&
        std::fread(size, sizeof size, 1, f) == 1 && size[0] > 0 && size[1] > 0 && size[0] <= 8192 &&
        size[1] <= 8192) {
        // The size limits are checked before this allocation, which caps it at 8192 x 8192 x 4
        // bytes, 256 MiB. A short read gives nullptr, not a partly filled texture.
        t = std::make_shared<Texture>();
        t->Resize(static_cast<int>(size[0]), static_cast<int>(size[1]));
        if (std::fread(t->pixels().data(), t->pixels().size(), 1, f) != 1) t.reset();
    }
    std::fclose(f);
    return t;
}

std::shared_ptr<Texture> OpenBaked(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    char magic[8] = {};
    std::uint32_t size[2] = {};
    bool ok = std::fread(magic, sizeof magic, 1, f) == 1 &&
              std::memcmp(magic, kBakedMagic, sizeof magic) == 0 &&
              std::fread(size, sizeof size, 1, f) == 1 && size[0] > 0 && size[1] > 0 &&
              size[0] <= 8192 && size[1] <= 8192;
    std::fclose(f);
    std::error_code ec;
    // Checking the length now catches a truncated file while the caller can still paint the
    // texture instead. A 1024 x 1024 copy must be 16 + 4194304 = 4194320 bytes.
    const auto length = std::filesystem::file_size(path, ec);
    if (!ok || ec || length != sizeof magic + sizeof size + std::uintmax_t{size[0]} * size[1] * 4)
        return nullptr;
    return OpenDeferred(static_cast<int>(size[0]), static_cast<int>(size[1]), path, true);
}

namespace {

// The big generated textures are baked at build time (tools/texgen) into the generated
// asset root: making them here costs most of a start. Made here when no baked copy is found.
std::shared_ptr<Texture> BakedOrMade(const std::string& name) {
    // "builtin:target" becomes "target". Without a colon, npos + 1 wraps to 0 and the whole name
    // is kept.
    const std::string shortName = name.substr(name.find(':') + 1);
    if (std::string path = Application::ResolveAsset(BakedPath(shortName)); !path.empty())
        if (auto t = OpenBaked(path)) {
            // Replaces the file path OpenDeferred used as the name; the source keeps the path for
            // rereading. The wrap mode is set again below because the baked file holds only size
            // and pixels.
            t->name = name;
            if (shortName == "target") t->wrapMode = TextureWrap::Clamp;
            return t;
        }
    if (name == "builtin:target") return TargetFace();
    if (name == "builtin:grass") return Grass();
    if (name == "builtin:wood") return Wood();
    return nullptr;
}

}  // namespace

std::string BakedPath(const std::string& shortName) {
    return "textures/builtin/" + shortName + ".rgba";
}

std::shared_ptr<Texture> Builtin(const std::string& name) {
    static std::mutex lock;
    // Held while the texture is made, so two threads asking for one name cannot both build it.
    // Requests for other names wait as well.
    std::lock_guard guard(lock);
    // Shared while anything holds it: a material and a texture of the same name are one.
    static std::map<std::string, std::weak_ptr<Texture>> live;
    // Weak pointers let an unused texture go; the next request finds an expired entry and builds
    // it anew.
    if (auto t = live[name].lock()) return t;
    std::shared_ptr<Texture> t;
    if (name == "builtin:white")
        t = White();
    else if (name == "builtin:target" || name == "builtin:grass" || name == "builtin:wood")
        t = BakedOrMade(name);
    else if (name == "builtin:particle")
        t = SoftDot();
    else if (name == "builtin:checker")
        t = Checker();
    if (t) live[name] = t;
    return t;
}

}  // namespace Textures
}  // namespace engine
