/*
 * Turns target text into an object or a value, consuming it from left to right. ResolveTarget
 * finds the starting object from the part before the first "::" and ResolveBelow walks the rest: a
 * child path goes down the hierarchy, a member step moves to the object it refers to.
 * ReadMemberValue splits at the last "::" instead, resolves the left side as a target and reads
 * the right side as a value. A failed step fills the error text and ends the walk.
 */
#include "engine/automation/target_path.h"

#include "engine/core/registry.h"

namespace engine::automation {
namespace {

// Parses "Comp.member" or "Comp.member[i]" at the front of `text`, consuming it.
bool ReadComponentMember(GameObject* object, std::string& text, Value& out, std::string& error,
                         const EnumNames** enum_names = nullptr) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) {
    error = "\"Component.member\" after \"::\"";
    return false;
  }
  std::string comp_name = text.substr(0, dot);
  // The member runs to the first '[' or '/', so "Bag.items.count" asks for "items.count", while
  // "Bag.items[2]/icon" leaves "[2]/icon" in text for later steps.
  size_t end = text.find_first_of("[/", dot + 1);
  std::string member = text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
  text = end == std::string::npos ? "" : text.substr(end);
  Component* comp = object->GetComponentByName(comp_name);
  if (!comp) {
    error = "object \"" + object->Path() + "\" has no " + comp_name + " component";
    return false;
  }
  if (!comp->type().ReadMember(*comp, member, out, enum_names)) {
    error = comp_name + " has no field or property \"" + member + "\"";
    return false;
  }
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) {
      error = "a closing ']'";
      return false;
    }
    std::string idx = text.substr(1, close - 1);
    text = text.substr(close + 1);
    char* endp = nullptr;
    long i = std::strtol(idx.c_str(), &endp, 10);
    // strtol turns an empty string into 0 with nothing left over, so without its own test "[]"
    // would read element 0.
    if (idx.empty() || *endp || i < 0) {
      error = "an index in [] (got \"" + idx + "\")";
      return false;
    }
    if (!out.is_list() || static_cast<size_t>(i) >= out.as_list().size()) {
      error = comp_name + "." + member + " has no element " + idx;
      return false;
    }
    // Copied first, because the element may live inside the list that out is about to replace.
    Value element = out.as_list()[static_cast<size_t>(i)];
    out = element;
  }
  return true;
}

// Resolves the rest of a target ("/child/path" and further "::" steps) below `object`.
GameObject* ResolveBelow(GameObject* object, std::string rest, std::string& error) {
  while (!rest.empty()) {
    if (rest[0] == '/') {
      size_t next = rest.find("::");
      // In "/a/b::C.d" the "::" is at 4, so a length of 3 gives "a/b" and rest becomes "::C.d".
      std::string path = rest.substr(1, next == std::string::npos ? std::string::npos : next - 1);
      rest = next == std::string::npos ? "" : rest.substr(next);
      Transform* t = object->transform().Find(path);
      if (!t) {
        error = "no child \"" + path + "\" below \"" + object->Path() + "\"";
        return nullptr;
      }
      object = t->game_object();
    } else if (rest.rfind("::", 0) == 0) {
      rest = rest.substr(2);
      Value v;
      if (!ReadComponentMember(object, rest, v, error)) return nullptr;
      if (!v.is_object() || !v.as_object()) {
        error = "a reference to an object (got " + v.ToString() + ")";
        return nullptr;
      }
      object = v.as_object();
    } else {
      error = "'/' or '::' in the target (at \"" + rest + "\")";
      return nullptr;
    }
  }
  return object;
}

}  // namespace

GameObject* ResolveTarget(Engine& engine, const std::string& target, std::string& error) {
  size_t colons = target.find("::");
  std::string head = target.substr(0, colons);
  std::string rest = colons == std::string::npos ? "" : target.substr(colons);
  GameObject* object =
      head.find('/') == std::string::npos ? engine.Find(head) : engine.FindPath(head);
  if (!object) {
    error = "no object \"" + head + "\"";
    return nullptr;
  }
  return ResolveBelow(object, rest, error);
}

bool ReadMemberValue(Engine& engine, const std::string& spec, Value& out, std::string& error,
                     const EnumNames** enum_names) {
  // "Bag::Store.items[0]::Item.price" therefore reads Item.price on the object that Store.items[0]
  // refers to.
  size_t colons = spec.rfind("::");
  if (colons == std::string::npos) {
    error = "PATH::Component.member";
    return false;
  }
  GameObject* object = ResolveTarget(engine, spec.substr(0, colons), error);
  if (!object) return false;
  std::string rest = spec.substr(colons + 2);
  if (!ReadComponentMember(object, rest, out, error, enum_names)) return false;
  // ReadComponentMember leaves what it did not use, so "Item.price/x" is refused here instead of
  // passing as Item.price.
  if (!rest.empty()) {
    error = "nothing after the member (got \"" + rest + "\")";
    return false;
  }
  return true;
}

}  // namespace engine::automation
