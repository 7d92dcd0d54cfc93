// Paints the target gallery's textures into <out>/textures/gallery/NAME.png: hearts for the
// lives, planks, straw, stone, water, grass, canvas stripes for the fair, the
// lock and medal faces of the stage select, and the bull's-eye boards with ring numbers.
//   gallerygen --out DIR
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Channels run nominally from 0 to 1 but may stray outside; Write clamps them when it converts to
// bytes. Alpha is not multiplied into the colour.
struct Rgba {
    float r, g, b, a;
};

Rgba Mix(Rgba x, Rgba y, float t) {
    // Callers may pass weights above 1: the stone's can reach 0.9375 + 0.3, which counts as 1
    // here.
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// Value noise that tiles over `period` cells.
float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow, so negative inputs and large products are well
    // defined and the same seed repeats the same picture.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits, which a float holds exactly, and divides by 2^24 - 1, so the result covers 0
    // to 1 with both ends included.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / 16777215.0f;
}
float Noise(float x, float y, int period, int seed) {
    // Floor rather than a plain cast, so the fraction stays in 0..1 below zero too: -0.25 gives
    // cell -1 and fraction 0.75.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        // The second modulo handles negative cells: with period 4, -1 becomes 3. Cell 4 becomes 0,
        // which joins the right edge to the left.
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // The smoothstep curve is flat at both ends of a cell, so the lattice does not show as
    // creases; 0.25 becomes about 0.16.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
// Sums four octaves weighted 0.5, 0.25, 0.125 and 0.0625, so the result stays within 0 to 0.9375.
// The period doubles along with the frequency, which keeps every octave tiling over u and v from 0
// to 1. Octaves use the seeds from `seed` to `seed` + 3.
float Fbm(float u, float v, int period, int seed) {
    float sum = 0, amp = 0.5f;
    for (int o = 0; o < 4; ++o) {
        sum += amp * Noise(u * period, v * period, period, seed + o);
        period *= 2;
        amp *= 0.5f;
    }
    return sum;
}

bool Write(const std::string& dir, const std::string& name, int w, int h,
           const std::function<Rgba(float u, float v)>& paint) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples pixel centres, with v growing downwards. At width 128, u runs from 0.0039 to
            // 0.9961 and so never reaches 1, which keeps painters' indices such as int(u * 8) in
            // range.
            Rgba c = paint((x + 0.5f) / w, (y + 0.5f) / h);
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // Clamped first because converting an out-of-range float to a byte is undefined;
            // adding 0.5 then rounds, so 0.5 becomes 128.
            p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    std::string path = dir + "/" + name + ".png";
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        std::fprintf(stderr, "gallerygen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Whether a point lies inside the heart curve (x^2 + y^2 - 1)^3 <= x^2 y^3, grown by `grow`.
bool InHeart(float u, float v, float grow) {
    // A larger `grow` lowers the scale and so enlarges the heart. y is flipped because v grows
    // downwards while the curve's lobes point up.
    float k = 2.7f / grow;
    float x = (u - 0.5f) * k, y = (0.56f - v) * k;
    float a = x * x + y * y - 1;
    return a * a * a - x * x * y * y * y <= 0;
}

Rgba Heart(float u, float v, bool full) {
    Rgba outline{0.2f, 0.04f, 0.07f, 1};
    Rgba fill = full ? Rgba{0.93f, 0.13f, 0.22f, 1} : Rgba{0.3f, 0.27f, 0.31f, 0.8f};
    // A soft highlight at the upper left: its weight is 0.88 at the centre and fades to 0 at a
    // distance of 0.22.
    if (full)
        fill = Mix(fill, Rgba{1, 0.62f, 0.66f, 1},
                   std::max(0.0f, 0.22f - std::hypot(u - 0.35f, v - 0.33f)) * 4);
    // The smaller heart must be tested first; what remains of the larger one is the outline band.
    if (InHeart(u, v, 0.9f)) return fill;
    if (InHeart(u, v, 1.0f)) return outline;
    return {0, 0, 0, 0};
}

Rgba Planks(float u, float v, Rgba base, int boards) {
    float row = v * boards;
    int board = static_cast<int>(row);
    // Shifts each board lengthwise by its own amount, so the end joints of neighbouring boards do
    // not line up.
    float along = u + Hash(board, 3, 9) * 0.7f;
    float grain = Fbm(along * 0.5f, row * 0.15f + board * 0.31f, 4, 7 + board);
    float streak = 0.5f + 0.5f * std::sin((along * 40 + grain * 8) + board);
    Rgba c = Mix(base, Rgba{base.r * 0.7f, base.g * 0.62f, base.b * 0.55f, 1},
                 streak * 0.45f + grain * 0.3f);
    // Distance to the nearer long edge, as a fraction of the board's width.
    float seam = std::min(row - board, 1 - (row - board));
    if (seam < 0.04f) c = Mix(c, Rgba{0.16f, 0.09f, 0.05f, 1}, 0.8f);
    // A joint falls every half texture length and is 0.005 of it wide, about 1.3 pixels at 256.
    float joint = std::fmod(along * 2 + 10, 1.0f);
    if (joint < 0.01f) c = Mix(c, Rgba{0.2f, 0.12f, 0.07f, 1}, 0.6f);
    return c;
}

// A board face: rings from gold to white, numbers readable without colour.
Rgba BoardFace(float u, float v) {
    float r = std::hypot(u - 0.5f, v - 0.5f) * 2;  // 0 centre .. 1 rim
    if (r > 1) return {0, 0, 0, 0};
    const Rgba rings[5] = {{1, 0.84f, 0.1f, 1},
                           {0.9f, 0.16f, 0.14f, 1},
                           {0.18f, 0.45f, 0.85f, 1},
                           {0.12f, 0.12f, 0.14f, 1},
                           {0.96f, 0.95f, 0.9f, 1}};
    // At the rim r = 1 would give index 5, so it is held to the last ring.
    int ring = std::min(4, static_cast<int>(r * 5));
    Rgba c = rings[ring];
    float frac = r * 5 - ring;
    // Dark lines close each ring over its last 7 percent. The outermost starts earlier, at r =
    // 0.97, where frac is 0.85, for a heavier rim.
    if (frac > 0.93f || (ring == 4 && r > 0.97f)) c = {0.08f, 0.08f, 0.08f, 1};
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    // A final --out without a value is ignored and leads to the usage text; if the option is
    // repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    if (out.empty()) {
        std::fprintf(stderr, "usage: gallerygen --out DIR\n");
        return 2;
    }
    const std::string dir = out + "/textures/gallery";
    // Write does not create folders, so this has to come before the first texture.
    std::filesystem::create_directories(dir);
    bool ok = true;
    // `&=` still evaluates the call after an earlier failure, so one bad file does not stop the
    // rest; the exit code reports it at the end.
    ok &= Write(dir, "heart_full", 128, 128, [](float u, float v) { return Heart(u, v, true); });
    ok &= Write(dir, "heart_empty", 128, 128, [](float u, float v) { return Heart(u, v, false); });
    ok &= Write(dir, "heart_glow", 64, 64, [](float u, float v) {
        float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float a = std::max(0.0f, 1 - r);
        return Rgba{1, 0.5f, 0.55f, a * a};
    });
    ok &= Write(dir, "planks", 256, 256, [](float u, float v) {
        return Planks(u, v, {0.62f, 0.42f, 0.25f, 1}, 6);
    });
    ok &= Write(dir, "barn_red", 256, 256, [](float u, float v) {
        return Planks(v, u, {0.66f, 0.2f, 0.15f, 1}, 8);  // upright boards
    });
    ok &= Write(dir, "straw", 256, 256, [](float u, float v) {
        float n = Fbm(u * 3, v * 0.5f, 8, 21);
        // About 25 strands across (160 / 6.28), bent sideways by the noise.
        float s = 0.5f + 0.5f * std::sin(u * 160 + n * 30);
        return Mix(Rgba{0.86f, 0.72f, 0.36f, 1}, Rgba{0.62f, 0.48f, 0.2f, 1}, s * 0.5f + n * 0.4f);
    });
    ok &= Write(dir, "stone", 256, 256, [](float u, float v) {
        float row = v * 4;
        int r = static_cast<int>(row);
        // Odd rows move by half a block, as in brickwork.
        float col = u * 3 + (r % 2) * 0.5f;
        float fx = col - std::floor(col), fy = row - r;
        float n = Fbm(u, v, 8, 33);
        Rgba c = Mix(Rgba{0.58f, 0.56f, 0.52f, 1}, Rgba{0.4f, 0.39f, 0.37f, 1},
                     n + Hash(static_cast<int>(col), r, 5) * 0.3f);
        // Mortar lines: 3 percent of a third of the width and 4 percent of a quarter of the height
        // both come to about 2.6 pixels.
        if (fx < 0.03f || fx > 0.97f || fy < 0.04f || fy > 0.96f) c = {0.25f, 0.24f, 0.22f, 1};
        return c;
    });
    ok &= Write(dir, "water", 256, 256, [](float u, float v) {
        float n = Fbm(u, v, 4, 41);
        // Six whole waves over v, so top and bottom meet; the noise bends them.
        float w = 0.5f + 0.5f * std::sin((v * 6 + n * 2) * 6.2832f);
        Rgba c = Mix(Rgba{0.12f, 0.36f, 0.55f, 1}, Rgba{0.22f, 0.55f, 0.72f, 1}, n);
        // The high power leaves just thin crests: w = 0.9 gives a weight of 0.14, w = 0.5 almost
        // nothing.
        return Mix(c, Rgba{0.75f, 0.9f, 1, 1}, std::pow(w, 12.0f) * 0.5f);
    });
    ok &= Write(dir, "meadow", 256, 256, [](float u, float v) {
        float n = Fbm(u, v, 8, 51);
        Rgba c = Mix(Rgba{0.26f, 0.45f, 0.17f, 1}, Rgba{0.4f, 0.58f, 0.22f, 1}, n);
        c = Mix(c, Rgba{0.5f, 0.55f, 0.25f, 1}, std::pow(Fbm(u * 2, v * 2, 8, 54), 3.0f));
        // Blades: short dark strokes, so the ground reads as grass up close.
        float blade = Noise(u * 96, v * 96, 96, 55);
        c = Mix(c, Rgba{0.18f, 0.33f, 0.12f, 1}, std::max(0.0f, blade - 0.6f) * 1.5f);
        return c;
    });
    ok &= Write(dir, "canvas", 128, 128, [](float u, float v) {
        (void)v;
        // Eight stripes, an even number, so a white one meets the red one where the texture
        // repeats.
        bool red = static_cast<int>(u * 8) % 2 == 0;
        float n = Fbm(u, v, 8, 61) * 0.12f;
        return red ? Rgba{0.86f - n, 0.18f, 0.2f, 1} : Rgba{0.97f - n, 0.95f - n, 0.9f - n, 1};
    });
    ok &= Write(dir, "board", 256, 256, BoardFace);
    ok &= Write(dir, "lock", 128, 160, [](float u, float v) {
        Rgba bg = Mix(Rgba{0.2f, 0.22f, 0.28f, 1}, Rgba{0.14f, 0.15f, 0.2f, 1}, v);
        // A padlock in the lower part of an upright card, under the stage's number and name.
        float x = (u - 0.5f) * 1.6f, y = (v - 0.72f) * 2.0f;
        bool body = std::fabs(x) < 0.22f && y > -0.02f && y < 0.3f;
        float ring = std::hypot(x, y + 0.02f);
        bool shackle = y < -0.02f && ring > 0.12f && ring < 0.18f;
        bool keyhole =
            std::hypot(x, y - 0.12f) < 0.04f || (std::fabs(x) < 0.015f && y > 0.12f && y < 0.22f);
        // Keyhole pixels fall through to the background; they lie below the shackle's limit, so
        // the next test misses them.
        if (body && !keyhole) return Rgba{0.85f, 0.75f, 0.35f, 1};
        if (shackle) return Rgba{0.75f, 0.76f, 0.8f, 1};
        return bg;
    });
    ok &= Write(dir, "sky", 16, 256, [](float, float v) {
        return Mix(Rgba{0.35f, 0.6f, 0.92f, 1}, Rgba{0.85f, 0.92f, 1, 1}, v);
    });
    return ok ? 0 : 1;
}
