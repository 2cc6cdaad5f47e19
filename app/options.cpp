/*
 * Turns the command line into an Options value in two stages. The parser library binds plain flags
 * and strings straight to fields of out, while numbers and the window size land in local strings
 * first. After the parse those strings are checked for form and range, and only then stored. The
 * first problem ends the work with one line on stderr and an exit code, so out may be partly
 * filled when the result is not -1.
 */
#include "app/options.h"

#include <sys/stat.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.h"

namespace app {
namespace {

// A script is a text file a person writes; anything larger is not one.
constexpr long long kMaxScriptBytes = 16ll << 20;

// The whole text as an unsigned decimal number (digits only: no sign, no spaces, no
// exponent), or nothing when it is not one or does not fit in T.
template <typename T>
std::optional<T> ParseDecimal(const std::string& text) {
  // The digit test comes first because from_chars would take a leading minus for a signed T: "-5"
  // is refused here even when T is int64_t.
  T value{};
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone do not prove the number fits. For int64_t, 9223372036854775808 passes the digit
  // test, but from_chars reports it out of range and nothing is returned.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Prints the one line that refuses a flag's value and gives the exit code for it.
int Refuse(const char* flag, const std::string& expected, const std::string& got) {
  std::fprintf(stderr, "%s: expected %s, got \"%s\"\n", flag, expected.c_str(), got.c_str());
  return 2;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& out) {
  CLI::App cli{"truckrace: a truck racing career, with an endless-run mode"};
  // Options are bound by reference, so a field whose flag is absent keeps its default from
  // options.h.
  cli.add_option("--scene", out.scene, "First scene: a name under content/scenes or a .json file");
  cli.add_flag("--headless", out.headless, "No window and no audio device; frames of --fixed-dt");
  // Numbers are read as text and checked here: the library accepts "nan", and it saturates
  // or wraps numbers that do not fit.
  std::string fixed_dt;
  // The option pointer is kept so that count() can later tell an absent flag from one given with
  // an empty value.
  CLI::Option* fixed_dt_option =
      cli.add_option("--fixed-dt", fixed_dt,
                     "Seconds per frame (1e-4 to 1): headless runs, and windowed runs where given");
  std::string frames;
  CLI::Option* frames_option = cli.add_option("--frames", frames, "End the run after N frames");
  cli.add_option("--prefs", out.prefs,
                 "Preference store file (default: the user's data directory)");
  CLI::Option* script_option =
      cli.add_option("--script", out.script, "Drive the run from a script file (at most 16 MB)");
  std::string seed;
  CLI::Option* seed_option = cli.add_option(
      "--seed", seed, "Seed for every random source, 0 to 2^64-1 (default: the clock)");
  cli.add_option("--log", out.log_path, "Also write the log to this file");
  cli.add_option("--screenshot", out.screenshot, "Write a PNG of the last drawn frame at exit");
  std::string size;
  CLI::Option* size_option =
      cli.add_option("--size", size, "Window size WxH (headless: the screen size), e.g. 1280x720");
  cli.add_flag("--mobile", out.mobile, "Behave as on a phone or tablet");
  cli.add_flag("--fullscreen", out.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
  cli.add_flag("--gles", out.gles, "Draw with an OpenGL ES 3.0 context, as on Android");
  cli.add_flag("--uncapped", out.uncapped,
               "Draw frames as fast as the machine can, not paced to the display (to measure)");
  std::string view_scale;
  CLI::Option* view_scale_option = cli.add_option(
      "--view-scale", view_scale,
      "The 3D view's resolution scale, auto (default: fewer pixels while frames run late) or "
      "0.5 to 1");
  cli.add_flag("--stats", out.stats,
               "Log the medians of the frame statistics at exit (F3 shows them in the game)");
  cli.add_flag("--autopilot", out.autopilot,
               "A bot drives the player's truck through the player's own inputs");
  // This check runs inside parse, so another word surfaces as a ParseError below rather than
  // through Refuse.
  cli.add_option("--quality", out.quality,
                 "Render quality for this run, low or high (default: the player's setting)")
      ->check(CLI::IsMember({"low", "high"}));
  std::vector<std::string> render_clip;
  cli.add_option("--render-clip", render_clip,
                 "Write the synthesised clip NAME to FILE.wav and exit")
      ->expected(2)
      ->type_name("NAME FILE.wav");
  // Asking for --help also arrives as an exception; exit prints the help text and returns 0, or
  // prints the error and returns its nonzero code.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (fixed_dt_option->count() > 0) {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "0.02s" leaves end on the 's' and is
    // refused.
    const double dt = std::strtod(fixed_dt.c_str(), &end);
    // Written so that NaN fails too.
    if (fixed_dt.empty() || *end != '\0' || !std::isfinite(dt) || !(dt >= 1e-4 && dt <= 1.0))
      return Refuse("--fixed-dt", "seconds from 0.0001 to 1", fixed_dt);
    out.fixed_dt = dt;
    out.fixed_dt_given = true;
  }
  // Zero is accepted and differs from the default: --frames 0 stores 0, while an absent flag
  // leaves -1, which means until quit.
  if (frames_option->count() > 0) {
    std::optional<int64_t> n = ParseDecimal<int64_t>(frames);
    if (!n) return Refuse("--frames", "a frame count from 0 to 2^63-1", frames);
    out.frames = *n;
  }
  // The word "auto" skips the block and leaves view_scale at 0, the value that means set by the
  // frame time.
  if (view_scale_option->count() > 0 && view_scale != "auto") {
    char* end = nullptr;
    const double s = std::strtod(view_scale.c_str(), &end);
    // For "nan" both comparisons are false, so the negated range test refuses it without a
    // separate check.
    if (view_scale.empty() || *end != '\0' || !(s >= 0.5 && s <= 1.0))
      return Refuse("--view-scale", "auto or a scale from 0.5 to 1", view_scale);
    out.view_scale = static_cast<float>(s);
  }
  if (seed_option->count() > 0) {
    std::optional<uint64_t> n = ParseDecimal<uint64_t>(seed);
    if (!n) return Refuse("--seed", "a decimal seed from 0 to 2^64-1", seed);
    out.seed = *n;
  }
  if (script_option->count() > 0) {
    struct stat st;
    // The mode is read only when stat succeeded, since st is not filled otherwise. A directory or
    // a pipe is refused along with a missing path.
    if (stat(out.script.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return Refuse("--script", "an existing script file", out.script);
    // The limit is inclusive: 16777216 bytes pass and 16777217 do not.
    if (st.st_size > kMaxScriptBytes)
      return Refuse("--script", "a script of at most 16 MB", out.script);
  }
  if (!out.prefs.empty()) {
    std::string problem = engine::PrefsPathProblem(out.prefs);
    if (!problem.empty())
      return Refuse("--prefs", "a store file or a path where one can be made (" + problem + ")",
                    out.prefs);
  }
  // An empty --size must be caught here, because the later block runs only for a non-empty text
  // and would silently keep the default size.
  if (size_option->count() > 0 && size.empty()) return Refuse("--size", "WxH", size);
  // The mask clears the top bit, so a clock seed lies from 0 to 2^63-1, a range --seed accepts
  // when the run is repeated.
  if (seed_option->count() == 0) {
    // Every game plays differently; the log names the seed so a run can be repeated.
    out.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() &
                                     0x7fffffffffffffff);
    out.seed_from_clock = true;
  }
  if (render_clip.size() == 2) {
    out.render_clip = render_clip[0];
    out.render_clip_file = render_clip[1];
  }
  if (!size.empty()) {
    int w = 0, h = 0;
    char tail = 0;
    // The extra %c detects trailing text: "1280x720" converts two items and passes, "1280x720p"
    // converts three and "1280x" only one, so both are refused.
    if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 16384 ||
        h > 16384) {
      std::fprintf(stderr, "--size: expected WxH with both from 16 to 16384, got \"%s\"\n",
                   size.c_str());
      return 2;
    }
    out.width = w;
    out.height = h;
  }
  // Tested after the parse because the two flags may come in either order.
  if (out.headless && !out.screenshot.empty()) {
    std::fprintf(stderr,
                 "--screenshot: a headless run draws nothing; run without --headless "
                 "(under a display or xvfb-run -a)\n");
    return 2;
  }
  return -1;
}

}  // namespace app
