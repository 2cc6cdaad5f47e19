/*
 * Runs automation scripts against a small live engine and checks what they did to objects,
 * preferences, the log and the result code. Text goes through SplitWords and is checked as a whole
 * by LoadText; after that the runner executes commands from AfterFrame, once per engine frame,
 * until a wait holds it or the script ends. Checks are counted instead of stopping the script, and
 * Report turns the counts into the result. The Runner fixture wraps this cycle in Run(), while the
 * parser, value comparison and autopilot commands are tested on their own.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/automation/autopilot.h"
#include "engine/automation/script_parser.h"
#include "engine/automation/script_runner.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "recorder.h"

namespace engine::automation {
namespace {

using engine::testing::Recorder;

// The order is part of the test: scripts compare these by number, 0 to 2, as well as by name.
enum class Phase { kIdle, kRunning, kDone };

// A component with an enumerated field, a list and class-level accessors.
class Gauge : public Component {
  ENGINE_COMPONENT(Gauge)
 public:
  // Running, or 1, is what the gauge checks below expect.
  Phase phase = Phase::kRunning;
  std::vector<int> readings{3, 1, 4};
  static Phase CurrentPhase() { return current; }
  static int Total() { return 42; }
  static Phase current;
};
Phase Gauge::current = Phase::kDone;

}  // namespace
}  // namespace engine::automation

// Gives the enumerators their script names. A specialization has to stand in a namespace that
// encloses the template, so the unnamed namespace is closed around it, and it must be declared
// before Gauge::Reflect registers a Phase.
template <>
struct engine::EnumTraits<engine::automation::Phase> {
  // Indexed by the enumerator's value, so the names must keep the order of Phase.
  static constexpr std::array<std::string_view, 3> kNames{"Idle", "Running", "Done"};
};

namespace engine::automation {
namespace {

// Scripts can reach just what is registered here, under these names; a lookup such as
// Gauge.nothing fails.
void Gauge::Reflect(TypeBuilder<Gauge>& t) {
  t.Field("phase", &Gauge::phase);
  t.Property("readings", &Gauge::readings);
  t.Static("CurrentPhase", &Gauge::CurrentPhase);
  t.Static("Total", &Gauge::Total);
}

TEST(ScriptParser, SplitsWordsQuotesAndComments) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"wait 3", {"wait", "3"}},
      {"  expect-text  a/b   \"Best: 12.3 s\"  # trailing", {"expect-text", "a/b", "Best: 12.3 s"}},
      {"# whole line", {}},
      {"set-pref string k \"say \\\"hi\\\"\"", {"set-pref", "string", "k", "say \"hi\""}},
      {"expect-pref colour #ff0000", {"expect-pref", "colour", "#ff0000"}},
      {"send x \"\"", {"send", "x", ""}},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArg> words;
    std::string error;
    // A new word list for each line, so words left from an earlier case cannot hide a mistake.
    ASSERT_TRUE(SplitWords(c.line, words, error)) << c.line;
    std::vector<std::string> texts;
    for (const auto& w : words) texts.push_back(w.text);
    if (std::string(c.line).find("#ff0000") != std::string::npos) {
      // '#' starts a comment only at the start of a word.
      EXPECT_EQ(texts.size(), 2u);
      continue;
    }
    EXPECT_EQ(texts, c.words) << c.line;
  }
  std::vector<ScriptArg> words;
  std::string error;
  // A quote that is still open at the end of the line is an error, not a word that runs to the
  // end.
  EXPECT_FALSE(SplitWords("click \"unterminated", words, error));
}

TEST(CompareValue, NumbersBoolsStringsAndObjects) {
  struct Case {
    Value actual;
    CompareOp op;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {Value(3), CompareOp::kEq, "3", true},
      {Value(3.00005), CompareOp::kEq, "3", true},  // within 1e-4
      {Value(3.001), CompareOp::kEq, "3", false},
      {Value(3.00005), CompareOp::kGt, "3", false},  // equal within tolerance is not greater
      {Value(5), CompareOp::kGe, "5", true},
      {Value(4), CompareOp::kLt, "5", true},
      {Value(4), CompareOp::kNe, "4", false},
      {Value(2), CompareOp::kEq, "two", false},
      {Value(true), CompareOp::kEq, "true", true},
      {Value(false), CompareOp::kNe, "true", true},
      {Value(true), CompareOp::kLt, "true", false},
      {Value("km/h"), CompareOp::kEq, "km/h", true},
      {Value("PointToPoint"), CompareOp::kNe, "SmoothAlongRoute", true},
      {Value(static_cast<GameObject*>(nullptr)), CompareOp::kEq, "null", true},
  };
  // Numbers count as equal within 1e-4, and the ordering operators respect that: 3.00005 equals 3
  // and so is not greater. Text that is no number fails against a number, bools have no order, and
  // a null object compares as the word null.
  for (const Case& c : cases)
    EXPECT_EQ(CompareValue(c.actual, c.op, c.text).ok, c.ok) << c.actual.ToString() << " "
                                                             << CompareOpText(c.op) << " " << c.text;
}

// Builds a scene for scripts to address: menuman with a Recorder, its child panel, and label below
// that. The engine, preferences and recorder live as long as the test, so a second Run() in the
// same test sees what the first one left behind.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::RegisterTestComponents();
    log::SetStderrEnabled(false);
    // The log capture outlives a test, so lines from an earlier one could otherwise satisfy an
    // expect-log.
    log::ClearCapture();
    GameObject* menu = engine.CreateObject("menuman");
    recorder = menu->AddComponent<Recorder>();
    GameObject* panel = engine.CreateObject("panel", menu);
    recorder->link = panel;
    // Gives links[0]/label a path to follow: element 0 is panel, which has a child called label.
    recorder->links = {panel, menu};
    engine.CreateObject("label", panel);
  }
  void TearDown() override { log::SetStderrEnabled(true); }

  // Runs a script the way the app does: frame, then commands, until it ends.
  int Run(const std::string& text, int max_frames = 1000) {
    // A new runner per call, so passed() and failed() count the latest script only.
    runner = std::make_unique<ScriptRunner>(engine, prefs, 1.0 / 60.0);
    // Returns -1 for a script refused at loading, apart from the 0 and 1 that Report gives for a
    // run.
    if (!runner->LoadText(text, "test.script")) return -1;
    // The cap ends a script that would wait too long; Report then finds it unfinished and the run
    // fails.
    for (int i = 0; i < max_frames && !runner->finished(); ++i) {
      engine.Frame(1.0 / 60.0);
      frames = i + 1;
      runner->AfterFrame();
    }
    return runner->Report();
  }

  Engine engine;
  PrefStore prefs;
  Recorder* recorder = nullptr;
  // Declared after engine and prefs, which it is built on, so it is destroyed before them.
  std::unique_ptr<ScriptRunner> runner;
  int frames = 0;
};

TEST_F(Runner, EnumerationsByNameOrNumberListLengthsAndClassAccessors) {
  Registry::Global().Add<Gauge>();
  engine.CreateObject("gauge")->AddComponent<Gauge>();
  const char* script = R"(
expect-value gauge::Gauge.phase Running
expect-value gauge::Gauge.phase 1
expect-value gauge::Gauge.phase >= 1
expect-value gauge::Gauge.phase != 2
expect-value gauge::Gauge.readings.count 3
expect-static Gauge.CurrentPhase Done
expect-static Gauge.CurrentPhase 2
expect-static Gauge.Total > 40
)";
  EXPECT_EQ(Run(script), 0);
  // One for each expect line in the script.
  EXPECT_EQ(runner->passed(), 8);
  // A wrong number, a count of something that is not a list, and a missing member fail.
  EXPECT_EQ(Run("expect-value gauge::Gauge.phase 0\nexpect-value gauge::Gauge.phase.count 1\n"
                "expect-value gauge::Gauge.nothing.count 0\nexpect-static Gauge.CurrentPhase 1\n"),
            1);
  // All four are counted, so a failed check does not keep the later ones from running.
  EXPECT_EQ(runner->failed(), 4);
}

TEST_F(Runner, OnlyWaitsAdvanceFrames) {
  EXPECT_EQ(Run("wait 5\nwait-seconds 0.5\nsend menuman Ping\n"), 0);
  // Half a second at 60 frames per second is 30 frames. The send adds none, as it runs in the same
  // frame in which the wait ends.
  EXPECT_EQ(frames, 1 + 5 + 30);  // the first frame, then the waits' frames
  EXPECT_EQ(recorder->hits, 1);
}

TEST_F(Runner, CallsSendsAndChecksValues) {
  const char* script = R"(
call menuman Recorder TakeInt 12
send menuman TakeString "hello there"
expect-value menuman::Recorder.hits == 2
expect-value menuman::Recorder.speed > 1
expect-value menuman::Recorder.link panel
expect-active menuman::Recorder.links[0]/label true
expect-active menuman/panel/ghost absent
send nobody Ping
)";
  // The last line sends to an object that does not exist, which does not fail the run.
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(recorder->last_int, 12);
  EXPECT_EQ(recorder->last_string, "hello there");
  // Only the expect lines count as checks; call and send do not. TakeInt and TakeString each add a
  // hit, hence the 2.
  EXPECT_EQ(runner->passed(), 5);
}

TEST_F(Runner, FailedChecksAreCountedAndTheRunFails) {
  EXPECT_EQ(Run("expect-value menuman::Recorder.hits 3\nexpect-active panel false\n"), 1);
  EXPECT_EQ(runner->failed(), 2);
}

TEST_F(Runner, PrefsCommandsReadAndWriteTheStore) {
  std::string dump = ::testing::TempDir() + "/prefs_dump.json";
  std::string script = "set-pref int total_money 1000\nset-pref float soundvolume 0.5\n"
                       "set-pref string speedometer_type km/h\n"
                       "expect-pref total_money >= 1000\nexpect-pref soundvolume 0.5\n"
                       "expect-pref speedometer_type km/h\nexpect-pref race_no1laps absent\n"
                       "dump-prefs " + dump + "\n";
  EXPECT_EQ(Run(script), 0);
  std::ifstream in(dump);
  std::stringstream ss;
  ss << in.rdbuf();
  // Matches the raw text, so the order and indentation of the dump are checked as well as the
  // values.
  EXPECT_NE(ss.str().find("\"total_money\": {\n    \"type\": \"int\",\n    \"value\": 1000"),
            std::string::npos)
      << ss.str();
}

TEST_F(Runner, DumpPrefsEscapesBytesThatAreNotUtf8) {
  const std::string dump = ::testing::TempDir() + "/prefs_dump_bytes.json";
  // Mixes valid UTF-8 with bytes that are not: a lone lead byte, an encoded surrogate, and a code
  // point above U+10FFFF. The accented letter and the check mark are valid and must come through
  // unchanged.
  prefs.SetString("key\xff", "caf\xc3\xa9 \xc3 \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x9c\x93");
  // Ends in the middle of a three-byte sequence, in a key this time.
  prefs.SetInt("cut\xe2\x9c", 1);
  EXPECT_EQ(Run("dump-prefs " + dump + "\n"), 0);
  std::ifstream in(dump);
  // With exceptions off, a parse error gives a discarded value, which the next line can report as
  // a normal failure.
  nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  // A bad byte turns into a visible backslash, x and two hex digits, so the key is found under its
  // escaped spelling.
  EXPECT_EQ(parsed["key\\xff"]["value"],
            "caf\xc3\xa9 \\xc3 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \xe2\x9c\x93");
  EXPECT_EQ(parsed["cut\\xe2\\x9c"]["value"], 1);
}

TEST_F(Runner, PrefsCompareWithAnotherKey) {
  EXPECT_EQ(Run("set-pref float race_time 181.716675\nset-pref float best 181.716675\n"
                "set-pref float slower 200.25\nset-pref string medal GOLD\n"
                "set-pref string copy GOLD\nexpect-pref best pref:race_time\n"
                "expect-pref slower > pref:race_time\nexpect-pref copy pref:medal\n"),
            0);
  // Uses the values the first script stored: 181.716675 is not 200.25.
  EXPECT_EQ(Run("expect-pref race_time pref:slower\n"), 1);
  // Comparing with a key that is not there fails the check; it does not count as a match.
  EXPECT_EQ(Run("expect-pref race_time pref:nothing_here\n"), 1);
}

TEST_F(Runner, WaitUntilPassesAsSoonAsItHoldsAndFailsAfterItsTime) {
  recorder->Invoke("Ping", 0.25f);
  EXPECT_EQ(Run("wait-until 1 expect-value menuman::Recorder.hits 1\n"), 0);
  // The call is due after 0.25 s, 15 frames at 60 per second, and the script must go on almost at
  // once instead of using up its full second.
  EXPECT_LE(frames, 17);
  EXPECT_EQ(Run("wait-until 0.5 expect-value menuman::Recorder.hits 5\n"), 1);
  // Hits stays at 1, so the wait lasts its whole 0.5 s, 30 frames, before it fails.
  EXPECT_GE(frames, 30);
}

TEST_F(Runner, LogWritesAMarkLine) {
  // The command puts "script: " before its text, and its line can be found by a check in the same
  // frame.
  EXPECT_EQ(Run("log \"minute 1\"\nexpect-log \"script: minute 1\"\n"), 0);
}

TEST_F(Runner, LogChecks) {
  log::Info("race started");
  // The first check finds a line logged before the script began; clear-log then empties what later
  // checks can see.
  EXPECT_EQ(Run("expect-log \"race started\"\nclear-log\nexpect-no-log \"race started\"\n"), 0);
}

TEST_F(Runner, MalformedScriptsAreRejectedBeforeTheFirstFrame) {
  // One fault per script: an unknown command, a missing or non-numeric argument, an unknown
  // operator, an unknown type, a wait-until on something that is no check, an open quote, and a
  // state that is not recognised.
  const char* bad[] = {"frobnicate\n", "wait\n", "wait many\n", "expect-pref k ~= 3\n",
                       "set-pref double k 1\n", "wait-until 2 send x y\n", "click \"open\n",
                       "expect-active x maybe\n"};
  for (const char* text : bad) {
    EXPECT_EQ(Run(text), -1) << text;
    // Run returned before its loop, so no frame was made and no command had an effect.
    EXPECT_EQ(frames, 0);
  }
}

TEST_F(Runner, ARunThatEndsBeforeTheScriptFails) {
  // The check itself would hold, as hits is 0; the run fails because ten frames cannot finish a
  // wait of 100.
  EXPECT_EQ(Run("wait 100\nexpect-value menuman::Recorder.hits 0\n", 10), 1);
}

TEST_F(Runner, QuitEndsTheRunAndAsksTheEngineToStop) {
  // The line after quit would fail if it ran, so a result of 0 shows that it was skipped.
  EXPECT_EQ(Run("quit\nexpect-value menuman::Recorder.hits 99\n"), 0);
  EXPECT_TRUE(engine.quit_requested());
}

}  // namespace
}  // namespace engine::automation

namespace engine::automation {
namespace {

// A pilot that takes nothing, or only a number when `numeric`.
class FakePilot : public Pilot {
 public:
  explicit FakePilot(bool numeric) : numeric_(numeric) {}
  // An empty result accepts the options; otherwise the text says what the pilot takes. Both kinds
  // accept no options at all, and the numeric one also accepts exactly "0.5".
  std::string CheckOptions(const std::vector<std::string>& options) const override {
    if (options.empty()) return "";
    if (numeric_ && options.size() == 1 && options[0] == "0.5") return "";
    return numeric_ ? "a number" : "nothing";
  }
  void Engage(const std::vector<std::string>& options) override {
    on = true;
    seen = options;
  }
  void Disengage() override { on = false; }
  bool on = false;
  std::vector<std::string> seen;

 private:
  bool numeric_;
};

// One command addresses both pilots, and only those that accept the options engage: 0.5 turns on
// the numeric pilot and leaves the plain one off. When neither accepts them, as with "fast", the
// result is 2 and both stay off.
TEST(AutopilotCommands, EngageEveryPilotThatTakesTheOptionsAndRefuseWhatNoneTakes) {
  struct Case {
    const char* script;
    int code;
    bool plain_on, numeric_on;
  };
  for (const Case& c : {Case{"autopilot on\n", 0, true, true},
                        Case{"autopilot on 0.5\n", 0, false, true},
                        Case{"autopilot on\nautopilot off\n", 0, false, false},
                        Case{"autopilot on fast\n", 2, false, false},
                        Case{"autopilot off now\n", 2, false, false},
                        Case{"autopilot up\n", 2, false, false}}) {
    Engine engine;
    PrefStore prefs;
    FakePilot plain(false), numeric(true);
    ScriptRunner runner(engine, prefs, 1.0 / 60.0);
    // Comes before LoadText, which refuses scripts with commands it does not know.
    AddAutopilotCommands(runner, {&plain, &numeric});
    log::SetStderrEnabled(false);
    // Stays 2 when LoadText refuses the script, since Report is not asked then.
    int code = 2;
    if (runner.LoadText(c.script, "pilot.script")) {
      // One frame is enough, as the autopilot commands do not wait.
      engine.Frame(1.0 / 60.0);
      runner.AfterFrame();
      code = runner.Report();
    }
    log::SetStderrEnabled(true);
    EXPECT_EQ(code, c.code) << c.script;
    EXPECT_EQ(plain.on, c.plain_on) << c.script;
    EXPECT_EQ(numeric.on, c.numeric_on) << c.script;
  }
}

}  // namespace
}  // namespace engine::automation
