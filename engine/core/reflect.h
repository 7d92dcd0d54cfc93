// Reflection: each component class (and each plain record, enum or static-only class)
// declares once its type name, base, fields and the operations callable by name. That one
// declaration drives scene and prefab loading, Instantiate copies, CopyComponent, messages
// by name, the automation protocol's get/set/call and error messages.
//
//   void RegisterMyTypes() {
//       Class<Spinner, Behaviour>("Spinner")
//           .Field("speed", &Spinner::speed)
//           .Field("target", &Spinner::target)          // Ref<GameObject>
//           .Method("StartSpinning", &Spinner::StartSpinning)
//           .StaticField("spinCount", &Spinner::spinCount);
//   }
//
// Registration is explicit (each module has a Register...Types function) because static
// libraries drop unreferenced self-registering objects.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/object.h"
#include "engine/core/value.h"
#include "engine/math/math.h"

namespace engine {

class TypeInfo;
class ValueType;

// Resolves what a value names: references by path (or by a scene file's local id), assets
// by path under the asset folder. The default resolves live handles and world paths.
class ResolveContext {
  public:
    virtual ~ResolveContext() = default;
    // `value` is a path string, a {"$handle": [slot, generation]} object, or whatever form
    // the loader uses. Returns nullptr and sets error when it names nothing.
    virtual Object* ResolveObject(const Value& value, std::string& error);
    virtual std::shared_ptr<void> LoadAsset(const std::type_index& type, const std::string& path,
                                            std::string& error);
    // How a reference is written back out (automation answers, saving): a world path.
    virtual Value WriteObject(const Object* object);
};
ResolveContext& DefaultResolveContext();

// Encodes a live object as a value ({"$handle": [slot, generation]}); for messages.
Value HandleValue(const Object* object);
// A message argument as a value, and back.
Value MessageArgToValue(const MessageArg& arg);

// How values of one C++ type convert to and from Value, copy and hold references.
class ValueType {
  public:
    enum class Kind {
        Bool,
        Int,
        Float,
        String,
        Enum,
        Vector2,
        Vector3,
        Vector4,
        Quaternion,
        Color,
        Rect,
        List,
        Reference,
        Asset,
        Record
    };
    ValueType(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~ValueType() = default;
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    virtual Value ToValue(const void* p, ResolveContext& ctx) const = 0;
    // False, with a message, when the value is of the wrong kind; `p` is then unchanged.
    virtual bool FromValue(void* p, const Value& v, ResolveContext& ctx,
                           std::string& error) const = 0;
    virtual void Copy(void* dst, const void* src) const = 0;
    // Rewrites every object reference held in the value (Instantiate's remapping).
    virtual void RemapReferences(void* /*p*/,
                                 const std::function<Object*(Object*)>& /*map*/) const {}
    // Lists: the element type. Records: the record's class. Enums: names.
    virtual const ValueType* element() const { return nullptr; }
    virtual const TypeInfo* record() const { return nullptr; }
    virtual const std::vector<std::pair<std::string, int>>* enumNames() const { return nullptr; }

  private:
    Kind kind_;
    std::string name_;
};

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    // The field's address inside an instance. For component classes the instance pointer
    // is the Component* (as void*); for records it is the record itself.
    std::function<void*(void*)> address;
};

struct MethodInfo {
    std::string name;
    int arity = 0;
    bool isStatic = false;
    // Converts the arguments, calls, and returns the result (null for void). `self` is the
    // Component* (as void*), or nullptr for a static operation.
    std::function<bool(void* self, const std::vector<Value>& args, ResolveContext& ctx,
                       Value& result, std::string& error)>
        invoke;
};

struct StaticFieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    void* address = nullptr;
};

class TypeInfo {
  public:
    TypeInfo(std::string name, std::type_index cpp) : name_(std::move(name)), cpp_(cpp) {}

    const std::string& name() const { return name_; }
    const TypeInfo* base() const { return base_; }
    std::type_index cppType() const { return cpp_; }
    bool isComponent() const { return isComponent_; }
    bool isRecord() const { return isRecord_; }
    bool canCreate() const { return static_cast<bool>(create_); }
    bool IsA(const TypeInfo& other) const;

    // A new default instance of a component class (nullptr for abstract classes).
    std::unique_ptr<Component> Create() const { return create_ ? create_() : nullptr; }

    // Declared on this class only; the Find functions walk the base chain too.
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const std::vector<MethodInfo>& methods() const { return methods_; }
    const std::vector<StaticFieldInfo>& staticFields() const { return staticFields_; }
    // Every field, bases first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    const StaticFieldInfo* FindStaticField(std::string_view name) const;

    // Copies every registered field from `src` to `dst` (both of this type).
    void CopyFields(void* dst, const void* src) const;

    // Used while declaring (Class, Record).
    void SetBase(const TypeInfo* base) { base_ = base; }
    void MarkComponent(std::function<std::unique_ptr<Component>()> create) {
        isComponent_ = true;
        if (create) create_ = std::move(create);
    }
    void MarkRecord() { isRecord_ = true; }
    // Declaring a class again replaces its members (tests re-register freely).
    void ClearMembers() {
        fields_.clear();
        methods_.clear();
        staticFields_.clear();
    }

  private:
    template <class T>
    friend class ClassBuilder;
    friend class TypeRegistry;
    std::string name_;
    std::type_index cpp_;
    const TypeInfo* base_ = nullptr;
    bool isComponent_ = false;
    bool isRecord_ = false;
    std::function<std::unique_ptr<Component>()> create_;
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
    std::vector<StaticFieldInfo> staticFields_;
};

class TypeRegistry {
  public:
    static TypeRegistry& Instance();
    TypeInfo& GetOrAdd(std::string name, std::type_index cpp);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index cpp) const;
    const std::vector<const TypeInfo*>& all() const { return order_; }

    void AddEnum(std::type_index cpp, std::unique_ptr<ValueType> type);
    const ValueType* FindEnum(std::type_index cpp) const;
    void AddRecordType(std::type_index cpp, std::unique_ptr<ValueType> type);
    const ValueType* FindRecordType(std::type_index cpp) const;

    using AssetLoader =
        std::function<std::shared_ptr<void>(const std::string& path, std::string& error)>;
    void AddAssetLoader(std::type_index cpp, std::string kindName, AssetLoader loader);
    const AssetLoader* FindAssetLoader(std::type_index cpp) const;
    std::string AssetKindName(std::type_index cpp) const;

  private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::vector<const TypeInfo*> order_;
    std::unordered_map<std::type_index, std::unique_ptr<ValueType>> enums_;
    std::unordered_map<std::type_index, std::unique_ptr<ValueType>> records_;
    std::unordered_map<std::type_index, std::pair<std::string, AssetLoader>> loaders_;
};

inline TypeRegistry& Types() {
    return TypeRegistry::Instance();
}

// ---- Assets ----

// Registers how assets of type T are loaded from a path under the asset folder.
template <class T>
void RegisterAssetType(
    std::string kindName,
    std::function<std::shared_ptr<T>(const std::string& path, std::string& error)> load) {
    Types().AddAssetLoader(
        std::type_index(typeid(T)), std::move(kindName),
        [load](const std::string& path, std::string& error) -> std::shared_ptr<void> {
            return load(path, error);
        });
}

// Loads (or returns the cached) asset at `path` through the registered loader.
std::shared_ptr<void> LoadAssetUntyped(const std::type_index& type, const std::string& path,
                                       std::string& error);
template <class T>
Asset<T> LoadAsset(const std::string& path, std::string& error) {
    auto p = LoadAssetUntyped(std::type_index(typeid(T)), path, error);
    return {std::static_pointer_cast<T>(p), p ? path : std::string()};
}
// Forgets every cached asset (tests; a scene reload does not need it).
void ClearAssetCache();
// Image loaders read only a file's header and decode the rest when it is first drawn; while
// this is on (the asset check) they decode at load and report a file broken past its header.
// (A sound's header is read as its data holds, so a short WAV loads as what it holds.)
bool VerifyAssetContents();
void SetVerifyAssetContents(bool on);

// ---- Value types for C++ types ----

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<Asset<T>> : std::true_type {};

const ValueType& BoolType();
const ValueType& IntType();
const ValueType& FloatType();
const ValueType& DoubleType();
const ValueType& StringType();
const ValueType& Vector2Type();
const ValueType& Vector3Type();
const ValueType& Vector4Type();
const ValueType& QuaternionType();
const ValueType& ColorType();
const ValueType& RectType();
// A string that names an operation some class declares ("" for none); see OperationField.
const ValueType& OperationNameType();
const ValueType& UnregisteredEnumType(std::type_index cpp, std::size_t size);
const ValueType& ReferenceType(std::type_index target, bool isComponent,
                               std::function<bool(Object*)> accepts);
const ValueType& AssetType(std::type_index assetType);
const ValueType* RecordTypeOrNull(std::type_index cpp);
[[noreturn]] void MissingRecord(const char* cppName);

template <class E>
class EnumValueType;

// Lists and arrays share this, through size/resize/at hooks.
class ListValueType : public ValueType {
  public:
    ListValueType(std::string name, const ValueType& element, bool fixed, std::size_t fixedSize,
                  std::function<std::size_t(const void*)> size,
                  std::function<void(void*, std::size_t)> resize,
                  std::function<void*(void*, std::size_t)> at)
        : ValueType(Kind::List, std::move(name)),
          element_(element),
          fixed_(fixed),
          fixedSize_(fixedSize),
          size_(std::move(size)),
          resize_(std::move(resize)),
          at_(std::move(at)) {}
    Value ToValue(const void* p, ResolveContext& ctx) const override;
    bool FromValue(void* p, const Value& v, ResolveContext& ctx, std::string& error) const override;
    void Copy(void* dst, const void* src) const override;
    void RemapReferences(void* p, const std::function<Object*(Object*)>& map) const override;
    const ValueType* element() const override { return &element_; }

  private:
    const ValueType& element_;
    bool fixed_;
    std::size_t fixedSize_;
    std::function<std::size_t(const void*)> size_;
    std::function<void(void*, std::size_t)> resize_;
    std::function<void*(void*, std::size_t)> at_;
};
}  // namespace detail

// The value type of a C++ type: built-ins, registered enums and records, lists, arrays,
// Ref<T> and Asset<T>.
template <class T>
const ValueType& ValueTypeOf() {
    using namespace detail;
    if constexpr (std::is_same_v<T, bool>)
        return BoolType();
    else if constexpr (std::is_same_v<T, int>)
        return IntType();
    else if constexpr (std::is_same_v<T, float>)
        return FloatType();
    else if constexpr (std::is_same_v<T, double>)
        return DoubleType();
    else if constexpr (std::is_same_v<T, std::string>)
        return StringType();
    else if constexpr (std::is_same_v<T, Vector2>)
        return Vector2Type();
    else if constexpr (std::is_same_v<T, Vector3>)
        return Vector3Type();
    else if constexpr (std::is_same_v<T, Vector4>)
        return Vector4Type();
    else if constexpr (std::is_same_v<T, Quaternion>)
        return QuaternionType();
    else if constexpr (std::is_same_v<T, Color>)
        return ColorType();
    else if constexpr (std::is_same_v<T, Rect>)
        return RectType();
    else if constexpr (std::is_enum_v<T>) {
        if (const ValueType* e = Types().FindEnum(std::type_index(typeid(T)))) return *e;
        return UnregisteredEnumType(std::type_index(typeid(T)), sizeof(T));
    } else if constexpr (IsRef<T>::value) {
        using Target = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<T>().get())>>;
        return ReferenceType(std::type_index(typeid(Target)), std::is_base_of_v<Component, Target>,
                             [](Object* o) { return dynamic_cast<Target*>(o) != nullptr; });
    } else if constexpr (IsAsset<T>::value) {
        using Target = std::remove_pointer_t<decltype(std::declval<T>().get())>;
        return AssetType(std::type_index(typeid(Target)));
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        static ListValueType list(
            "List<" + ValueTypeOf<E>().name() + ">", ValueTypeOf<E>(), false, 0,
            [](const void* p) { return static_cast<const T*>(p)->size(); },
            [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); },
            [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; });
        return list;
    } else if constexpr (IsArray<T>::value) {
        using E = typename T::value_type;
        static ListValueType list(
            "Array<" + ValueTypeOf<E>().name() + ">", ValueTypeOf<E>(), true, std::tuple_size_v<T>,
            [](const void*) { return std::tuple_size_v<T>; }, [](void*, std::size_t) {},
            [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; });
        return list;
    } else {
        static_assert(std::is_class_v<T>, "this type cannot be a reflected field");
        const ValueType* r = RecordTypeOrNull(std::type_index(typeid(T)));
        if (!r) MissingRecord(typeid(T).name());
        return *r;
    }
}

// ---- Declaring classes ----

namespace detail {
template <class T>
T ConvertArgument(const Value& v, ResolveContext& ctx, bool& ok, std::string& error) {
    using D = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<D>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<D>>;
        Ref<Target> r;
        ok = ValueTypeOf<Ref<Target>>().FromValue(&r, v, ctx, error);
        return r.get();
    } else {
        D out{};
        ok = ValueTypeOf<D>().FromValue(&out, v, ctx, error);
        return out;
    }
}

template <class R>
Value ConvertResult(R&& r, ResolveContext& ctx) {
    using D = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_pointer_v<D>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<D>>;
        Ref<Target> ref(const_cast<Target*>(r));
        return ValueTypeOf<Ref<Target>>().ToValue(&ref, ctx);
    } else {
        D copy = r;
        return ValueTypeOf<D>().ToValue(&copy, ctx);
    }
}

template <class F, class Self, class R, class... A, std::size_t... I>
bool InvokeWith(const F& fn, Self* self, const std::vector<Value>& args, ResolveContext& ctx,
                Value& result, std::string& error, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) {
        error = "takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                std::to_string(args.size());
        return false;
    }
    bool ok = true;
    std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> converted;
    ((ok = ok &&
           [&] {
               bool one = true;
               std::get<I>(converted) =
                   ConvertArgument<std::remove_cv_t<std::remove_reference_t<A>>>(args[I], ctx, one,
                                                                                 error);
               if (!one) error = "argument " + std::to_string(I + 1) + ": " + error;
               return one;
           }()),
     ...);
    if (!ok) return false;
    if constexpr (std::is_void_v<R>) {
        fn(self, std::get<I>(converted)...);
        result = nullptr;
    } else {
        result = ConvertResult(fn(self, std::get<I>(converted)...), ctx);
    }
    return true;
}
}  // namespace detail

template <class T>
class ClassBuilder {
  public:
    explicit ClassBuilder(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    template <class M>
    ClassBuilder& Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &ValueTypeOf<M>();
        if constexpr (std::is_base_of_v<Component, T>)
            f.address = [member](void* o) -> void* {
                return &(static_cast<T*>(static_cast<Component*>(o))->*member);
            };
        else
            f.address = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    // A string field (or list of them) holding the name of an operation to call later
    // (messages, button callbacks): loading refuses a name that no class declares.
    template <class M>
    ClassBuilder& OperationField(std::string name, M T::*member) {
        static_assert(std::is_same_v<M, std::string> || std::is_same_v<M, std::vector<std::string>>,
                      "an operation field is a string or a list of strings");
        Field(std::move(name), member);
        if constexpr (std::is_same_v<M, std::string>) {
            info_.fields_.back().type = &detail::OperationNameType();
        } else {
            static detail::ListValueType list(
                "List<operation>", detail::OperationNameType(), false, 0,
                [](const void* p) { return static_cast<const M*>(p)->size(); },
                [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); },
                [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; });
            info_.fields_.back().type = &list;
        }
        return *this;
    }

    template <class R, class... A>
    ClassBuilder& Method(std::string name, R (T::*fn)(A...)) {
        return AddMethod<R, A...>(std::move(name), [fn](T* self, auto&&... a) -> R {
            return (self->*fn)(std::forward<decltype(a)>(a)...);
        });
    }
    template <class R, class... A>
    ClassBuilder& Method(std::string name, R (T::*fn)(A...) const) {
        return AddMethod<R, A...>(std::move(name), [fn](T* self, auto&&... a) -> R {
            return (self->*fn)(std::forward<decltype(a)>(a)...);
        });
    }

    template <class M>
    ClassBuilder& StaticField(std::string name, M* address) {
        info_.staticFields_.push_back({std::move(name), &ValueTypeOf<M>(), address});
        return *this;
    }

    template <class R, class... A>
    ClassBuilder& StaticMethod(std::string name, R (*fn)(A...)) {
        MethodInfo m;
        m.name = std::move(name);
        m.arity = sizeof...(A);
        m.isStatic = true;
        m.invoke = [fn](void*, const std::vector<Value>& args, ResolveContext& ctx, Value& result,
                        std::string& error) {
            auto call = [fn](void*, auto&&... a) -> R {
                return fn(std::forward<decltype(a)>(a)...);
            };
            return detail::InvokeWith<decltype(call), void, R, A...>(
                call, nullptr, args, ctx, result, error, std::index_sequence_for<A...>{});
        };
        info_.methods_.push_back(std::move(m));
        return *this;
    }

  private:
    template <class R, class... A, class F>
    ClassBuilder& AddMethod(std::string name, F call) {
        MethodInfo m;
        m.name = std::move(name);
        m.arity = sizeof...(A);
        m.invoke = [call](void* self, const std::vector<Value>& args, ResolveContext& ctx,
                          Value& result, std::string& error) {
            T* t;
            if constexpr (std::is_base_of_v<Component, T>)
                t = static_cast<T*>(static_cast<Component*>(self));
            else
                t = static_cast<T*>(self);
            return detail::InvokeWith<F, T, R, A...>(call, t, args, ctx, result, error,
                                                     std::index_sequence_for<A...>{});
        };
        info_.methods_.push_back(std::move(m));
        return *this;
    }

    TypeInfo& info_;
};

// Declares a class. For a component class pass its registered base as B (Component or
// Behaviour when it derives from them directly); use void for static-only classes.
template <class T, class B = void>
ClassBuilder<T> Class(std::string name) {
    TypeInfo& info = Types().GetOrAdd(std::move(name), std::type_index(typeid(T)));
    info.ClearMembers();
    if constexpr (!std::is_void_v<B>) {
        static_assert(std::is_base_of_v<B, T>, "B must be a base of T");
        info.SetBase(Types().Find(std::type_index(typeid(B))));
    }
    if constexpr (std::is_base_of_v<Component, T>) {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.MarkComponent([] { return std::unique_ptr<Component>(new T()); });
        else
            info.MarkComponent(nullptr);
    }
    return ClassBuilder<T>(info);
}

// A plain record (a struct of fields) usable as a field type, in lists too.
template <class R>
ClassBuilder<R> Record(std::string name);

// An enum usable as a field type: written by name, read by name or number.
template <class E>
void Enum(std::string name, std::vector<std::pair<std::string, int>> values);

// Registers the engine's own types (Component, Behaviour, ...). Idempotent.
void RegisterCoreTypes();

// ---- Access by name (automation, tools, messages) ----

// Reads or writes a field of a component by name. False with a message on failure.
bool GetField(Component& c, std::string_view field, Value& out, std::string& error,
              ResolveContext& ctx = DefaultResolveContext());
bool SetField(Component& c, std::string_view field, const Value& v, std::string& error,
              ResolveContext& ctx = DefaultResolveContext());
// "Class.field" statics.
bool GetStatic(std::string_view qualified, Value& out, std::string& error,
               ResolveContext& ctx = DefaultResolveContext());
bool SetStatic(std::string_view qualified, const Value& v, std::string& error,
               ResolveContext& ctx = DefaultResolveContext());
// Calls an operation of a component, or "Class.Method" static.
bool CallMethod(Component& c, std::string_view method, const std::vector<Value>& args,
                Value& result, std::string& error, ResolveContext& ctx = DefaultResolveContext());
bool CallStatic(std::string_view qualified, const std::vector<Value>& args, Value& result,
                std::string& error, ResolveContext& ctx = DefaultResolveContext());
// True when some registered class declares an operation of that name.
bool IsDeclaredOperation(std::string_view name);

// ---- Calls by name (messages, named tween callbacks, clip events) ----

// Calls the operation `name` on every live component of `object` that declares it with at
// most one argument, passing `argument` to those that take one (a number is rounded for one
// that takes a whole number). Returns how many components received it; a call that fails
// is logged.
int CallOperation(GameObject& object, std::string_view name, const Value& argument = nullptr);
// Logs, once per name and origin, that a call by name reached nothing on `receiver`.
// `origin` says where the name came from: a data file position or the C++ caller.
void ReportUnansweredCall(std::string_view name, std::string_view origin,
                          std::string_view receiver);
// CallOperation, then ReportUnansweredCall when nothing received it. True when something did.
bool CallByName(GameObject& object, std::string_view name, const Value& argument,
                std::string_view origin);
// "src/bow/bow.cpp:40": a C++ caller as an origin for the functions above.
std::string OriginOf(const CallSite& at);
// Forgets which unanswered calls were logged (tests).
void ClearUnansweredCallLog();
// Copies every registered field of `src` onto `dst` (same type, or dst derived from src's).
bool CopyComponent(const Component& src, Component& dst);

}  // namespace engine

#include "engine/core/reflect_impl.h"
