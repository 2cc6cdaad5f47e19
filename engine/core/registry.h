// Registry: the one table of component types, their settings fields, read-only
// properties, public operations and class-level values.
//
// Each component type declares itself once, beside its class:
//
//   class Speedo : public engine::Component {
//     ENGINE_COMPONENT(Speedo)
//    public:
//     float max_speed = 200;             // construction default = the design's default
//     void Reset();
//     static bool shown;
//   };
//   void Speedo::Reflect(engine::TypeBuilder<Speedo>& t) {
//     t.Field("max_speed", &Speedo::max_speed);
//     t.Operation("Reset", &Speedo::Reset);
//     t.Static("shown", &Speedo::shown);
//   }
//
// and the app registers it with Registry::Global().Add<Speedo>(). The scene loader, named
// messages, delayed calls, widget bindings and the script runner all read this table.
// Registration happens at start-up on the main thread; afterwards the table is read-only
// and may be read from any thread (the scene parser validates off the main thread).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"

namespace engine {

// Kind of the single argument an operation takes.
enum class ArgKind { kNone, kBool, kInt, kFloat, kString, kTransform, kObject };
const char* ArgKindName(ArgKind kind);

// Member names of an enumeration type, in value order; empty for any other type. Scripts
// compare an enumerated value by name or by number through it.
using EnumNames = std::vector<std::string_view>;

template <class F>
EnumNames EnumNamesOf() {
  if constexpr (std::is_enum_v<F>) {
    const auto& names = EnumTraits<F>::kNames;
    return EnumNames(names.begin(), names.end());
  } else {
    return {};
  }
}

struct FieldInfo {
  std::string name;
  std::string type_name;
  EnumNames enum_names;
  // Writes `value` into the field; false with `expected` filled when the value does not fit.
  std::function<bool(Component&, const Value&, ResolveContext&, std::string& expected)> assign;
  std::function<Value(const Component&)> get;
};

struct PropertyInfo {
  std::string name;
  EnumNames enum_names;
  std::function<Value(const Component&)> get;
};

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::kNone;
  // Calls the operation; an argument that does not convert to `arg` is a caller error and
  // is refused (false) before the call.
  std::function<bool(Component&, const Value&)> invoke;
};

struct StaticInfo {
  std::string name;
  std::string type_name;
  EnumNames enum_names;
  std::function<Value()> get;
  // Empty for a read-only class-level accessor.
  std::function<bool(const Value&, ResolveContext&, std::string& expected)> set;
};

// Which per-frame hooks a type overrides, so the engine only walks the components that
// need each one.
struct HookMask {
  bool fixed_update = false;
  bool update = false;
  bool late_update = false;
};

class ComponentType {
 public:
  const std::string& name() const { return name_; }
  // Small and dense: the position of the type in the registry, in registration order.
  uint32_t id() const { return id_; }
  std::unique_ptr<Component> Create() const { return create_(); }
  const HookMask& hooks() const { return hooks_; }

  const FieldInfo* FindField(std::string_view name) const;
  const PropertyInfo* FindProperty(std::string_view name) const;
  const OperationInfo* FindOperation(std::string_view name) const;
  const StaticInfo* FindStatic(std::string_view name) const;
  const std::vector<FieldInfo>& fields() const { return fields_; }

  // Reads a field or a read-only property by name; false when neither exists. "NAME.count"
  // reads the length of a list (or the entries of a map) member NAME. `enum_names`, when given, receives the member
  // names of an enumerated member (nullptr for any other).
  bool ReadMember(const Component& c, std::string_view name, Value& out,
                  const EnumNames** enum_names = nullptr) const;

 private:
  template <class T>
  friend class TypeBuilder;
  friend class Registry;

  std::string name_;
  uint32_t id_ = 0;
  std::function<std::unique_ptr<Component>()> create_;
  HookMask hooks_;
  std::vector<FieldInfo> fields_;
  std::vector<PropertyInfo> properties_;
  std::unordered_map<std::string, OperationInfo, StringHash, std::equal_to<>> operations_;
  std::vector<StaticInfo> statics_;
};

namespace detail {
template <class P>
constexpr ArgKind ArgKindOf() {
  using D = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::kBool;
  else if constexpr (std::is_integral_v<D>) return ArgKind::kInt;
  else if constexpr (std::is_floating_point_v<D>) return ArgKind::kFloat;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
    return ArgKind::kString;
  else if constexpr (std::is_same_v<D, Transform*>) return ArgKind::kTransform;
  else if constexpr (std::is_same_v<D, GameObject*>) return ArgKind::kObject;
  else static_assert(sizeof(D) == 0, "unsupported operation argument type");
}

// Converts a message argument; false when it does not fit the parameter.
template <class P>
bool ConvertArg(const Value& v, std::remove_cvref_t<P>& out) {
  using D = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<D, bool>) {
    if (!v.is_bool()) return false;
    out = v.as_bool();
  } else if constexpr (std::is_integral_v<D>) {
    if (!v.is_int()) return false;
    out = static_cast<D>(v.as_int());
  } else if constexpr (std::is_floating_point_v<D>) {
    if (!v.is_number()) return false;
    out = static_cast<D>(v.as_float());
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    if (!v.is_string()) return false;
    out = v.as_string();
  } else if constexpr (std::is_same_v<D, Transform*>) {
    if (!v.is_object() && !v.is_none()) return false;
    out = v.is_object() && v.as_object() ? &v.as_object()->transform() : nullptr;
  } else if constexpr (std::is_same_v<D, GameObject*>) {
    if (!v.is_object() && !v.is_none()) return false;
    out = v.is_object() ? v.as_object() : nullptr;
  }
  return true;
}
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  // A settings field: loaded from scene files, readable and writable by scripts.
  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    static_assert(!std::is_pointer_v<F>,
                  "a settings field that refers to an object holds engine::Ref<T>, not T*");
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = FieldCodec<F>::TypeName();
    f.enum_names = EnumNamesOf<F>();
    f.assign = [member](Component& c, const Value& v, ResolveContext& ctx, std::string& exp) {
      return FieldCodec<F>::Assign(static_cast<T&>(c).*member, v, ctx, exp);
    };
    f.get = [member](const Component& c) {
      return FieldCodec<F>::Get(static_cast<const T&>(c).*member);
    };
    type_.fields_.push_back(std::move(f));
    return *this;
  }

  // A read-only property: a const member function returning a value, or a data member that
  // is state rather than a setting.
  template <class R>
  TypeBuilder& Property(std::string name, R (T::*getter)() const) {
    using D = std::remove_cvref_t<R>;
    type_.properties_.push_back({std::move(name), EnumNamesOf<D>(), [getter](const Component& c) {
                                   return FieldCodec<D>::Get((static_cast<const T&>(c).*getter)());
                                 }});
    return *this;
  }
  template <class F>
  TypeBuilder& Property(std::string name, F T::*member) {
    type_.properties_.push_back({std::move(name), EnumNamesOf<F>(), [member](const Component& c) {
                                   return FieldCodec<F>::Get(static_cast<const T&>(c).*member);
                                 }});
    return *this;
  }

  // A public operation, callable by name from messages, delayed calls, widgets and scripts.
  template <class R>
  TypeBuilder& Operation(std::string name, R (T::*fn)()) {
    OperationInfo op{name, ArgKind::kNone, [fn](Component& c, const Value&) {
                       (static_cast<T&>(c).*fn)();
                       return true;
                     }};
    type_.operations_[std::move(name)] = std::move(op);
    return *this;
  }
  template <class R, class P>
  TypeBuilder& Operation(std::string name, R (T::*fn)(P)) {
    OperationInfo op{name, detail::ArgKindOf<P>(), [fn](Component& c, const Value& v) {
                       std::remove_cvref_t<P> arg{};
                       if (!detail::ConvertArg<P>(v, arg)) return false;
                       (static_cast<T&>(c).*fn)(arg);
                       return true;
                     }};
    type_.operations_[std::move(name)] = std::move(op);
    return *this;
  }

  // A class-level value, read by expect-static and writable by tests.
  template <class F>
    requires(!std::is_function_v<F>)
  TypeBuilder& Static(std::string name, F* variable) {
    StaticInfo s;
    s.name = std::move(name);
    s.type_name = FieldCodec<F>::TypeName();
    s.enum_names = EnumNamesOf<F>();
    s.get = [variable] { return FieldCodec<F>::Get(*variable); };
    if constexpr (!std::is_pointer_v<F>)  // a class-level instance pointer is read-only
      s.set = [variable](const Value& v, ResolveContext& ctx, std::string& exp) {
        return FieldCodec<F>::Assign(*variable, v, ctx, exp);
      };
    type_.statics_.push_back(std::move(s));
    return *this;
  }
  // A read-only class-level accessor (a static function), read by expect-static.
  template <class R>
  TypeBuilder& Static(std::string name, R (*getter)()) {
    using D = std::remove_cvref_t<R>;
    StaticInfo s;
    s.name = std::move(name);
    s.type_name = FieldCodec<D>::TypeName();
    s.enum_names = EnumNamesOf<D>();
    s.get = [getter] { return FieldCodec<D>::Get(getter()); };
    type_.statics_.push_back(std::move(s));
    return *this;
  }

 private:
  ComponentType& type_;
};

class Registry {
 public:
  static Registry& Global();

  // Registers T (idempotent). T declares kTypeName and Reflect via ENGINE_COMPONENT.
  template <class T>
  ComponentType& Add() {
    if (ComponentType* existing = FindMutable(typeid(T))) return *existing;
    auto type = std::make_unique<ComponentType>();
    type->name_ = std::string(T::kTypeName);
    type->create_ = [] { return std::unique_ptr<Component>(new T()); };
    type->hooks_.fixed_update = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    type->hooks_.update = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    type->hooks_.late_update = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    TypeBuilder<T> builder(*type);
    T::Reflect(builder);
    return Insert(typeid(T), std::move(type));
  }

  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(const std::type_info& type) const;
  // Names of every registered type, sorted, for error messages and tools.
  std::vector<std::string> TypeNames() const;

 private:
  ComponentType* FindMutable(const std::type_info& type);
  ComponentType& Insert(const std::type_info& type, std::unique_ptr<ComponentType> entry);

  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*, StringHash, std::equal_to<>> by_name_;
  std::unordered_map<std::type_index, ComponentType*> by_type_;
};

}  // namespace engine

// Declares the registration hooks of a component class. Put it first in the class body.
// Private members stay reachable because Reflect is a member.
#define ENGINE_COMPONENT(Type)                                  \
 public:                                                        \
  static constexpr std::string_view kTypeName = #Type;          \
  static void Reflect(::engine::TypeBuilder<Type>& t);          \
  friend class ::engine::Registry;                              \
                                                                \
 private:
