/*
 * Executes a script against a running engine, between frames, and keeps count of passed and failed
 * expectations. LoadText parses the text and validates each command before accepting any, so
 * commands must be registered before a script is loaded. AfterFrame then runs commands in order
 * until one asks to wait, and picks up from there after later frames. Actions change the game and
 * count only when they fail, while expectations return an Evaluation that is counted either way.
 * Report prints the totals and gives the exit code.
 */
#include "engine/automation/script_runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/automation/target_path.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene_format/scene_library.h"

namespace engine::automation {
namespace {

// The text with every byte that is not part of a well-formed UTF-8 sequence written as the
// four characters \xHH, so a store holding any bytes can still be dumped as JSON.
std::string EscapeInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    // Stays 0 for bytes that cannot begin a sequence, 0x80 to 0xc1 and 0xf5 to 0xff, and this
    // alone makes them invalid below.
    size_t length = 0;
    unsigned lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (c < 0x80) {
      length = 1;
    } else if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      if (c == 0xe0) lo = 0xa0;  // no overlong forms
      if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
    }
    // The length test comes before any following byte is read. With E2 82 at the very end, three
    // bytes are needed but two remain, so E2 is escaped and 82 is then judged by itself.
    bool valid = length > 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char b = p[i + k];
      // Only the second byte has a narrowed range; later ones take the full 0x80 to 0xbf.
      valid = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // Four characters, \xHH, plus the terminator.
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
      // Skips just the bad byte, so a valid character right after it is still recognised.
      ++i;
    }
  }
  return out;
}

constexpr double kFloatTolerance = 1e-4;

bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Requires the whole text to be a decimal integer. "12.5" stops at the dot and fails, which lets
// InferArgument go on to try it as a float.
bool ParseInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (!end || *end != '\0') return false;
  out = v;
  return true;
}

// With strings this orders by character, so "10" comes before "9".
template <class T>
bool Ordered(const T& a, CompareOp op, const T& b) {
  switch (op) {
    case CompareOp::kEq: return a == b;
    case CompareOp::kNe: return a != b;
    case CompareOp::kLt: return a < b;
    case CompareOp::kLe: return a <= b;
    case CompareOp::kGt: return a > b;
    case CompareOp::kGe: return a >= b;
  }
  return false;
}

// Makes the six operators agree with each other under the tolerance: values that count as equal
// are neither less nor greater. For 1.00005 against 1, > is false while >= and == are true.
bool CompareNumbers(double a, CompareOp op, double b) {
  bool eq = std::fabs(a - b) <= kFloatTolerance;
  switch (op) {
    case CompareOp::kEq: return eq;
    case CompareOp::kNe: return !eq;
    case CompareOp::kLt: return a < b && !eq;
    case CompareOp::kLe: return a < b || eq;
    case CompareOp::kGt: return a > b && !eq;
    case CompareOp::kGe: return a > b || eq;
  }
  return false;
}

// Leaves out the operator for plain equality, so a failure shows "5" or ">= 5".
std::string Describe(CompareOp op, const std::string& value) {
  return op == CompareOp::kEq ? value : std::string(CompareOpText(op)) + " " + value;
}

// Splits "[OP] VALUE" starting at argument `first`.
bool SplitOpValue(const ScriptCommand& cmd, size_t first, CompareOp& op, std::string& value) {
  // The number of arguments decides the form: "score >= 5" has two after the first and reads an
  // operator, "score 5" has one and means equality. Other counts are refused.
  if (cmd.args.size() == first + 2) {
    value = cmd.args[first + 1].text;
    return ParseCompareOp(cmd.args[first].text, op);
  }
  if (cmd.args.size() == first + 1) {
    op = CompareOp::kEq;
    value = cmd.args[first].text;
    return true;
  }
  return false;
}

std::string ValidateOpValue(const ScriptCommand& cmd, size_t first) {
  CompareOp op = CompareOp::kEq;
  std::string value;
  return SplitOpValue(cmd, first, op, value) ? "" : "[OP] VALUE with OP one of == != < <= > >=";
}

// Turns a script argument into a message or call argument of the given kind.
bool ConvertArgument(Engine& engine, const ScriptArg& arg, ArgKind kind, Value& out,
                     std::string& error) {
  // The kind comes from the operation being called, not from how the text looks. On failure
  // `error` holds the wording of what was expected, which the call command puts into its message.
  switch (kind) {
    case ArgKind::kNone: out = Value(); return true;
    case ArgKind::kBool:
      if (arg.text != "true" && arg.text != "false") return error = "true or false", false;
      out = Value(arg.text == "true");
      return true;
    case ArgKind::kInt: {
      int64_t i;
      if (!ParseInteger(arg.text, i)) return error = "an integer", false;
      out = Value(i);
      return true;
    }
    case ArgKind::kFloat: {
      double d;
      if (!ParseNumber(arg.text, d)) return error = "a number", false;
      out = Value(d);
      return true;
    }
    case ArgKind::kString: out = Value(arg.text); return true;
    case ArgKind::kTransform:
    case ArgKind::kObject: {
      // Objects and transforms are both passed as the game object; ResolveTarget supplies the
      // error when nothing matches.
      GameObject* o = ResolveTarget(engine, arg.text, error);
      if (!o) return false;
      out = Value(o);
      return true;
    }
  }
  return false;
}

// A message argument's kind follows its text: quoted is a string, else int, float, bool.
Value InferArgument(const ScriptArg& arg) {
  // Quoting is how a script sends digits as text: "5" in quotes is a string, a bare 5 an integer
  // and 5.0 a float. Integers are tried before floats because any integer text would also parse as
  // a float.
  if (arg.quoted) return Value(arg.text);
  int64_t i;
  if (ParseInteger(arg.text, i)) return Value(i);
  double d;
  if (ParseNumber(arg.text, d)) return Value(d);
  if (arg.text == "true" || arg.text == "false") return Value(arg.text == "true");
  return Value(arg.text);
}

}  // namespace

bool ParseCompareOp(const std::string& text, CompareOp& op) {
  static const std::pair<const char*, CompareOp> kOps[] = {
      {"==", CompareOp::kEq}, {"!=", CompareOp::kNe}, {"<", CompareOp::kLt},
      {"<=", CompareOp::kLe}, {">", CompareOp::kGt},  {">=", CompareOp::kGe}};
  for (const auto& [t, o] : kOps)
    if (text == t) return op = o, true;
  return false;
}

const char* CompareOpText(CompareOp op) {
  switch (op) {
    case CompareOp::kEq: return "==";
    case CompareOp::kNe: return "!=";
    case CompareOp::kLt: return "<";
    case CompareOp::kLe: return "<=";
    case CompareOp::kGt: return ">";
    case CompareOp::kGe: return ">=";
  }
  return "==";
}

// Compares by the kind of the actual value and always fills in both texts, so a failed expectation
// can be printed without further work.
Evaluation CompareValue(const Value& actual, CompareOp op, const std::string& expected_text,
                        const EnumNames* enum_names) {
  int64_t number = 0;
  // Lets an enum that reads as a name be compared with its index. With the names Idle and Run, an
  // actual "Run" against 1 becomes 1 == 1 and is shown as "Run (1)". The inner call passes no
  // names, so it does not come back here, and a name missing from the list falls through to the
  // string comparison.
  if (enum_names && actual.is_string() && ParseInteger(expected_text, number)) {
    for (size_t i = 0; i < enum_names->size(); ++i)
      if ((*enum_names)[i] == actual.as_string()) {
        Evaluation e = CompareValue(Value(static_cast<int64_t>(i)), op, expected_text);
        e.actual = actual.as_string() + " (" + std::to_string(i) + ")";
        return e;
      }
  }
  Evaluation e;
  e.expected = Describe(op, expected_text);
  e.actual = actual.ToString();
  switch (actual.kind()) {
    case Value::Kind::kInt:
    case Value::Kind::kFloat: {
      double want;
      if (!ParseNumber(expected_text, want)) {
        // The wanted text is not numeric, so no comparison is made and the message says that a
        // number was needed.
        e.expected = "a number " + e.expected;
        return e;
      }
      e.ok = CompareNumbers(actual.as_float(), op, want);
      return e;
    }
    case Value::Kind::kBool:
      // Booleans have no order: only == and != against true or false are compared.
      if ((expected_text != "true" && expected_text != "false") ||
          (op != CompareOp::kEq && op != CompareOp::kNe))
        return e;
      // The outer == flips the result for !=. Actual true, != false: the inner test is false, "op
      // is ==" is false, and false == false passes.
      e.ok = (actual.as_bool() == (expected_text == "true")) == (op == CompareOp::kEq);
      return e;
    case Value::Kind::kString:
      e.actual = actual.as_string();
      e.ok = Ordered(actual.as_string(), op, expected_text);
      return e;
    case Value::Kind::kObject: {
      // A null reference takes the name "null", so a script can test for it with the word null.
      std::string name = actual.as_object() ? actual.as_object()->name() : "null";
      e.actual = name;
      e.ok = Ordered(name, op, expected_text);
      return e;
    }
    case Value::Kind::kNone:
      e.actual = "null";
      e.ok = Ordered(std::string("null"), op, expected_text);
      return e;
    default:
      e.ok = Ordered(actual.ToString(), op, expected_text);
      return e;
  }
}

// A frame step of zero or less becomes 1/60 s, which keeps the divisions in the timed waits valid.
// The core commands are registered here, so a command added later under the same name replaces the
// built-in one.
ScriptRunner::ScriptRunner(Engine& engine, PrefStore& prefs, double frame_step)
    : engine_(engine), prefs_(prefs), frame_step_(frame_step > 0 ? frame_step : 1.0 / 60.0) {
  AddCoreCommands();
}

ScriptRunner::~ScriptRunner() = default;

// An action is a command whose evaluate is null. AfterFrame picks the path by whether `run` is
// set, and wait-until refuses commands without evaluate.
void ScriptRunner::AddAction(ActionSpec spec) {
  AddCommand({std::move(spec.name), spec.min_args, spec.max_args, std::move(spec.validate),
              std::move(spec.run), nullptr});
}

void ScriptRunner::AddCommand(CommandSpec spec) {
  // Copied first because the move on the next line may empty spec.name.
  std::string name = spec.name;
  commands_[name] = std::move(spec);
}

const ScriptRunner::CommandSpec* ScriptRunner::Find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

// Checks the name, then the argument count, then the command's own rule. That order lets a
// validator index the arguments its minimum count guarantees, as wait-until does with args[1].
std::string ScriptRunner::Validate(const ScriptCommand& cmd) const {
  const CommandSpec* spec = Find(cmd.name);
  if (!spec) return "unknown command \"" + cmd.name + "\"";
  int n = static_cast<int>(cmd.args.size());
  // A negative maximum means no upper limit, worded as "2 to any" in the message.
  if (n < spec->min_args || (spec->max_args >= 0 && n > spec->max_args)) {
    std::string want = spec->min_args == spec->max_args
                           ? std::to_string(spec->min_args)
                           : std::to_string(spec->min_args) + " to " +
                                 (spec->max_args < 0 ? "any" : std::to_string(spec->max_args));
    return cmd.name + " takes " + want + " arguments, got " + std::to_string(n);
  }
  if (spec->validate) return spec->validate(cmd);
  return "";
}

bool ScriptRunner::LoadText(const std::string& text, const std::string& name) {
  std::vector<ScriptCommand> commands;
  ScriptParseError perr;
  if (!ParseScript(text, commands, perr)) {
    std::printf("%s:%d: %s\n", name.c_str(), perr.line, perr.message.c_str());
    return false;
  }
  // Keeps going after a problem, so one run lists the faults of every command.
  bool ok = true;
  for (const ScriptCommand& cmd : commands) {
    std::string problem = Validate(cmd);
    if (!problem.empty()) {
      std::printf("%s:%d: %s\n", name.c_str(), cmd.line, problem.c_str());
      ok = false;
    }
  }
  std::fflush(stdout);
  if (!ok) return false;
  // Stored only once everything is valid; a refused script leaves the earlier state as it was.
  script_ = std::move(commands);
  loaded_ = true;
  return true;
}

bool ScriptRunner::Load(const std::string& path) {
  std::string text;
  if (!scene_format::ReadTextFile(path, text)) {
    std::printf("%s: cannot read the script\n", path.c_str());
    return false;
  }
  return LoadText(text, path);
}

void ScriptRunner::Record(const ScriptCommand& cmd, const Evaluation& e) {
  if (e.ok) {
    ++passed_;
    return;
  }
  Fail(cmd, e.expected, e.actual);
}

// Counts and prints a failure but does not stop the script, so later commands still run.
void ScriptRunner::Fail(const ScriptCommand& cmd, const std::string& expected,
                        const std::string& actual) {
  ++failed_;
  std::string words = cmd.name;
  // Puts the quotes back around quoted arguments, so the printed command reads much like the
  // script line.
  for (const ScriptArg& a : cmd.args) words += " " + (a.quoted ? "\"" + a.text + "\"" : a.text);
  std::printf("line %d: %s\n  expected: %s\n  actual:   %s\n", cmd.line, words.c_str(),
              expected.c_str(), actual.c_str());
  std::fflush(stdout);
}

void ScriptRunner::AfterFrame() {
  if (finished_ || !loaded_) return;
  // A wait of 3 set after frame N counts 2, 1, 0 over the next three calls and lets the script go
  // on in the third, after frame N+3.
  if (wait_frames_ > 0 && --wait_frames_ > 0) return;
  if (waiting_until_) {
    // Find cannot fail here, because the validator of wait-until looked up the same nested command
    // when the script was loaded.
    const CommandSpec* spec = Find(until_cmd_.name);
    Evaluation e = spec->evaluate(*this, until_cmd_);
    if (e.ok) {
      ++passed_;
      waiting_until_ = false;
    } else if (--until_frames_left_ <= 0) {
      // Reports the whole wait-until line rather than the nested command, and the script then
      // continues with the next command in this same call.
      Fail(*until_owner_, e.expected, e.actual + " (still, after the wait)");
      waiting_until_ = false;
    } else {
      return;
    }
  }
  while (next_ < script_.size() && !finished_) {
    // Advances before the command runs, so when it starts a wait, the script resumes with the
    // following one.
    const ScriptCommand& cmd = script_[next_++];
    const CommandSpec* spec = Find(cmd.name);
    if (spec->run) {
      spec->run(*this, cmd);
    } else {
      Record(cmd, spec->evaluate(*this, cmd));
    }
    // Commands that do not wait run back to back between the same two frames; the first wait hands
    // control back to the engine.
    if (wait_frames_ > 0 || waiting_until_) return;
  }
  // A script ending in a wait is finished only once that wait is over, since the return above
  // comes first.
  if (next_ >= script_.size()) finished_ = true;
}

// Returns 0 only when nothing failed and the script finished. A run cut short adds one failure, so
// a game that exits early cannot pass.
int ScriptRunner::Report() {
  bool reached_end = finished_;
  if (!finished_) {
    ++failed_;
    std::printf("the run ended before the script did (at line %d)\n",
                next_ < script_.size() ? script_[next_].line : 0);
  }
  std::printf("%d passed, %d failed\n", passed_, failed_);
  std::fflush(stdout);
  return failed_ == 0 && reached_end ? 0 : 1;
}

void ScriptRunner::AddCoreCommands() {
  auto positive_int = [](size_t i) {
    return [i](const ScriptCommand& c) -> std::string {
      int64_t n;
      return ParseInteger(c.arg(i), n) && n >= 0 ? "" : "a whole number of frames";
    };
  };
  auto positive_number = [](size_t i) {
    return [i](const ScriptCommand& c) -> std::string {
      double d;
      return ParseNumber(c.arg(i), d) && d >= 0 ? "" : "a number of seconds";
    };
  };

  AddAction({"wait", 1, 1, positive_int(0), [](ScriptRunner& r, const ScriptCommand& c) {
                int64_t n = 0;
                ParseInteger(c.arg(0), n);
                r.WaitFrames(n);
              }});
  AddAction({"wait-seconds", 1, 1, positive_number(0),
              [](ScriptRunner& r, const ScriptCommand& c) {
                double s = 0;
                ParseNumber(c.arg(0), s);
                // Rounds up to whole frames: at 1/60 s, 0.11 s is 6.6 steps and becomes 7.
                // Subtracting 1e-9 keeps a quotient that should be exactly 6 from becoming 7
                // through rounding error.
                r.WaitFrames(static_cast<int64_t>(std::ceil(s / r.frame_step() - 1e-9)));
              }});
  AddAction({"wait-until", 2, -1,
              [this, positive_number](const ScriptCommand& c) -> std::string {
                std::string p = positive_number(0)(c);
                if (!p.empty()) return p;
                // Rebuilds the words after the seconds as a command of their own, so the nested
                // one gets its full validation at load time.
                ScriptCommand inner;
                inner.line = c.line;
                inner.name = c.args[1].text;
                inner.args.assign(c.args.begin() + 2, c.args.end());
                const CommandSpec* spec = Find(inner.name);
                // Actions have no evaluate and are refused, and so is a wait-until inside another.
                if (!spec || !spec->evaluate) return "an expect command after the seconds";
                return Validate(inner);
              },
              [](ScriptRunner& r, const ScriptCommand& c) {
                double s = 0;
                ParseNumber(c.arg(0), s);
                r.until_cmd_ = ScriptCommand{c.line, c.args[1].text,
                                             {c.args.begin() + 2, c.args.end()}};
                // Points at the command inside script_, so script_ must not be replaced while the
                // wait is pending.
                r.until_owner_ = &c;
                // Checked once now, then after each frame until the time is up.
                Evaluation e = r.Find(r.until_cmd_.name)->evaluate(r, r.until_cmd_);
                if (e.ok) {
                  ++r.passed_;
                  return;
                }
                r.waiting_until_ = true;
                // At least one frame, so even "wait-until 0" is checked again after the next frame
                // before it fails.
                r.until_frames_left_ =
                    std::max<int64_t>(1, static_cast<int64_t>(std::ceil(s / r.frame_step() - 1e-9)));
              }});
  // Has no validator, because objects and components can only be looked up in the running scene.
  // Each step that finds nothing fails with what was sought.
  AddAction({"call", 3, 4, nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                std::string error;
                GameObject* o = ResolveTarget(r.engine(), c.arg(0), error);
                if (!o) return r.Fail(c, "an object " + c.arg(0), error);
                Component* comp = o->GetComponentByName(c.arg(1));
                if (!comp) return r.Fail(c, "a " + c.arg(1) + " component on " + o->Path(), "none");
                const OperationInfo* op = comp->type().FindOperation(c.arg(2));
                if (!op) return r.Fail(c, "an operation " + c.arg(1) + "." + c.arg(2), "none");
                Value arg;
                if (c.args.size() == 4) {
                  if (!ConvertArgument(r.engine(), c.args[3], op->arg, arg, error))
                    return r.Fail(c, "an argument: " + error, c.arg(3));
                } else if (op->arg != ArgKind::kNone) {
                  // The operation needs an argument and the script gave none; the message names
                  // the expected kind.
                  return r.Fail(c, std::string("an argument: ") + ArgKindName(op->arg), "none");
                }
                r.engine().Call(*comp, c.arg(2), arg);
              }});
  AddAction({"send", 2, 3, nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                std::string error;
                GameObject* o = ResolveTarget(r.engine(), c.arg(0), error);
                // As in the game, a message to a missing object is skipped.
                Value arg = c.args.size() == 3 ? InferArgument(c.args[2]) : Value();
                r.engine().SendMessage(o, c.arg(1), arg);
              }});
  AddAction({"set-pref", 3, 3,
              [](const ScriptCommand& c) -> std::string {
                const std::string& t = c.arg(0);
                double d;
                int64_t i;
                if (t == "int") return ParseInteger(c.arg(2), i) ? "" : "an integer value";
                if (t == "float") return ParseNumber(c.arg(2), d) ? "" : "a number value";
                // A string preference takes whatever text is given, including an empty one in
                // quotes.
                if (t == "string") return "";
                return "a type int, float or string";
              },
              [](ScriptRunner& r, const ScriptCommand& c) {
                if (c.arg(0) == "int") {
                  int64_t i = 0;
                  ParseInteger(c.arg(2), i);
                  r.prefs().SetInt(c.arg(1), static_cast<int32_t>(i));
                } else if (c.arg(0) == "float") {
                  double d = 0;
                  ParseNumber(c.arg(2), d);
                  r.prefs().SetFloat(c.arg(1), static_cast<float>(d));
                } else {
                  r.prefs().SetString(c.arg(1), c.arg(2));
                }
              }});
  AddCommand({"expect-pref", 2, 3, [](const ScriptCommand& c) { return ValidateOpValue(c, 1); },
              nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                CompareOp op = CompareOp::kEq;
                std::string want;
                SplitOpValue(c, 1, op, want);
                auto type = r.prefs().TypeOf(c.arg(0));
                if (!type) {
                  // With the key missing, only a plain "absent" passes. Comparing with another
                  // value fails even under !=, so a mistyped key does not pass unnoticed.
                  bool ok = want == "absent" && op == CompareOp::kEq;
                  if (want == "absent" && op == CompareOp::kNe) ok = false;
                  return Evaluation{ok, Describe(op, want), "absent"};
                }
                // The word "absent" is always taken as the presence test, even for a string
                // preference; for a stored key, only "!= absent" passes.
                if (want == "absent")
                  return Evaluation{op == CompareOp::kNe, Describe(op, want), "present"};
                auto read = [&r](const std::string& key, PrefType t) {
                  switch (t) {
                    case PrefType::kInt: return Value(static_cast<int64_t>(r.prefs().GetInt(key)));
                    case PrefType::kFloat: return Value(static_cast<double>(r.prefs().GetFloat(key)));
                    case PrefType::kString: return Value(r.prefs().GetString(key));
                  }
                  return Value();
                };
                // "pref:OTHER" compares with another stored key, read the same way.
                if (want.rfind("pref:", 0) == 0) {
                  const std::string other = want.substr(5);
                  auto other_type = r.prefs().TypeOf(other);
                  // A missing second key fails the expectation whatever the operator is.
                  if (!other_type) return Evaluation{false, Describe(op, want), other + " absent"};
                  const Value v = read(other, *other_type);
                  char number[32];
                  // Nine significant digits are enough to bring a stored float back unchanged. For
                  // a string the number is not used.
                  std::snprintf(number, sizeof number, "%.9g", v.is_number() ? v.as_float() : 0.0);
                  want = v.kind() == Value::Kind::kString ? v.as_string() : std::string(number);
                }
                return CompareValue(read(c.arg(0), *type), op, want);
              }});
  AddCommand({"expect-value", 2, 3, [](const ScriptCommand& c) { return ValidateOpValue(c, 1); },
              nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                CompareOp op = CompareOp::kEq;
                std::string want;
                SplitOpValue(c, 1, op, want);
                Value v;
                std::string error;
                // Filled by ReadMemberValue, so an enum member can be compared by name or by
                // index.
                const EnumNames* names = nullptr;
                if (!ReadMemberValue(r.engine(), c.arg(0), v, error, &names))
                  return Evaluation{false, Describe(op, want), error};
                return CompareValue(v, op, want, names);
              }});
  AddCommand({"expect-static", 2, 3, [](const ScriptCommand& c) -> std::string {
                if (c.arg(0).find('.') == std::string::npos) return "Class.member";
                return ValidateOpValue(c, 1);
              },
              nullptr, [](ScriptRunner&, const ScriptCommand& c) {
                CompareOp op = CompareOp::kEq;
                std::string want;
                SplitOpValue(c, 1, op, want);
                // Splits at the first dot, which the validator has made sure exists: "Game.score"
                // gives the class Game and the member score.
                size_t dot = c.arg(0).find('.');
                std::string cls = c.arg(0).substr(0, dot), member = c.arg(0).substr(dot + 1);
                const ComponentType* type = Registry::Global().Find(cls);
                if (!type) return Evaluation{false, Describe(op, want), "no class " + cls};
                const StaticInfo* s = type->FindStatic(member);
                if (!s) return Evaluation{false, Describe(op, want), cls + " has no " + member};
                return CompareValue(s->get(), op, want,
                                    s->enum_names.empty() ? nullptr : &s->enum_names);
              }});
  AddCommand({"expect-active", 2, 2, [](const ScriptCommand& c) -> std::string {
                const std::string& v = c.arg(1);
                return v == "true" || v == "false" || v == "absent" ? "" : "true, false or absent";
              },
              nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                std::string error;
                GameObject* o = ResolveTarget(r.engine(), c.arg(0), error);
                std::string actual = !o ? "absent" : o->active_in_hierarchy() ? "true" : "false";
                // A bare name only finds active objects, so "false" needs a path.
                return Evaluation{actual == c.arg(1), c.arg(1), actual};
              }});
  AddCommand({"expect-scene", 1, 1, nullptr, nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                std::string actual = r.engine().scenes().current_scene_name();
                // The suffix makes the comparison fail while a load is under way, so wait-until
                // with this command holds on until the named scene has finished loading.
                if (r.engine().scenes().loading()) actual += " (a load is in progress)";
                return Evaluation{actual == c.arg(0), c.arg(0), actual};
              }});
  AddCommand({"expect-log", 1, 1, nullptr, nullptr, [](ScriptRunner&, const ScriptCommand& c) {
                // Searches the captured log, so a line written before this command counts too
                // unless clear-log came in between.
                bool found = log::CaptureContains(c.arg(0));
                return Evaluation{found, "a log line \"" + c.arg(0) + "\"",
                                  found ? "written" : "not written"};
              }});
  AddCommand({"expect-no-log", 1, 1, nullptr, nullptr, [](ScriptRunner&, const ScriptCommand& c) {
                bool found = log::CaptureContains(c.arg(0));
                return Evaluation{!found, "no log line \"" + c.arg(0) + "\"",
                                  found ? "written" : "not written"};
              }});
  AddAction({"clear-log", 0, 0, nullptr,
              [](ScriptRunner&, const ScriptCommand&) { log::ClearCapture(); }});
  AddAction({"log", 1, 1, nullptr,
              [](ScriptRunner&, const ScriptCommand& c) { log::Info("script: " + c.arg(0)); }});
  AddAction({"dump-prefs", 1, 1, nullptr, [](ScriptRunner& r, const ScriptCommand& c) {
                // Starts as an object, so an empty store is written as {} and not as null.
                nlohmann::json out = nlohmann::json::object();
                for (const PrefEntry& e : r.prefs().Entries()) {
                  // The JSON library throws when it dumps a string that is not valid UTF-8, so
                  // both keys and string values are escaped first.
                  const std::string key = EscapeInvalidUtf8(e.key);
                  switch (e.type) {
                    case PrefType::kInt: out[key] = {{"type", "int"}, {"value", e.i}}; break;
                    case PrefType::kFloat: out[key] = {{"type", "float"}, {"value", e.f}}; break;
                    case PrefType::kString:
                      out[key] = {{"type", "string"}, {"value", EscapeInvalidUtf8(e.s)}};
                      break;
                  }
                }
                std::ofstream f(c.arg(0));
                f << out.dump(2) << "\n";
                // Tested after the write, so one check covers a file that could not be opened as
                // well as a write that failed.
                if (!f) r.Fail(c, "a writable file " + c.arg(0), "cannot write it");
              }});
  AddAction({"quit", 0, 0, nullptr, [](ScriptRunner& r, const ScriptCommand&) {
                // Marks the script as finished before asking the engine to stop, so a deliberate
                // quit is not reported as a run that ended too early.
                r.Finish();
                r.engine().RequestQuit(0);
              }});
}

}  // namespace engine::automation
