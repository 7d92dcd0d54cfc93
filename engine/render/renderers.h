// What can be drawn: mesh renderers, sprites, 3D text, screen labels, particles, and the
// sun and the atmosphere they are lit by.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

class Camera;

// One thing to draw this frame, produced by a renderer for a camera.
struct DrawItem {
    Mesh* mesh = nullptr;
    Matrix4 model{1};
    const Material* material = nullptr;
    const Texture* texture = nullptr;  // overrides the material's main texture (sprites, text)
    Color tint = Color::White();       // multiplies the material colour
    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;
    Vector3 center{0};  // world centre, for culling and back-to-front sorting
    float radius = 0;   // world bounding radius; 0 means never culled
    // The renderer it came from: who stood still since last frame (still shadow casters).
    const void* owner = nullptr;
    // A run of the mesh's indices (pieces of the terrain in sight); a count of 0 is all.
    std::uint32_t firstIndex = 0, indexCount = 0;
};

// The base of every component that draws. Disabling it (enabled = false) hides it.
class RendererComponent : public Component {
  public:
    // Shared by every renderer that names the same asset. Asking for material() makes a copy
    // for this renderer alone, so changing its colour changes only this object.
    Asset<Material> sharedMaterial;
    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;  // among blended things at the same distance; higher draws later

    Material* material();
    const Material* drawMaterial() const;
    void SetMaterial(std::shared_ptr<Material> m);

    // "_Color" of this renderer's own material.
    void SetColor(const Color& c) { material()->color = c; }
    Color GetColor() const { return drawMaterial() ? drawMaterial()->color : Color::White(); }

    // World-space bounds of what it draws.
    virtual Bounds bounds() const { return {transform().position(), Vector3(0)}; }
    // Adds this frame's draw items for `camera`.
    virtual void Collect(const Camera& camera, std::vector<DrawItem>& out) = 0;

  protected:
    virtual const Material* DefaultMaterial() const;
    std::shared_ptr<Material> instance_;
};

class MeshFilter : public Component {
  public:
    Asset<Mesh> mesh;
    void SetMesh(std::shared_ptr<Mesh> m) { mesh = {std::move(m), ""}; }
};

class MeshRenderer : public RendererComponent {
  public:
    Bounds bounds() const override;
    void Collect(const Camera& camera, std::vector<DrawItem>& out) override;
};

// A sprite: part of a texture with a pivot, sized by pixels per world unit.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;                  // pixels inside the texture
    Vector2 pivot{0.5f, 0.5f};  // fraction of the rect
    float pixelsPerUnit = 100;
    static Sprite Create(std::shared_ptr<Texture> texture, const Rect& rect,
                         const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);
    Vector2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

// Draws a sprite on the object's XY plane, facing -Z, alpha-blended.
class SpriteRenderer : public RendererComponent {
  public:
    Asset<Texture> texture;  // the sprite's texture; with an empty rect the whole of it
    Rect spriteRect{0, 0, 0, 0};
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Color color = Color::White();
    bool flipX = false, flipY = false;

    SpriteRenderer() { castShadows = false; }
    void SetSprite(const Sprite& sprite);
    Sprite sprite() const;
    Bounds bounds() const override;
    void Collect(const Camera& camera, std::vector<DrawItem>& out) override;

  protected:
    const Material* DefaultMaterial() const override;

  private:
    std::shared_ptr<Mesh> mesh_;
    Rect builtRect{-1, -1, -1, -1};
    Vector2 builtPivot{-1, -1};
    float builtPpu = -1;
    bool builtFlipX = false, builtFlipY = false;
};

// Text in the world on the object's XY plane, readable from -Z.
class TextMesh : public RendererComponent {
  public:
    std::string text = "Hello";
    int fontSize = 10;  // with characterSize 1, a line is fontSize / 10 world units
    float characterSize = 1;
    float lineSpacing = 1;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    Color color = Color::White();
    Asset<Font> font;  // the face; empty: Font::Default()

    TextMesh() { castShadows = false; }
    Font* face() const { return font ? font.get() : Font::Default(); }
    Bounds bounds() const override;
    void Collect(const Camera& camera, std::vector<DrawItem>& out) override;
    // The laid-out text in the object's local units.
    Rect localRect();

  protected:
    const Material* DefaultMaterial() const override;

  private:
    void Rebuild();
    std::shared_ptr<Mesh> mesh_;
    std::string builtText;
    int builtSize = -1;
    float builtCharacterSize = -1, builtLineSpacing = -1;
    TextAnchor builtAnchor{};
    TextAlignment builtAlignment{};
    std::uint64_t builtGeneration = 0;
    const Font* builtFont = nullptr;
    Rect localRect_;
};

// Text drawn over everything in screen pixels: at `position` (fractions of the screen from
// the bottom-left) plus `pixelOffset`, anchored by `anchor`. Drawn after every camera.
class TextLabel : public Component {
  public:
    std::string text = "Label";
    Vector2 position{0.5f, 0.5f};
    Vector2 pixelOffset{0, 0};
    float fontSize = 24;  // pixels
    float lineSpacing = 1;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    Color color = Color::White();
    bool shadow = true;  // a soft dark copy underneath keeps it readable on any background
    // The face; empty is Font::Default(). "builtin/display" is the display face.
    Asset<Font> font;
    Font* resolvedFont() const;
    // While set no screen label is drawn: they draw over every camera, so a dialog brought
    // up over the game hides them rather than be covered by them.
    static inline bool allHidden = false;

    // Where the text block lands on the screen, in pixels from the bottom-left.
    Rect screenRect();
    // The label's mesh, kept while nothing it is made from changes (so it is not uploaded
    // again every frame).
    std::shared_ptr<Mesh> BuildMesh(Rect& screenRect);

  private:
    struct MeshKey {
        std::string text;
        float fontSize = 0, lineSpacing = 0;
        TextAnchor anchor = TextAnchor::MiddleCenter;
        TextAlignment alignment = TextAlignment::Center;
        Vector2 at{0};
        const void* font = nullptr;
        std::uint64_t atlasVersion = 0;
        bool operator==(const MeshKey&) const = default;
    };
    MeshKey meshKey_;
    std::shared_ptr<Mesh> mesh_;
    Rect meshRect_;
};

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

// Directional: the sun, shining along its forward axis; the brightest enabled one lights the
// scene and casts the shadows. Point: a torch or lamp at the object, fading to nothing at
// `range`. Spot: a point light shining along its forward axis in a cone `spotAngle` degrees
// across, soft at the edge. Each lit draw takes the few point and spot lights that reach it
// most (kMaxLightsPerDraw); they cast no shadows.
class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.75f;
    float range = 10;      // point and spot: metres to where the light has faded out
    float spotAngle = 30;  // spot: the cone's full angle, degrees

    static Light* Sun();
    static constexpr int kMaxLightsPerDraw = 4;
    // How strongly a point or spot light reaches a point at `distance` (1 at the light, 0 at
    // and beyond range), before the cone and the surface's angle.
    static float Falloff(float distance, float range);
};

// How the world around the objects looks: ambient light, fog and the sky gradient.
struct RenderSettings {
    static Color ambientSkyColor;
    static Color ambientGroundColor;
    static float ambientIntensity;
    static bool fog;
    static Color fogColor;
    static float fogDensity;  // exponential squared
    static Color skyTopColor;
    static Color skyHorizonColor;
    static Color skyGroundColor;
    static float sunSize;         // the sun's disc in the sky, 0 hides it
    static float shadowDistance;  // how far ahead of the camera shadows reach
    static void Reset();
};

// A scene's own sky, ambient light and fog: copied into RenderSettings when the object is
// created, and the defaults come back when it goes, so the next scene starts from them (unless
// another environment has been applied since: the next scene's may wake before this one goes).
class RenderEnvironment : public Behaviour {
  public:
    Color skyTopColor{0.22f, 0.45f, 0.82f, 1};
    Color skyHorizonColor{0.76f, 0.85f, 0.94f, 1};
    Color skyGroundColor{0.42f, 0.45f, 0.42f, 1};
    Color ambientSkyColor{0.55f, 0.64f, 0.78f, 1};
    Color ambientGroundColor{0.32f, 0.30f, 0.24f, 1};
    float ambientIntensity = 1;
    bool fog = true;
    Color fogColor{0.74f, 0.82f, 0.90f, 1};
    float fogDensity = 0.006f;
    float sunSize = 1;
    void Awake() override;
    void Apply();
    void OnDestroy() override;

  private:
    static inline const RenderEnvironment* applied_ = nullptr;
};

// A burst of time at which `count` particles are emitted, once per loop.
struct ParticleBurst {
    float time = 0;
    int count = 10;
};

enum class ParticleShape { Sphere, Cone, Box };

// Camera-facing particles simulated on the game clock (they slow down with the time scale).
class ParticleSystem : public RendererComponent {
  public:
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;
    bool emissionEnabled = true;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    float startLifetime = 2;
    float startLifetimeRandom = 0;  // +- seconds
    float startSpeed = 3;
    float startSpeedRandom = 0;
    float startSize = 0.3f;
    float startSizeRandom = 0;
    Color startColor = Color::White();
    float gravityModifier = 0;
    Vector3 constantVelocity{0, 0, 0};  // added to every particle (wind)
    float drag = 0;
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25;  // cone half angle, degrees, around the object's +Z
    float shapeRadius = 0.1f;
    Vector3 boxSize{1, 1, 1};
    // Over each particle's life, the size multiplier and colour go from start to end.
    float sizeOverLifetimeStart = 1;
    float sizeOverLifetimeEnd = 1;
    Color colorOverLifetimeStart = Color::White();
    Color colorOverLifetimeEnd = Color::White();
    bool worldSpace = true;  // particles stay where they were emitted when the object moves

    ParticleSystem() { castShadows = false; }
    void Awake() override;
    void Update() override;

    void Play();
    void Stop();  // stops emitting; live particles finish their lives
    void Pause();
    void Clear();
    void Emit(int count);
    void Simulate(float seconds);  // steps the system by hand (tests, warm-up)
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    void SetEmissionEnabled(bool on) { emissionEnabled = on; }

    Bounds bounds() const override;
    void Collect(const Camera& camera, std::vector<DrawItem>& out) override;

  protected:
    const Material* DefaultMaterial() const override;

  private:
    struct Particle {
        Vector3 position, velocity;
        float age, lifetime, size;
        Color color;
    };
    void Step(float dt);
    void EmitOne();
    std::vector<Particle> particles_;
    bool playing_ = false, paused_ = false;
    float time_ = 0, emitDebt_ = 0;
    std::vector<bool> burstDone_;
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
