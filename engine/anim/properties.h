// Properties that animation clips and tweens drive on an object, by name:
//   "localPosition", "position", "localEulerAngles", "localScale" (and ".x" ".y" ".z" of each)
//   "active"                      1 shows the object, 0 hides it
//   "color", "color.r" ... "color.a", "alpha"   the object's colour (see RegisterColorTarget)
//   "Type.field"                  a reflected float, int, bool, vector or colour field
// Other modules add their own with RegisterProperty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine::Animated {

// How to read and write "the colour" of an object (a sprite's tint, a renderer's material
// colour, a text's colour). Targets are tried in registration order; each returns false when
// the object has nothing it handles. Without a target, a component with a reflected Color
// field named "color" is used.
using ColorGetter = std::function<bool(GameObject&, Color&)>;
using ColorSetter = std::function<bool(GameObject&, const Color&)>;
void RegisterColorTarget(std::string name, ColorGetter get, ColorSetter set);
bool GetColor(GameObject& object, Color& out);
bool SetColor(GameObject& object, const Color& color);

// A property bound to one object: `size` floats, read and written together.
struct Binding {
    int size = 0;
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
    explicit operator bool() const { return size > 0 && set; }
};

// Binds `property` of `object`. A binder returns false when the name is not its own.
using Binder = std::function<bool(GameObject& object, std::string_view property, Binding& out)>;
// Binders of `prefix` see properties equal to it or starting with "prefix.".
void RegisterProperty(std::string prefix, Binder binder);
// False with a message when nothing can bind the name on this object.
bool Bind(GameObject& object, std::string_view property, Binding& out, std::string& error);

}  // namespace engine::Animated
