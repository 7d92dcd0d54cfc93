#include "engine/render/material.h"

#include <yaml-cpp/yaml.h>

#include "engine/core/application.h"
#include "engine/core/reflect.h"

namespace engine {

void Material::SetColor(const std::string& property, const Color& c) {
    if (property == "_Color" || property == "_TintColor") color = c;
    else if (property == "_EmissionColor") emission = c;
    else colors_[property] = c;
}

Color Material::GetColor(const std::string& property) const {
    if (property == "_Color" || property == "_TintColor") return color;
    if (property == "_EmissionColor") return emission;
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::Clear() : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return property == "_Color" || property == "_TintColor" || property == "_EmissionColor" ||
           property == "_MainTex" || colors_.count(property) > 0;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    if (property == "_MainTex" || property.empty())
        mainTexture = {std::move(texture), ""};
}

std::shared_ptr<Material> Material::Clone() const {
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
bool ParseShader(const std::string& s, ShaderKind& out) {
    static const std::pair<const char*, ShaderKind> names[] = {
        {"Lit", ShaderKind::Lit},       {"Unlit", ShaderKind::Unlit},
        {"Transparent", ShaderKind::Transparent}, {"Sprite", ShaderKind::Sprite},
        {"Additive", ShaderKind::Additive}};
    for (auto& [n, k] : names)
        if (s == n) {
            out = k;
            return true;
        }
    return false;
}
}  // namespace

std::shared_ptr<Material> Material::Load(const std::string& path, std::string& error) {
    const std::string prefix = "builtin:";
    if (path.rfind(prefix, 0) == 0) {
        std::string rest = path.substr(prefix.size());
        std::string capital = rest.empty() ? rest : std::string(1, static_cast<char>(std::toupper(rest[0]))) + rest.substr(1);
        ShaderKind kind;
        if (ParseShader(capital, kind)) {
            auto m = Make(kind);
            if (kind == ShaderKind::Sprite || kind == ShaderKind::Additive) m->smoothness = 0;
            m->name = path;
            return m;
        }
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
    std::string full = Application::ResolveAsset(path);
    if (full.empty()) {
        error = "no material file " + path;
        return nullptr;
    }
    try {
        YAML::Node n = YAML::LoadFile(full);
        auto m = std::make_shared<Material>();
        m->name = path;
        if (n["shader"] && !ParseShader(n["shader"].as<std::string>(), m->shader)) {
            error = path + ": unknown shader " + n["shader"].as<std::string>();
            return nullptr;
        }
        auto color = [](const YAML::Node& c) {
            Color out;
            out.r = c[0].as<float>();
            out.g = c[1].as<float>();
            out.b = c[2].as<float>();
            out.a = c.size() > 3 ? c[3].as<float>() : 1.0f;
            return out;
        };
        if (n["color"]) m->color = color(n["color"]);
        if (n["emission"]) m->emission = color(n["emission"]);
        if (n["offset"]) m->mainTextureOffset = {n["offset"][0].as<float>(), n["offset"][1].as<float>()};
        if (n["scale"]) m->mainTextureScale = {n["scale"][0].as<float>(), n["scale"][1].as<float>()};
        if (n["smoothness"]) m->smoothness = n["smoothness"].as<float>();
        if (n["doubleSided"]) m->doubleSided = n["doubleSided"].as<bool>();
        if (n["renderQueue"]) m->renderQueue = n["renderQueue"].as<int>();
        if (n["texture"]) {
            std::string texPath = n["texture"].as<std::string>();
            m->mainTexture = LoadAsset<Texture>(texPath, error);
            if (!m->mainTexture) return nullptr;
        }
        return m;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
}

}  // namespace engine
