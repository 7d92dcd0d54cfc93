/*
 * Turns scene components into draw items: the renderer calls Collect with a camera, and each
 * component appends meshes with a model matrix, material, texture and tint. Sprites and 3D text
 * keep a generated mesh and rebuild it when the inputs they compare have changed, while particles
 * rebuild theirs on every Collect because the quads face that camera. Items hold raw pointers into
 * meshes and materials the components own, so those must stay alive until the items are drawn.
 * Light picks the sun and computes falloff, and RenderSettings holds global sky, fog and ambient
 * values that a RenderEnvironment overwrites while it is the applied one. ParticleSystem advances
 * its particles in Step, once per Update or in small slices through Simulate.
 */
#include "engine/render/renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"

namespace engine {

// ---- RendererComponent ----

namespace {
// The materials are function statics shared by every renderer that has none of its own, so they
// are handed out as const and must be cloned before being changed. The first call for any kind
// builds all three, the soft dot texture included. Kinds without a case here get the lit one.
const Material* BuiltinMaterial(ShaderKind kind) {
    static std::shared_ptr<Material> lit = Material::Make(ShaderKind::Lit);
    static std::shared_ptr<Material> sprite = [] {
        auto m = Material::Make(ShaderKind::Sprite);
        m->smoothness = 0;
        return m;
    }();
    static std::shared_ptr<Material> additive = [] {
        auto m = Material::Make(ShaderKind::Additive, Color::White(), Textures::SoftDot());
        m->smoothness = 0;
        return m;
    }();
    switch (kind) {
        case ShaderKind::Sprite:
            return sprite.get();
        case ShaderKind::Additive:
            return additive.get();
        default:
            return lit.get();
    }
}

// Radius of a box of half-size `extents` under `model`'s scale.
float WorldRadius(const Bounds& b, const Matrix4& model) {
    // Each column of the matrix is an axis with its scale, so the sum of the absolute scaled
    // columns is the half-size of the world box, and its length reaches the corners. Half-sizes of
    // 1 at scale 2 give (2, 2, 2), a radius of about 3.46.
    Vector3 sx = Vector3(model[0]) * b.extents.x, sy = Vector3(model[1]) * b.extents.y,
            sz = Vector3(model[2]) * b.extents.z;
    return glm::length(glm::abs(sx) + glm::abs(sy) + glm::abs(sz));
}

// What every renderer that draws one mesh at its transform puts in a draw item.
DrawItem MeshItem(const RendererComponent& r, Mesh* mesh) {
    DrawItem item;
    item.mesh = mesh;
    item.model = r.transform().localToWorldMatrix();
    item.material = r.drawMaterial();
    item.castShadows = r.castShadows;
    item.receiveShadows = r.receiveShadows;
    item.sortingOrder = r.sortingOrder;
    item.owner = &r;
    item.center = Vector3(item.model * Vector4(mesh->bounds().center, 1));
    // The floor keeps the radius above zero for a mesh whose box has no size.
    item.radius = std::max(1e-3f, WorldRadius(mesh->bounds(), item.model));
    return item;
}

// The axis-aligned world box around a transformed local one. Absolute values stop a rotation from
// cancelling the extents: half-sizes (2, 1, 0) turned 90 degrees about Z become (1, 2, 0).
Bounds WorldBounds(const Bounds& local, const Matrix4& model) {
    Bounds out;
    out.center = Vector3(model * Vector4(local.center, 1));
    Vector3 ax = glm::abs(Vector3(model[0])) * local.extents.x;
    Vector3 ay = glm::abs(Vector3(model[1])) * local.extents.y;
    Vector3 az = glm::abs(Vector3(model[2])) * local.extents.z;
    out.extents = ax + ay + az;
    return out;
}
}  // namespace

// Clones the shared or default material on the first call, so edits through the result touch this
// renderer alone. From then on the clone wins in drawMaterial, and assigning sharedMaterial
// directly has no visible effect until SetMaterial drops the clone.
Material* RendererComponent::material() {
    if (!instance_) {
        const Material* base = sharedMaterial ? sharedMaterial.get() : DefaultMaterial();
        instance_ = base->Clone();
    }
    return instance_.get();
}

// Same order of choice as material(), but without cloning, so drawing never gives a renderer a
// material of its own.
const Material* RendererComponent::drawMaterial() const {
    if (instance_) return instance_.get();
    if (sharedMaterial) return sharedMaterial.get();
    return DefaultMaterial();
}

// The private clone has to go first, or drawMaterial would keep returning it instead of the new
// material.
void RendererComponent::SetMaterial(std::shared_ptr<Material> m) {
    instance_.reset();
    sharedMaterial = {std::move(m), ""};
}

const Material* RendererComponent::DefaultMaterial() const {
    return BuiltinMaterial(ShaderKind::Lit);
}

// ---- MeshRenderer ----

Bounds MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return RendererComponent::bounds();
    return WorldBounds(filter->mesh->bounds(), transform().localToWorldMatrix());
}

namespace {
// How much of the camera's height a sphere spans (1 for one that just fills it).
float ScreenFraction(const Camera& camera, const Vector3& center, float radius) {
    // orthographicSize acts as half the view's height here, so a radius equal to it gives 1.
    if (camera.orthographic) return radius / std::max(1e-4f, camera.orthographicSize);
    float d = glm::length(center - camera.transform().position());
    // With the camera inside the sphere the formula below no longer fits, so a huge fraction
    // stands for "fills the screen".
    if (d <= radius) return 1e6f;
    // The divisor is half the view's height at distance d. With a 60 degree field of view, a
    // radius of 1 at distance 10 gives 1 / (10 * 0.577), about 0.17. The clamp keeps the tangent
    // away from zero and from its pole at 90 degrees.
    return radius /
           (d * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f));
}

// The pieces of `item`'s mesh that `camera` may see, runs of neighbours as one draw each.
void AddVisibleParts(const Camera& camera, const DrawItem& item, std::vector<DrawItem>& out) {
    // Built from the camera's full world-to-clip matrix, so the parts' boxes are moved to world
    // space before they are tested.
    Frustum frustum(camera.projectionMatrix() * camera.worldToCameraMatrix());
    bool open = false;
    DrawItem run = item;
    Vector3 lo(0), hi(0);
    // Ends the current run and emits it with a sphere around the union of its parts' boxes.
    // Without an open run it does nothing, so it may be called at every break and once more at the
    // end.
    auto flush = [&] {
        if (!open) return;
        run.center = (lo + hi) * 0.5f;
        run.radius = std::max(1e-3f, glm::length(hi - lo) * 0.5f);
        out.push_back(run);
        open = false;
    };
    for (const Mesh::Part& part : item.mesh->parts) {
        Bounds b = WorldBounds(part.bounds, item.model);
        // Tests the sphere around the part's box, which is larger than the box, so a part near the
        // edge may be kept though it is just out of view.
        if (!frustum.Visible(b.center, glm::length(b.extents))) {
            flush();
            continue;
        }
        // Parts merge only when the next one starts exactly where the run ends in the index
        // buffer. Three parts of 300 indices in a row make one draw of 900; with the middle one
        // hidden they make two draws of 300.
        if (open && run.firstIndex + run.indexCount == part.firstIndex) {
            run.indexCount += part.indexCount;
            lo = glm::min(lo, b.center - b.extents);
            hi = glm::max(hi, b.center + b.extents);
            continue;
        }
        flush();
        open = true;
        run.firstIndex = part.firstIndex;
        run.indexCount = part.indexCount;
        lo = b.center - b.extents;
        hi = b.center + b.extents;
    }
    flush();
}
}  // namespace

// Adds nothing without a mesh filter, a mesh or indices. The item's matrix, centre and radius come
// from the full mesh and stay as they are when a coarser version replaces it, since the choice
// itself depends on that centre and radius.
void MeshRenderer::Collect(const Camera& camera, std::vector<DrawItem>& out) {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->indices.empty()) return;
    Mesh* mesh = filter->mesh.get();
    DrawItem item = MeshItem(*this, mesh);
    // A coarser version when it is small on screen (the same bounds, near enough).
    if (!mesh->lods.empty())
        item.mesh = mesh->ForScreenFraction(ScreenFraction(camera, item.center, item.radius));
    // Pieces out of sight are left out, unless the whole may cast a shadow into view.
    if (!mesh->parts.empty() && !castShadows) {
        AddVisibleParts(camera, item, out);
        return;
    }
    out.push_back(item);
}

// ---- Sprites ----

Sprite Sprite::Create(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot,
                      float pixelsPerUnit) {
    Sprite s;
    s.texture = std::move(texture);
    s.rect = rect;
    s.pivot = pivot;
    // Zero or negative would break the division into world units, so both fall back to 100.
    s.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return s;
}

void SpriteRenderer::SetSprite(const Sprite& s) {
    texture = {s.texture, s.texture ? s.texture->name : ""};
    spriteRect = s.rect;
    pivot = s.pivot;
    pixelsPerUnit = s.pixelsPerUnit;
}

Sprite SpriteRenderer::sprite() const {
    Sprite s;
    s.texture = texture.ptr;
    s.rect = spriteRect;
    // A rect without area means the whole texture. With no texture either, it stays empty and
    // Collect skips the sprite.
    if ((s.rect.width <= 0 || s.rect.height <= 0) && s.texture)
        s.rect = Rect(0, 0, static_cast<float>(s.texture->width()),
                      static_cast<float>(s.texture->height()));
    s.pivot = pivot;
    s.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return s;
}

const Material* SpriteRenderer::DefaultMaterial() const {
    return BuiltinMaterial(ShaderKind::Sprite);
}

Bounds SpriteRenderer::bounds() const {
    Sprite s = sprite();
    Vector2 size = s.worldSize();
    Bounds local;
    // The pivot sits at the local origin, so the box shifts the opposite way: a 2 x 1 sprite with
    // pivot (0, 0) has its centre at (1, 0.5), and a pivot of (0.5, 0.5) centres it on the origin.
    local.center = Vector3((0.5f - s.pivot.x) * size.x, (0.5f - s.pivot.y) * size.y, 0);
    local.extents = Vector3(size * 0.5f, 0);
    return WorldBounds(local, transform().localToWorldMatrix());
}

void SpriteRenderer::Collect(const Camera&, std::vector<DrawItem>& out) {
    Sprite s = sprite();
    if (!s.texture || s.rect.width <= 0 || s.rect.height <= 0) return;
    // The quad is kept between frames and rebuilt when one of the values compared here differs
    // from the built* copies. A new value that shapes the quad needs a built* copy and a
    // comparison too. The colour is not among them because it travels as the item's tint.
    if (!mesh_ || !(builtRect == s.rect) || builtPivot != s.pivot || builtPpu != s.pixelsPerUnit ||
        builtFlipX != flipX || builtFlipY != flipY) {
        Vector2 size = s.worldSize();
        float x0 = -s.pivot.x * size.x, y0 = -s.pivot.y * size.y;
        float tw = static_cast<float>(s.texture->width()),
              th = static_cast<float>(s.texture->height());
        // Pixels become texture fractions: a rect from x = 32, 32 wide, in a texture 128 wide runs
        // from u = 0.25 to 0.5.
        float u0 = s.rect.x / tw, v0 = s.rect.y / th, u1 = s.rect.xMax() / tw,
              v1 = s.rect.yMax() / th;
        // Flipping swaps texture coordinates and leaves the corners alone, so the sprite stays in
        // place around its pivot and the winding does not turn over.
        if (flipX) std::swap(u0, u1);
        if (flipY) std::swap(v0, v1);
        mesh_ = std::make_shared<Mesh>();
        mesh_->AddVertex({x0, y0, 0}, vec::back, {u0, v0});
        mesh_->AddVertex({x0 + size.x, y0, 0}, vec::back, {u1, v0});
        mesh_->AddVertex({x0 + size.x, y0 + size.y, 0}, vec::back, {u1, v1});
        mesh_->AddVertex({x0, y0 + size.y, 0}, vec::back, {u0, v1});
        // Corners run from bottom-left through bottom-right and top-right to top-left; both
        // triangles wind clockwise with x right and y up, to go with normals pointing back.
        mesh_->indices = {0, 2, 1, 0, 3, 2};
        mesh_->MarkChanged();
        builtRect = s.rect;
        builtPivot = s.pivot;
        builtPpu = s.pixelsPerUnit;
        builtFlipX = flipX;
        builtFlipY = flipY;
    }
    DrawItem item = MeshItem(*this, mesh_.get());
    item.texture = s.texture.get();
    item.tint = color;
    out.push_back(item);
}

// ---- TextMesh ----

namespace {
constexpr float kGlyphPixels = 64;  // atlas size of 3D text glyphs

// Builds quads for a layout, scaled by `scale`, into a mesh facing -Z.
std::shared_ptr<Mesh> MeshFromLayout(const TextLayout& layout, float scale, Vector2 offset,
                                     std::shared_ptr<Mesh> mesh) {
    // A mesh passed in is emptied and refilled in place; nullptr asks for a new one, marked
    // dynamic.
    if (!mesh) {
        mesh = std::make_shared<Mesh>();
        mesh->dynamic = true;
    }
    mesh->vertices.clear();
    mesh->normals.clear();
    mesh->uv.clear();
    mesh->indices.clear();
    for (const auto& q : layout.quads) {
        Vector2 a = q.min * scale + offset, b = q.max * scale + offset;
        auto base = mesh->AddVertex({a.x, a.y, 0}, vec::back, {q.uvMin.x, q.uvMin.y});
        mesh->AddVertex({b.x, a.y, 0}, vec::back, {q.uvMax.x, q.uvMin.y});
        mesh->AddVertex({b.x, b.y, 0}, vec::back, {q.uvMax.x, q.uvMax.y});
        mesh->AddVertex({a.x, b.y, 0}, vec::back, {q.uvMin.x, q.uvMax.y});
        mesh->indices.insert(mesh->indices.end(),
                             {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    mesh->MarkChanged();
    return mesh;
}
}  // namespace

const Material* TextMesh::DefaultMaterial() const {
    return BuiltinMaterial(ShaderKind::Sprite);
}

// Lays the text out again only when an input or the font's atlas generation has changed, and
// refreshes localRect_ along with the mesh. Without a font the old mesh and rect stay, which is
// why Collect checks the font again.
void TextMesh::Rebuild() {
    Font* font = face();
    if (!font) return;
    bool stale = !mesh_ || builtFont != font || builtText != text || builtSize != fontSize ||
                 builtCharacterSize != characterSize || builtLineSpacing != lineSpacing ||
                 builtAnchor != anchor || builtAlignment != alignment ||
                 builtGeneration != font->atlasGeneration();
    if (!stale) return;
    TextLayout layout = font->Layout(text, kGlyphPixels, anchor, alignment, lineSpacing);
    // The layout is always made at kGlyphPixels and fontSize enters only through this scale. With
    // fontSize 32 and characterSize 1 a layout pixel is 32 * 0.1 / 64 = 0.05 units, so 64 pixels
    // span 3.2 units.
    float scale = fontSize * characterSize * 0.1f / kGlyphPixels;
    mesh_ = MeshFromLayout(layout, scale, {0, 0}, mesh_);
    localRect_ = Rect(layout.bounds.x * scale, layout.bounds.y * scale, layout.bounds.width * scale,
                      layout.bounds.height * scale);
    builtFont = font;
    builtText = text;
    builtSize = fontSize;
    builtCharacterSize = characterSize;
    builtLineSpacing = lineSpacing;
    builtAnchor = anchor;
    builtAlignment = alignment;
    // The generation the quads were laid out for; when the font's own moves past it, the next
    // Rebuild sees the mesh as stale.
    builtGeneration = layout.atlasGeneration;
}

Rect TextMesh::localRect() {
    Rebuild();
    return localRect_;
}

// Being const, this cannot rebuild: it uses the rect left by the last Rebuild, which localRect()
// and Collect trigger.
Bounds TextMesh::bounds() const {
    Bounds local;
    local.center = Vector3(localRect_.center(), 0);
    local.extents = Vector3(localRect_.width * 0.5f, localRect_.height * 0.5f, 0);
    return WorldBounds(local, transform().localToWorldMatrix());
}

void TextMesh::Collect(const Camera&, std::vector<DrawItem>& out) {
    Rebuild();
    Font* font = face();
    if (!font || !mesh_ || mesh_->indices.empty()) return;
    DrawItem item = MeshItem(*this, mesh_.get());
    item.texture = font->atlas().get();
    item.tint = color;
    out.push_back(item);
}

// ---- TextLabel ----

Font* TextLabel::resolvedFont() const {
    return font ? font.get() : Font::Default();
}

// Returns the label's quads in screen pixels and sets `rect` to the area they cover. Without a
// font it returns nullptr and leaves `rect` untouched, so screenRect then gives a default Rect.
std::shared_ptr<Mesh> TextLabel::BuildMesh(Rect& rect) {
    Font* font = resolvedFont();
    if (!font) return nullptr;
    // `position` is a fraction of the screen and pixelOffset is added in pixels. At 0.3 of a width
    // of 1366 the label lands on 409.8, rounded below to 410. The screen's size reaches the key
    // through `at`, so a resize that moves the label rebuilds it.
    Vector2 at(position.x * static_cast<float>(Screen::width()),
               position.y * static_cast<float>(Screen::height()));
    at += pixelOffset;
    at = glm::round(at);  // whole pixels keep small text crisp
    // The atlas version too: new glyphs may move the old ones in it.
    MeshKey key{text,      fontSize, lineSpacing, anchor,
                alignment, at,       font,        font->atlas() ? font->atlas()->version() : 0};
    if (mesh_ && key == meshKey_) {
        rect = meshRect_;
        return mesh_;
    }
    TextLayout layout = font->Layout(text, fontSize, anchor, alignment, lineSpacing);
    rect = Rect(layout.bounds.x + at.x, layout.bounds.y + at.y, layout.bounds.width,
                layout.bounds.height);
    // The position is baked into the vertices, and a fresh mesh is made each time, so one returned
    // earlier is not altered by a later rebuild.
    mesh_ = MeshFromLayout(layout, 1.0f, at, nullptr);
    // Laid out after the key was taken: the layout may have added glyphs to the atlas.
    key.atlasVersion = font->atlas() ? font->atlas()->version() : 0;
    meshKey_ = key;
    meshRect_ = rect;
    return mesh_;
}

Rect TextLabel::screenRect() {
    Rect r;
    BuildMesh(r);
    return r;
}

// ---- Light and settings ----

Light* Light::Sun() {
    // The brightest enabled directional light. On equal intensity the one found first stays, and
    // without a world or such a light the result is nullptr.
    if (!World::HasCurrent()) return nullptr;
    Light* best = nullptr;
    for (Light* l : World::Current().FindObjectsOfType<Light>())
        if (l->isActiveAndEnabled() && l->type == LightType::Directional &&
            (!best || l->intensity > best->intensity))
            best = l;
    return best;
}

float Light::Falloff(float distance, float range) {
    // Written as a negation so that a NaN range also gives 0, along with zero and negative ones.
    if (!(range > 0)) return 0;
    float x = distance / range;
    if (x >= 1) return 0;
    // Inverse square softened near the light, windowed so that it ends at range exactly
    // (the shader's LightFalloff is the same formula).
    float x4 = x * x * x * x;
    // The window is 1 at the light and 0 at the range. Halfway, x = 0.5 gives a window of about
    // 0.879 over a divisor of 7.25, so about 0.12 of the full light.
    float window = (1 - x4) * (1 - x4);
    return window / (1 + 25 * x * x);
}

// These get their values from Reset, which kSettingsReady below calls during static
// initialisation.
Color RenderSettings::ambientSkyColor;
Color RenderSettings::ambientGroundColor;
float RenderSettings::ambientIntensity;
bool RenderSettings::fog;
Color RenderSettings::fogColor;
float RenderSettings::fogDensity;
Color RenderSettings::skyTopColor;
Color RenderSettings::skyHorizonColor;
Color RenderSettings::skyGroundColor;
float RenderSettings::sunSize;
float RenderSettings::shadowDistance;

void RenderSettings::Reset() {
    ambientSkyColor = Color(0.55f, 0.64f, 0.78f);
    ambientGroundColor = Color(0.32f, 0.30f, 0.24f);
    ambientIntensity = 1;
    fog = true;
    fogColor = Color(0.74f, 0.82f, 0.90f);
    fogDensity = 0.006f;
    skyTopColor = Color(0.22f, 0.45f, 0.82f);
    skyHorizonColor = Color(0.76f, 0.85f, 0.94f);
    skyGroundColor = Color(0.42f, 0.45f, 0.42f);
    sunSize = 1;
    shadowDistance = 60;
}

void RenderEnvironment::Awake() {
    Apply();
}

// Copies the fields into the global settings, so a field changed later shows only after another
// Apply. The last environment to apply wins and is remembered in applied_.
void RenderEnvironment::Apply() {
    using R = RenderSettings;
    applied_ = this;
    R::skyTopColor = skyTopColor;
    R::skyHorizonColor = skyHorizonColor;
    R::skyGroundColor = skyGroundColor;
    R::ambientSkyColor = ambientSkyColor;
    R::ambientGroundColor = ambientGroundColor;
    R::ambientIntensity = ambientIntensity;
    R::fog = fog;
    R::fogColor = fogColor;
    R::fogDensity = fogDensity;
    R::sunSize = sunSize;
}

void RenderEnvironment::OnDestroy() {
    // Only the environment applied last may restore the defaults; otherwise destroying an older
    // one would wipe the settings of the one that replaced it.
    if (applied_ != this) return;
    applied_ = nullptr;
    RenderSettings::Reset();
}

namespace {
// Must stay below the definitions of the static members: within one source file they are
// initialised in order, and a Color constructor running after Reset could overwrite its values.
[[maybe_unused]] const bool kSettingsReady = (RenderSettings::Reset(), true);
}

// ---- ParticleSystem ----

namespace {
// Particles have their own random source so that effects never shift the game's sequence.
float Rand01(std::uint32_t& s) {
    // A xorshift generator that steps the caller's state. The state must not be zero, since it
    // would then stay zero for ever. The low 24 bits fit a float exactly, and the result runs from
    // 0 to 1 with both ends possible.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xffffff) / static_cast<float>(0xffffff);
}
// One state for all particle systems, so what one emits depends on how many numbers the others
// have drawn before it.
std::uint32_t gParticleSeed = 0x9E3779B9u;
}  // namespace

const Material* ParticleSystem::DefaultMaterial() const {
    return BuiltinMaterial(ShaderKind::Additive);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    Step(Time::deltaTime());
}

// Resumes a paused system where it was. A stopped one starts again from time zero with its bursts
// unspent, while particles still alive are kept. Calling it during play changes nothing.
void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        return;
    }
    if (!playing_) {
        time_ = 0;
        emitDebt_ = 0;
        burstDone_.assign(bursts.size(), false);
    }
    playing_ = true;
}

// Ends emission only: Step goes on moving and ageing the living particles until they expire.
// Clearing paused_ matters, because a paused Step returns before it reaches them.
void ParticleSystem::Stop() {
    playing_ = false;
    paused_ = false;
}

void ParticleSystem::Pause() {
    if (playing_) paused_ = true;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i)
        EmitOne();
}

// Cuts the time into steps of at most 1/60 s, so that a long jump behaves like ordinary frames:
// 0.04 s becomes two full steps and one of about 0.0067. The small threshold keeps a rounding
// remainder from causing one more step.
void ParticleSystem::Simulate(float seconds) {
    const float step = 1.0f / 60.0f;
    while (seconds > 1e-6f) {
        float dt = std::min(step, seconds);
        Step(dt);
        seconds -= dt;
    }
}

void ParticleSystem::EmitOne() {
    // At the limit the request is dropped, not queued.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    std::uint32_t& s = gParticleSeed;
    auto spread = [&](float base, float r) { return base + (Rand01(s) * 2 - 1) * r; };
    Vector3 dir, pos;
    switch (shape) {
        case ParticleShape::Sphere: {
            Vector3 d(Rand01(s) * 2 - 1, Rand01(s) * 2 - 1, Rand01(s) * 2 - 1);
            dir = Normalized(d);
            // Replaces a direction that did not come out at unit length, as can happen when the
            // random vector is close to zero.
            if (glm::length(dir) < 0.5f) dir = vec::up;
            pos = dir * shapeRadius * Rand01(s);
            break;
        }
        case ParticleShape::Cone: {
            float a = Rand01(s) * 2 * kPi;
            // The square root evens out the spread, because area grows with the square of the
            // distance from the axis: a draw of 0.25 already gives half the angle. The starting
            // radius below does the same.
            float spreadAngle = shapeAngle * kDegToRad * std::sqrt(Rand01(s));
            dir = Vector3(std::sin(spreadAngle) * std::cos(a), std::sin(spreadAngle) * std::sin(a),
                          std::cos(spreadAngle));
            float r = shapeRadius * std::sqrt(Rand01(s));
            // The same angle `a` places and aims the particle, so those starting off the axis lean
            // outwards from local +Z.
            pos = Vector3(std::cos(a) * r, std::sin(a) * r, 0);
            break;
        }
        case ParticleShape::Box:
            pos = Vector3((Rand01(s) - 0.5f) * boxSize.x, (Rand01(s) - 0.5f) * boxSize.y,
                          (Rand01(s) - 0.5f) * boxSize.z);
            dir = vec::forward;
            break;
    }
    Particle p;
    float speed = std::max(0.0f, spread(startSpeed, startSpeedRandom));
    // World-space particles are converted once, here, and no longer follow the transform. Local
    // ones are converted in bounds() and Collect and move along with it.
    if (worldSpace) {
        p.position = transform().TransformPoint(pos);
        p.velocity = transform().TransformDirection(dir) * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    p.age = 0;
    // The floor keeps the lifetime above zero, as Collect divides the age by it.
    p.lifetime = std::max(0.01f, spread(startLifetime, startLifetimeRandom));
    p.size = std::max(0.0f, spread(startSize, startSizeRandom));
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Step(float dt) {
    if (paused_ || dt <= 0) return;
    if (playing_) {
        float before = time_;
        time_ += dt;
        // Keeps one flag per burst, so the index below stays in range when the list has changed
        // size during play.
        if (burstDone_.size() != bursts.size()) burstDone_.assign(bursts.size(), false);
        for (std::size_t i = 0; i < bursts.size(); ++i)
            if (!burstDone_[i] && time_ >= bursts[i].time) {
                // A burst that comes due while emission is off is still marked done, so it is not
                // made up for later in the same cycle.
                if (emissionEnabled) Emit(bursts[i].count);
                burstDone_[i] = true;
            }
        if (emissionEnabled && rateOverTime > 0) {
            // Fractions of a particle carry over between steps: a rate of 25 over 0.1 s owes 2.5,
            // so two are emitted and 0.5 waits. Both times are capped at the duration so that
            // nothing is owed for time past the end.
            emitDebt_ += rateOverTime * (std::min(time_, duration) - std::min(before, duration));
            while (emitDebt_ >= 1) {
                EmitOne();
                // Paid even when EmitOne refused at maxParticles, so no backlog bursts out once
                // there is room.
                emitDebt_ -= 1;
            }
        }
        if (time_ >= duration) {
            if (looping) {
                // Keeps the overshoot, so 5.02 s into a 5 s loop goes on at 0.02. The floor avoids
                // a division by zero for a duration of 0. Clearing the flags lets the bursts fire
                // again.
                time_ = std::fmod(time_, std::max(duration, 1e-3f));
                burstDone_.assign(bursts.size(), false);
            } else {
                playing_ = false;
            }
        }
    }
    // This part runs whether or not the system is still playing, so particles outlive the
    // emission. Those emitted above are aged and moved in the same step.
    Vector3 gravity(0, -9.81f * gravityModifier, 0);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += (gravity)*dt;
        // Without the floor, strong drag over a long step would reverse the motion: drag 4 over
        // 0.5 s gives 1 - 2 = -1.
        if (drag > 0) p.velocity *= std::max(0.0f, 1 - drag * dt);
        // constantVelocity is added to the movement and not stored in the particle, so drag never
        // slows it.
        p.position += (p.velocity + constantVelocity) * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

Bounds ParticleSystem::bounds() const {
    // With no particles the result is a box of no size at the transform. The first particle
    // replaces it, so the emitter's own position does not stretch the box.
    Bounds b{transform().position(), Vector3(0)};
    bool first = true;
    for (const auto& p : particles_) {
        Vector3 w = worldSpace ? p.position : transform().TransformPoint(p.position);
        if (first)
            b = {w, Vector3(0)}, first = false;
        else
            b.Encapsulate(w);
    }
    return b;
}

// Refills the one mesh_ for the given camera. Items from an earlier call point at that same mesh,
// so they must be drawn before the next camera's Collect.
void ParticleSystem::Collect(const Camera& camera, std::vector<DrawItem>& out) {
    if (particles_.empty()) return;
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->dynamic = true;
    }
    Mesh& m = *mesh_;
    m.vertices.clear();
    m.normals.clear();
    m.uv.clear();
    m.colors.clear();
    m.indices.clear();
    Quaternion camRot = camera.transform().rotation();
    Vector3 right = camRot * vec::right, up = camRot * vec::up, facing = camRot * vec::back;
    Matrix4 toWorld = transform().localToWorldMatrix();
    for (const auto& p : particles_) {
        float t = Clamp01(p.age / p.lifetime);
        // Half the side, as the corners are set off from the centre in both directions. The size
        // over lifetime scales the size drawn at birth.
        float size = p.size * LerpUnclamped(sizeOverLifetimeStart, sizeOverLifetimeEnd, t) * 0.5f;
        Color over = Color::Lerp(colorOverLifetimeStart, colorOverLifetimeEnd, t);
        Color c(p.color.r * over.r, p.color.g * over.g, p.color.b * over.b, p.color.a * over.a);
        Vector3 center = worldSpace ? p.position : Vector3(toWorld * Vector4(p.position, 1));
        auto base = m.AddVertex(center - right * size - up * size, facing, {0, 0});
        m.AddVertex(center + right * size - up * size, facing, {1, 0});
        m.AddVertex(center + right * size + up * size, facing, {1, 1});
        m.AddVertex(center - right * size + up * size, facing, {0, 1});
        for (int k = 0; k < 4; ++k)
            m.colors.push_back(c);
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    m.MarkChanged();
    DrawItem item;
    item.mesh = mesh_.get();
    // The vertices are already in world space, local particles having gone through toWorld above,
    // so the transform must not be applied again.
    item.model = Matrix4(1);
    item.material = drawMaterial();
    item.castShadows = false;
    item.receiveShadows = false;
    item.sortingOrder = sortingOrder;
    item.center = m.bounds().center;
    item.radius = 0;
    out.push_back(item);
}

}  // namespace engine
