// Bindings: what a widget calls when it is clicked or changed, written in the scene file as
//   {"target": "Menu/Manager", "component": "Menuman", "operation": "StartRacebut",
//    "argument": 2}
// and invoked through the registry like any named operation call. "argument" is optional;
// without it, a change binding passes the widget's new value (a Slider's float, a Toggle's
// bool) and a click binding passes nothing.
//
// The scene loader checks every binding: the target resolves, it has the component, the
// component's type has the operation and a given argument fits its parameter; anything
// else stops the load with an error naming the file and JSON pointer. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/core/value.h"

namespace engine::ui {

struct Binding {
  Ref<GameObject> target;  // null once the target is destroyed: the binding calls nothing
  std::string component;  // registered type name
  std::string operation;
  Value argument;         // none: pass the widget's value (or nothing)
};

// Calls the binding's operation with its own argument or, when it has none, `value`.
// False (and one error line) when the target (destroyed, even earlier in this frame) or its
// component is gone or the call refused.
bool InvokeBinding(const Binding& binding, const Value& value = {});
// Invokes each in order; bindings may change or destroy widgets, so the list is copied.
void InvokeBindings(const std::vector<Binding>& bindings, const Value& value = {});

}  // namespace engine::ui

template <>
struct engine::FieldCodec<engine::ui::Binding> {
  static std::string TypeName() { return "binding"; }
  static bool Assign(engine::ui::Binding& out, const Value& in, ResolveContext& ctx,
                     std::string& expected);
  static Value Get(const engine::ui::Binding& in);
};
