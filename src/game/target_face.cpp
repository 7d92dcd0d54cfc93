/*
 * Paints the scoring face and the straw pixel by pixel, and wraps each texture in a material that
 * is built on first use and then shared. ScoringZoneOuterRadius is the single source of ring
 * geometry: the fill, the outlines and the numbers are all placed from it, so a changed radius
 * moves them together. ZoneScore turns a zone index into its points, from which the colours and
 * printed numbers follow. The two paint behaviours hand the shared materials to their renderer in
 * Awake.
 */
#include "game/target_face.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace windshot {

using engine::Color;

// Each radius is 1 - a at the zone's lower accuracy limit: 0.84 gives 0.16, and score 9, which
// starts at a = 8/12, gives 1/3. An index out of range is clamped to the centre or the outermost
// ring.
float ScoringZoneOuterRadius(int zoneIndex) {
    // Accuracy a = 1 - d/R: 20 above 0.84, 15 above 0.82, then k for a in ((k-1)/12, k/12],
    // with 10 covering 0.75 to 0.82.
    static const float kOuter[kScoringZones] = {0.16f,     0.18f,    0.25f,      1.0f / 3,
                                                5.0f / 12, 0.5f,     7.0f / 12,  2.0f / 3,
                                                0.75f,     5.0f / 6, 11.0f / 12, 1.0f};
    return kOuter[std::clamp(zoneIndex, 0, kScoringZones - 1)];
}

namespace {

int ZoneScore(int zone) {
    if (zone == 0) return 20;
    if (zone == 1) return 15;
    return 12 - zone;  // zone 2 is 10 ... zone 11 is 1
}

// Archery colours from the score: gold, red, blue, black, white, two rings each.
Color ZoneColor(int zone) {
    const int s = ZoneScore(zone);
    if (s == 20) return {1.0f, 0.9f, 0.3f};
    if (s == 15) return {1.0f, 0.98f, 0.9f};
    if (s >= 9) return {1.0f, 0.8f, 0.12f};
    if (s >= 7) return {0.9f, 0.16f, 0.14f};
    if (s >= 5) return {0.12f, 0.5f, 0.9f};
    if (s >= 3) return {0.1f, 0.1f, 0.11f};
    return {0.97f, 0.96f, 0.93f};
}

// True for scores 3 to 8, the black, blue and red rings, which need light outlines and numbers.
bool DarkZone(int zone) {
    const int s = ZoneScore(zone);
    return (s == 3 || s == 4 || s == 5 || s == 6 || s == 7 || s == 8) && s != 20;
}

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

std::shared_ptr<engine::Texture> ScoringFaceTexture(int size) {
    auto t = std::make_shared<engine::Texture>(size, size, Color(0, 0, 0, 0));
    const float half = size * 0.5f;
    // About 2.4 pixels at size 1024; small textures keep at least 1.5 so the outline does not
    // vanish.
    const float line = std::max(1.5f, size / 420.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are taken from pixel centres, hence the half, which keeps the face
            // symmetric about the middle of the texture.
            const float dx = x + 0.5f - half, dy = y + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > half) continue;
            const float f = r / half;
            int zone = 0;
            // A radius exactly on an edge belongs to the inner zone. For f = 0.2 the loop passes
            // 0.16 and 0.18 and stops at 0.25, zone 2, which scores 10.
            while (zone < kScoringZones - 1 && f > ScoringZoneOuterRadius(zone))
                ++zone;
            Color c = ZoneColor(zone);
            // Outline at every zone edge: light on dark rings, dark on light ones.
            const float outer = ScoringZoneOuterRadius(zone) * half;
            // The centre has no inner edge; the huge negative value makes r - inner lose the min
            // below, so only the outer edge draws a line.
            const float inner = zone > 0 ? ScoringZoneOuterRadius(zone - 1) * half : -1e9f;
            const float toEdge = std::min(outer - r, r - inner);
            const Color lineColor =
                DarkZone(zone) ? Color(0.92f, 0.92f, 0.92f) : Color(0.08f, 0.08f, 0.08f);
            // Full line colour up to half a line width from the edge, then a fade to the ring
            // colour over one pixel. Each ring draws its own side of the edge.
            c = Mix(c, lineColor, 1.0f - engine::Clamp01(toEdge - line * 0.5f));
            // Alpha falls to zero over the last pixel, which smooths the rim.
            c.a = engine::Clamp01(half - r);
            t->SetPixel(x, y, c);
        }
    if (engine::Font* font = engine::Font::Display()) {
        // Numbers start at zone 2: the 15 ring is only 0.02 of the radius wide, about 10 pixels at
        // size 1024, and the centre gets its 20 after the loop.
        for (int zone = 2; zone < kScoringZones; ++zone) {
            const float inner = ScoringZoneOuterRadius(zone - 1) * half;
            const float outer = ScoringZoneOuterRadius(zone) * half;
            const float mid = (inner + outer) * 0.5f;
            const float px = (outer - inner) * 0.8f;
            const Color ink = DarkZone(zone) ? Color(1, 1, 1) : Color(0.05f, 0.05f, 0.05f);
            const std::string text = std::to_string(ZoneScore(zone));
            // 0.7071 is the cosine of 45 degrees, so an offset of d on both axes puts the number
            // at distance mid, halfway across its ring.
            const float d = mid * 0.7071f;
            // Four numbers on the diagonals keep the cross through the centre clear for aiming.
            font->Rasterize(*t, text, half + d, half + d, px, ink);
            font->Rasterize(*t, text, half - d, half + d, px, ink);
            font->Rasterize(*t, text, half + d, half - d, px, ink);
            font->Rasterize(*t, text, half - d, half - d, px, ink);
        }
        font->Rasterize(*t, "20", half, half, ScoringZoneOuterRadius(0) * half * 0.75f,
                        Color(0.1f, 0.08f, 0.02f));
    }
    t->name = "scoring-face";
    t->wrapMode = engine::TextureWrap::Clamp;
    // 4 MB at 1024²: painted again if ever asked for after the GPU has them.
    t->SetRemake([size] { return ScoringFaceTexture(size); });
    t->Apply();
    return t;
}

std::shared_ptr<engine::Material> ScoringFaceMaterial() {
    // The static is initialised once, on the first call, so a change to this material shows on
    // every face that uses it.
    static std::shared_ptr<engine::Material> material = [] {
        auto m =
            engine::Material::Make(engine::ShaderKind::Lit, Color::White(), ScoringFaceTexture());
        m->name = "scoring-face";
        m->smoothness = 0.12f;
        return m;
    }();
    return material;
}

std::shared_ptr<engine::Texture> StrawTexture(int size) {
    auto t = std::make_shared<engine::Texture>(size, size, Color(0.86f, 0.72f, 0.4f));
    // The fixed seed makes each run paint the same straw, so a remade texture matches the one it
    // replaces.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result stays below 1 and the indices scaled
        // from it stay below size.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Stalks: short strokes along x that wrap around, some lighter, some darker.
    for (int i = 0; i < size * 6; ++i) {
        const int y = static_cast<int>(next() * static_cast<float>(size));
        const int x0 = static_cast<int>(next() * static_cast<float>(size));
        const int length = 8 + static_cast<int>(next() * static_cast<float>(size) * 0.25f);
        const float shade = next();
        const Color c = shade < 0.5f ? Color(0.98f, 0.88f, 0.55f) : Color(0.7f, 0.55f, 0.26f);
        const float strength = 0.35f + 0.4f * next();
        for (int k = 0; k < length; ++k) {
            // Wrapping keeps the texture seamless, which matters because StrawMaterial repeats it
            // twice along each axis.
            const int x = (x0 + k) % size;
            // The integer division steps through 0, 1 and 2, so a stalk slants by two rows over
            // its length.
            const int yy = (y + (k * 3 / std::max(1, length))) % size;
            const std::size_t at = (static_cast<std::size_t>(yy) * size + x) * 4;
            auto& px = t->pixels();
            // Reads back what is already painted, so crossing stalks blend instead of replacing
            // each other.
            const Color old(px[at] / 255.0f, px[at + 1] / 255.0f, px[at + 2] / 255.0f);
            t->SetPixel(x, yy, Mix(old, c, strength));
        }
    }
    t->name = "straw";
    t->SetRemake([size] { return StrawTexture(size); });
    t->Apply();
    return t;
}

std::shared_ptr<engine::Material> StrawMaterial() {
    static std::shared_ptr<engine::Material> material = [] {
        auto m = engine::Material::Make(engine::ShaderKind::Lit, Color::White(), StrawTexture());
        m->name = "straw";
        m->smoothness = 0.02f;
        m->mainTextureScale = {2, 2};
        return m;
    }();
    return material;
}

void StrawPaint::Awake() {
    if (auto* r = GetComponent<engine::MeshRenderer>()) r->SetMaterial(StrawMaterial());
}

void ScoringFacePaint::Awake() {
    if (auto* r = GetComponent<engine::MeshRenderer>()) r->SetMaterial(ScoringFaceMaterial());
}

}  // namespace windshot
