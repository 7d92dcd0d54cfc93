// Template parts of reflect.h: records and enums.
#pragma once

namespace engine {
namespace detail {

// Value type for a registered record. It knows the C++ type only through the TypeInfo reference
// and the type-erased copy_, so the class itself needs no template parameter.
class RecordValueType : public ValueType {
  public:
    RecordValueType(const TypeInfo& info, std::function<void(void*, const void*)> copy)
        : ValueType(Kind::Record, info.name()), info_(info), copy_(std::move(copy)) {}
    Value ToValue(const void* p, ResolveContext& ctx) const override;
    bool FromValue(void* p, const Value& v, ResolveContext& ctx, std::string& error) const override;
    void Copy(void* dst, const void* src) const override { copy_(dst, src); }
    void RemapReferences(void* p, const std::function<Object*(Object*)>& map) const override;
    const TypeInfo* record() const override { return &info_; }

  private:
    // Held by reference, so the TypeInfo must outlive this object.
    const TypeInfo& info_;
    std::function<void(void*, const void*)> copy_;
};

// Keeps the name table and leaves access to the enum's storage to Load and Store. Code here can
// therefore work on plain ints without knowing the size of the real enum type.
class EnumValueTypeBase : public ValueType {
  public:
    EnumValueTypeBase(std::string name, std::vector<std::pair<std::string, int>> names)
        : ValueType(Kind::Enum, std::move(name)), names_(std::move(names)) {}
    // The pointer refers to a member, so it is valid only while this object lives.
    const std::vector<std::pair<std::string, int>>* enumNames() const override { return &names_; }
    Value ToValue(const void* p, ResolveContext& ctx) const override;
    bool FromValue(void* p, const Value& v, ResolveContext& ctx, std::string& error) const override;
    void Copy(void* dst, const void* src) const override { Store(dst, Load(src)); }

  protected:
    virtual int Load(const void* p) const = 0;
    virtual void Store(void* p, int v) const = 0;

  private:
    std::vector<std::pair<std::string, int>> names_;
};

template <class E>
class EnumValueType final : public EnumValueTypeBase {
  public:
    using EnumValueTypeBase::EnumValueTypeBase;

  protected:
    int Load(const void* p) const override { return static_cast<int>(*static_cast<const E*>(p)); }
    void Store(void* p, int v) const override { *static_cast<E*>(p) = static_cast<E>(v); }
};

}  // namespace detail

template <class R>
ClassBuilder<R> Record(std::string name) {
    TypeInfo& info = Types().GetOrAdd(name, std::type_index(typeid(R)));
    // Registering R again starts from an empty member list instead of appending to the old one.
    info.ClearMembers();
    info.MarkRecord();
    // A value type already registered for R is kept. The new one captures no state: its lambda
    // casts both pointers to R and uses R's copy assignment, so dst must already hold a
    // constructed R.
    if (!Types().FindRecordType(std::type_index(typeid(R))))
        Types().AddRecordType(
            std::type_index(typeid(R)),
            std::make_unique<detail::RecordValueType>(info, [](void* d, const void* s) {
                *static_cast<R*>(d) = *static_cast<const R*>(s);
            }));
    return ClassBuilder<R>(info);
}

template <class E>
void Enum(std::string name, std::vector<std::pair<std::string, int>> values) {
    static_assert(std::is_enum_v<E>);
    Types().AddEnum(std::type_index(typeid(E)),
                    std::make_unique<detail::EnumValueType<E>>(std::move(name), std::move(values)));
}

}  // namespace engine
