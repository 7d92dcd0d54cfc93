/*
 * Builds and copies materials from a shader kind and colour, from a "builtin:" name or from a YAML
 * file. Load tries the shader names first, then the built-in textures, and treats a path without
 * the prefix as a file, which is read into a plain record and copied field by field into a
 * Material. Colour access by property name sends the well-known names to public fields and other
 * names to a private map. The record type has to be registered before a file is read, which Load
 * sees to itself.
 */
#include "engine/render/material.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/data/record_file.h"

namespace engine {

// Two names share the color field, so setting "_TintColor" also changes what "_Color" returns. A
// second set of the same name replaces the first.
void Material::SetColor(const std::string& property, const Color& c) {
    if (property == "_Color" || property == "_TintColor")
        color = c;
    else if (property == "_EmissionColor")
        emission = c;
    else
        colors_[property] = c;
}

Color Material::GetColor(const std::string& property) const {
    if (property == "_Color" || property == "_TintColor") return color;
    if (property == "_EmissionColor") return emission;
    auto it = colors_.find(property);
    // An unset name reads the same as one set to clear; HasProperty tells the two apart.
    return it == colors_.end() ? Color::Clear() : it->second;
}

// The four fixed names count as present even with no texture set; other names count once SetColor
// has stored them.
bool Material::HasProperty(const std::string& property) const {
    return property == "_Color" || property == "_TintColor" || property == "_EmissionColor" ||
           property == "_MainTex" || colors_.count(property) > 0;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    // An empty property name means the main texture, and any other name is ignored without an
    // error.
    if (property == "_MainTex" || property.empty()) mainTexture = {std::move(texture), ""};
}

std::shared_ptr<Material> Material::Clone() const {
    // The copy takes the private colour map along, so recolouring the clone leaves the source
    // alone. Cloning a clone appends the suffix again.
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (instance)";
    return m;
}

std::shared_ptr<Material> Material::Make(ShaderKind shader, const Color& color,
                                         std::shared_ptr<Texture> texture) {
    auto m = std::make_shared<Material>();
    m->shader = shader;
    m->color = color;
    if (texture) m->mainTexture = {texture, texture->name};
    return m;
}

namespace {
// Matching is case-sensitive, and out stays untouched on failure, so check the result before
// reading it.
bool ParseShader(const std::string& s, ShaderKind& out) {
    static const std::pair<const char*, ShaderKind> names[] = {
        {"Lit", ShaderKind::Lit},
        {"Unlit", ShaderKind::Unlit},
        {"Transparent", ShaderKind::Transparent},
        {"Sprite", ShaderKind::Sprite},
        {"Additive", ShaderKind::Additive}};
    for (auto& [n, k] : names)
        if (s == n) {
            out = k;
            return true;
        }
    return false;
}

// A material file as written; the field names are the file's keys.
struct MaterialFile {
    // These defaults equal those in Material. Load copies each field across, so a default changed
    // only here would override Material's.
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::White();
    Color emission = Color::Clear();
    Asset<Texture> texture;
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
    float smoothness = 0.25f;
    bool doubleSided = false;
    int renderQueue = 0;
};
}  // namespace

void RegisterMaterialFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The numbers must follow the order of ShaderKind. ParseShader repeats the names, so a new
        // kind goes into the enum and both lists.
        Enum<ShaderKind>(
            "ShaderKind",
            {{"Lit", 0}, {"Unlit", 1}, {"Transparent", 2}, {"Sprite", 3}, {"Additive", 4}});
        Record<MaterialFile>("MaterialFile")
            .Field("shader", &MaterialFile::shader)
            .Field("color", &MaterialFile::color)
            .Field("emission", &MaterialFile::emission)
            .Field("texture", &MaterialFile::texture)
            .Field("offset", &MaterialFile::offset)
            .Field("scale", &MaterialFile::scale)
            .Field("smoothness", &MaterialFile::smoothness)
            .Field("doubleSided", &MaterialFile::doubleSided)
            .Field("renderQueue", &MaterialFile::renderQueue);
        // The check reads into a throwaway record and hands back only the problems.
        RegisterDataFolder("materials", ".yaml", [](const std::string& path) {
            MaterialFile m;
            return ReadRecordFile(path, m);
        });
    });
}

std::shared_ptr<Material> Material::Load(const std::string& path, std::string& error) {
    const std::string prefix = "builtin:";
    if (path.rfind(prefix, 0) == 0) {
        std::string rest = path.substr(prefix.size());
        // Capitalised in place: GCC 12 warns falsely about string concatenation here.
        std::string capital = rest;
        // Turns "sprite" into "Sprite" to match the shader names. The cast matters because toupper
        // is undefined for negative char values.
        if (!capital.empty())
            capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        ShaderKind kind;
        if (ParseShader(capital, kind)) {
            auto m = Make(kind);
            if (kind == ShaderKind::Sprite || kind == ShaderKind::Additive) m->smoothness = 0;
            m->name = path;
            return m;
        }
        // Textures are looked up by the full path, prefix included.
        auto tex = Textures::Builtin(path);
        if (!tex) {
            error = "unknown built-in material " + path;
            return nullptr;
        }
        auto m = Make(ShaderKind::Lit, Color::White(), tex);
        if (rest == "grass") m->mainTextureScale = {1, 1}, m->smoothness = 0.05f;
        if (rest == "target") m->smoothness = 0.15f;
        m->name = path;
        return m;
    }
    RegisterMaterialFiles();
    MaterialFile file;
    std::vector<LoadError> errors = ReadRecordFile(path, file);
    // One problem rejects the whole file, so no half-filled material is returned.
    if (!errors.empty()) {
        error = FirstProblem(errors);
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->name = path;
    m->shader = file.shader;
    m->color = file.color;
    m->emission = file.emission;
    m->mainTexture = file.texture;
    m->mainTextureOffset = file.offset;
    m->mainTextureScale = file.scale;
    m->smoothness = file.smoothness;
    m->doubleSided = file.doubleSided;
    m->renderQueue = file.renderQueue;
    return m;
}

}  // namespace engine
