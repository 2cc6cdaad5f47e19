// Script commands of the render layer:
//   screenshot FILE   saves the next drawn frame as a PNG; the script waits one frame for
//                     it. In a headless run nothing is drawn, so it is a failed check.
//   stats-overlay on|off  shows or hides the frame statistics overlay (what F3 does).
#pragma once

namespace engine::automation {
class ScriptRunner;
}

namespace engine::render {
class Renderer;

// `renderer` must outlive the runner.
void AddRenderCommands(automation::ScriptRunner& runner, Renderer& renderer);

}  // namespace engine::render
