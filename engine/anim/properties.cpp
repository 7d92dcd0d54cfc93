/*
 * Turns a property name into get and set functions over a run of floats, tied to one object. Bind
 * asks the registered binders first, then tries the transform vectors, "active", the object's
 * colour and last a reflected component field, so an earlier step hides a later one of the same
 * name. The functions it returns hold a Ref, looked up again at each call, so writing through a
 * binding whose object is gone does nothing. Colour targets and binders share one process-wide
 * registry, filled by the Register functions and walked in registration order.
 */
#include "engine/anim/properties.h"

#include <mutex>
#include <vector>

#include "engine/core/reflect.h"

namespace engine::Animated {
namespace {

struct ColorTarget {
    std::string name;
    ColorGetter get;
    ColorSetter set;
};

// Both lists are vectors because their order decides: the first entry that accepts an object or
// name wins.
struct Registry {
    std::vector<ColorTarget> colors;
    std::vector<std::pair<std::string, Binder>> binders;
};

// Built on first use, so a registration made during static initialisation elsewhere finds it
// ready.
Registry& R() {
    static Registry r;
    return r;
}

// The component field of Kind::Color named "color", for objects no target handles.
Color* ReflectedColor(GameObject& object) {
    for (auto& c : object.components()) {
        const TypeInfo* t = c->type();
        if (!t) continue;
        const FieldInfo* f = t->FindField("color");
        // A "color" field of another kind does not end the search; a later component may still
        // have a real colour.
        if (f && f->type->kind() == ValueType::Kind::Color)
            return static_cast<Color*>(f->address(static_cast<void*>(c.get())));
    }
    return nullptr;
}

// ".x" -> 0 ... for a suffix on a vector property; -1 for none, -2 for a bad suffix.
int ComponentIndex(std::string_view suffix, std::string_view letters) {
    // With letters "xyz", ".y" gives 1, while ".w", ".xy" and "Offset" all give -2. Callers keep
    // -1 apart from -2, as it means the whole vector is wanted.
    if (suffix.empty()) return -1;
    if (suffix.size() != 2 || suffix[0] != '.') return -2;
    auto at = letters.find(suffix[1]);
    return at == std::string_view::npos ? -2 : static_cast<int>(at);
}

// Narrows an n-float binding to one of its components.
Binding Narrow(Binding whole, int index) {
    if (index < 0) return whole;
    Binding one;
    one.size = 1;
    int n = whole.size;
    one.get = [whole, index, n](float* out) {
        // Four floats hold the widest binding built here, a colour or a Vector4.
        float all[4];
        whole.get(all);
        (void)n;
        *out = all[index];
    };
    // Writes one component by reading all of them, changing one and writing them back, so the
    // others keep their current values. Two curves on ".x" and ".y" of the same vector can
    // therefore run side by side.
    one.set = [whole, index](const float* in) {
        float all[4];
        whole.get(all);
        all[index] = *in;
        whole.set(all);
    };
    return one;
}

Binding VectorBinding(Ref<GameObject> ref, Vector3 (*get)(GameObject&),
                      void (*set)(GameObject&, const Vector3&)) {
    Binding b;
    b.size = 3;
    b.get = [ref, get](float* out) {
        if (GameObject* o = ref.get()) {
            Vector3 v = get(*o);
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
        }
    };
    b.set = [ref, set](const float* in) {
        if (GameObject* o = ref.get()) set(*o, Vector3(in[0], in[1], in[2]));
    };
    return b;
}

bool BindTransform(GameObject& object, std::string_view property, Binding& out) {
    struct Entry {
        std::string_view name;
        Vector3 (*get)(GameObject&);
        void (*set)(GameObject&, const Vector3&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers that
    // VectorBinding stores.
    static const Entry entries[] = {
        {"localPosition", [](GameObject& o) { return o.transform().localPosition(); },
         [](GameObject& o, const Vector3& v) { o.transform().SetLocalPosition(v); }},
        {"position", [](GameObject& o) { return o.transform().position(); },
         [](GameObject& o, const Vector3& v) { o.transform().SetPosition(v); }},
        {"localEulerAngles", [](GameObject& o) { return o.transform().localEulerAngles(); },
         [](GameObject& o, const Vector3& v) { o.transform().SetLocalEulerAngles(v); }},
        {"localScale", [](GameObject& o) { return o.transform().localScale(); },
         [](GameObject& o, const Vector3& v) { o.transform().SetLocalScale(v); }},
    };
    for (const Entry& e : entries) {
        // The name is matched as a prefix and the rest must be a valid suffix. "position.y" leaves
        // ".y" and binds component 1; "positions" leaves "s", gets -2 and falls through to the
        // later steps of Bind.
        if (property.substr(0, e.name.size()) != e.name) continue;
        int index = ComponentIndex(property.substr(e.name.size()), "xyz");
        if (index == -2) continue;
        out = Narrow(VectorBinding(Ref<GameObject>(&object), e.get, e.set), index);
        return true;
    }
    return false;
}

bool BindColor(GameObject& object, std::string_view property, Binding& out) {
    int index;
    if (property == "alpha") {
        // The fourth of "rgba", so "alpha" and "color.a" bind the same float.
        index = 3;
    } else if (property.substr(0, 5) == "color") {
        index = ComponentIndex(property.substr(5), "rgba");
        if (index == -2) return false;
    } else {
        return false;
    }
    // A trial read refuses objects without a colour now, instead of giving back a binding that
    // does nothing. The source of the colour is not remembered: each get and set goes through
    // GetColor or SetColor again.
    Color probe;
    if (!GetColor(object, probe)) return false;
    Ref<GameObject> ref(&object);
    Binding b;
    b.size = 4;
    b.get = [ref](float* o) {
        Color c;
        if (GameObject* g = ref.get(); g && GetColor(*g, c))
            o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = c.a;
    };
    b.set = [ref](const float* in) {
        if (GameObject* g = ref.get()) SetColor(*g, Color(in[0], in[1], in[2], in[3]));
    };
    out = Narrow(b, index);
    return true;
}

// Splits "Type.field.x" into the component "Type", the field "field" and the suffix ".x". A name
// without a dot returns false with `error` left empty, which tells Bind that there is no detail to
// add.
bool BindField(GameObject& object, std::string_view property, Binding& out, std::string& error) {
    auto dot = property.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view typeName = property.substr(0, dot);
    std::string_view rest = property.substr(dot + 1);
    Component* c = object.GetComponent(typeName);
    if (!c) {
        error = "no component " + std::string(typeName);
        return false;
    }
    auto fieldEnd = rest.find('.');
    std::string_view fieldName = rest.substr(0, fieldEnd);
    // The suffix keeps its leading dot, as ComponentIndex expects.
    std::string_view suffix = fieldEnd == std::string_view::npos ? "" : rest.substr(fieldEnd);
    const FieldInfo* f = c->type()->FindField(fieldName);
    if (!f) {
        error = std::string(typeName) + " has no field " + std::string(fieldName);
        return false;
    }
    // The field's address is worked out from the live component at each call. A stored pointer
    // would dangle once the component was destroyed.
    Ref<Component> ref(c);
    auto address = f->address;
    auto at = [ref, address]() -> void* {
        Component* live = ref.get();
        return live ? address(static_cast<void*>(live)) : nullptr;
    };
    Binding b;
    using K = ValueType::Kind;
    switch (f->type->kind()) {
        case K::Float:
            b.size = 1;
            b.get = [at](float* o) {
                if (void* p = at()) *o = *static_cast<float*>(p);
            };
            b.set = [at](const float* i) {
                if (void* p = at()) *static_cast<float*>(p) = *i;
            };
            break;
        case K::Int:
            b.size = 1;
            b.get = [at](float* o) {
                if (void* p = at()) *o = static_cast<float>(*static_cast<int*>(p));
            };
            b.set = [at](const float* i) {
                // Rounds to the nearest integer instead of cutting off, so a linear curve from 0
                // to 1 switches halfway; 0.4 gives 0 and 0.5 gives 1.
                if (void* p = at()) *static_cast<int*>(p) = static_cast<int>(std::lround(*i));
            };
            break;
        case K::Bool:
            b.size = 1;
            b.get = [at](float* o) {
                if (void* p = at()) *o = *static_cast<bool*>(p) ? 1.0f : 0.0f;
            };
            b.set = [at](const float* i) {
                // Exactly 0.5 counts as false, the same threshold that "active" uses in Bind.
                if (void* p = at()) *static_cast<bool*>(p) = *i > 0.5f;
            };
            break;
        case K::Vector2:
        case K::Vector3:
        case K::Vector4:
        case K::Color: {
            // Vectors and Color are plain runs of floats.
            int n = f->type->kind() == K::Vector2 ? 2 : f->type->kind() == K::Vector3 ? 3 : 4;
            b.size = n;
            b.get = [at, n](float* o) {
                if (void* p = at())
                    for (int k = 0; k < n; ++k)
                        o[k] = static_cast<float*>(p)[k];
            };
            b.set = [at, n](const float* i) {
                if (void* p = at())
                    for (int k = 0; k < n; ++k)
                        static_cast<float*>(p)[k] = i[k];
            };
            int index = ComponentIndex(suffix, f->type->kind() == K::Color ? "rgba" : "xyzw");
            // The letters "xyzw" serve all three vector sizes, so the index is also checked
            // against the real size: ".z" on a Vector2 gives 2, which is not below 2, and is
            // refused.
            if (index == -2 || index >= n) {
                error = "bad component " + std::string(suffix);
                return false;
            }
            out = Narrow(b, index);
            return true;
        }
        default:
            error = std::string(property) + " is not a number, vector or colour";
            return false;
    }
    // Numbers and bools have no components, so a suffix such as ".x" on them is an error.
    if (!suffix.empty()) {
        error = "bad component " + std::string(suffix);
        return false;
    }
    out = b;
    return true;
}

}  // namespace

void RegisterColorTarget(std::string name, ColorGetter get, ColorSetter set) {
    // Registering a name again swaps its functions but keeps its place in the order, so repeated
    // registration neither adds duplicates nor changes which target wins.
    for (auto& t : R().colors)
        if (t.name == name) {
            t.get = std::move(get);
            t.set = std::move(set);
            return;
        }
    R().colors.push_back({std::move(name), std::move(get), std::move(set)});
}

bool GetColor(GameObject& object, Color& out) {
    // A target that returns false passes the object on to the next one; the reflected field is the
    // last resort.
    for (auto& t : R().colors)
        if (t.get && t.get(object, out)) return true;
    if (Color* c = ReflectedColor(object)) {
        out = *c;
        return true;
    }
    return false;
}

bool SetColor(GameObject& object, const Color& color) {
    // A target registered without a setter is passed over here, even if its getter answers
    // GetColor.
    for (auto& t : R().colors)
        if (t.set && t.set(object, color)) return true;
    if (Color* c = ReflectedColor(object)) {
        *c = color;
        return true;
    }
    return false;
}

void RegisterProperty(std::string prefix, Binder binder) {
    for (auto& [p, b] : R().binders)
        if (p == prefix) {
            b = std::move(binder);
            return;
        }
    R().binders.emplace_back(std::move(prefix), std::move(binder));
}

bool Bind(GameObject& object, std::string_view property, Binding& out, std::string& error) {
    for (auto& [prefix, binder] : R().binders) {
        // Prefix "fx" matches "fx" and "fx.size" but not "fxsize". The size test comes first, so
        // the index of the dot stays inside the name.
        bool matches = property == prefix || (property.size() > prefix.size() &&
                                              property.substr(0, prefix.size()) == prefix &&
                                              property[prefix.size()] == '.');
        // A binder that declines does not end the search: later binders and then the built-in
        // names get their turn.
        if (matches && binder(object, property, out)) return true;
    }
    if (BindTransform(object, property, out)) return true;
    if (property == "active") {
        Ref<GameObject> ref(&object);
        out.size = 1;
        out.get = [ref](float* o) {
            if (GameObject* g = ref.get()) *o = g->activeSelf() ? 1.0f : 0.0f;
        };
        out.set = [ref](const float* i) {
            GameObject* g = ref.get();
            // SetActive is called on a change alone, so sampling a steady curve does not switch
            // the object again on every call.
            if (g && g->activeSelf() != (*i > 0.5f)) g->SetActive(*i > 0.5f);
        };
        return true;
    }
    if (BindColor(object, property, out)) return true;
    std::string fieldError;
    if (BindField(object, property, out, fieldError)) return true;
    // Of all the steps, BindField alone explains a refusal, so its reason is added when it gave
    // one.
    error = "cannot animate \"" + std::string(property) + "\" on " + object.name +
            (fieldError.empty() ? "" : ": " + fieldError);
    return false;
}

}  // namespace engine::Animated
