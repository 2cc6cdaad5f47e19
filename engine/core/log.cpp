/*
 * Sends each message to the enabled outputs and to a bounded in-memory queue, all under one mutex
 * in a single shared state object. The level helpers and a failed file open both go through Write,
 * which takes that mutex itself. The mutex is not recursive, so code here must not log while
 * holding it.
 */
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

namespace engine::log {
namespace {

struct LogState {
  std::mutex mutex;
  std::deque<LogLine> capture;
  std::FILE* file = nullptr;
  bool to_stderr = true;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

LogState& State() {
  static LogState state;
  return state;
}

// Made while the program loads (static initialisation), so line times count from the
// process start rather than from the first line.
[[maybe_unused]] const bool g_clock_started = (State(), true);

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo: return "INFO";
    case LogLevel::kWarning: return "WARNING";
    case LogLevel::kError: return "ERROR";
  }
  return "INFO";
}

}  // namespace

void Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  // Locked before the clock is read, so stderr, the file and the capture get lines in the same
  // order, with times that never go backwards.
  std::lock_guard lock(s.mutex);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
  if (s.to_stderr) {
    // The length is passed explicitly because a string_view need not end in a null character.
    std::fprintf(stderr, "[%9.3f] %s: %.*s\n", seconds, LevelName(level),
                 static_cast<int>(message.size()), message.data());
  }
  if (s.file) {
    std::fprintf(s.file, "[%9.3f] %s: %.*s\n", seconds, LevelName(level),
                 static_cast<int>(message.size()), message.data());
    std::fflush(s.file);
  }
  // Makes room before adding, so the queue never exceeds its limit: at 100000 lines one leaves and
  // one enters.
  if (s.capture.size() >= kCaptureLimit) s.capture.pop_front();
  s.capture.push_back(LogLine{level, std::string(message)});
}

void Info(std::string_view message) { Write(LogLevel::kInfo, message); }
void Warning(std::string_view message) { Write(LogLevel::kWarning, message); }
void Error(std::string_view message) { Write(LogLevel::kError, message); }

bool OpenFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    // Logged before the lock below is taken, since Write locks the same mutex. A file opened
    // earlier stays in use after this failure.
    Error("cannot open log file " + path);
    return false;
  }
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = f;
  return true;
}

void CloseFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  // Null makes Write skip the file and makes a second close do nothing.
  s.file = nullptr;
}

void SetStderrEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.to_stderr = enabled;
}

std::vector<LogLine> CapturedLines() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return {s.capture.begin(), s.capture.end()};
}

bool CaptureContains(std::string_view message) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (const LogLine& line : s.capture)
    if (line.message == message) return true;
  return false;
}

void ClearCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.capture.clear();
}

}  // namespace engine::log
