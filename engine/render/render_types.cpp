// The render module's reflection, asset kinds and installation.
#include <algorithm>
#include <mutex>

#include "engine/anim/properties.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"

namespace engine {

namespace {

// Scene files cannot hold colons in asset paths, so "builtin/ring/0.8/1/0/90" stands for the
// code name "builtin:ring:0.8:1:0:90".
bool BuiltinName(const std::string& path, std::string& code) {
    // Both spellings come out in the colon form, so the loaders below match only one. When neither
    // prefix fits, the result is false and `code` is left as it was.
    const std::string prefix = "builtin/";
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // starts-with test that never scans the rest of the path.
    if (path.rfind(prefix, 0) == 0) {
        code = "builtin:" + path.substr(prefix.size());
        // The offset 8 is the length of "builtin:", so only the part after the prefix is
        // rewritten: "builtin:ring/0.8/1" becomes "builtin:ring:0.8:1". A change to the prefix
        // needs a change to this number.
        std::replace(code.begin() + 8, code.end(), '/', ':');
        return true;
    }
    // Names already in the code form pass through unchanged, so code can ask for assets by the
    // same names the shape and texture builders take.
    if (path.rfind("builtin:", 0) == 0) {
        code = path;
        return true;
    }
    return false;
}

// Finds the full path of an asset. An empty result is the only sign of failure, and `error` is
// written only then; `what` is the kind of asset, used for the message alone.
std::string Resolve(const std::string& path, const char* what, std::string& error) {
    std::string full = Application::ResolveAsset(path);
    if (full.empty()) error = Str("no ", what, " \"", path, "\" in the asset folders");
    return full;
}

// Built-in names are settled first and never fall through to the asset folders, so a misspelt one
// is reported as an unknown built-in and not as a missing file. On failure the result is null and
// `error` tells why.
std::shared_ptr<Mesh> LoadMeshAsset(const std::string& path, std::string& error) {
    std::string code;
    if (BuiltinName(path, code)) {
        auto m = Meshes::Builtin(code);
        // `Meshes::Builtin` has no error parameter and answers an unknown name with nullptr, so
        // the message is made here. It quotes the path as the caller spelt it, not the converted
        // code name.
        if (!m) error = "unknown built-in mesh " + path;
        return m;
    }
    std::string full = Resolve(path, "mesh", error);
    // An empty path means `Resolve` has already filled in `error`, so null is returned without
    // touching the message.
    return full.empty() ? nullptr : Meshes::LoadObj(full, error);
}

// Takes the same two routes as the mesh loader. Sprites are loaded through it too, so a change to
// the names accepted here changes them for both kinds of asset.
std::shared_ptr<Texture> LoadTextureAsset(const std::string& path, std::string& error) {
    std::string code;
    if (BuiltinName(path, code)) {
        auto t = Textures::Builtin(code);
        if (!t) error = "unknown built-in texture " + path;
        return t;
    }
    std::string full = Resolve(path, "texture", error);
    if (full.empty()) return nullptr;
    // `VerifyAssetContents()` picks which of the two ways of reading the file is used. Either may
    // return null, hence the check before the name is set.
    auto t =
        VerifyAssetContents() ? Texture::LoadFile(full, error) : Texture::OpenFile(full, error);
    // The texture is named by the path that was asked for, not the resolved one, so its name does
    // not depend on which folder it was found in. Built-in textures return earlier and keep the
    // name they came with.
    if (t) t->name = path;
    return t;
}

// Unlike the other loaders this one does not call `Resolve`: `Material::Load` gets either the code
// name or the path just as it was given.
std::shared_ptr<Material> LoadMaterialAsset(const std::string& path, std::string& error) {
    std::string code;
    // The condition runs before either branch is chosen, so `code` is already filled in when it is
    // picked.
    return Material::Load(BuiltinName(path, code) ? code : path, error);
}

}  // namespace

// Collects a ray for each camera whose screen rectangle holds the point, the top camera first. The
// result is empty when the point lies in none of them.
std::vector<CameraRay> CameraRaysThrough(const Vector2& p) {
    std::vector<CameraRay> out;
    std::vector<Camera*> cams = Camera::allCameras();
    // The list is walked from its end because the top camera stands last in it. `PointerRay`
    // relies on this order when it takes the first ray.
    for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
        Camera* c = *it;
        if (!c->pixelRect().Contains(p)) continue;
        // Along with the ray go its reach, the depth between the clip planes (near 0.5 and far 100
        // give 99.5), and the camera's layer mask, so that a caller can limit a hit test to what
        // that camera could draw.
        out.push_back({c->ScreenPointToRay(Vector3(p, 0)), c->farClipPlane - c->nearClipPlane,
                       c->cullingMask, c});
    }
    return out;
}

// Only the top camera under the point counts here; callers that need to try the cameras beneath it
// use `CameraRaysThrough`. No camera there gives nullopt, not a default ray.
std::optional<Ray> Renderer::PointerRay(const Vector2& screenPoint) {
    auto rays = CameraRaysThrough(screenPoint);
    if (rays.empty()) return std::nullopt;
    return rays.front().ray;
}

// Success is the empty string, with `point` filled in. Any other result is the reason for the
// failure, and `point` is then left alone.
std::string ScreenPointOf(GameObject& object, Vector2& point) {
    // The main camera when it sees the object's layer and the object lies within its clip
    // range, else the top camera that does: an interface behind the aiming camera is clicked
    // through the interface camera that draws it.
    const Vector3 at = object.transform().position();
    // Accepts a null camera, so the main camera can be passed without a check. `s` may be written
    // even when the answer is false, so it is to be read only after a true one.
    auto sees = [&](Camera* c, Vector3& s) {
        if (!c || !c->Renders(object.layer())) return false;
        s = c->WorldToScreenPoint(at);
        // Only the depth is tested, both limits included. An object off to the side still passes,
        // so the point can lie outside the camera's rectangle.
        return s.z >= c->nearClipPlane && s.z <= c->farClipPlane;
    };
    Vector3 s{0};
    // Tells the two failures apart: no camera draws the object's layer at all, or some camera does
    // but the object is outside its clip range.
    bool drawn = false;
    if (sees(Camera::main(), s)) {
        point = Vector2(s.x, s.y);
        return "";
    }
    std::vector<Camera*> cams = Camera::allCameras();
    for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
        // Noted before the depth test, so a camera that draws the layer counts even when the
        // object fails that test.
        if ((*it)->Renders(object.layer())) drawn = true;
        if (sees(*it, s)) {
            point = Vector2(s.x, s.y);
            return "";
        }
    }
    if (!drawn) return "no enabled camera draws " + object.name;
    return object.name + " is behind the camera";
}

// Gives the world its renderer, one per world. A second call returns the renderer already there,
// and the window passed to that call is not used.
Renderer& InstallRenderer(World& world, Window* window) {
    RegisterRenderTypes();
    if (auto* existing = world.GetSystem<Renderer>()) return *existing;
    // The window may be null; the renderer is then made with no window and zero multisampling
    // samples.
    auto r = std::make_unique<Renderer>(window, window ? window->msaaSamples() : 0);
    // This has to come before the move below, after which `r` is empty.
    r->world_ = &world;
    return *world.AddSystem(std::move(r));
}

// Can be called repeatedly and from several threads: the first call does the work while the others
// wait for it to finish. The body must not call this function again, directly or through something
// it registers, as that would wait on itself.
void RegisterRenderTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The core types go in ahead of the classes below, which name `Component` and `Behaviour`
        // as their bases.
        RegisterCoreTypes();
        // Each asset kind pairs a type and its name with a loader that takes a path and returns a
        // shared pointer, or null with `error` set.
        RegisterAssetType<Mesh>("Mesh", LoadMeshAsset);
        RegisterAssetType<Texture>("Texture", LoadTextureAsset);
        RegisterAssetType<Material>("Material", LoadMaterialAsset);
        RegisterMaterialFiles();
        // A sprite asset is a whole texture: a 64 x 32 image gets the rectangle (0, 0, 64, 32).
        // The paths are those of textures, built-in ones included.
        RegisterAssetType<Sprite>("Sprite", [](const std::string& path, std::string& error) {
            auto t = LoadTextureAsset(path, error);
            // The empty pointer is spelt out with its type because both returns of the lambda must
            // have the same one; a bare nullptr would not compile. `error` was set by the texture
            // loader.
            if (!t) return std::shared_ptr<Sprite>();
            return std::make_shared<Sprite>(Sprite::Create(
                t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height()))));
        });
        RegisterAssetType<Font>("Font", [](const std::string& path, std::string& error) {
            std::string code;
            if (BuiltinName(path, code)) {
                // The installed faces live for the whole run; the asset only points at them.
                Font* f = code == "builtin:display"   ? Font::Display()
                          : code == "builtin:default" ? Font::Default()
                                                      : nullptr;
                if (!f) error = "unknown built-in font " + path;
                // The deleter does nothing, so dropping the last reference leaves the shared face
                // alive. The default one would delete a font that other code still uses.
                return f ? std::shared_ptr<Font>(f, [](Font*) {}) : nullptr;
            }
            std::string full = Resolve(path, "font", error);
            return full.empty() ? nullptr : Font::Load(full, error);
        });

        // The names and numbers of these enums are written by hand and not taken from the C++
        // declarations, so a value added or moved there needs the same change here.
        Enum<CameraClearFlags>("CameraClearFlags",
                               {{"Sky", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}});
        // Numbered row by row, three to a row: the value divided by 3 is the row and the remainder
        // the column, so MiddleRight, 5, is row 1, column 2.
        Enum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                        {"UpperCenter", 1},
                                        {"UpperRight", 2},
                                        {"MiddleLeft", 3},
                                        {"MiddleCenter", 4},
                                        {"MiddleRight", 5},
                                        {"LowerLeft", 6},
                                        {"LowerCenter", 7},
                                        {"LowerRight", 8}});
        Enum<TextAlignment>("TextAlignment", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
        Enum<LightType>("LightType", {{"Directional", 0}, {"Point", 1}, {"Spot", 2}});
        Enum<LightShadows>("LightShadows", {{"None", 0}, {"Hard", 1}, {"Soft", 2}});
        Enum<ParticleShape>("ParticleShape", {{"Sphere", 0}, {"Cone", 1}, {"Box", 2}});
        Record<ParticleBurst>("ParticleBurst")
            .Field("time", &ParticleBurst::time)
            .Field("count", &ParticleBurst::count);

        // Each entry ties a text name to a member pointer. The compiler checks the member but not
        // the text, so renaming a member does not rename what lookups by name see.
        Class<Camera, Component>("Camera")
            .Field("orthographic", &Camera::orthographic)
            .Field("fieldOfView", &Camera::fieldOfView)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("rect", &Camera::rect)
            .Field("depth", &Camera::depth)
            .Field("clearFlags", &Camera::clearFlags)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("cullingMask", &Camera::cullingMask)
            .Method("pixelRect", &Camera::pixelRect);

        Class<MeshFilter, Component>("MeshFilter").Field("mesh", &MeshFilter::mesh);
        // Registered as "Renderer", though the C++ class of that name is the world's rendering
        // system. Its "material" stands for `sharedMaterial`. It precedes the classes that name it
        // as their base.
        Class<RendererComponent, Component>("Renderer")
            .Field("material", &RendererComponent::sharedMaterial)
            .Field("castShadows", &RendererComponent::castShadows)
            .Field("receiveShadows", &RendererComponent::receiveShadows)
            .Field("sortingOrder", &RendererComponent::sortingOrder)
            .Method("GetColor", &RendererComponent::GetColor);
        // Has no entries of its own; material, shadows and sorting order are listed on its base.
        Class<MeshRenderer, RendererComponent>("MeshRenderer");
        Class<SpriteRenderer, RendererComponent>("SpriteRenderer")
            .Field("texture", &SpriteRenderer::texture)
            .Field("spriteRect", &SpriteRenderer::spriteRect)
            .Field("pivot", &SpriteRenderer::pivot)
            .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
            .Field("color", &SpriteRenderer::color)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY);
        Class<TextMesh, RendererComponent>("TextMesh")
            .Field("text", &TextMesh::text)
            .Field("fontSize", &TextMesh::fontSize)
            .Field("characterSize", &TextMesh::characterSize)
            .Field("lineSpacing", &TextMesh::lineSpacing)
            .Field("anchor", &TextMesh::anchor)
            .Field("alignment", &TextMesh::alignment)
            .Field("color", &TextMesh::color)
            .Field("font", &TextMesh::font);
        // Derives from `Component` and not `RendererComponent`, so it has no material or sorting
        // order. `allHidden` is static: one switch shared by all labels.
        Class<TextLabel, Component>("TextLabel")
            .Field("text", &TextLabel::text)
            .Field("position", &TextLabel::position)
            .Field("pixelOffset", &TextLabel::pixelOffset)
            .Field("fontSize", &TextLabel::fontSize)
            .Field("lineSpacing", &TextLabel::lineSpacing)
            .Field("anchor", &TextLabel::anchor)
            .Field("alignment", &TextLabel::alignment)
            .Field("color", &TextLabel::color)
            .Field("shadow", &TextLabel::shadow)
            .Field("font", &TextLabel::font)
            .StaticField("allHidden", &TextLabel::allHidden)
            .Method("screenRect", &TextLabel::screenRect);
        Class<Light, Component>("Light")
            .Field("type", &Light::type)
            .Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("shadows", &Light::shadows)
            .Field("shadowStrength", &Light::shadowStrength)
            .Field("range", &Light::range)
            .Field("spotAngle", &Light::spotAngle);
        Class<ParticleSystem, RendererComponent>("ParticleSystem")
            .Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("looping", &ParticleSystem::looping)
            .Field("duration", &ParticleSystem::duration)
            .Field("emissionEnabled", &ParticleSystem::emissionEnabled)
            .Field("rateOverTime", &ParticleSystem::rateOverTime)
            .Field("bursts", &ParticleSystem::bursts)
            .Field("maxParticles", &ParticleSystem::maxParticles)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startLifetimeRandom", &ParticleSystem::startLifetimeRandom)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field("startSpeedRandom", &ParticleSystem::startSpeedRandom)
            .Field("startSize", &ParticleSystem::startSize)
            .Field("startSizeRandom", &ParticleSystem::startSizeRandom)
            .Field("startColor", &ParticleSystem::startColor)
            .Field("gravityModifier", &ParticleSystem::gravityModifier)
            .Field("constantVelocity", &ParticleSystem::constantVelocity)
            .Field("drag", &ParticleSystem::drag)
            .Field("shape", &ParticleSystem::shape)
            .Field("shapeAngle", &ParticleSystem::shapeAngle)
            .Field("shapeRadius", &ParticleSystem::shapeRadius)
            .Field("boxSize", &ParticleSystem::boxSize)
            .Field("sizeOverLifetimeStart", &ParticleSystem::sizeOverLifetimeStart)
            .Field("sizeOverLifetimeEnd", &ParticleSystem::sizeOverLifetimeEnd)
            .Field("colorOverLifetimeStart", &ParticleSystem::colorOverLifetimeStart)
            .Field("colorOverLifetimeEnd", &ParticleSystem::colorOverLifetimeEnd)
            .Field("worldSpace", &ParticleSystem::worldSpace)
            .Method("Play", &ParticleSystem::Play)
            .Method("Stop", &ParticleSystem::Stop)
            .Method("Pause", &ParticleSystem::Pause)
            .Method("Clear", &ParticleSystem::Clear)
            .Method("Emit", &ParticleSystem::Emit)
            .Method("isPlaying", &ParticleSystem::isPlaying)
            .Method("particleCount", &ParticleSystem::particleCount);

        // Every entry is static, so there is one set of values for the whole program and no object
        // is needed to reach them.
        Class<RenderSettings>("RenderSettings")
            .StaticField("ambientSkyColor", &RenderSettings::ambientSkyColor)
            .StaticField("ambientGroundColor", &RenderSettings::ambientGroundColor)
            .StaticField("ambientIntensity", &RenderSettings::ambientIntensity)
            .StaticField("fog", &RenderSettings::fog)
            .StaticField("fogColor", &RenderSettings::fogColor)
            .StaticField("fogDensity", &RenderSettings::fogDensity)
            .StaticField("skyTopColor", &RenderSettings::skyTopColor)
            .StaticField("skyHorizonColor", &RenderSettings::skyHorizonColor)
            .StaticField("skyGroundColor", &RenderSettings::skyGroundColor)
            .StaticField("sunSize", &RenderSettings::sunSize)
            .StaticField("shadowDistance", &RenderSettings::shadowDistance);

        // Carries the same names as `RenderSettings`, except `shadowDistance`, but as fields of
        // each component. A setting meant for both has to be added to both lists.
        Class<RenderEnvironment, Behaviour>("RenderEnvironment")
            .Field("skyTopColor", &RenderEnvironment::skyTopColor)
            .Field("skyHorizonColor", &RenderEnvironment::skyHorizonColor)
            .Field("skyGroundColor", &RenderEnvironment::skyGroundColor)
            .Field("ambientSkyColor", &RenderEnvironment::ambientSkyColor)
            .Field("ambientGroundColor", &RenderEnvironment::ambientGroundColor)
            .Field("ambientIntensity", &RenderEnvironment::ambientIntensity)
            .Field("fog", &RenderEnvironment::fog)
            .Field("fogColor", &RenderEnvironment::fogColor)
            .Field("fogDensity", &RenderEnvironment::fogDensity)
            .Field("sunSize", &RenderEnvironment::sunSize)
            .Method("Apply", &RenderEnvironment::Apply);

        // Colour tweens and clips reach a mesh's colour through its own material copy.
        Animated::RegisterColorTarget(
            "MeshRenderer",
            [](GameObject& o, Color& out) {
                auto* r = o.GetComponent<MeshRenderer>();
                // Without a `MeshRenderer` the colour is left untouched and the false result tells
                // the caller not to use it.
                if (r) out = r->GetColor();
                return r != nullptr;
            },
            [](GameObject& o, const Color& c) {
                auto* r = o.GetComponent<MeshRenderer>();
                // The write goes through `SetColor`, the counterpart of the `GetColor` above, so
                // both functions work on the same colour. False again means the object has nothing
                // to colour.
                if (r) r->SetColor(c);
                return r != nullptr;
            });
    });
}

}  // namespace engine
