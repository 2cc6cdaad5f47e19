/*
 * One atomic flag, false until EndStartup sets it for good, decides whether a milestone still
 * reaches the log, whatever thread reports it.
 */
#include "engine/core/startup_marks.h"

#include <atomic>
#include <string>

#include "engine/core/log.h"

namespace engine::startup {
namespace {
std::atomic<bool> g_started_up{false};
}

void Mark(std::string_view milestone) {
  if (g_started_up.load(std::memory_order_relaxed)) return;
  log::Info(std::string("startup: ").append(milestone));
}

void EndStartup() {
  g_started_up = true;
}

bool starting() {
  return !g_started_up;
}

}  // namespace engine::startup
