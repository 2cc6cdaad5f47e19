/*
 * Turns a binding written as a map into a checked Binding, and later calls the operation it names.
 * Assign resolves the target and proves that component, operation and argument fit at that time,
 * but the Binding keeps only the target reference and the names. InvokeBinding therefore looks up
 * the component and the operation again on each call, since the target or its component may have
 * gone in between.
 */
#include "engine/ui/binding.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine::ui {

bool InvokeBinding(const Binding& b, const Value& value) {
  GameObject* target = b.target.get();
  if (!target) {
    log::Error("ui: binding " + b.component + "." + b.operation + " has no target");
    return false;
  }
  Component* c = target->GetComponentByName(b.component);
  if (!c) {
    log::Error("ui: binding target \"" + target->Path() + "\" has no " + b.component);
    return false;
  }
  const OperationInfo* op = c->type().FindOperation(b.operation);
  // The binding's own argument wins over the widget's value. An operation without a parameter gets
  // an empty value either way, so a Slider's change binding can call one: the float is dropped
  // here.
  Value arg = b.argument.is_none() ? value : b.argument;
  if (op && op->arg == ArgKind::kNone) arg = Value();
  // An unknown operation and a refused argument share one message; the null test has to come
  // first.
  if (!op || !op->invoke(*c, arg)) {
    log::Error("ui: binding " + b.component + "." + b.operation + " on \"" + target->Path() +
               "\" refused the argument " + arg.ToString());
    return false;
  }
  return true;
}

void InvokeBindings(const std::vector<Binding>& bindings, const Value& value) {
  if (bindings.empty()) return;
  std::vector<Binding> copy = bindings;
  // A failed binding does not stop the ones after it. If one destroys the target of the next, the
  // next call finds a null target, logs it and returns false, which is ignored here.
  for (const Binding& b : copy) InvokeBinding(b, value);
}

}  // namespace engine::ui

namespace engine {
namespace {

// Checks (and converts) a written argument against the operation's parameter kind.
bool FitArgument(ArgKind kind, const Value& in, Value& out, ResolveContext& ctx,
                 std::string& expected) {
  switch (kind) {
    // Assign skips a none argument, so anything that arrives here for kNone is an error. `out` is
    // written only on success.
    case ArgKind::kNone: return expected = "no \"argument\" (the operation takes none)", false;
    case ArgKind::kBool:
      if (!in.is_bool()) return expected = "a bool \"argument\"", false;
      break;
    case ArgKind::kInt:
      if (!in.is_int()) return expected = "an integer \"argument\"", false;
      break;
    case ArgKind::kFloat:
      if (!in.is_number()) return expected = "a number \"argument\"", false;
      break;
    case ArgKind::kString:
      if (!in.is_string()) return expected = "a string \"argument\"", false;
      break;
    case ArgKind::kTransform:
    // Both kinds store a GameObject, resolved through `ctx` from the written reference.
    case ArgKind::kObject: {
      Ref<GameObject> o;
      if (!FieldCodec<Ref<GameObject>>::Assign(o, in, ctx, expected)) return false;
      out = Value(o.get());
      return true;
    }
  }
  out = in;
  return true;
}

}  // namespace

bool FieldCodec<ui::Binding>::Assign(ui::Binding& out, const Value& in, ResolveContext& ctx,
                                     std::string& expected) {
  if (!in.is_map()) {
    expected = "a binding {\"target\", \"component\", \"operation\"[, \"argument\"]}";
    return false;
  }
  // Refused rather than skipped: a misspelt "argument" would otherwise leave the binding passing
  // the widget's value without a word.
  for (const auto& [key, v] : in.as_map())
    if (key != "target" && key != "component" && key != "operation" && key != "argument")
      return expected = "only the binding keys target, component, operation, argument (not \"" +
                        key + "\")",
             false;
  const Value* target = in.Find("target");
  const Value* comp = in.Find("component");
  const Value* op = in.Find("operation");
  if (!target || !comp || !op)
    return expected = "a binding with \"target\", \"component\" and \"operation\"", false;
  // Filled apart from `out`, which keeps its old content when a later check fails.
  ui::Binding b;
  if (!FieldCodec<Ref<GameObject>>::Assign(b.target, *target, ctx, expected)) {
    expected = "binding target: " + expected;
    return false;
  }
  if (!b.target) return expected = "a binding target object (got null)", false;
  if (!comp->is_string() || !op->is_string())
    return expected = "strings for the binding's \"component\" and \"operation\"", false;
  b.component = comp->as_string();
  b.operation = op->as_string();
  const ComponentType* type = Registry::Global().Find(b.component);
  if (!type)
    return expected = "a known component type in the binding (\"" + b.component +
                      "\" is not one)",
           false;
  if (!b.target->GetComponentByName(b.component))
    return expected = "a binding target with a " + b.component + " component (\"" +
                      b.target->Path() + "\" has none)",
           false;
  const OperationInfo* info = type->FindOperation(b.operation);
  if (!info)
    return expected = "an operation of " + b.component + " in the binding (\"" + b.operation +
                      "\" is not one)",
           false;
  // A none argument counts as left out: b.argument stays none and the call passes the widget's
  // value.
  if (const Value* arg = in.Find("argument"); arg && !arg->is_none()) {
    if (!FitArgument(info->arg, *arg, b.argument, ctx, expected)) {
      expected += " for " + b.component + "." + b.operation;
      return false;
    }
  }
  out = std::move(b);
  return true;
}

Value FieldCodec<ui::Binding>::Get(const ui::Binding& in) {
  Value::Map m;
  m.emplace_back("target", Value(in.target.get()));
  m.emplace_back("component", Value(in.component));
  m.emplace_back("operation", Value(in.operation));
  // Left out when none, so the map has the same form that Assign reads.
  if (!in.argument.is_none()) m.emplace_back("argument", in.argument);
  return m;
}

}  // namespace engine
