/*
 * Adds script commands that click widgets, check their text, state and overlap, and change the
 * screen size. The handlers that name a widget resolve it afresh on each run, so a script can
 * refer to objects that appear later. Actions report trouble through Fail, while expectations hand
 * back an Evaluation and leave the recording to the runner. Handlers that need screen rectangles
 * run the layout first. Some of them keep a reference to the UiSystem, which must outlive the
 * runner's use of them.
 */
#include "engine/automation/ui_commands.h"

#include <cstdio>
#include <utility>
#include <vector>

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

// A target that cannot be found becomes a failed Evaluation, not a direct Fail, so that an
// expectation can be evaluated repeatedly without recording anything itself.
Evaluation Missing(const std::string& what, const std::string& error) {
  return {false, what, error};
}

bool Overlap(const Vec4& a, const Vec4& b) {
  // Touching edges are not an overlap; a pixel of rounding is allowed.
  constexpr float kSlack = 1.0f;
  // x and y are the low corner, z and w the size. With a at x 0 and 100 wide, b at x 99 does not
  // overlap (99 > 99 is false), but b at x 98 does if the y ranges also meet.
  return a.x + a.z - kSlack > b.x && b.x + b.z - kSlack > a.x && a.y + a.w - kSlack > b.y &&
         b.y + b.w - kSlack > a.y;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  char tail = 0;
  // The extra %c catches trailing text: "1280x720" converts two fields, "1280x720p" three and is
  // refused. w and h may be changed even when the result is false.
  return std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w >= 16 && h >= 16 &&
         w <= 16384 && h <= 16384;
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
         // Commands run between frames, so the layout is brought up to date before the rectangle
         // is read; a stale one could put the click in the wrong place.
         ui.Layout();
         Vec4 sr = rect->screen_rect();
         Vec2 centre{sr.x + sr.z * 0.5f, sr.y + sr.w * 0.5f};
         // Asked before the click, because the click's own handlers may change the UI and hide
         // what was in the way.
         std::string why = ui.ExplainUnreachable(target, centre);
         ui.InjectPointer(kScriptPointer, ui::PointerPhase::kDown, centre);
         ui.InjectPointer(kScriptPointer, ui::PointerPhase::kUp, centre);
         const ui::UiSystem::ClickResult& result = ui.last_click();
         // The receiver may be the target, an ancestor or a descendant, so naming a button's label
         // still counts when the button takes the click.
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
         // The object's own Text wins; one below it is used only when there is none, so a button
         // can be named instead of its label.
         if (!text) text = target->GetComponentInChildren<ui::Text>(true);
         if (!text) return Missing("a Text on or below \"" + target->Path() + "\"", "none");
         return CompareValue(Value(text->text), CompareOp::kEq, c.arg(1));
       }});

  runner.AddCommand(
      {"expect-no-overlap", 1, 1, nullptr, nullptr, [&ui](ScriptRunner& r, const ScriptCommand& c) {
         std::string error;
         GameObject* root = ResolveTarget(r.engine(), c.arg(0), error);
         if (!root) return Missing("a canvas " + c.arg(0), error);
         ui.Layout();
         std::vector<std::pair<GameObject*, Vec4>> widgets;
         // Only widgets that are active, enabled, interactable and have a RectTransform are
         // compared; a disabled button under another one is ignored.
         for (ui::Selectable* s : root->GetComponentsInChildren<ui::Selectable>())
           if (s->is_active_and_enabled() && s->IsInteractable())
             if (auto* rect = s->game_object()->GetComponent<ui::RectTransform>())
               widgets.emplace_back(s->game_object(), rect->screen_rect());
         for (size_t i = 0; i < widgets.size(); ++i)
           for (size_t j = i + 1; j < widgets.size(); ++j) {
             GameObject* a = widgets[i].first;
             GameObject* b = widgets[j].first;
             // A widget nested in another normally lies within its rectangle, so such pairs are
             // skipped.
             if (a->transform().IsChildOf(&b->transform()) ||
                 b->transform().IsChildOf(&a->transform()))
               continue;
             if (Overlap(widgets[i].second, widgets[j].second))
               return Evaluation{false, "no overlapping widgets under \"" + root->Path() + "\"",
                                 "\"" + a->Path() + "\" overlaps \"" + b->Path() + "\""};
           }
         // Also reached with no widgets or just one, so an empty root passes.
         return Evaluation{true, "", ""};
       }});

  runner.AddAction({"screen-size", 1, 1,
                    [](const ScriptCommand& c) -> std::string {
                      int w = 0, h = 0;
                      return ParseSize(c.arg(0), w, h) ? "" : "WxH, each from 16 to 16384";
                    },
                    [](ScriptRunner& r, const ScriptCommand& c) {
                      int w = 0, h = 0;
                      // The result can be ignored because the validator has already accepted the
                      // same argument with the same parser.
                      ParseSize(c.arg(0), w, h);
                      r.engine().screen().width = w;
                      r.engine().screen().height = h;
                    }});

  runner.AddCommand(
      {"expect-interactable", 2, 2,
       [](const ScriptCommand& c) -> std::string {
         // Checked at load, so a misspelt value stops the script from running instead of failing
         // as a comparison later.
         return c.arg(1) == "true" || c.arg(1) == "false" ? "" : "true or false";
       },
       nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
         std::string error;
         GameObject* target = ResolveTarget(r.engine(), c.arg(0), error);
         if (!target) return Missing("a widget " + c.arg(0), error);
         // Looks on the target alone, unlike expect-text, so the path must name the widget itself.
         auto* sel = target->GetComponent<ui::Selectable>();
         if (!sel) return Missing("a Button, Slider or Toggle on \"" + target->Path() + "\"", "none");
         return CompareValue(Value(sel->IsInteractable()), CompareOp::kEq, c.arg(1));
       }});
}

}  // namespace engine::automation
