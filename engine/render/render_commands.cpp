/*
 * Adds two script actions whose handlers capture the renderer by reference and call it directly,
 * one of them finishing its check in a later callback.
 */
#include "engine/render/render_commands.h"

#include "engine/automation/script_runner.h"
#include "engine/render/renderer.h"

namespace engine::render {

void AddRenderCommands(automation::ScriptRunner& runner, Renderer& renderer) {
  runner.AddAction(
      {"screenshot", 1, 1, nullptr,
       [&renderer](automation::ScriptRunner& r, const automation::ScriptCommand& c) {
         if (!renderer.is_open())
           return r.Fail(c, "a drawn frame to save as " + c.arg(0),
                         "a headless run draws nothing (run without --headless)");
         // The check is recorded when the frame is saved, one frame later.
         const automation::ScriptCommand cmd = c;
         // The callback runs from Renderer::EndFrame after this handler has returned, hence the
         // copied command; the runner is held by reference and must still exist then.
         renderer.RequestScreenshot(c.arg(0), [&r, cmd](bool ok, const std::string& error) {
           r.Record(cmd, {ok, "a PNG written to " + cmd.arg(0), ok ? "written" : error});
         });
         r.WaitFrames(1);
       }});
  runner.AddAction({"stats-overlay", 1, 1,
                    [](const automation::ScriptCommand& c) -> std::string {
                      // Empty text accepts the argument, so the handler can read whatever is not
                      // "on" as off.
                      return c.arg(0) == "on" || c.arg(0) == "off" ? "" : "expected on or off";
                    },
                    [&renderer](automation::ScriptRunner&, const automation::ScriptCommand& c) {
                      renderer.SetStatsOverlay(c.arg(0) == "on");
                    }});
}

}  // namespace engine::render
