// Start-up marks: one log line "startup: WHAT" at each step between the process start and
// the first frame shown, so every log shows where the start-up time goes (a line's time
// prefix counts from the process start, see log.h). bench/startup.py reads them.
//
// Marks after EndStartup() (the first frame is on screen) are dropped, so a step that runs
// again later (a scene load, a clip) is marked only while the game starts.
// Every function may be called from any thread.
#pragma once

#include <string_view>

namespace engine::startup {

// Logs "startup: `milestone`" while the game is starting; nothing afterwards.
void Mark(std::string_view milestone);
// The first frame is shown: later marks are dropped.
void EndStartup();
// True until EndStartup.
bool starting();

}  // namespace engine::startup
