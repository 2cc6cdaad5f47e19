/*
 * Finds component types by name or C++ type, finds their members by name, and reads member values
 * through stored getters. Insert is where a finished type enters the table: types_ owns the entry,
 * while by_name_ and by_type_ hold raw pointers to it, which stay valid as types_ grows because
 * the entries are allocated separately. Failed lookups return null, and a failed read returns
 * false.
 */
#include "engine/core/registry.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::kNone: return "no argument";
    case ArgKind::kBool: return "a bool";
    case ArgKind::kInt: return "an integer";
    case ArgKind::kFloat: return "a number";
    case ArgKind::kString: return "a string";
    case ArgKind::kTransform: return "a transform";
    case ArgKind::kObject: return "an object";
  }
  return "";
}

// The result points into fields_, so adding another field could invalidate it. Registry::Add runs
// Reflect before Insert, so the list is filled before the type can be found.
const FieldInfo* ComponentType::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

const PropertyInfo* ComponentType::FindProperty(std::string_view name) const {
  for (const PropertyInfo& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view name) const {
  auto it = operations_.find(name);
  return it == operations_.end() ? nullptr : &it->second;
}

const StaticInfo* ComponentType::FindStatic(std::string_view name) const {
  for (const StaticInfo& s : statics_)
    if (s.name == name) return &s;
  return nullptr;
}

// `c` must be an instance of this type, because the getters static_cast it without a check. A
// field is tried before a property of the same name, and the ".count" suffix comes last.
bool ComponentType::ReadMember(const Component& c, std::string_view name, Value& out,
                               const EnumNames** enum_names) const {
  // Cleared first, so failed reads and ".count" reads leave it null.
  if (enum_names) *enum_names = nullptr;
  auto names_of = [](const EnumNames& names) { return names.empty() ? nullptr : &names; };
  if (const FieldInfo* f = FindField(name)) {
    out = f->get(c);
    if (enum_names) *enum_names = names_of(f->enum_names);
    return true;
  }
  if (const PropertyInfo* p = FindProperty(name)) {
    out = p->get(c);
    if (enum_names) *enum_names = names_of(p->enum_names);
    return true;
  }
  constexpr std::string_view kCount = ".count";
  if (name.size() > kCount.size() && name.ends_with(kCount)) {
    Value list;
    // Reads into a local so `out` stays untouched on failure. A three-entry list "points" makes
    // "points.count" read 3; "points.count.count" fails because the inner result is a number.
    if (!ReadMember(c, name.substr(0, name.size() - kCount.size()), list)) return false;
    if (list.is_list())
      out = static_cast<int64_t>(list.as_list().size());
    else if (list.is_map())
      out = static_cast<int64_t>(list.as_map().size());
    else
      return false;
    return true;
  }
  return false;
}

Registry& Registry::Global() {
  static Registry registry;
  return registry;
}

const ComponentType* Registry::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const ComponentType* Registry::Find(const std::type_info& type) const {
  auto it = by_type_.find(std::type_index(type));
  return it == by_type_.end() ? nullptr : it->second;
}

ComponentType* Registry::FindMutable(const std::type_info& type) {
  auto it = by_type_.find(std::type_index(type));
  return it == by_type_.end() ? nullptr : it->second;
}

ComponentType& Registry::Insert(const std::type_info& type, std::unique_ptr<ComponentType> entry) {
  // Taken before the move below, which leaves `entry` null.
  ComponentType* raw = entry.get();
  // The size before the push is the entry's own position, so the first type gets id 0.
  raw->id_ = static_cast<uint32_t>(types_.size());
  types_.push_back(std::move(entry));
  by_name_[raw->name()] = raw;
  by_type_[std::type_index(type)] = raw;
  return *raw;
}

std::vector<std::string> Registry::TypeNames() const {
  std::vector<std::string> names;
  for (const auto& t : types_) names.push_back(t->name());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace engine
