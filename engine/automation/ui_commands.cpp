#include "engine/automation/ui_commands.h"

#include "engine/automation/script_runner.h"
#include "engine/automation/target_path.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::automation {
namespace {

// A pointer id of its own, so a scripted click never disturbs a real mouse or finger.
constexpr int kScriptPointer = 99;

Evaluation Missing(const std::string& what, const std::string& error) {
  return {false, what, error};
}

}  // namespace

void AddUiCommands(ScriptRunner& runner, ui::UiSystem& ui) {
  runner.AddAction(
      {"click", 1, 1, nullptr, [&ui](ScriptRunner& r, const ScriptCommand& c) {
         std::string error;
         GameObject* target = ResolveTarget(r.engine(), c.arg(0), error);
         if (!target) return r.Fail(c, "a widget " + c.arg(0), error);
         auto* rect = target->GetComponent<ui::RectTransform>();
         if (!rect) return r.Fail(c, "a widget with a RectTransform", "\"" + target->Path() + "\"");
         ui.Layout();
         Vec4 sr = rect->screen_rect();
         Vec2 centre{sr.x + sr.z * 0.5f, sr.y + sr.w * 0.5f};
         std::string why = ui.ExplainUnreachable(target, centre);
         ui.InjectPointer(kScriptPointer, ui::PointerPhase::kDown, centre);
         ui.InjectPointer(kScriptPointer, ui::PointerPhase::kUp, centre);
         const ui::UiSystem::ClickResult& result = ui.last_click();
         const bool related = result.receiver &&
                              (result.receiver == target ||
                               target->transform().IsChildOf(&result.receiver->transform()) ||
                               result.receiver->transform().IsChildOf(&target->transform()));
         if (related && result.accepted) return;
         if (why.empty())
           why = result.receiver ? "the click reached \"" + result.receiver->Path() + "\""
                                 : "the click reached nothing";
         r.Fail(c, "a click reaching \"" + target->Path() + "\"", why);
       }});

  runner.AddCommand(
      {"expect-text", 2, 2, nullptr, nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
         std::string error;
         GameObject* target = ResolveTarget(r.engine(), c.arg(0), error);
         if (!target) return Missing("a Text " + c.arg(0), error);
         ui::Text* text = target->GetComponent<ui::Text>();
         if (!text) text = target->GetComponentInChildren<ui::Text>(true);
         if (!text) return Missing("a Text on or below \"" + target->Path() + "\"", "none");
         return CompareValue(Value(text->text), CompareOp::kEq, c.arg(1));
       }});

  runner.AddCommand(
      {"expect-interactable", 2, 2,
       [](const ScriptCommand& c) -> std::string {
         return c.arg(1) == "true" || c.arg(1) == "false" ? "" : "true or false";
       },
       nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
         std::string error;
         GameObject* target = ResolveTarget(r.engine(), c.arg(0), error);
         if (!target) return Missing("a widget " + c.arg(0), error);
         auto* sel = target->GetComponent<ui::Selectable>();
         if (!sel) return Missing("a Button, Slider or Toggle on \"" + target->Path() + "\"", "none");
         return CompareValue(Value(sel->IsInteractable()), CompareOp::kEq, c.arg(1));
       }});
}

}  // namespace engine::automation
