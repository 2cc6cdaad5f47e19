// Field codecs: how a settings field of a given C++ type is written from a Value (a scene
// setting, a script argument) and read back into one (script checks, cloning).
//
// Specialise FieldCodec<T> for a new field type with three static members:
//   static std::string TypeName();                       // for error messages: "float"
//   static bool Assign(T& out, const Value& in, ResolveContext& ctx, std::string& expected);
//   static Value Get(const T& in);
// Assign never changes `out` when it fails; `expected` then names what would have fitted.
// Engine layers add codecs for their asset handles (meshes, clips, prefabs) the same way.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"

namespace engine {

class GameObject;
class Transform;
class Component;

// Transparent string hash so maps keyed by std::string can be probed with string_view.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Turns references in settings into objects and assets. The scene loader resolves paths
// relative to the file being loaded; cloning maps references into the copy.
class ResolveContext {
 public:
  virtual ~ResolveContext() = default;
  // `ref` is a path string or an object reference; nullptr plus `error` when unresolved.
  virtual GameObject* ResolveObject(const Value& ref, std::string& error) = 0;
  // An asset by kind and name ("mesh", "box"); nullptr plus `error` when unknown.
  virtual std::shared_ptr<void> ResolveAsset(std::string_view kind, std::string_view name,
                                             std::string& error);
};

// A context that resolves only object references that are already objects; for scripts and
// tests that assign values directly.
class DirectResolveContext : public ResolveContext {
 public:
  GameObject* ResolveObject(const Value& ref, std::string& error) override;
};

template <class T, class Enable = void>
struct FieldCodec;  // unsupported field type: specialise it

// Enum fields are written as member names. Declare the names beside the enum:
//   template <> struct engine::EnumTraits<Style> {
//     static constexpr std::array<std::string_view, 2> kNames{"PointToPoint", "SmoothAlongRoute"};
//   };
template <class E>
struct EnumTraits;

template <>
struct FieldCodec<bool> {
  static std::string TypeName() { return "bool"; }
  static bool Assign(bool& out, const Value& in, ResolveContext&, std::string& expected) {
    if (!in.is_bool()) return expected = "a bool", false;
    out = in.as_bool();
    return true;
  }
  static Value Get(bool in) { return in; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static std::string TypeName() { return "int"; }
  static bool Assign(I& out, const Value& in, ResolveContext&, std::string& expected) {
    if (!in.is_int() || in.as_int() < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        in.as_int() > static_cast<int64_t>(std::numeric_limits<I>::max()))
      return expected = "an integer", false;
    out = static_cast<I>(in.as_int());
    return true;
  }
  static Value Get(I in) { return static_cast<int64_t>(in); }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static std::string TypeName() { return "float"; }
  static bool Assign(F& out, const Value& in, ResolveContext&, std::string& expected) {
    if (!in.is_number()) return expected = "a number", false;
    out = static_cast<F>(in.as_float());
    return true;
  }
  static Value Get(F in) { return static_cast<double>(in); }
};

template <>
struct FieldCodec<std::string> {
  static std::string TypeName() { return "string"; }
  static bool Assign(std::string& out, const Value& in, ResolveContext&, std::string& expected) {
    if (!in.is_string()) return expected = "a string", false;
    out = in.as_string();
    return true;
  }
  static Value Get(const std::string& in) { return in; }
};

// Vectors are arrays of numbers: [x, y] / [x, y, z] / [x, y, z, w].
template <int N>
struct VectorCodec {
  using V = glm::vec<N, float, glm::defaultp>;
  static std::string TypeName() { return "vector" + std::to_string(N); }
  static bool Assign(V& out, const Value& in, ResolveContext&, std::string& expected) {
    expected = "an array of " + std::to_string(N) + " numbers";
    if (!in.is_list() || in.as_list().size() != N) return false;
    V v;
    for (int i = 0; i < N; ++i) {
      if (!in.as_list()[i].is_number()) return false;
      v[i] = static_cast<float>(in.as_list()[i].as_float());
    }
    out = v;
    return true;
  }
  static Value Get(const V& in) {
    Value::List l;
    for (int i = 0; i < N; ++i) l.emplace_back(static_cast<double>(in[i]));
    return l;
  }
};
template <>
struct FieldCodec<Vec2> : VectorCodec<2> {};
template <>
struct FieldCodec<Vec3> : VectorCodec<3> {};

// Vec4 doubles as a colour: [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Vec4> {
  static std::string TypeName() { return "colour"; }
  static bool Assign(Vec4& out, const Value& in, ResolveContext& ctx, std::string& expected);
  static Value Get(const Vec4& in) { return VectorCodec<4>::Get(in); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
  static std::string TypeName() { return "rotation"; }
  static bool Assign(Quat& out, const Value& in, ResolveContext& ctx, std::string& expected) {
    Vec3 e;
    if (!VectorCodec<3>::Assign(e, in, ctx, expected)) return false;
    out = math::EulerDegrees(e);
    return true;
  }
  static Value Get(const Quat& in) { return VectorCodec<3>::Get(math::ToEulerDegrees(in)); }
};

// References to objects, transforms and components are written as object paths (or given
// as object values) and held as Ref, so they read null once their target is destroyed.
template <>
struct FieldCodec<Ref<GameObject>> {
  static std::string TypeName() { return "object"; }
  static bool Assign(Ref<GameObject>& out, const Value& in, ResolveContext& ctx,
                     std::string& expected);
  static Value Get(const Ref<GameObject>& in);
};

template <>
struct FieldCodec<Ref<Transform>> {
  static std::string TypeName() { return "transform"; }
  static bool Assign(Ref<Transform>& out, const Value& in, ResolveContext& ctx,
                     std::string& expected);
  static Value Get(const Ref<Transform>& in);
};

// Read-only properties and class-level instance pointers may be plain pointers: they have no
// Assign, as settings fields hold Ref.
template <>
struct FieldCodec<GameObject*> {
  static std::string TypeName() { return "object"; }
  static Value Get(GameObject* in) { return Value(in); }
};
template <class C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string TypeName() { return std::string(C::kTypeName); }
  static Value Get(const C* in);
};

// A reference to a component is written as the path of its object.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string TypeName() { return std::string(C::kTypeName); }
  static bool Assign(Ref<C>& out, const Value& in, ResolveContext& ctx, std::string& expected);
  static Value Get(const Ref<C>& in);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string TypeName() { return "enum"; }
  static bool Assign(E& out, const Value& in, ResolveContext&, std::string& expected) {
    const auto& names = EnumTraits<E>::kNames;
    if (in.is_string())
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == in.as_string()) return out = static_cast<E>(i), true;
    expected = "one of";
    for (size_t i = 0; i < names.size(); ++i)
      expected += std::string(i ? ", \"" : " \"") + std::string(names[i]) + "\"";
    return false;
  }
  static Value Get(E in) {
    const auto& names = EnumTraits<E>::kNames;
    size_t i = static_cast<size_t>(in);
    return i < names.size() ? Value(std::string(names[i])) : Value(static_cast<int64_t>(i));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string TypeName() { return "list of " + FieldCodec<T>::TypeName(); }
  static bool Assign(std::vector<T>& out, const Value& in, ResolveContext& ctx,
                     std::string& expected) {
    if (!in.is_list()) return expected = "an array of " + FieldCodec<T>::TypeName(), false;
    std::vector<T> items(in.as_list().size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (!FieldCodec<T>::Assign(items[i], in.as_list()[i], ctx, expected)) {
        expected = "element " + std::to_string(i) + ": " + expected;
        return false;
      }
    }
    out = std::move(items);
    return true;
  }
  static Value Get(const std::vector<T>& in) {
    Value::List l;
    l.reserve(in.size());
    for (const T& item : in) l.push_back(FieldCodec<T>::Get(item));
    return l;
  }
};

// A map keyed by name is written as a JSON object of its entries.
template <class T>
struct FieldCodec<std::map<std::string, T>> {
  static std::string TypeName() { return "map of " + FieldCodec<T>::TypeName(); }
  static bool Assign(std::map<std::string, T>& out, const Value& in, ResolveContext& ctx,
                     std::string& expected) {
    if (!in.is_map()) return expected = "an object of " + FieldCodec<T>::TypeName(), false;
    std::map<std::string, T> items;
    for (const auto& [key, value] : in.as_map()) {
      if (!FieldCodec<T>::Assign(items[key], value, ctx, expected)) {
        expected = "entry \"" + key + "\": " + expected;
        return false;
      }
    }
    out = std::move(items);
    return true;
  }
  static Value Get(const std::map<std::string, T>& in) {
    Value::Map m;
    m.reserve(in.size());
    for (const auto& [key, value] : in) m.emplace_back(key, FieldCodec<T>::Get(value));
    return m;
  }
};

// Raw values pass through unchanged (for settings that components interpret themselves).
template <>
struct FieldCodec<Value> {
  static std::string TypeName() { return "value"; }
  static bool Assign(Value& out, const Value& in, ResolveContext&, std::string&) {
    out = in;
    return true;
  }
  static Value Get(const Value& in) { return in; }
};

}  // namespace engine

#include "engine/core/game_object.h"

template <class C>
bool engine::FieldCodec<engine::Ref<C>, std::enable_if_t<std::is_base_of_v<engine::Component, C>>>::
    Assign(Ref<C>& out, const Value& in, ResolveContext& ctx, std::string& expected) {
  Ref<GameObject> ref;
  if (!FieldCodec<Ref<GameObject>>::Assign(ref, in, ctx, expected)) return false;
  GameObject* obj = ref.get();
  if (!obj) return out = nullptr, true;
  C* c = obj->GetComponent<C>();
  if (!c) return expected = "an object with a " + std::string(C::kTypeName) + " component", false;
  out = c;
  return true;
}

template <class C>
engine::Value
engine::FieldCodec<engine::Ref<C>, std::enable_if_t<std::is_base_of_v<engine::Component, C>>>::Get(
    const Ref<C>& in) {
  C* c = in.get();
  return Value(c ? c->game_object() : nullptr);
}

template <class C>
engine::Value
engine::FieldCodec<C*, std::enable_if_t<std::is_base_of_v<engine::Component, C>>>::Get(
    const C* in) {
  return Value(in ? in->game_object() : nullptr);
}
