// Value: a small dynamic value used wherever data crosses from text into typed fields:
// scene-file settings, named-message arguments, script arguments and script checks.
//
// A Value is a none, bool, integer, float, string, list, map or an object reference.
// Numbers keep whether they were written as integers, so a setting of the wrong type
// can be reported instead of silently converted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class GameObject;

class Value {
 public:
  using List = std::vector<Value>;
  using Map = std::vector<std::pair<std::string, Value>>;  // keeps the file's order
  struct ObjectRef {
    Ref<GameObject> object;  // reads null once the object is destroyed
    bool operator==(const ObjectRef&) const = default;
  };
  enum class Kind { kNone, kBool, kInt, kFloat, kString, kList, kMap, kObject };

  Value() = default;
  Value(bool b) : data_(b) {}
  Value(int i) : data_(static_cast<int64_t>(i)) {}
  Value(int64_t i) : data_(i) {}
  Value(float f) : data_(static_cast<double>(f)) {}
  Value(double d) : data_(d) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(List l) : data_(std::move(l)) {}
  Value(Map m) : data_(std::move(m)) {}
  Value(GameObject* object);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_none() const { return kind() == Kind::kNone; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_int() const { return kind() == Kind::kInt; }
  bool is_number() const { return kind() == Kind::kInt || kind() == Kind::kFloat; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_list() const { return kind() == Kind::kList; }
  bool is_map() const { return kind() == Kind::kMap; }
  bool is_object() const { return kind() == Kind::kObject; }

  // Accessors assume the kind was checked; numbers convert between int and float.
  bool as_bool() const { return std::get<bool>(data_); }
  int64_t as_int() const;
  double as_float() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const List& as_list() const { return std::get<List>(data_); }
  const Map& as_map() const { return std::get<Map>(data_); }
  GameObject* as_object() const { return std::get<ObjectRef>(data_).object.get(); }

  // Map lookup; nullptr when absent or when this is not a map.
  const Value* Find(const std::string& key) const;

  // Human-readable form for failure messages ("3", "2.5", "true", "\"text\"", "[1, 2]").
  std::string ToString() const;
  // Name of the kind as an error message uses it ("an integer", "a string", ...).
  static const char* KindName(Kind kind);

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map, ObjectRef> data_;
};

}  // namespace engine
