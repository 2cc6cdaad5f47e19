// Target paths: how scripts name objects and the values on them.
//
//   name                  the active object of that name anywhere (lookup by name)
//   root/child/leaf       from a root object of any loaded scene, persistent ones included;
//                         finds inactive objects too
//   PATH::Comp.member     the object that field `member` of component `Comp` on PATH refers to;
//                         `member[i]` picks element i of an array field, and a following
//                         "/child/path" goes below that object
// A value is named as TARGET::Comp.member (optionally member[i]): a field or a read-only
// property of the component.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine::automation {

// nullptr plus `error` when the target does not resolve.
GameObject* ResolveTarget(Engine& engine, const std::string& target, std::string& error);

// Reads TARGET::Comp.member[i] (or TARGET::Comp.member.count, the length of a list); false
// plus `error` when any part is missing. `enum_names` receives the member names of an
// enumerated member (nullptr for any other).
bool ReadMemberValue(Engine& engine, const std::string& spec, Value& out, std::string& error,
                     const EnumNames** enum_names = nullptr);

}  // namespace engine::automation
