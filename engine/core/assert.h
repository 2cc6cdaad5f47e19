// Engine assertion: the check for programmer errors ("cannot happen" states, a null
// reference dereferenced). Data errors (a broken scene file, a corrupt save) are not
// asserted: they get one clear log line and a fallback.
//
// ENGINE_ASSERT(condition, message) is always compiled in. A failed check calls the
// installed handler with the condition's text, the message and the place; the default
// handler logs the failure as an error and aborts. A handler may throw (tests trap
// failures this way); if it returns, the process aborts, so code after a check never runs
// with the condition false. Handlers are process-wide; install them from the main thread.
#pragma once

namespace engine {

struct AssertFailure {
  const char* condition;
  const char* message;
  const char* file;
  int line;
};

using AssertHandler = void (*)(const AssertFailure& failure);

// Installs `handler` (nullptr restores the default); returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

// Reports a failed check to the handler; never returns normally.
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file,
                               int line);

}  // namespace engine

#define ENGINE_ASSERT(condition, message)                                              \
  ((condition) ? static_cast<void>(0)                                                  \
               : ::engine::AssertFailed(#condition, message, __FILE__, __LINE__))
