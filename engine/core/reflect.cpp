/*
 * Keeps a run-time registry of classes with their fields, methods and static members, and uses it
 * to read, write, copy and call them by name. A field carries a ValueType that turns raw memory
 * into a Value and back; lists and records pass the work on to the types of their elements and
 * fields. References and assets go through a ResolveContext, which maps paths and handles to
 * objects and loads assets through a cache. GetField, SetField, CallMethod and the like find the
 * name in a TypeInfo first, then report failure by returning false with an error text. Classes
 * must be registered before data that names them is read.
 */
#include "engine/core/reflect.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// ---- Registry ----

TypeRegistry& TypeRegistry::Instance() {
    // A function-local static is built on first use, so code that registers types during static
    // initialisation finds a working registry whatever order the source files are initialised in.
    static TypeRegistry registry;
    return registry;
}

// The C++ type is the identity here: a type that is already known gets its existing TypeInfo back
// and the name passed in is ignored. Repeated registration therefore adds no second entry to
// order_.
TypeInfo& TypeRegistry::GetOrAdd(std::string name, std::type_index cpp) {
    if (auto it = byType_.find(cpp); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>(name, cpp);
    // The plain pointer is taken before the move empties info. byName_ owns the TypeInfo, while
    // byType_ and order_ only point at it, so removing an entry from byName_ alone would leave the
    // other two dangling.
    TypeInfo* raw = info.get();
    byName_[name] = std::move(info);
    byType_.emplace(cpp, raw);
    order_.push_back(raw);
    return *raw;
}

// Gives null for an unknown name, and callers such as SplitQualified turn that into an error text.
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index cpp) const {
    auto it = byType_.find(cpp);
    return it == byType_.end() ? nullptr : it->second;
}

void TypeRegistry::AddEnum(std::type_index cpp, std::unique_ptr<ValueType> type) {
    // Fields already point at the first declaration; a repeated one must not free it.
    enums_.try_emplace(cpp, std::move(type));
}
const ValueType* TypeRegistry::FindEnum(std::type_index cpp) const {
    auto it = enums_.find(cpp);
    return it == enums_.end() ? nullptr : it->second.get();
}
// The first declaration wins, as with enums. RecordTypeOrNull hands out plain pointers to these
// objects, so a stored one must stay in place for as long as fields use it.
void TypeRegistry::AddRecordType(std::type_index cpp, std::unique_ptr<ValueType> type) {
    records_.try_emplace(cpp, std::move(type));
}
const ValueType* TypeRegistry::FindRecordType(std::type_index cpp) const {
    auto it = records_.find(cpp);
    return it == records_.end() ? nullptr : it->second.get();
}
// Unlike enums and records, a second registration replaces the first. AssetType reads the kind
// name only when it first builds the type for an asset class, so a name changed after that does
// not show up in it.
void TypeRegistry::AddAssetLoader(std::type_index cpp, std::string kindName, AssetLoader loader) {
    loaders_[cpp] = {std::move(kindName), std::move(loader)};
}
const TypeRegistry::AssetLoader* TypeRegistry::FindAssetLoader(std::type_index cpp) const {
    auto it = loaders_.find(cpp);
    return it == loaders_.end() ? nullptr : &it->second.second;
}
// Falls back to the general word "Asset" when no loader is registered, so an asset field can be
// described even though loading it would fail.
std::string TypeRegistry::AssetKindName(std::type_index cpp) const {
    auto it = loaders_.find(cpp);
    return it == loaders_.end() ? std::string("Asset") : it->second.first;
}

// Compares addresses, not names, which works because GetOrAdd keeps one TypeInfo for a C++ type. A
// type counts as its own ancestor, so CopyComponent accepts two components of the same class.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

// Walks from this class up to the root and then reads the chain backwards, so base class fields
// come first. For Behaviour the chain is Behaviour, Component, and the fields of Component are
// listed before those of Behaviour.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base_)
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields_)
            out.push_back(&f);
    return out;
}

// Searches from the most derived class upwards, so a field in a derived class hides one of the
// same name in a base. The pointer refers into the TypeInfo's own list and is not the caller's to
// free.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

// Matches on the name alone, without regard to the number of arguments. Callers check arity or
// isStatic themselves on the method returned.
const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const MethodInfo& m : t->methods_)
            if (m.name == name) return &m;
    return nullptr;
}

const StaticFieldInfo* TypeInfo::FindStaticField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const StaticFieldInfo& f : t->staticFields_)
            if (f.name == name) return &f;
    return nullptr;
}

// Both pointers must refer to objects that have all the fields of this type. The const_cast is
// there because address takes a plain void pointer; the source is only handed on to Copy as its
// const side.
void TypeInfo::CopyFields(void* dst, const void* src) const {
    for (const FieldInfo* f : AllFields())
        f->type->Copy(f->address(dst), f->address(const_cast<void*>(src)));
}

// ---- Resolving ----

Value HandleValue(const Object* object) {
    // A handle pins down one exact object by slot and generation: slot 5 with generation 2 becomes
    // {"$handle": [5, 2]}. ResolveObject reads the same form back.
    if (!object) return nullptr;
    return Value{{"$handle", {object->id().slot, object->id().generation}}};
}

Value MessageArgToValue(const MessageArg& arg) {
    return std::visit(
        [](const auto& a) -> Value {
            using A = std::decay_t<decltype(a)>;
            // An empty argument becomes null. Objects have to be picked out before the last
            // branch, because a pointer needs to travel as a handle; the remaining alternatives
            // convert to a Value directly.
            if constexpr (std::is_same_v<A, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<A, Object*>)
                return HandleValue(a);
            else
                return Value(a);
        },
        arg);
}

// Takes a handle or a path string. Null is handled by ReferenceValueType::FromValue before it gets
// here and would end in the last error below. On failure the result is null and error says why.
Object* ResolveContext::ResolveObject(const Value& value, std::string& error) {
    if (value.is_object() && value.contains("$handle")) {
        const Value& h = value["$handle"];
        // The unsigned test also turns away negative and fractional entries, so get<std::uint32_t>
        // is not applied to them.
        if (h.is_array() && h.size() == 2 && h[0].is_number_unsigned() &&
            h[1].is_number_unsigned()) {
            Object* o = Object::FromId({h[0].get<std::uint32_t>(), h[1].get<std::uint32_t>()});
            if (!o) error = "the referenced object no longer exists";
            return o;
        }
        error = "a handle is [slot, generation]";
        return nullptr;
    }
    if (value.is_string()) {
        // A path means something only inside a world, so this is checked before World::Current is
        // asked for one. Handles need no such check because they are looked up by id.
        if (!World::HasCurrent()) {
            error = "no world to find \"" + value.get<std::string>() + "\" in";
            return nullptr;
        }
        GameObject* o = World::Current().FindIncludingInactive(value.get<std::string>());
        if (!o) error = "no object at path \"" + value.get<std::string>() + "\"";
        return o;
    }
    error = "a reference is a path string or null";
    return nullptr;
}

std::shared_ptr<void> ResolveContext::LoadAsset(const std::type_index& type,
                                                const std::string& path, std::string& error) {
    return LoadAssetUntyped(type, path, error);
}

// Written as a path rather than a handle. For a component the path names only its game object, so
// reading it back relies on ReferenceValueType::Accept to pick a fitting component there.
Value ResolveContext::WriteObject(const Object* object) {
    if (!object) return nullptr;
    if (auto* go = dynamic_cast<const GameObject*>(object)) return go->transform().path();
    if (auto* c = dynamic_cast<const Component*>(object))
        return c->gameObject()->transform().path();
    return nullptr;
}

ResolveContext& DefaultResolveContext() {
    static ResolveContext ctx;
    return ctx;
}

// ---- Assets ----

namespace {
// The key holds the type as well as the path, so one file loaded as two kinds of asset gives two
// entries. This matters because the stored pointer is untyped and must not be handed out as the
// wrong kind.
std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& AssetCache() {
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    return cache;
}
}  // namespace

// Looks in the cache, then for a loader, and stores only a successful result. A failed load is
// therefore tried again on the next request, for example after the file has been put in place.
std::shared_ptr<void> LoadAssetUntyped(const std::type_index& type, const std::string& path,
                                       std::string& error) {
    auto key = std::make_pair(type, path);
    auto& cache = AssetCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const auto* loader = Types().FindAssetLoader(type);
    if (!loader) {
        error = "no loader for assets of this kind (" + path + ")";
        return nullptr;
    }
    auto p = (*loader)(path, error);
    // The loader may leave its own explanation in error, which is kept; the general text is used
    // only when it left none.
    if (p)
        cache[key] = p;
    else if (error.empty())
        error = "cannot load \"" + path + "\"";
    return p;
}

void ClearAssetCache() {
    // Drops the cache's share of each asset. Fields that hold a shared_ptr keep theirs alive,
    // while the next load by path runs the loader again.
    AssetCache().clear();
}

namespace {
bool gVerifyAssetContents = false;
}
bool VerifyAssetContents() {
    return gVerifyAssetContents;
}
void SetVerifyAssetContents(bool on) {
    gVerifyAssetContents = on;
}

// ---- Built-in value types ----

namespace detail {
namespace {

// Supplies the last words of messages such as "expected a bool, not a list". The default case
// covers signed and unsigned integers, which are separate kinds in the JSON library.
std::string KindOf(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return "a bool";
        case Value::value_t::string:
            return "a string";
        case Value::value_t::array:
            return "a list";
        case Value::value_t::object:
            return "a map";
        case Value::value_t::number_float:
            return "a number";
        default:
            return "a whole number";
    }
}

bool ReadFloat(const Value& v, double& out) {
    // Integers pass as well as floats, so 1 and 1.0 are both good for a float field. A boolean is
    // not a number here and is refused.
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
}

// Reads n floats from [a, b, ...] or {names[0]: a, ...}.
bool ReadFloats(const Value& v, int n, const char* const* names, float* out, std::string& error,
                const char* what) {
    // A list must have exactly n entries. Entries are written to out as they are read, so a bad
    // third one leaves the first two changed; callers pass a local array and drop it on failure.
    if (v.is_array() && static_cast<int>(v.size()) == n) {
        for (int i = 0; i < n; ++i) {
            double d;
            if (!ReadFloat(v[i], d)) {
                error = std::string(what) + " needs numbers";
                return false;
            }
            out[i] = static_cast<float>(d);
        }
        return true;
    }
    if (v.is_object()) {
        // Names missing from the map keep the value out had on entry: (1, 2, 3) with {"y": 5}
        // gives (1, 5, 3). The scratch array has room for four, so n must not exceed 4.
        float tmp[4] = {0, 0, 0, 0};
        for (int i = 0; i < n; ++i)
            tmp[i] = out[i];
        for (auto it = v.begin(); it != v.end(); ++it) {
            int idx = -1;
            for (int i = 0; i < n; ++i)
                if (it.key() == names[i]) idx = i;
            double d;
            // An unknown key is an error rather than being skipped, so a misspelt component name
            // is reported instead of quietly having no effect.
            if (idx < 0 || !ReadFloat(it.value(), d)) {
                error = std::string(what) + " has no number \"" + it.key() + "\"";
                return false;
            }
            tmp[idx] = static_cast<float>(d);
        }
        for (int i = 0; i < n; ++i)
            out[i] = tmp[i];
        return true;
    }
    error = std::string(what) + " is a list of " + std::to_string(n) + " numbers, not " + KindOf(v);
    return false;
}

// Adapts a pair of plain conversion functions to the ValueType interface, for types that need no
// ResolveContext. The lambdas passed in must not capture anything, since they are stored as
// function pointers.
template <class T, ValueType::Kind K>
class SimpleType : public ValueType {
  public:
    using ToFn = Value (*)(const T&);
    using FromFn = bool (*)(T&, const Value&, std::string&);
    SimpleType(const char* name, ToFn to, FromFn from) : ValueType(K, name), to_(to), from_(from) {}
    Value ToValue(const void* p, ResolveContext&) const override {
        return to_(*static_cast<const T*>(p));
    }
    bool FromValue(void* p, const Value& v, ResolveContext&, std::string& error) const override {
        // Conversion works on a copy, so a refused value leaves the field as it was. The copy
        // starts from the current value because some converters accept a map that names only some
        // of the components.
        T tmp = *static_cast<T*>(p);
        if (!from_(tmp, v, error)) return false;
        *static_cast<T*>(p) = tmp;
        return true;
    }
    void Copy(void* dst, const void* src) const override {
        *static_cast<T*>(dst) = *static_cast<const T*>(src);
    }

  private:
    ToFn to_;
    FromFn from_;
};

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRect[] = {"x", "y", "width", "height"};

// Accepts "#RRGGBB" and "#RRGGBBAA". The loop runs (7 - 1) / 2 = 3 times for the short form, so
// alpha stays at 255: "#FF8000" gives 255, 128, 0, 255. The colour is assigned only after every
// check has passed.
bool ParseHexColor(const std::string& s, Color& c) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        unsigned x;
        if (std::sscanf(s.c_str() + 1 + i * 2, "%2x", &x) != 1) return false;
        v[i] = x;
    }
    // The scan alone is not strict enough: "%2x" reads "1g" as 1 and reports success. Checking
    // each character after the '#' refuses such strings.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    c = Color::Bytes(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                     static_cast<int>(v[3]));
    return true;
}

}  // namespace

const ValueType& BoolType() {
    static SimpleType<bool, ValueType::Kind::Bool> t(
        "bool", [](const bool& b) { return Value(b); },
        [](bool& out, const Value& v, std::string& e) {
            if (!v.is_boolean()) {
                e = "expected true or false, not " + KindOf(v);
                return false;
            }
            out = v.get<bool>();
            return true;
        });
    return t;
}

const ValueType& IntType() {
    // The static local is made once and returned by reference on every call, so fields can hold on
    // to its address. The other built-in types here work the same way.
    static SimpleType<int, ValueType::Kind::Int> t(
        "int", [](const int& i) { return Value(i); },
        [](int& out, const Value& v, std::string& e) {
            if (v.is_number_integer()) {
                auto x = v.get<std::int64_t>();
                // The value is read as 64 bits first so that 3000000000 can be seen to be too
                // large and refused, instead of being cut down to fit an int.
                if (x < INT32_MIN || x > INT32_MAX) {
                    e = "whole number out of range";
                    return false;
                }
                out = static_cast<int>(x);
                return true;
            }
            if (v.is_number_float()) {
                double d = v.get<double>();
                // A float passes only if it has no fraction: 3.0 gives 3 and 3.5 is refused. NaN
                // fails the equality and infinity fails the bound, so the cast below stays within
                // range.
                if (std::floor(d) == d && std::abs(d) < 2147483648.0) {
                    out = static_cast<int>(d);
                    return true;
                }
            }
            e = "expected a whole number, not " + KindOf(v);
            return false;
        });
    return t;
}

const ValueType& FloatType() {
    static SimpleType<float, ValueType::Kind::Float> t(
        "float", [](const float& f) { return Value(static_cast<double>(f)); },
        [](float& out, const Value& v, std::string& e) {
            double d;
            if (!ReadFloat(v, d)) {
                e = "expected a number, not " + KindOf(v);
                return false;
            }
            out = static_cast<float>(d);
            return true;
        });
    return t;
}

const ValueType& DoubleType() {
    static SimpleType<double, ValueType::Kind::Float> t(
        "double", [](const double& f) { return Value(f); },
        [](double& out, const Value& v, std::string& e) {
            if (!ReadFloat(v, out)) {
                e = "expected a number, not " + KindOf(v);
                return false;
            }
            return true;
        });
    return t;
}

const ValueType& StringType() {
    static SimpleType<std::string, ValueType::Kind::String> t(
        "string", [](const std::string& s) { return Value(s); },
        [](std::string& out, const Value& v, std::string& e) {
            if (!v.is_string()) {
                e = "expected a string, not " + KindOf(v);
                return false;
            }
            out = v.get<std::string>();
            return true;
        });
    return t;
}

// Defines one function for a vector of N components, written as a list of numbers. The array f is
// filled with the current components before reading, because ReadFloats keeps those that a map
// leaves out. N can be at most 4, the size of f and of kXYZW.
#define ENGINE_VECTOR_TYPE(Fn, T, N, NAME)                               \
    const ValueType& Fn() {                                              \
        static SimpleType<T, ValueType::Kind::NAME> t(                   \
            #NAME,                                                       \
            [](const T& x) {                                             \
                Value a = Value::array();                                \
                for (int i = 0; i < N; ++i)                              \
                    a.push_back(static_cast<double>(x[i]));              \
                return a;                                                \
            },                                                           \
            [](T& out, const Value& v, std::string& e) {                 \
                float f[4];                                              \
                for (int i = 0; i < N; ++i)                              \
                    f[i] = out[i];                                       \
                if (!ReadFloats(v, N, kXYZW, f, e, #NAME)) return false; \
                for (int i = 0; i < N; ++i)                              \
                    out[i] = f[i];                                       \
                return true;                                             \
            });                                                          \
        return t;                                                        \
    }
ENGINE_VECTOR_TYPE(Vector2Type, Vector2, 2, Vector2)
ENGINE_VECTOR_TYPE(Vector3Type, Vector3, 3, Vector3)
ENGINE_VECTOR_TYPE(Vector4Type, Vector4, 4, Vector4)
#undef ENGINE_VECTOR_TYPE

const ValueType& QuaternionType() {
    // Written and read as Euler angles in degrees, the way designers think of rotations.
    static SimpleType<Quaternion, ValueType::Kind::Quaternion> t(
        "Quaternion",
        [](const Quaternion& q) {
            Vector3 e = QuaternionToEuler(q);
            return Value{e.x, e.y, e.z};
        },
        [](Quaternion& out, const Value& v, std::string& e) {
            // Starts from zero angles, not from the current rotation, so {"y": 90} means (0, 90,
            // 0) whatever was there before. This differs from the vector types, where an omitted
            // component keeps its value.
            float f[3] = {0, 0, 0};
            if (!ReadFloats(v, 3, kXYZW, f, e, "Rotation (Euler angles)")) return false;
            out = EulerToQuaternion({f[0], f[1], f[2]});
            return true;
        });
    return t;
}

const ValueType& ColorType() {
    static SimpleType<Color, ValueType::Kind::Color> t(
        "Color",
        [](const Color& c) {
            return Value{c.r, c.g, c.b, c.a};
        },
        [](Color& out, const Value& v, std::string& e) {
            if (v.is_string()) {
                if (ParseHexColor(v.get<std::string>(), out)) return true;
                e = "a colour string is \"#RRGGBB\" or \"#RRGGBBAA\"";
                return false;
            }
            // Alpha starts at 1 rather than at the current alpha, so a map without "a" gives an
            // opaque colour while omitted r, g or b keep their values. A list of three numbers is
            // opaque too.
            float f[4] = {out.r, out.g, out.b, 1};
            if (v.is_array() && v.size() == 3) {
                if (!ReadFloats(v, 3, kRGBA, f, e, "Color")) return false;
                f[3] = 1;
            } else if (!ReadFloats(v, 4, kRGBA, f, e, "Color")) {
                return false;
            }
            out = {f[0], f[1], f[2], f[3]};
            return true;
        });
    return t;
}

const ValueType& RectType() {
    static SimpleType<Rect, ValueType::Kind::Rect> t(
        "Rect",
        [](const Rect& r) {
            return Value{r.x, r.y, r.width, r.height};
        },
        [](Rect& out, const Value& v, std::string& e) {
            float f[4] = {out.x, out.y, out.width, out.height};
            if (!ReadFloats(v, 4, kRect, f, e, "Rect")) return false;
            out = {f[0], f[1], f[2], f[3]};
            return true;
        });
    return t;
}

namespace {
// Stands in for enums whose names were not declared, so their values are read and written as plain
// numbers. The C++ type is unknown here, and the size alone decides how the memory is accessed.
class RawEnumType : public ValueType {
  public:
    explicit RawEnumType(std::size_t size) : ValueType(Kind::Enum, "enum"), size_(size) {}
    Value ToValue(const void* p, ResolveContext&) const override { return Load(p); }
    bool FromValue(void* p, const Value& v, ResolveContext&, std::string& error) const override {
        if (!v.is_number_integer()) {
            error = "expected the enum's number, not " + KindOf(v);
            return false;
        }
        Store(p, v.get<int>());
        return true;
    }
    void Copy(void* dst, const void* src) const override { std::memcpy(dst, src, size_); }

  private:
    int Load(const void* p) const {
        if (size_ == 1) return *static_cast<const std::int8_t*>(p);
        if (size_ == 2) return *static_cast<const std::int16_t*>(p);
        return *static_cast<const std::int32_t*>(p);
    }
    void Store(void* p, int v) const {
        if (size_ == 1)
            *static_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v);
        else if (size_ == 2)
            *static_cast<std::int16_t*>(p) = static_cast<std::int16_t>(v);
        else
            *static_cast<std::int32_t*>(p) = v;
    }
    std::size_t size_;
};

class ReferenceValueType : public ValueType {
  public:
    ReferenceValueType(std::string name, bool isComponent, std::function<bool(Object*)> accepts)
        : ValueType(Kind::Reference, std::move(name)),
          isComponent_(isComponent),
          accepts_(std::move(accepts)) {}

    // Every Ref<T> has the same layout: one ObjectId.
    static ObjectId& IdOf(void* p) { return *static_cast<ObjectId*>(p); }
    static const ObjectId& IdOf(const void* p) { return *static_cast<const ObjectId*>(p); }

    Value ToValue(const void* p, ResolveContext& ctx) const override {
        // The id is looked up first, so a reference to an object that no longer exists is written
        // as null, just like an empty reference.
        return ctx.WriteObject(Object::FromId(IdOf(p)));
    }
    bool FromValue(void* p, const Value& v, ResolveContext& ctx,
                   std::string& error) const override {
        if (v.is_null()) {
            IdOf(p) = {};
            return true;
        }
        Object* o = ctx.ResolveObject(v, error);
        if (!o) return false;
        // What gets stored is the id of the accepted target, which need not be the object that was
        // found: a path yields a game object, but a component reference stores the id of one of
        // its components. The field is left alone if nothing fits.
        Object* target = Accept(o);
        if (!target) {
            error = "the object found is not a " + name();
            return false;
        }
        IdOf(p) = target->id();
        return true;
    }
    void Copy(void* dst, const void* src) const override { IdOf(dst) = IdOf(src); }
    // Used to redirect a reference through a caller's mapping. An id that no longer resolves is
    // left as it is, and a mapping result of null clears the reference.
    void RemapReferences(void* p, const std::function<Object*(Object*)>& map) const override {
        Object* o = Object::FromId(IdOf(p));
        if (!o) return;
        Object* m = map(o);
        IdOf(p) = m ? m->id() : ObjectId{};
    }

    // The object itself, or for a component reference the first fitting component of a
    // game object that was named.
    Object* Accept(Object* o) const {
        if (accepts_(o)) return o;
        if (isComponent_)
            if (auto* go = dynamic_cast<GameObject*>(o))
                for (auto& c : go->components())
                    if (accepts_(c.get())) return c.get();
        // The opposite case, which a handle can bring about: a component was given where a game
        // object is wanted, so its owner is offered instead.
        if (!isComponent_)
            if (auto* c = dynamic_cast<Component*>(o))
                if (accepts_(c->gameObject())) return c->gameObject();
        return nullptr;
    }

  private:
    bool isComponent_;
    std::function<bool(Object*)> accepts_;
};

class AssetValueType : public ValueType {
  public:
    AssetValueType(std::string name, std::type_index type)
        : ValueType(Kind::Asset, std::move(name)), type_(type) {}
    // Every Asset<T> has the same layout: shared_ptr<T> then the path.
    struct Layout {
        std::shared_ptr<void> ptr;
        std::string path;
    };
    Value ToValue(const void* p, ResolveContext&) const override {
        const auto* a = static_cast<const Layout*>(p);
        // The pointer decides, not the path: with no asset loaded the field is written as null
        // even if a path is still stored.
        if (!a->ptr) return nullptr;
        return a->path;
    }
    bool FromValue(void* p, const Value& v, ResolveContext& ctx,
                   std::string& error) const override {
        auto* a = static_cast<Layout*>(p);
        if (v.is_null()) {
            a->ptr.reset();
            a->path.clear();
            return true;
        }
        if (!v.is_string()) {
            error = "an asset is a path string under assets/, not " + KindOf(v);
            return false;
        }
        // Loads before touching the field, so a missing or broken file leaves the old asset and
        // its path in place. Pointer and path are then set together, since ToValue writes the path
        // on behalf of the pointer.
        auto loaded = ctx.LoadAsset(type_, v.get<std::string>(), error);
        if (!loaded) return false;
        a->ptr = std::move(loaded);
        a->path = v.get<std::string>();
        return true;
    }
    void Copy(void* dst, const void* src) const override {
        *static_cast<Layout*>(dst) = *static_cast<const Layout*>(src);
    }

  private:
    std::type_index type_;
};
// IdOf and Layout view Ref<T> and Asset<T> memory through another type. These checks catch a
// change in size only; a change in the order of the members has to be carried over to Layout by
// hand.
static_assert(sizeof(AssetValueType::Layout) == sizeof(Asset<int>));
static_assert(sizeof(ObjectId) == sizeof(Ref<Object>));
}  // namespace

const ValueType& OperationNameType() {
    static SimpleType<std::string, ValueType::Kind::String> t(
        "operation", [](const std::string& s) { return Value(s); },
        [](std::string& out, const Value& v, std::string& e) {
            if (!v.is_string()) {
                e = "expected an operation name, not " + KindOf(v);
                return false;
            }
            // An empty name passes, and CallOperation and CallByName return at once for one. Other
            // names are checked against the classes registered at this moment, so those classes
            // must be registered before the data is read.
            const std::string& name = v.get_ref<const std::string&>();
            // A misspelt callback would otherwise fail silently when it is finally called.
            if (!name.empty() && !IsDeclaredOperation(name)) {
                e = "no class declares an operation \"" + name + "\"";
                return false;
            }
            out = name;
            return true;
        });
    return t;
}

const ValueType& UnregisteredEnumType(std::type_index cpp, std::size_t size) {
    // The map holds unique_ptr, so the types stay where they are as more are added and the
    // returned references remain valid. The size given on the first request for an enum is the one
    // that counts.
    static std::map<std::type_index, std::unique_ptr<RawEnumType>> types;
    auto& t = types[cpp];
    if (!t) t = std::make_unique<RawEnumType>(size);
    return *t;
}

const ValueType& ReferenceType(std::type_index target, bool isComponent,
                               std::function<bool(Object*)> accepts) {
    static std::map<std::type_index, std::unique_ptr<ReferenceValueType>> types;
    auto& t = types[target];
    // Only the first request for a target type builds anything; isComponent and accepts from later
    // calls are ignored, so they must agree. The name is fixed then too: a class not registered by
    // that time is called "reference" in error messages.
    if (!t) {
        std::string name = "reference";
        if (target == std::type_index(typeid(GameObject)))
            name = "GameObject";
        else if (const TypeInfo* info = Types().Find(target))
            name = info->name();
        t = std::make_unique<ReferenceValueType>(name, isComponent, std::move(accepts));
    }
    return *t;
}

const ValueType& AssetType(std::type_index assetType) {
    static std::map<std::type_index, std::unique_ptr<AssetValueType>> types;
    auto& t = types[assetType];
    if (!t) t = std::make_unique<AssetValueType>(Types().AssetKindName(assetType), assetType);
    return *t;
}

const ValueType* RecordTypeOrNull(std::type_index cpp) {
    return Types().FindRecordType(cpp);
}

// Ends the program instead of returning an error, because a field whose record type is unknown has
// no ValueType to work with. The remedy is to declare the Record<> before the class that uses it.
void MissingRecord(const char* cppName) {
    std::fprintf(stderr, "reflection: record type %s used as a field before Record<> declared it\n",
                 cppName);
    std::abort();
}

Value ListValueType::ToValue(const void* p, ResolveContext& ctx) const {
    Value a = Value::array();
    std::size_t n = size_(p);
    for (std::size_t i = 0; i < n; ++i)
        a.push_back(element_.ToValue(at_(const_cast<void*>(p), i), ctx));
    return a;
}

bool ListValueType::FromValue(void* p, const Value& v, ResolveContext& ctx,
                              std::string& error) const {
    if (!v.is_array()) {
        error = "expected a list, not " + KindOf(v);
        return false;
    }
    // Fewer items than the fixed size are allowed. Two values read into an array of four set items
    // 0 and 1 and leave 2 and 3 as they were.
    if (fixed_ && v.size() > fixedSize_) {
        error = "at most " + std::to_string(fixedSize_) + " items";
        return false;
    }
    // Convert into a scratch copy so that a bad item leaves the field unchanged.
    std::size_t old = size_(p);
    // The old items are kept as Values while the new ones are converted in place. For an int list
    // [1, 2, 3] given [4, "x"], the list shrinks to two, item 0 becomes 4 and item 1 fails; then
    // the size goes back to three, the old values are read in again, and the error starts with
    // "item 1: ".
    std::vector<Value> backup;
    for (std::size_t i = 0; i < old; ++i)
        backup.push_back(element_.ToValue(at_(p, i), ctx));
    if (!fixed_) resize_(p, v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!element_.FromValue(at_(p, i), v[i], ctx, error)) {
            error = "item " + std::to_string(i) + ": " + error;
            if (!fixed_) resize_(p, old);
            std::string ignored;
            for (std::size_t j = 0; j < old && j < backup.size(); ++j)
                element_.FromValue(at_(p, j), backup[j], ctx, ignored);
            return false;
        }
    }
    return true;
}

void ListValueType::Copy(void* dst, const void* src) const {
    std::size_t n = size_(src);
    // The destination is resized first so that the slots written below exist. A fixed array cannot
    // change size and has its items copied one for one.
    if (!fixed_) resize_(dst, n);
    for (std::size_t i = 0; i < n; ++i)
        element_.Copy(at_(dst, i), at_(const_cast<void*>(src), i));
}

void ListValueType::RemapReferences(void* p, const std::function<Object*(Object*)>& map) const {
    std::size_t n = size_(p);
    for (std::size_t i = 0; i < n; ++i)
        element_.RemapReferences(at_(p, i), map);
}

Value RecordValueType::ToValue(const void* p, ResolveContext& ctx) const {
    Value o = Value::object();
    // Base fields come first, so where a derived class repeats a name its value overwrites the
    // base's entry in the map. That agrees with FindField, which finds the derived one when the
    // map is read.
    for (const FieldInfo* f : info_.AllFields())
        o[f->name] = f->type->ToValue(f->address(const_cast<void*>(p)), ctx);
    return o;
}

bool RecordValueType::FromValue(void* p, const Value& v, ResolveContext& ctx,
                                std::string& error) const {
    if (!v.is_object()) {
        error = "expected a map of " + name() + " fields, not " + KindOf(v);
        return false;
    }
    // Goes through the keys of the map, not the fields of the record, so fields the map leaves out
    // keep their values and an unknown key is an error.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldInfo* f = info_.FindField(it.key());
        if (!f) {
            error = name() + " has no field \"" + it.key() + "\"";
            return false;
        }
        if (!f->type->FromValue(f->address(p), it.value(), ctx, error)) {
            // Each level puts its own key in front, so a nested failure reads like a path, for
            // example "size: x: expected a number, not a string".
            error = it.key() + ": " + error;
            return false;
        }
    }
    return true;
}

void RecordValueType::RemapReferences(void* p, const std::function<Object*(Object*)>& map) const {
    for (const FieldInfo* f : info_.AllFields())
        f->type->RemapReferences(f->address(p), map);
}

Value EnumValueTypeBase::ToValue(const void* p, ResolveContext&) const {
    int v = Load(p);
    // When several names share a number, the first in the list is written. A number without a name
    // is written as it is, and FromValue takes numbers as well, so such a value can still be read
    // back.
    for (auto& [n, x] : names_)
        if (x == v) return n;
    return v;
}

bool EnumValueTypeBase::FromValue(void* p, const Value& v, ResolveContext&,
                                  std::string& error) const {
    if (v.is_string()) {
        for (auto& [n, x] : names_)
            if (n == v.get<std::string>()) {
                Store(p, x);
                return true;
            }
        error = "\"" + v.get<std::string>() + "\" is not a " + name();
        return false;
    }
    if (v.is_number_integer()) {
        Store(p, v.get<int>());
        return true;
    }
    error = "expected a " + name() + " name or number, not " + KindOf(v);
    return false;
}

}  // namespace detail

// ---- Access by name ----

namespace {
const TypeInfo* TypeOrError(const Component& c, std::string& error) {
    const TypeInfo* t = c.type();
    if (!t) error = "component type is not registered";
    return t;
}

bool SplitQualified(std::string_view q, const TypeInfo*& type, std::string& member,
                    std::string& error) {
    // Splits at the last dot, so a class name may contain dots itself: "A.B.c" is member c of
    // class "A.B".
    size_t dot = q.rfind('.');
    if (dot == std::string_view::npos) {
        error = "expected Class.member, got \"" + std::string(q) + "\"";
        return false;
    }
    type = Types().Find(q.substr(0, dot));
    if (!type) {
        error = "no class \"" + std::string(q.substr(0, dot)) + "\"";
        return false;
    }
    member = std::string(q.substr(dot + 1));
    return true;
}
}  // namespace

bool GetField(Component& c, std::string_view field, Value& out, std::string& error,
              ResolveContext& ctx) {
    const TypeInfo* t = TypeOrError(c, error);
    if (!t) return false;
    // "enabled" is not looked up as a field; it is answered ahead of FindField and so hides any
    // registered field of that name. The component still needs a registered type, as that is
    // checked first.
    if (field == "enabled") {
        out = c.enabled();
        return true;
    }
    const FieldInfo* f = t->FindField(field);
    if (!f) {
        error = t->name() + " has no field \"" + std::string(field) + "\"";
        return false;
    }
    // The void pointer is made from a Component pointer, here and wherever a component is passed
    // on in this way. An accessor has to cast it back to Component first, because a derived class
    // may sit at a different address.
    out = f->type->ToValue(f->address(static_cast<void*>(&c)), ctx);
    return true;
}

bool SetField(Component& c, std::string_view field, const Value& v, std::string& error,
              ResolveContext& ctx) {
    const TypeInfo* t = TypeOrError(c, error);
    if (!t) return false;
    if (field == "enabled") {
        if (!v.is_boolean()) {
            error = "enabled: expected true or false";
            return false;
        }
        // Goes through the setter rather than writing a flag, so that whatever SetEnabled does on
        // a change also happens when the value is set by name.
        c.SetEnabled(v.get<bool>());
        return true;
    }
    const FieldInfo* f = t->FindField(field);
    if (!f) {
        error = t->name() + " has no field \"" + std::string(field) + "\"";
        return false;
    }
    if (!f->type->FromValue(f->address(static_cast<void*>(&c)), v, ctx, error)) {
        // Prefixes class and field, giving for example "Door.speed: expected a number, not a
        // string". The name is that of the component's own class, even if a base class declares
        // the field.
        error = t->name() + "." + f->name + ": " + error;
        return false;
    }
    return true;
}

bool GetStatic(std::string_view qualified, Value& out, std::string& error, ResolveContext& ctx) {
    const TypeInfo* t;
    std::string member;
    if (!SplitQualified(qualified, t, member, error)) return false;
    const StaticFieldInfo* f = t->FindStaticField(member);
    if (!f) {
        error = t->name() + " has no static field \"" + member + "\"";
        return false;
    }
    // A static field has one fixed address, so no object is needed, unlike the member fields above
    // where the address is worked out from the component.
    out = f->type->ToValue(f->address, ctx);
    return true;
}

bool SetStatic(std::string_view qualified, const Value& v, std::string& error,
               ResolveContext& ctx) {
    const TypeInfo* t;
    std::string member;
    if (!SplitQualified(qualified, t, member, error)) return false;
    const StaticFieldInfo* f = t->FindStaticField(member);
    if (!f) {
        error = t->name() + " has no static field \"" + member + "\"";
        return false;
    }
    if (!f->type->FromValue(f->address, v, ctx, error)) {
        error = std::string(qualified) + ": " + error;
        return false;
    }
    return true;
}

// ---- Calls by name ----

int CallOperation(GameObject& object, std::string_view name, const Value& argument) {
    if (name.empty() || object.isDestroyPending()) return 0;
    // Copy the list: a receiver may add or destroy components.
    std::vector<Ref<Component>> receivers;
    for (auto& c : object.components())
        receivers.emplace_back(c.get());
    int received = 0;
    for (auto& r : receivers) {
        Component* c = r.get();
        // Each component is looked up again just before its turn, because an earlier receiver may
        // have destroyed it. One that is gone or going is passed over and not counted.
        if (!c || c->isDestroyPending()) continue;
        const TypeInfo* t = c->type();
        const MethodInfo* m = t ? t->FindMethod(name) : nullptr;
        if (!m || m->arity > 1) continue;
        // Counted before the call, so the result says how many components have the operation, not
        // how many ran it successfully. A refused argument is logged below and is not reported as
        // an unanswered call.
        ++received;
        std::vector<Value> args;
        // An operation without parameters still answers and the argument is dropped, so a sender
        // need not know whether its receiver wants the value.
        if (m->arity == 1) args.push_back(argument);
        Value result;
        std::string error;
        bool ok = true;
        auto call = [&] {
            World::SafeCall(*c, m->name.c_str(), [&] {
                ok = m->invoke(m->isStatic ? nullptr : static_cast<void*>(c), args,
                               DefaultResolveContext(), result, error);
            });
        };
        call();
        // A number may feed an operation that counts in whole numbers; arguments are
        // converted before the call, so a refused one has not run yet.
        if (!ok && args.size() == 1 && args[0].is_number_float()) {
            // Whole floats such as 3.0 already convert to int, so for int parameters this matters
            // for fractions: 2.6 becomes 3, and halves round away from zero, so 2.5 becomes 3 and
            // -2.5 becomes -3. The error is cleared so that only the second attempt is reported.
            args[0] = static_cast<int>(std::lround(args[0].get<double>()));
            error.clear();
            ok = true;
            call();
        }
        if (!ok) Log::Error(Str(t->name(), ".", m->name, " on ", object.name, ": ", error));
    }
    return received;
}

namespace {
std::mutex unansweredMutex;
std::set<std::pair<std::string, std::string>> unansweredLogged;
}  // namespace

void ReportUnansweredCall(std::string_view name, std::string_view origin,
                          std::string_view receiver) {
    {
        // The lock covers only the set and is released at the end of this block, before anything
        // is logged.
        std::lock_guard<std::mutex> lock(unansweredMutex);
        // emplace reports whether the pair was new. The receiver is not part of the key, so the
        // same call site missing on a second object stays silent.
        if (!unansweredLogged.emplace(std::string(name), std::string(origin)).second) return;
    }
    // Once per name and place: a wrong name in a loop would otherwise fill the log.
    if (!IsDeclaredOperation(name))
        Log::Error(Str(origin, ": no class declares an operation \"", name, "\" (called on ",
                       receiver, ")"));
    else
        Log::Warning(Str(origin, ": nothing on ", receiver, " has the operation \"", name,
                         "\" with at most one argument"));
}

bool CallByName(GameObject& object, std::string_view name, const Value& argument,
                std::string_view origin) {
    // An object on its way out answers nothing, and that is no mistake of the caller's.
    if (name.empty() || object.isDestroyPending()) return false;
    // True means that at least one component has the operation, even if the call itself failed and
    // was logged. Only a count of zero leads to the report.
    if (CallOperation(object, name, argument) > 0) return true;
    ReportUnansweredCall(name, origin, object.name);
    return false;
}

std::string OriginOf(const CallSite& at) {
    std::string_view file = at.file ? at.file : "";
    // The path from the source tree's root, not the build machine's.
    for (std::string_view root : {"/engine/", "/src/", "/app/", "/tests/", "/tools/"})
        if (auto p = file.rfind(root); p != std::string_view::npos) {
            file.remove_prefix(p + 1);
            break;
        }
    return Str(file, ":", at.line);
}

void ClearUnansweredCallLog() {
    // Takes the same lock as ReportUnansweredCall, since both touch the set. Afterwards each name
    // and place can be reported once more.
    std::lock_guard<std::mutex> lock(unansweredMutex);
    unansweredLogged.clear();
}

bool CallMethod(Component& c, std::string_view method, const std::vector<Value>& args,
                Value& result, std::string& error, ResolveContext& ctx) {
    const TypeInfo* t = TypeOrError(c, error);
    if (!t) return false;
    const MethodInfo* m = t->FindMethod(method);
    if (!m) {
        error = t->name() + " has no operation \"" + std::string(method) + "\"";
        return false;
    }
    // A static operation gets a null object. Unlike CallOperation, this neither limits the number
    // of arguments nor goes through World::SafeCall, and the error goes back to the caller instead
    // of the log.
    if (!m->invoke(m->isStatic ? nullptr : static_cast<void*>(&c), args, ctx, result, error)) {
        error = t->name() + "." + m->name + ": " + error;
        return false;
    }
    return true;
}

bool CallStatic(std::string_view qualified, const std::vector<Value>& args, Value& result,
                std::string& error, ResolveContext& ctx) {
    const TypeInfo* t;
    std::string member;
    if (!SplitQualified(qualified, t, member, error)) return false;
    const MethodInfo* m = t->FindMethod(member);
    // The static check is needed because invoke is given a null object below. Since FindMethod
    // starts at the derived class, an instance method there hides a static one of the same name in
    // a base and leads to this error.
    if (!m || !m->isStatic) {
        error = t->name() + " has no static operation \"" + member + "\"";
        return false;
    }
    if (!m->invoke(nullptr, args, ctx, result, error)) {
        error = std::string(qualified) + ": " + error;
        return false;
    }
    return true;
}

// Accepts "Open", which matches if any registered class declares it, or "Door.Open", which looks
// only at the class Door. It is a linear search over the registered classes, used when names are
// read and when a call went unanswered.
bool IsDeclaredOperation(std::string_view name) {
    std::string_view cls, method = name;
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        cls = name.substr(0, dot);
        method = name.substr(dot + 1);
    }
    for (const TypeInfo* t : Types().all()) {
        if (!cls.empty() && t->name() != cls) continue;
        for (const MethodInfo& m : t->methods())
            if (m.name == method) return true;
    }
    return false;
}

bool CopyComponent(const Component& src, Component& dst) {
    const TypeInfo* s = src.type();
    const TypeInfo* d = dst.type();
    // The destination must be of the source's class or derived from it, because the source's
    // fields are the ones copied and all of them must exist in the destination. Fields added by a
    // derived destination keep their values.
    if (!s || !d || !d->IsA(*s)) return false;
    s->CopyFields(static_cast<void*>(&dst),
                  static_cast<const void*>(static_cast<const Component*>(&src)));
    // Comes after the fields, so anything that enabling the component sets off already sees the
    // copied values.
    dst.SetEnabled(src.enabled());
    return true;
}

void RegisterCoreTypes() {
    static std::once_flag once;
    // Repeated calls do nothing, and a thread that arrives during the first call waits until it
    // has finished. The base class goes first because Behaviour names Component as its parent.
    std::call_once(once, [] {
        Class<Component>("Component");
        Class<Behaviour, Component>("Behaviour");
    });
}

}  // namespace engine
