// Autopilot hook: bots that play a mode through the player's own inputs plug in here, so one
// script command drives whichever mode is running.
//
//   autopilot on [OPTION...]   engages every pilot that accepts the options (at least one
//                              must, or the script is refused before the first frame)
//   autopilot off              disengages them all
// A pilot acts only while its mode's objects are in the scene; engaged in another mode it
// does nothing. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine::automation {

class ScriptRunner;

class Pilot {
 public:
  virtual ~Pilot() = default;
  // "" when this pilot takes the options after "on", else what it expects instead.
  virtual std::string CheckOptions(const std::vector<std::string>& options) const = 0;
  // Takes the controls with options it accepted.
  virtual void Engage(const std::vector<std::string>& options) = 0;
  // Lets go of every input it holds.
  virtual void Disengage() = 0;
};

// Adds "autopilot on [OPTION...]" / "autopilot off" for `pilots` (they must outlive the runner).
void AddAutopilotCommands(ScriptRunner& runner, std::vector<Pilot*> pilots);

}  // namespace engine::automation
