#include "app/options.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <string>
#include <vector>
#include <cstdio>

namespace app {

int ParseOptions(int argc, char** argv, Options& out) {
  CLI::App cli{"truckrace: a truck racing career, with an endless-run mode"};
  cli.add_option("--scene", out.scene, "First scene: a name under content/scenes or a .json file");
  cli.add_flag("--headless", out.headless, "No window and no audio device; frames of --fixed-dt");
  cli.add_option("--fixed-dt", out.fixed_dt, "Seconds per frame in headless runs")
      ->check(CLI::Range(1e-4, 1.0));
  cli.add_option("--frames", out.frames, "End the run after N frames")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--prefs", out.prefs,
                 "Preference store file (default: the user's data directory)");
  cli.add_option("--script", out.script, "Drive the run from a script file")
      ->check(CLI::ExistingFile);
  CLI::Option* seed_option =
      cli.add_option("--seed", out.seed, "Seed for every random source (default: the clock)");
  cli.add_option("--log", out.log_path, "Also write the log to this file");
  cli.add_option("--screenshot", out.screenshot, "Write a PNG of the last drawn frame at exit");
  std::string size;
  cli.add_option("--size", size, "Window size WxH (headless: the screen size), e.g. 1280x720");
  cli.add_flag("--mobile", out.mobile, "Behave as on a phone or tablet");
  cli.add_flag("--fullscreen", out.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
  cli.add_flag("--gles", out.gles, "Draw with an OpenGL ES 3.0 context, as on Android");
  cli.add_flag("--autopilot", out.autopilot,
               "A bot drives the player's truck through the player's own inputs");
  cli.add_option("--quality", out.quality,
                 "Render quality for this run, low or high (default: the player's setting)")
      ->check(CLI::IsMember({"low", "high"}));
  std::vector<std::string> render_clip;
  cli.add_option("--render-clip", render_clip, "Write the synthesised clip NAME to FILE.wav and exit")
      ->expected(2)
      ->type_name("NAME FILE.wav");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (seed_option->count() == 0) {
    // Every game plays differently; the log names the seed so a run can be repeated.
    out.seed = static_cast<uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count() & 0x7fffffffffffffff);
    out.seed_from_clock = true;
  }
  if (render_clip.size() == 2) {
    out.render_clip = render_clip[0];
    out.render_clip_file = render_clip[1];
  }
  if (!size.empty()) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 16384 ||
        h > 16384) {
      std::fprintf(stderr, "--size: expected WxH with both from 16 to 16384, got \"%s\"\n",
                   size.c_str());
      return 2;
    }
    out.width = w;
    out.height = h;
  }
  if (out.headless && !out.screenshot.empty()) {
    std::fprintf(stderr,
                 "--screenshot: a headless run draws nothing; run without --headless "
                 "(under a display or xvfb-run -a)\n");
    return 2;
  }
  return -1;
}

}  // namespace app
