/*
 * Converts, searches and prints a value that holds one of several kinds. Integers and floats
 * convert into each other on reading, and lists and maps hold further values, so printing recurses
 * through them.
 */
#include "engine/core/value.h"

#include <cstdio>

#include "engine/core/game_object.h"

namespace engine {

Value::Value(GameObject* object) : data_(ObjectRef{object}) {}

// A float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2; a kind that is not a number throws
// from std::get.
int64_t Value::as_int() const {
  if (kind() == Kind::kFloat) return static_cast<int64_t>(std::get<double>(data_));
  return std::get<int64_t>(data_);
}

double Value::as_float() const {
  if (kind() == Kind::kInt) return static_cast<double>(std::get<int64_t>(data_));
  return std::get<double>(data_);
}

// A linear scan in which the first matching key wins; a value that is not a map gives nullptr,
// just like a missing key.
const Value* Value::Find(const std::string& key) const {
  if (!is_map()) return nullptr;
  for (const auto& [k, v] : as_map())
    if (k == key) return &v;
  return nullptr;
}

std::string Value::ToString() const {
  switch (kind()) {
    case Kind::kNone: return "none";
    case Kind::kBool: return as_bool() ? "true" : "false";
    case Kind::kInt: return std::to_string(as_int());
    case Kind::kFloat: {
      char buf[64];
      // Nine significant digits at most, without trailing zeros: 2.0 prints as 2, the same as the
      // integer.
      std::snprintf(buf, sizeof buf, "%.9g", as_float());
      return buf;
    }
    case Kind::kString: return "\"" + as_string() + "\"";
    case Kind::kList: {
      std::string out = "[";
      for (size_t i = 0; i < as_list().size(); ++i) {
        if (i) out += ", ";
        out += as_list()[i].ToString();
      }
      return out + "]";
    }
    case Kind::kMap: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : as_map()) {
        if (!first) out += ", ";
        first = false;
        out += k + ": " + v.ToString();
      }
      return out + "}";
    }
    case Kind::kObject: return as_object() ? "object " + as_object()->name() : "null";
  }
  return "";
}

// The wording differs from ToString: an empty value is "null" here but "none" there.
const char* Value::KindName(Kind kind) {
  switch (kind) {
    case Kind::kNone: return "null";
    case Kind::kBool: return "a bool";
    case Kind::kInt: return "an integer";
    case Kind::kFloat: return "a number";
    case Kind::kString: return "a string";
    case Kind::kList: return "an array";
    case Kind::kMap: return "an object";
    case Kind::kObject: return "an object reference";
  }
  return "";
}

}  // namespace engine
