#include "app/options.h"

#include <CLI/CLI.hpp>

namespace app {

int ParseOptions(int argc, char** argv, Options& out) {
  CLI::App cli{"truckrace: a truck racing career, with an endless-run mode"};
  cli.add_option("--scene", out.scene, "First scene: a name under content/scenes or a .json file");
  cli.add_flag("--headless", out.headless, "No window and no audio device; frames of --fixed-dt");
  cli.add_option("--fixed-dt", out.fixed_dt, "Seconds per frame in headless runs")
      ->check(CLI::Range(1e-4, 1.0));
  cli.add_option("--frames", out.frames, "End the run after N frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--prefs", out.prefs, "Preference store file (default: the user's data directory)");
  cli.add_option("--script", out.script, "Drive the run from a script file")
      ->check(CLI::ExistingFile);
  cli.add_option("--seed", out.seed, "Seed for every random source");
  cli.add_option("--log", out.log_path, "Also write the log to this file");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  return -1;
}

}  // namespace app
