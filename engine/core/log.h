// Log: plain-text diagnostic lines at three levels (info, warning, error).
//
// Every line goes to stderr, optionally to a file (--log PATH), and to an in-memory
// capture that tests and the script runner read. Lines carry the level and the real
// time since the process started as a prefix; the capture keeps the bare message so that checks
// compare exactly the text the game wrote.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { kInfo, kWarning, kError };

struct LogLine {
  LogLevel level;
  std::string message;  // the text as written, without level or time
};

namespace log {

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

// Opens (appends to) a log file; returns false and logs an error when it cannot.
bool OpenFile(const std::string& path);
void CloseFile();

// Turns stderr output on or off (on by default). Tests turn it off to keep output quiet.
void SetStderrEnabled(bool enabled);

// The capture keeps at most kCaptureLimit lines; older lines are dropped first,
// so a long run never grows without bound.
inline constexpr std::size_t kCaptureLimit = 100000;

// Lines written since start-up or the last ClearCapture(), oldest first.
std::vector<LogLine> CapturedLines();
// True when a captured line's message equals `message` exactly.
bool CaptureContains(std::string_view message);
void ClearCapture();

}  // namespace log
}  // namespace engine
