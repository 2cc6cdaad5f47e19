/*
 * Connects one script command to whichever bots are registered. The options after "on" are offered
 * to the pilots twice: when the script is checked, where one acceptance is enough, and when the
 * command runs, where each pilot that accepts them is engaged.
 */
#include "engine/automation/autopilot.h"

#include "engine/automation/script_runner.h"

namespace engine::automation {
namespace {
// Starts at 1 to skip the "on" or "off" word itself.
std::vector<std::string> OptionsOf(const ScriptCommand& c) {
  std::vector<std::string> out;
  for (size_t i = 1; i < c.args.size(); ++i) out.push_back(c.args[i].text);
  return out;
}
}  // namespace

void AddAutopilotCommands(ScriptRunner& runner, std::vector<Pilot*> pilots) {
  runner.AddAction({"autopilot", 1, -1,
                    [pilots](const ScriptCommand& c) -> std::string {
                      if (c.arg(0) == "off") return c.args.size() == 1 ? "" : "nothing after off";
                      if (c.arg(0) != "on") return "on [OPTION...] or off";
                      const std::vector<std::string> options = OptionsOf(c);
                      std::string wanted;
                      for (const Pilot* p : pilots) {
                        std::string why = p->CheckOptions(options);
                        if (why.empty()) return "";
                        // Collects what the pilots wanted, joined as "X or Y", for use only if
                        // none accepts.
                        wanted += (wanted.empty() ? "" : " or ") + why;
                      }
                      return wanted.empty() ? "a mode with an autopilot" : wanted;
                    },
                    [pilots](ScriptRunner&, const ScriptCommand& c) {
                      const std::vector<std::string> options = OptionsOf(c);
                      // "off" reaches every pilot, engaged or not, so Disengage has to cope with a
                      // pilot that was never engaged.
                      for (Pilot* p : pilots) {
                        if (c.arg(0) == "off")
                          p->Disengage();
                        else if (p->CheckOptions(options).empty())
                          p->Engage(options);
                      }
                    }});
}

}  // namespace engine::automation
