// Textures: RGBA8 pixels in memory, uploaded to the GPU when first drawn or after Apply().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
  public:
    Texture() = default;
    Texture(int width, int height, const Color& fill = Color::White());
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    FilterMode filterMode = FilterMode::Trilinear;
    TextureWrap wrapMode = TextureWrap::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the bottom row, as texture coordinates count. A texture read from a file lets
    // go of its pixels once they are on the GPU and reads the file again when they are asked
    // for; asking for them to change (the non-const form, SetPixel, Resize) keeps them.
    std::vector<std::uint8_t>& pixels();
    const std::vector<std::uint8_t>& pixels() const;
    void Resize(int width, int height, const Color& fill = Color::Clear());
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Sends changed pixels to the GPU on the next draw.
    void Apply() { ++version_; }
    std::uint64_t version() const { return version_; }

    // Lets go of the pixels when they can be read again from where they came from and were
    // never changed (the renderer, once they are on the GPU). True when it did.
    bool ReleasePixels();
    bool pixelsReleased() const { return released_; }
    // Where the pixels can be read again: an image file, or a baked raw copy.
    void SetSource(std::string path, bool baked);
    // A texture painted in code: `make` paints the same pixels again (same size), so they
    // can be let go once on the GPU. Cleared, like a source, when the pixels are changed.
    void SetRemake(std::function<std::shared_ptr<Texture>()> make);

    // PNG (or anything stb_image reads); nullptr with `error` on failure.
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string& error);
    // The same, reading only the size now: the pixels are decoded when first asked for (the
    // renderer's upload, which lets go of them again), so a scene's textures are not all in
    // memory at once before they reach the GPU. A file that fails to decode then is black.
    static std::shared_ptr<Texture> OpenFile(const std::string& path, std::string& error);
    static std::shared_ptr<Texture> LoadMemory(const void* data, std::size_t size,
                                               std::string& error);

    // The GPU side, owned by the renderer.
    unsigned gpuId = 0;
    std::uint64_t gpuVersion = ~0ull;
    // The GL context the handles belong to; handles from an earlier one are forgotten.
    std::uint64_t gpuContext = 0;
    int gpuMinFilter = 0;  // the minification filter last set (the quality level chooses)
    // Every pixel the same (a dimming layer): drawn as that colour with no texture fetch.
    bool gpuUniform = false;
    Color gpuUniformColor;

  private:
    void EnsurePixels() const;
    friend std::shared_ptr<Texture> OpenDeferred(int width, int height, std::string path,
                                                 bool baked);
    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    std::string source_;  // empty (and no remake_): the pixels live only here
    std::function<std::shared_ptr<Texture>()> remake_;
    bool sourceBaked_ = false;
    mutable bool released_ = false;
    std::uint64_t version_ = 0;
};

// Textures made in code, by name ("builtin:target", "builtin:grass" ...).
namespace Textures {
std::shared_ptr<Texture> White();
// A target face: ten scoring rings from white (1) to gold (10) with black outlines and the
// ring's number printed on it, so the score reads without colour.
std::shared_ptr<Texture> TargetFace(int size = 1024);
std::shared_ptr<Texture> Grass(int size = 512);
std::shared_ptr<Texture> Wood(int size = 512);
// A soft round spot for particles.
std::shared_ptr<Texture> SoftDot(int size = 64);
std::shared_ptr<Texture> Checker(int size = 256, int cells = 8);
// nullptr for an unknown name. The target, grass and wood come from their baked copies in the
// asset folders when there are any (made at build time by tools/texgen), else are made here;
// a name asked for again while still in use gives the same texture.
std::shared_ptr<Texture> Builtin(const std::string& name);
// Raw RGBA8 with a small header: read back with one copy, no decoding.
bool WriteBaked(const Texture& texture, const std::string& path, std::string& error);
std::shared_ptr<Texture> LoadBaked(const std::string& path);
// Reads only the header (and checks the file's length): the pixels come at the first ask.
std::shared_ptr<Texture> OpenBaked(const std::string& path);
// Where a built-in's baked copy lives under an asset root ("target": textures/builtin/...).
std::string BakedPath(const std::string& shortName);
}  // namespace Textures

}  // namespace engine
