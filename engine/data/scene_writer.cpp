// Writing objects back out in the scene format.
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_system.h"

namespace engine {

namespace {

// The shortest text that reads back as the same number.
std::string NumberText(double d) {
    if (std::isnan(d)) return ".nan";
    if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
    char buf[40];
    // Negative zero compares equal to 0 as well, so it loses its sign here; the whole-number
    // branch below would print it as "-0".
    if (d == 0) return "0";
    // Whole numbers get neither a point nor an exponent: 2.0 becomes "2" and 250000 stays
    // "250000". Below 1e15 a double holds whole numbers exactly, and the digits fit in buf with
    // room to spare.
    if (std::floor(d) == d && std::abs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    // A double that holds exactly a float's value needs only enough digits to name that float.
    // 0.1f widened to double is 0.10000000149..., but the first try, "0.1", gives the same float
    // through strtof and is returned. Nine significant digits are enough for any float.
    float f = static_cast<float>(d);
    if (static_cast<double>(f) == d) {
        for (int p = 1; p <= 9; ++p) {
            std::snprintf(buf, sizeof buf, "%.*g", p, d);
            if (std::strtof(buf, nullptr) == f) return buf;
        }
    }
    // 17 significant digits identify any double, at the price of longer text: the double 0.1 comes
    // out as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// An empty array counts as a scalar list too.
bool IsScalarList(const Value& v) {
    if (!v.is_array()) return false;
    for (const Value& x : v)
        if (x.is_array() || x.is_object()) return false;
    return true;
}

// Writes one value, with all it contains, at the emitter's current position. Inside a map the
// caller must have written the key first.
void Emit(YAML::Emitter& out, const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
            out << YAML::Null;
            break;
        case Value::value_t::boolean:
            out << (v.get<bool>() ? "true" : "false");
            break;
        case Value::value_t::number_integer:
            out << v.get<std::int64_t>();
            break;
        case Value::value_t::number_unsigned:
            out << v.get<std::uint64_t>();
            break;
        case Value::value_t::number_float: {
            std::string t = NumberText(v.get<double>());
            // Keep a whole float a float when read back by a human: 2 is fine for any number field.
            out << t;
            break;
        }
        case Value::value_t::string:
            // Strings are quoted even when they look plain. Without the quotes the text "12" or
            // "true" would come back from ValueReader::Scalar as a number or a bool.
            out << YAML::DoubleQuoted << v.get<std::string>();
            break;
        case Value::value_t::array:
            // Flow applies to the next group opened, so it has to come directly before BeginSeq. A
            // list such as [1, 2, 3] then stays on one line.
            if (IsScalarList(v)) out << YAML::Flow;
            out << YAML::BeginSeq;
            for (const Value& x : v)
                Emit(out, x);
            out << YAML::EndSeq;
            break;
        case Value::value_t::object: {
            // A map is flat when its values are scalars or lists of scalars. With at most four
            // entries it goes on one line, as in {position: [0, 2, 0]}; bigger or deeper maps get
            // one line per key.
            bool flat = true;
            for (auto it = v.begin(); it != v.end(); ++it)
                if (it.value().is_object() || (it.value().is_array() && !IsScalarList(it.value())))
                    flat = false;
            if (flat && v.size() <= 4) out << YAML::Flow;
            out << YAML::BeginMap;
            for (auto it = v.begin(); it != v.end(); ++it) {
                out << YAML::Key << it.key() << YAML::Value;
                Emit(out, it.value());
            }
            out << YAML::EndMap;
            break;
        }
        default:
            out << YAML::Null;
    }
}

// References to written objects become local ids; others stay world paths.
class WriteContext : public ResolveContext {
  public:
    // Filled by WriteObject while fields are collected and read by EmitObject, so an object gets
    // an id only if something refers to it.
    std::map<const GameObject*, std::string> ids;
    // Must be complete before the first call of WriteObject; an object not yet marked would be
    // written as a path instead of an id.
    std::map<const GameObject*, bool> written;
    int next = 1;

    // Turns a pointer held by a field into text that can find the object again. A component stands
    // for the object that carries it, and a null pointer becomes a null value. The template test
    // comes before the others, so a prefab template is named by its prefab and not by a path or an
    // id.
    Value WriteObject(const Object* object) override {
        const GameObject* go = dynamic_cast<const GameObject*>(object);
        if (auto* c = dynamic_cast<const Component*>(object)) go = c->gameObject();
        if (!go) return nullptr;
        if (std::string prefab = PrefabTemplateName(*go); !prefab.empty())
            return Value{{"prefab", prefab}};
        if (!written.count(go)) return go->transform().path();
        auto it = ids.find(go);
        // The first reference to an object hands out its id ("o1", then "o2"); later ones reuse
        // it.
        if (it == ids.end()) it = ids.emplace(go, "o" + std::to_string(next++)).first;
        return Value{{"ref", it->second}};
    }
};

struct WrittenComponent {
    std::string type;
    bool enabled = true;
    // Just the fields whose value differs from a newly created component's.
    Value fields = Value::object();
};

// A snapshot of one object and its subtree. The object pointer is not owned, so the scene object
// must outlive the snapshot.
struct WrittenObject {
    const GameObject* object;
    std::vector<WrittenComponent> components;
    std::vector<WrittenObject> children;
};

// Marks the object and its subtree. It must skip the same children as Collect, or a reference
// could name an id that no written object carries.
void MarkWritten(WriteContext& ctx, const GameObject& o) {
    ctx.written[&o] = true;
    for (Transform* c : o.transform().children())
        if (!c->gameObject()->isDestroyPending()) MarkWritten(ctx, *c->gameObject());
}

// Reads the components and children into a snapshot without emitting anything. Converting the
// fields calls WriteObject, which is what hands out the ids.
WrittenObject Collect(WriteContext& ctx, const GameObject& o) {
    WrittenObject w{&o, {}, {}};
    for (auto& c : o.components()) {
        if (c->isDestroyPending()) continue;
        const TypeInfo* t = c->type();
        // A type that cannot be created has no default instance to compare with, so such a
        // component is left out.
        if (!t || !t->canCreate()) continue;
        WrittenComponent wc{t->name(), c->enabled(), Value::object()};
        // A fresh instance, used just to learn the default field values and freed at the end of
        // this loop step.
        std::unique_ptr<Component> defaults = t->Create();
        for (const FieldInfo* f : t->AllFields()) {
            Value now = f->type->ToValue(f->address(static_cast<void*>(c.get())), ctx);
            Value def = f->type->ToValue(f->address(static_cast<void*>(defaults.get())), ctx);
            // The move is fine here because the comparison is already done. A field left at its
            // default is omitted and so follows any later change of that default.
            if (now != def) wc.fields[f->name] = std::move(now);
        }
        w.components.push_back(std::move(wc));
    }
    for (Transform* c : o.transform().children())
        if (!c->gameObject()->isDestroyPending())
            w.children.push_back(Collect(ctx, *c->gameObject()));
    return w;
}

bool NearlyZero(const Vector3& v) {
    return std::abs(v.x) < 1e-6f && std::abs(v.y) < 1e-6f && std::abs(v.z) < 1e-6f;
}

// Writes one object and, through recursion, its children. Settings at their default are left out.
// The ids must be final by now: one handed out later would be missing from an object already
// written.
void EmitObject(YAML::Emitter& out, WriteContext& ctx, const WrittenObject& w) {
    const GameObject& o = *w.object;
    out << YAML::BeginMap;
    out << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << o.name;
    if (auto it = ctx.ids.find(&o); it != ctx.ids.end())
        out << YAML::Key << "id" << YAML::Value << it->second;
    if (o.tag != "Untagged")
        out << YAML::Key << "tag" << YAML::Value << YAML::DoubleQuoted << o.tag;
    // The layer's name is preferred; a layer without one is written as its number.
    if (o.layer() != 0) {
        std::string name = Project().LayerName(o.layer());
        out << YAML::Key << "layer" << YAML::Value;
        if (name.empty())
            out << o.layer();
        else
            out << YAML::DoubleQuoted << name;
    }
    if (!o.activeSelf()) out << YAML::Key << "active" << YAML::Value << "false";
    const Transform& t = o.transform();
    Value transform = Value::object();
    auto vec = [](const Vector3& v) {
        // Widening float to double is exact, so NumberText can still find the short form, such as
        // 0.1.
        return Value{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
    };
    if (!NearlyZero(t.localPosition())) transform["position"] = vec(t.localPosition());
    Vector3 euler = t.localEulerAngles();
    // An angle just under a full turn is the same as no rotation: 359.99997 becomes 0, so an
    // unrotated object does not get a rotation entry through rounding.
    for (int i = 0; i < 3; ++i)
        if (std::abs(euler[i] - 360.0f) < 1e-4f) euler[i] = 0;
    if (!NearlyZero(euler)) transform["rotation"] = vec(euler);
    // The default scale is 1 on each axis, so the difference from 1 is tested.
    if (!NearlyZero(t.localScale() - Vector3(1))) transform["scale"] = vec(t.localScale());
    if (!transform.empty()) {
        out << YAML::Key << "transform" << YAML::Value;
        Emit(out, transform);
    }
    if (!w.components.empty()) {
        // The list form keeps two components of one type apart.
        out << YAML::Key << "components" << YAML::Value << YAML::BeginSeq;
        for (const WrittenComponent& c : w.components) {
            // A copy, so that "enabled" can join the fields without changing the snapshot.
            Value fields = c.fields;
            if (!c.enabled) fields["enabled"] = false;
            out << YAML::BeginMap << YAML::Key << c.type << YAML::Value;
            if (fields.empty())
                out << YAML::Null;
            else {
                out << YAML::BeginMap;
                for (auto it = fields.begin(); it != fields.end(); ++it) {
                    out << YAML::Key << it.key() << YAML::Value;
                    Emit(out, it.value());
                }
                out << YAML::EndMap;
            }
            out << YAML::EndMap;
        }
        out << YAML::EndSeq;
    }
    if (!w.children.empty()) {
        out << YAML::Key << "children" << YAML::Value << YAML::BeginSeq;
        for (const WrittenObject& c : w.children)
            EmitObject(out, ctx, c);
        out << YAML::EndSeq;
    }
    out << YAML::EndMap;
}

}  // namespace

// Works in three passes over all roots: mark, collect, emit. Marking everything first lets the
// first root refer to an object under the second by id, and collecting everything before emitting
// means an object written early already knows whether a later one refers to it. Null roots are
// skipped.
std::string WriteSceneText(const std::vector<GameObject*>& roots) {
    WriteContext ctx;
    for (GameObject* r : roots)
        if (r) MarkWritten(ctx, *r);
    std::vector<WrittenObject> collected;
    for (GameObject* r : roots)
        if (r) collected.push_back(Collect(ctx, *r));
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "objects" << YAML::Value << YAML::BeginSeq;
    for (const WrittenObject& w : collected)
        EmitObject(out, ctx, w);
    out << YAML::EndSeq << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

}  // namespace engine
