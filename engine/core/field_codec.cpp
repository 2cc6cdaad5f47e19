/*
 * Converts colours from hex strings or number arrays, and turns object and transform references
 * into Refs through a ResolveContext. The transform codec runs the object codec first, so both
 * accept the same input and report the same errors. Values are parsed into locals and reach `out`
 * only on success.
 */
#include "engine/core/field_codec.h"

#include <cstdlib>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

std::shared_ptr<void> ResolveContext::ResolveAsset(std::string_view kind, std::string_view name,
                                                   std::string& error) {
  error = "a known " + std::string(kind) + " (\"" + std::string(name) + "\" cannot be loaded here)";
  return nullptr;
}

GameObject* DirectResolveContext::ResolveObject(const Value& ref, std::string& error) {
  if (ref.is_object()) return ref.as_object();
  error = "an object reference";
  return nullptr;
}

bool FieldCodec<Vec4>::Assign(Vec4& out, const Value& in, ResolveContext& ctx,
                              std::string& expected) {
  expected = "a colour: [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"";
  if (in.is_string()) {
    const std::string& s = in.as_string();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    Vec4 c(1.0f);
    // Steps over digit pairs after the '#', so i / 2 is the channel: i = 2 reads s[3] and s[4]
    // into green. With seven characters the last pass is i = 4, and alpha keeps its 1.0.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      char hex[3] = {s[i + 1], s[i + 2], 0};
      char* end = nullptr;
      long v = std::strtol(hex, &end, 16);
      if (end != hex + 2) return false;
      c[static_cast<int>(i / 2)] = static_cast<float>(v) / 255.0f;
    }
    out = c;
    return true;
  }
  if (in.is_list() && in.as_list().size() == 3) {
    Vec3 rgb;
    if (!VectorCodec<3>::Assign(rgb, in, ctx, expected)) return false;
    out = Vec4(rgb, 1.0f);
    return true;
  }
  // The vector codec overwrites its message argument, so a throwaway string keeps the colour
  // description in `expected`.
  std::string ignored;
  return VectorCodec<4>::Assign(out, in, ctx, ignored);
}

bool FieldCodec<Ref<GameObject>>::Assign(Ref<GameObject>& out, const Value& in, ResolveContext& ctx,
                                         std::string& expected) {
  // None or a null object clears the reference and succeeds; below, a null from the resolver is a
  // failure.
  if (in.is_none() || (in.is_object() && !in.as_object())) return out = nullptr, true;
  if (!in.is_string() && !in.is_object()) return expected = "an object path", false;
  std::string error;
  GameObject* o = ctx.ResolveObject(in, error);
  if (!o) return expected = error, false;
  out = o;
  return true;
}

Value FieldCodec<Ref<GameObject>>::Get(const Ref<GameObject>& in) {
  return Value(in.get());
}

bool FieldCodec<Ref<Transform>>::Assign(Ref<Transform>& out, const Value& in, ResolveContext& ctx,
                                        std::string& expected) {
  Ref<GameObject> o;
  if (!FieldCodec<Ref<GameObject>>::Assign(o, in, ctx, expected)) return false;
  out = o ? &o->transform() : nullptr;
  return true;
}

Value FieldCodec<Ref<Transform>>::Get(const Ref<Transform>& in) {
  Transform* t = in.get();
  // Written as the owning object, which Assign accepts back.
  return Value(t ? t->game_object() : nullptr);
}

}  // namespace engine
