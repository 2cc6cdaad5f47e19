/*
 * Keeps the process-wide assertion handler and calls it when a check fails. A stored null stands
 * for DefaultHandler, which only logs; the abort belongs to AssertFailed.
 */
#include "engine/core/assert.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

void DefaultHandler(const AssertFailure& f) {
  log::Error(std::string("assertion failed: ") + f.condition + " (" + f.message + ") at " +
             f.file + ":" + std::to_string(f.line));
}

std::atomic<AssertHandler> g_handler{nullptr};

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler previous = g_handler.exchange(handler);
  return previous ? previous : &DefaultHandler;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
  AssertHandler handler = g_handler.load();
  (handler ? handler : &DefaultHandler)({condition, message, file, line});
  // Reached when the handler returns; one that throws leaves before this.
  std::abort();
}

}  // namespace engine
