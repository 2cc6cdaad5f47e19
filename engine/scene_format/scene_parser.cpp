/*
 * Turns scene and prefab JSON into plain data and stops at the first error, given as file, JSON
 * pointer and what was expected. ParseScene feeds each root entry to Parser::ParseObject, which
 * recurses through children and hands entries with a "prefab" key to ParseInstance; that fetches
 * the prefab, expands it in place through ExpandPrefabInto and merges the entry's own values on
 * top. The recursion carries the scope in which references resolve and the prefab depth, while the
 * Parser holds the running scope number and the error. ParsePrefabFile checks little, so mistakes
 * inside a prefab surface when it is expanded.
 */
#include "engine/scene_format/scene_parser.h"

#include <nlohmann/json.hpp>

#include "engine/core/layers.h"
#include "engine/core/registry.h"

namespace engine::scene_format {

using nlohmann::json;

// Keeps the JSON itself, not ObjectData: each expansion walks it anew, with its own scope number.
struct PrefabFile {
  std::string file;
  json doc;
};

std::string LoadError::ToString() const {
  return file + ": at " + (pointer.empty() ? std::string("/") : pointer) + ": expected " +
         expected;
}

namespace {

constexpr int kMaxPrefabDepth = 16;

// Escapes a key for a JSON pointer: "a/b~c" becomes "a~1b~0c". Going character by character keeps
// the "~" of an inserted "~1" from being escaped again.
std::string EscapeToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

Value ToValue(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return Value();
    case json::value_t::boolean: return Value(j.get<bool>());
    case json::value_t::number_integer: return Value(j.get<int64_t>());
    // nlohmann stores a non-negative integer as unsigned, so a plain 5 arrives here and leaves as
    // int64 5, the same kind as -5.
    case json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      // Beyond int64 the value cannot be an integer setting; keep it as a number.
      if (u > static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
      return Value(static_cast<int64_t>(u));
    }
    case json::value_t::number_float: return Value(j.get<double>());
    case json::value_t::string: return Value(j.get<std::string>());
    case json::value_t::array: {
      Value::List l;
      l.reserve(j.size());
      for (const json& e : j) l.push_back(ToValue(e));
      return Value(std::move(l));
    }
    case json::value_t::object: {
      Value::Map m;
      // nlohmann's json sorts object keys, so the entries come out in key order rather than as
      // written in the file.
      for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), ToValue(it.value()));
      return Value(std::move(m));
    }
    default: return Value();
  }
}

// A false return means error_ is set and `out` may be half filled, so callers must drop it. Holds
// references to the prefab source and the error, which must outlive the Parser.
class Parser {
 public:
  Parser(const PrefabSource& prefabs, LoadError& error) : prefabs_(prefabs), error_(error) {}

  int next_scope = 0;

  bool Fail(const std::string& file, const std::string& pointer, const std::string& expected) {
    error_ = {file, pointer, expected};
    return false;
  }

  // One object entry (plain or a prefab instance). `scope` is where the settings written in
  // this entry resolve their references.
  bool ParseObject(const json& j, const std::string& file, const std::string& ptr, int scope,
                   int depth, ObjectData& out) {
    if (!j.is_object()) return Fail(file, ptr, "an object entry");
    // Tested before the keys, because an instance entry allows other ones and may leave out
    // "name", which it then takes from the prefab.
    if (j.contains("prefab")) return ParseInstance(j, file, ptr, scope, depth, out);
    static const char* kKeys[] = {"name",  "active",     "layer",    "position",
                                  "rotation", "scale", "components", "children"};
    if (!CheckKeys(j, file, ptr, kKeys, std::size(kKeys))) return false;
    out.file = file;
    out.pointer = ptr;
    if (!j.contains("name") || !j["name"].is_string())
      return Fail(file, ptr + "/name", "a string name");
    out.name = j["name"].get<std::string>();
    if (!ParseCommon(j, file, ptr, out)) return false;
    if (!ParseComponents(j, file, ptr, scope, out)) return false;
    return ParseChildren(j, file, ptr, scope, depth, out);
  }

  bool ExpandPrefabInto(const PrefabFile& prefab, int depth, ObjectData& out) {
    // The outermost prefab has depth 0, so up to 16 more may sit inside it; a prefab that includes
    // itself ends here instead of recursing without end.
    if (depth > kMaxPrefabDepth)
      return Fail(prefab.file, "", "prefabs nested at most 16 deep (does a prefab include itself?)");
    // Taken before the contents are parsed, so an outer instance has a lower number than those
    // inside it: outer 0, first nested 1.
    int scope = next_scope++;
    if (!ParseObject(prefab.doc, prefab.file, "", scope, depth + 1, out)) return false;
    out.instance_scope = scope;
    return true;
  }

 private:
  bool CheckKeys(const json& j, const std::string& file, const std::string& ptr,
                 const char* const* keys, size_t n) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (size_t i = 0; i < n; ++i)
        if (it.key() == keys[i]) known = true;
      if (!known) {
        std::string list;
        for (size_t i = 0; i < n; ++i) list += std::string(i ? ", " : "") + "\"" + keys[i] + "\"";
        return Fail(file, ptr + "/" + EscapeToken(it.key()), "one of the keys " + list);
      }
    }
    return true;
  }

  bool ParseVec3(const json& j, const std::string& file, const std::string& ptr, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return Fail(file, ptr, "an array of 3 numbers");
    for (int i = 0; i < 3; ++i) {
      if (!j[i].is_number()) return Fail(file, ptr + "/" + std::to_string(i), "a number");
      out[i] = j[i].get<float>();
    }
    return true;
  }

  // Writes only the fields present in `j`. A plain object keeps the ObjectData defaults for the
  // rest, and an instance keeps what the prefab's root had, which is why ParseInstance can call
  // this on a filled `out`.
  bool ParseCommon(const json& j, const std::string& file, const std::string& ptr,
                   ObjectData& out) {
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return Fail(file, ptr + "/active", "a bool");
      out.active = j["active"].get<bool>();
    }
    if (j.contains("layer")) {
      const json& l = j["layer"];
      int layer = -1;
      if (l.is_string()) layer = layers::Define(l.get<std::string>());
      // Covers unsigned numbers too; one above the int64 range converts to a negative value and is
      // refused. A float such as 3.0 is refused as well, leaving -1.
      if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < layers::kCount)
        layer = static_cast<int>(l.get<int64_t>());
      if (layer < 0) return Fail(file, ptr + "/layer", "a layer name or a number from 0 to 31");
      out.layer = layer;
    }
    if (j.contains("position") && !ParseVec3(j["position"], file, ptr + "/position", out.position))
      return false;
    if (j.contains("rotation") && !ParseVec3(j["rotation"], file, ptr + "/rotation", out.rotation))
      return false;
    if (j.contains("scale") && !ParseVec3(j["scale"], file, ptr + "/scale", out.scale))
      return false;
    return true;
  }

  bool ParseSettings(const json& s, const std::string& file, const std::string& ptr, int scope,
                     const ComponentType& type, std::vector<SettingData>& out) {
    if (!s.is_object()) return Fail(file, ptr, "an object of settings");
    for (auto it = s.begin(); it != s.end(); ++it) {
      std::string sp = ptr + "/" + EscapeToken(it.key());
      // Only the name is checked here. Whether the value suits the field is found out when the
      // builder assigns it, which is why file and pointer travel with the setting.
      if (!type.FindField(it.key())) {
        std::string names;
        for (const FieldInfo& f : type.fields()) names += (names.empty() ? "" : ", ") + f.name;
        return Fail(file, sp,
                    "a setting of " + type.name() +
                        (names.empty() ? " (it has none)" : " (one of: " + names + ")"));
      }
      // On an override the whole entry is replaced, scope included: a prefab's "target" with scope
      // 0, overridden from a scene, becomes scope -1 and resolves among the scene's roots. It
      // keeps its place in the list, so the order of assignment does not change.
      SettingData d{it.key(), ToValue(it.value()), file, sp, scope};
      // A key given twice (an override) replaces the earlier value.
      bool replaced = false;
      for (SettingData& e : out)
        if (e.key == d.key) {
          e = d;
          replaced = true;
        }
      if (!replaced) out.push_back(std::move(d));
    }
    return true;
  }

  // Appends to `out`, so components added by an instance entry follow those of the prefab's root.
  bool ParseComponents(const json& j, const std::string& file, const std::string& ptr, int scope,
                       ObjectData& out) {
    if (!j.contains("components")) return true;
    const json& list = j["components"];
    std::string lp = ptr + "/components";
    if (!list.is_array()) return Fail(file, lp, "an array of components");
    for (size_t i = 0; i < list.size(); ++i) {
      const json& c = list[i];
      std::string cp = lp + "/" + std::to_string(i);
      if (!c.is_object()) return Fail(file, cp, "a component entry");
      static const char* kKeys[] = {"type", "enabled", "settings"};
      if (!CheckKeys(c, file, cp, kKeys, std::size(kKeys))) return false;
      if (!c.contains("type") || !c["type"].is_string())
        return Fail(file, cp + "/type", "a component type name");
      const ComponentType* type = Registry::Global().Find(c["type"].get<std::string>());
      if (!type) return Fail(file, cp + "/type", "a known component type");
      ComponentData data;
      data.type = type->name();
      data.file = file;
      data.pointer = cp;
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) return Fail(file, cp + "/enabled", "a bool");
        data.enabled = c["enabled"].get<bool>();
      }
      if (c.contains("settings") &&
          !ParseSettings(c["settings"], file, cp + "/settings", scope, *type, data.settings))
        return false;
      out.components.push_back(std::move(data));
    }
    return true;
  }

  bool ParseChildren(const json& j, const std::string& file, const std::string& ptr, int scope,
                     int depth, ObjectData& out) {
    if (!j.contains("children")) return true;
    const json& list = j["children"];
    std::string lp = ptr + "/children";
    if (!list.is_array()) return Fail(file, lp, "an array of objects");
    for (size_t i = 0; i < list.size(); ++i) {
      ObjectData child;
      // Scope and depth pass on unchanged: plain nesting opens no scope and does not count towards
      // the prefab limit.
      if (!ParseObject(list[i], file, lp + "/" + std::to_string(i), scope, depth, child))
        return false;
      out.children.push_back(std::move(child));
    }
    return true;
  }

  // Walks child names from `root`, taking the first child that matches. An empty path or "." is
  // the root itself; "cab//door" equals "cab/door", since empty parts are skipped.
  static ObjectData* FindByPath(ObjectData& root, const std::string& path) {
    ObjectData* o = &root;
    size_t start = 0;
    while (start < path.size()) {
      size_t slash = path.find('/', start);
      std::string part = path.substr(start, slash == std::string::npos ? std::string::npos
                                                                       : slash - start);
      start = slash == std::string::npos ? path.size() : slash + 1;
      if (part.empty() || part == ".") continue;
      ObjectData* next = nullptr;
      for (ObjectData& c : o->children)
        if (c.name == part) {
          next = &c;
          break;
        }
      if (!next) return nullptr;
      o = next;
    }
    return o;
  }

  // The order matters: the prefab fills `out` first, then the entry's own values, overrides,
  // components and children are laid over it. Overrides come before the additions, so they can
  // reach only objects and components from the prefab. `scope` belongs to the file holding this
  // entry, not to the prefab.
  bool ParseInstance(const json& j, const std::string& file, const std::string& ptr, int scope,
                     int depth, ObjectData& out) {
    static const char* kKeys[] = {"prefab",   "name",  "active",    "layer",      "position",
                                  "rotation", "scale", "overrides", "components", "children"};
    if (!CheckKeys(j, file, ptr, kKeys, std::size(kKeys))) return false;
    if (!j["prefab"].is_string()) return Fail(file, ptr + "/prefab", "a prefab name");
    LoadError inner;
    std::shared_ptr<const PrefabFile> prefab =
        prefabs_ ? prefabs_(j["prefab"].get<std::string>(), inner) : nullptr;
    if (!prefab) {
      // A file name in `inner` means the prefab was found but is broken, so its own location is
      // reported; without one the error goes to this entry's "prefab" key.
      if (!inner.file.empty()) {
        error_ = inner;
        return false;
      }
      return Fail(file, ptr + "/prefab",
                  "a known prefab" + (inner.expected.empty() ? "" : " (" + inner.expected + ")"));
    }
    if (!ExpandPrefabInto(*prefab, depth, out)) return false;
    // The instance entry's own values override the prefab root's.
    if (j.contains("name")) {
      if (!j["name"].is_string()) return Fail(file, ptr + "/name", "a string name");
      out.name = j["name"].get<std::string>();
    }
    if (!ParseCommon(j, file, ptr, out)) return false;
    if (j.contains("overrides")) {
      const json& ov = j["overrides"];
      std::string op = ptr + "/overrides";
      if (!ov.is_object()) return Fail(file, op, "an object of overrides by object path");
      for (auto it = ov.begin(); it != ov.end(); ++it) {
        std::string pp = op + "/" + EscapeToken(it.key());
        ObjectData* target = FindByPath(out, it.key());
        if (!target) return Fail(file, pp, "the path of an object inside the prefab");
        if (!it.value().is_object()) return Fail(file, pp, "an object of settings by component type");
        for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
          std::string tp = pp + "/" + EscapeToken(ct.key());
          ComponentData* comp = nullptr;
          for (ComponentData& c : target->components)
            if (c.type == ct.key()) {
              comp = &c;
              break;
            }
          if (!comp) return Fail(file, tp, "a component type present on that prefab object");
          const ComponentType* type = Registry::Global().Find(comp->type);
          // contains() is false for a non-object, which then fails in ParseSettings. So does a
          // non-bool "enabled" when the type has no such field; a type that does have one gets it
          // as an ordinary setting.
          if (ct.value().contains("enabled") && ct.value()["enabled"].is_boolean() &&
              !type->FindField("enabled")) {
            // "enabled" in an override switches the component itself.
            json settings = ct.value();
            comp->enabled = settings["enabled"].get<bool>();
            settings.erase("enabled");
            if (!ParseSettings(settings, file, tp, scope, *type, comp->settings)) return false;
          } else if (!ParseSettings(ct.value(), file, tp, scope, *type, comp->settings)) {
            return false;
          }
        }
      }
    }
    if (!ParseComponents(j, file, ptr, scope, out)) return false;
    return ParseChildren(j, file, ptr, scope, depth, out);
  }

  const PrefabSource& prefabs_;
  LoadError& error_;
};

// The position of a syntax error is in the message text, so the pointer stays empty.
bool ParseJson(const std::string& text, const std::string& file, json& doc, LoadError& error) {
  try {
    doc = json::parse(text);
    return true;
  } catch (const json::exception& e) {
    // Syntax errors, and numbers too large for a double, which nlohmann reports apart.
    std::string what = e.what();
    size_t at = what.find("] ");  // drop the "[json.exception.parse_error.101] " tag
    error = {file, "", "valid JSON (" + (at == std::string::npos ? what : what.substr(at + 2)) + ")"};
    return false;
  }
}

}  // namespace

std::optional<SceneData> ParseScene(const std::string& text, const std::string& file,
                                    const PrefabSource& prefabs, LoadError& error) {
  json doc;
  if (!ParseJson(text, file, doc, error)) return std::nullopt;
  if (!doc.is_object()) return error = {file, "", "an object with \"objects\""}, std::nullopt;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects") {
      std::string pointer = "/";
      pointer += EscapeToken(it.key());
      error = {file, pointer, "only the key \"objects\""};
      return std::nullopt;
    }
  if (!doc.contains("objects") || !doc["objects"].is_array())
    return error = {file, "/objects", "an array of objects"}, std::nullopt;
  Parser parser(prefabs, error);
  SceneData scene;
  scene.file = file;
  const json& objects = doc["objects"];
  scene.roots.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    ObjectData o;
    if (!parser.ParseObject(objects[i], file, "/objects/" + std::to_string(i), kSceneScope, 0, o))
      return std::nullopt;
    scene.roots.push_back(std::move(o));
  }
  // Instances are numbered from 0, so the next number is also the count, and the builder sizes its
  // scope table by it.
  scene.scope_count = parser.next_scope;
  return scene;
}

// Checks just the syntax and that the top is an object; no Registry lookup or nested prefab is
// touched until the expansion.
std::shared_ptr<const PrefabFile> ParsePrefabFile(const std::string& text, const std::string& file,
                                                  LoadError& error) {
  auto prefab = std::make_shared<PrefabFile>();
  prefab->file = file;
  if (!ParseJson(text, file, prefab->doc, error)) return nullptr;
  if (!prefab->doc.is_object()) {
    error = {file, "", "one object entry"};
    return nullptr;
  }
  return prefab;
}

// Scope numbers go on from `next_scope` and the new value is written back, even on failure.
// Starting at 0, a prefab with one nested instance uses 0 and 1 and gives back 2.
bool ExpandPrefab(const PrefabFile& prefab, const PrefabSource& prefabs, int& next_scope,
                  ObjectData& out, LoadError& error) {
  Parser parser(prefabs, error);
  parser.next_scope = next_scope;
  bool ok = parser.ExpandPrefabInto(prefab, 0, out);
  next_scope = parser.next_scope;
  return ok;
}

}  // namespace engine::scene_format
