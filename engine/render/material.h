// Materials: which shader draws a surface, its colour "_Color" and its main texture.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/asset.h"
#include "engine/math/math.h"
#include "engine/render/texture.h"

namespace engine {

// Lit: sun, shadows, ambient and fog. Unlit: colour times texture. Transparent: lit and
// alpha-blended, drawn back to front after opaque things. Sprite: unlit and alpha-blended
// (sprites, text, particles). Additive: unlit, adds light (glows, sparks).
enum class ShaderKind { Lit, Unlit, Transparent, Sprite, Additive };

class Material {
  public:
    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::White();  // "_Color"
    Asset<Texture> mainTexture;    // white when empty
    Vector2 mainTextureOffset{0, 0};
    Vector2 mainTextureScale{1, 1};
    float smoothness = 0.25f;         // highlight size and strength (lit shaders)
    Color emission = Color::Clear();  // added unlit light; alpha unused
    bool doubleSided = false;
    // Higher queues draw later within the opaque or the blended pass.
    int renderQueue = 0;

    bool isBlended() const {
        return shader == ShaderKind::Transparent || shader == ShaderKind::Sprite ||
               shader == ShaderKind::Additive;
    }

    // Named colours, as shaders expose them ("_Color", "_EmissionColor"; others are kept).
    void SetColor(const std::string& property, const Color& c);
    Color GetColor(const std::string& property) const;
    bool HasProperty(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);

    std::shared_ptr<Material> Clone() const;

    // "builtin:lit", "builtin:unlit", "builtin:transparent", "builtin:sprite", "builtin:additive"
    // and "builtin:target", "builtin:grass", "builtin:wood" (lit, with that texture);
    // otherwise a YAML file under the asset folder:
    //   shader: Lit        color: [1, 0.5, 0.2, 1]     texture: textures/bark.png
    //   offset: [0, 0]     scale: [4, 4]               smoothness: 0.3
    // read by the data reader (engine/data/record_file.h): an unknown key, a wrong type or a
    // missing texture is an error with its file:line:col.
    static std::shared_ptr<Material> Load(const std::string& path, std::string& error);
    static std::shared_ptr<Material> Make(ShaderKind shader, const Color& color = Color::White(),
                                          std::shared_ptr<Texture> texture = nullptr);

  private:
    std::map<std::string, Color> colors_;
};

// Declares the material file's record and its folder for the asset check. Idempotent.
void RegisterMaterialFiles();

}  // namespace engine
