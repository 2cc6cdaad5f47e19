/*
 * Lets a script dismiss adverts, check what is on screen and tune how the local provider serves
 * them. Each command is a small entry handed to the runner: a validator that returns an empty
 * string or the wording of what was expected, and a body that acts on the provider or returns an
 * Evaluation.
 */
#include "engine/automation/ad_commands.h"

#include <cstdlib>

#include "engine/automation/script_runner.h"
#include "engine/platform/local_ad_provider.h"

namespace engine::automation {

// The closures keep a reference to `provider`, so it must live as long as the runner can still
// execute commands.
void AddAdCommands(ScriptRunner& runner, ads::LocalAdProvider& provider) {
  runner.AddAction({"ad-close", 0, 0, nullptr, [&provider](ScriptRunner& r, const ScriptCommand& c) {
                      if (!provider.showing()) return r.Fail(c, "a showing advert", "none showing");
                      // Dismiss can refuse although an advert is showing; the failure then reports
                      // how long it has been up, which helps to choose a longer wait in the
                      // script.
                      if (!provider.Dismiss())
                        return r.Fail(c, "an active close button",
                                      "not active yet (shown " +
                                          std::to_string(provider.shown_for()) + " s)");
                    }});
  runner.AddCommand({"expect-ad", 1, 1,
                     [](const ScriptCommand& c) -> std::string {
                       return c.arg(0) == "showing" || c.arg(0) == "hidden" ? ""
                                                                            : "showing or hidden";
                     },
                     nullptr,
                     [&provider](ScriptRunner&, const ScriptCommand& c) {
                       std::string actual = provider.showing() ? "showing" : "hidden";
                       return Evaluation{actual == c.arg(0), c.arg(0), actual};
                     }});
  runner.AddCommand({"expect-video", 1, 1,
                     [](const ScriptCommand& c) -> std::string {
                       return c.arg(0) == "true" || c.arg(0) == "false" ? "" : "true or false";
                     },
                     nullptr,
                     [&provider](ScriptRunner&, const ScriptCommand& c) {
                       std::string actual = provider.video_playing() ? "true" : "false";
                       return Evaluation{actual == c.arg(0), c.arg(0), actual};
                     }});
  runner.AddAction({"ads", 2, 2,
                    [](const ScriptCommand& c) -> std::string {
                      if (c.arg(0) != "fill" && c.arg(0) != "latency" && c.arg(0) != "cap")
                        return "fill, latency or cap";
                      char* end = nullptr;
                      double v = std::strtod(c.arg(1).c_str(), &end);
                      // The empty test is needed because strtod on "" also stops at the terminator
                      // and would pass as 0. Trailing text such as "2s" leaves `end` on the "s"
                      // and is refused.
                      if (c.arg(1).empty() || *end || v < 0) return "a number >= 0";
                      // Only the fill rate has an upper bound; latency and cap accept larger
                      // numbers.
                      if (c.arg(0) == "fill" && v > 1) return "a fill rate from 0 to 1";
                      return "";
                    },
                    [&provider](ScriptRunner&, const ScriptCommand& c) {
                      // No error check here, since the validator above has accepted the same text.
                      double v = std::strtod(c.arg(1).c_str(), nullptr);
                      if (c.arg(0) == "fill")
                        provider.set_fill_rate(v);
                      else if (c.arg(0) == "cap")
                        provider.set_frequency_cap(v);
                      else
                        provider.set_latency(v);
                    }});
}

}  // namespace engine::automation
