// truckrace: boots the engine, opens the first scene and runs frames until the game quits.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/options.h"
#include "app/register_components.h"
#include "engine/automation/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene_format/scene_library.h"

namespace {

// Writes the store through at every scene switch and focus loss.
class PrefsFlushSystem : public engine::EngineSystem {
 public:
  explicit PrefsFlushSystem(engine::PrefStore& store) : store_(store) {}
  void OnSceneSwitch(engine::Engine&) override { store_.Flush(); }
  void OnFocus(engine::Engine&, bool has_focus) override {
    if (!has_focus) store_.Flush();
  }

 private:
  engine::PrefStore& store_;
};

int Run(const app::Options& options) {
  if (!options.log_path.empty()) engine::log::OpenFile(options.log_path);
  app::RegisterComponents();

  engine::Engine engine;
  engine.random().Seed(options.seed);
  engine.scenes().set_deterministic(options.headless);

  engine::PrefStore prefs(options.prefs.empty() ? engine::DefaultPrefsPath() : options.prefs);
  engine::prefs::SetCurrent(&prefs);
  PrefsFlushSystem flush(prefs);
  engine.AddSystem(&flush);

  engine::scene_format::SceneLibrary library(engine::scene_format::SceneLibrary::DefaultContentDir());
  library.Install(engine);

  std::unique_ptr<engine::automation::ScriptRunner> runner;
  if (!options.script.empty()) {
    runner = std::make_unique<engine::automation::ScriptRunner>(engine, prefs, options.fixed_dt);
    if (!runner->Load(options.script)) return 2;
  }

  if (!engine.scenes().LoadScene(options.scene)) return 1;

  using Clock = std::chrono::steady_clock;
  const auto frame_budget = std::chrono::duration<double>(options.fixed_dt);
  auto last = Clock::now();
  int64_t frames = 0;
  while (!engine.quit_requested() && (options.frames < 0 || frames < options.frames)) {
    double dt = options.fixed_dt;
    if (!options.headless) {
      // Without a display to pace us, sleep to the frame rate instead of spinning.
      auto next = last + std::chrono::duration_cast<Clock::duration>(frame_budget);
      std::this_thread::sleep_until(next);
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    engine.Frame(dt);
    ++frames;
    if (runner) {
      runner->AfterFrame();
      if (runner->finished()) break;
    }
  }
  int code = engine.exit_code();
  if (runner) {
    int script_code = runner->Report();
    if (code == 0) code = script_code;
  }
  prefs.Flush();
  engine::prefs::SetCurrent(nullptr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  int code = app::ParseOptions(argc, argv, options);
  if (code >= 0) return code;
  return Run(options);
}
