// Command-line options of truckrace.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct Options {
  std::string scene = "menu";  // a scene name or a .json file
  bool headless = false;
  double fixed_dt = 1.0 / 60.0;
  bool fixed_dt_given = false;  // a windowed run steps by fixed_dt too: the same moments each run
  int64_t frames = -1;          // < 0: until quit
  std::string prefs;            // "" = the user's data directory
  std::string script;
  uint64_t seed = 1;
  bool seed_from_clock = false;  // no --seed: the seed was taken from the clock
  std::string log_path;
  std::string screenshot;  // PNG of the last drawn frame, written at exit
  int width = 1280;        // window (headless: screen) size
  int height = 720;
  bool mobile = false;  // behave as on a phone or tablet
  bool fullscreen = false;
  bool gles = false;       // OpenGL ES 3.0 context, as on Android
  bool uncapped = false;   // frames as fast as they are drawn, not paced to the display
  float view_scale = 0;    // the 3D view's resolution scale; 0: set by the frame time
  bool stats = false;      // log the medians of the drawn frames' statistics at exit
  bool autopilot = false;  // a bot drives the player's truck through the player's inputs
  std::string quality;     // "low" / "high" for this run; "" = the player's setting
  // --render-clip NAME FILE.wav: write one synthesised clip and exit.
  std::string render_clip;
  std::string render_clip_file;
};

// Parses argv; returns -1 to go on, else the exit code (after --help or a bad flag).
int ParseOptions(int argc, char** argv, Options& out);

}  // namespace app
