// Script runner: drives a run from a --script file, the way a player would, and checks
// what the game shows and stores.
//
// The first command runs after the first frame, each command runs between frames, and only
// the wait commands advance frames. Checks never stop the script: every failed check prints
// its line, the expected and the actual value; the run ends with "N passed, N failed".
// A script passes when every check passed and it reached its end (or `quit`).
//
// Engine layers add their own commands (widgets, input, screenshots, adverts) with
// AddCommand before Load. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/automation/script_parser.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {
class PrefStore;
}

namespace engine::automation {

// The result of evaluating an expectation: ok, or what was expected and what was found.
struct Evaluation {
  bool ok = false;
  std::string expected;
  std::string actual;
};

enum class CompareOp { kEq, kNe, kLt, kLe, kGt, kGe };
// Parses "==", "!=", "<", "<=", ">", ">="; false for anything else.
bool ParseCompareOp(const std::string& text, CompareOp& op);
const char* CompareOpText(CompareOp op);
// Compares an actual value with the script's text. Numbers compare numerically (floats equal
// within 1e-4), bools as true/false, strings exactly (ordering ops compare lexically),
// objects by name or "null". An enumerated value (`enum_names` given) compares by member
// name, or by number when the expected text is an integer.
Evaluation CompareValue(const Value& actual, CompareOp op, const std::string& expected_text,
                        const EnumNames* enum_names = nullptr);

class ScriptRunner {
 public:
  struct CommandSpec {
    std::string name;
    int min_args = 0;
    int max_args = 0;  // -1: any
    // Checks the arguments before the first frame; returns "" or what is wrong.
    std::function<std::string(const ScriptCommand&)> validate;
    // An action; may call WaitFrames / WaitUntil / Finish.
    std::function<void(ScriptRunner&, const ScriptCommand&)> run;
    // An expectation (usable inside wait-until): evaluated without side effects.
    std::function<Evaluation(ScriptRunner&, const ScriptCommand&)> evaluate;
  };

  ScriptRunner(Engine& engine, PrefStore& prefs, double frame_step);
  ~ScriptRunner();

  void AddCommand(CommandSpec spec);
  // An action command (no expectation form).
  struct ActionSpec {
    std::string name;
    int min_args = 0;
    int max_args = 0;
    std::function<std::string(const ScriptCommand&)> validate;
    std::function<void(ScriptRunner&, const ScriptCommand&)> run;
  };
  void AddAction(ActionSpec spec);

  // Parses and validates the whole script; prints every problem and returns false when
  // the script must not run.
  bool Load(const std::string& path);
  bool LoadText(const std::string& text, const std::string& name);

  // Runs commands until one waits or the script ends. Called after every frame.
  void AfterFrame();

  bool finished() const { return finished_; }
  int passed() const { return passed_; }
  int failed() const { return failed_; }
  // Prints the summary line; returns the process exit code (0 only when all passed and the
  // script reached its end).
  int Report();

  // For command handlers.
  Engine& engine() { return engine_; }
  PrefStore& prefs() { return prefs_; }
  double frame_step() const { return frame_step_; }
  void WaitFrames(int64_t frames) { wait_frames_ = frames; }
  void Record(const ScriptCommand& cmd, const Evaluation& e);
  void Fail(const ScriptCommand& cmd, const std::string& expected, const std::string& actual);
  void Finish() { finished_ = true; }

 private:
  void AddCoreCommands();
  std::string Validate(const ScriptCommand& cmd) const;
  const CommandSpec* Find(const std::string& name) const;

  Engine& engine_;
  PrefStore& prefs_;
  double frame_step_;
  std::map<std::string, CommandSpec> commands_;
  std::vector<ScriptCommand> script_;
  size_t next_ = 0;
  int64_t wait_frames_ = 0;
  // wait-until state
  bool waiting_until_ = false;
  ScriptCommand until_cmd_;
  int64_t until_frames_left_ = 0;
  const ScriptCommand* until_owner_ = nullptr;
  bool finished_ = false;
  bool loaded_ = false;
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace engine::automation
