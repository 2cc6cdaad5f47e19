// truckrace: boots the engine, opens the first scene and runs frames until the game quits.
union SDL_Event;  // only passed through to the input layer

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ads/house_ad_card.h"
#include "app/options.h"
#include "app/register_components.h"
#include "endless/craft/craft_autopilot.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/automation/ad_commands.h"
#include "engine/automation/autopilot.h"
#include "engine/automation/input_commands.h"
#include "engine/automation/script_runner.h"
#include "engine/automation/ui_commands.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/platform/system_services.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/render_commands.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"
#include "race/autopilot.h"
#include "state/keys.h"

namespace {

// Takes every system out of the frame and frees the scene objects while the systems still
// exist, whichever way Run returns.
struct Teardown {
  engine::Engine& engine;
  ~Teardown() {
    engine.Shutdown();
    for (engine::EngineSystem* s : std::vector<engine::EngineSystem*>(engine.systems()))
      engine.RemoveSystem(s);
  }
};

int Run(const app::Options& options) {
  if (!options.log_path.empty()) engine::log::OpenFile(options.log_path);
  app::RegisterComponents();
  if (!options.render_clip.empty())
    return engine::audio::RenderClipToWav(options.render_clip, options.render_clip_file);
  std::string font_error;
  if (!engine::ui::LoadDefaultFonts(font_error)) {
    engine::log::Error(font_error);
    return 1;
  }
  // Synthesis of the music loops runs in the background while the first scene loads; a
  // headless run makes only the clips it uses.
  if (!options.headless) engine::audio::PrewarmClips();
  struct StopPrewarmAtExit {
    ~StopPrewarmAtExit() { engine::audio::StopPrewarm(); }
  } stop_prewarm;

  engine::PrefStore prefs(options.prefs.empty() ? engine::DefaultPrefsPath() : options.prefs);
  engine::render::SetRenderQuality(engine::render::ParseRenderQuality(
      options.quality.empty() ? prefs.GetString(state::key::kGraphicsQuality) : options.quality));
  engine::log::Info(std::string("render: quality ") +
                    engine::render::RenderQualityName(engine::render::GetRenderQuality()));

  engine::Engine engine;
  engine.random().Seed(options.seed);
  engine::log::Info("seed " + std::to_string(options.seed) +
                    (options.seed_from_clock ? " (from the clock; --seed repeats this game)" : ""));
  engine.scenes().set_deterministic(options.headless);
  engine.screen().mobile = options.mobile;
  const bool scripted = options.headless || !options.script.empty();
  engine::platform::SetOpenMode(scripted ? engine::platform::OpenMode::kLogOnly
                                         : engine::platform::OpenMode::kOpen);

  engine::render::RendererOptions render_options;
  render_options.headless = options.headless;
  render_options.width = options.width;
  render_options.height = options.height;
  render_options.fullscreen = options.fullscreen;
  render_options.gles = options.gles;
  engine::render::Renderer renderer(engine, render_options);
  if (!renderer.Open()) {
    std::fprintf(stderr,
                 "truckrace: %s. Run it on a desktop, under a virtual display "
                 "(xvfb-run -a build/app/truckrace), or with --headless.\n",
                 renderer.error().c_str());
    return 1;
  }

  // Frame order of the systems: input, physics, UI layout, drawing, audio.
  engine::input::InputSystem input(engine);
  engine::physics::PhysicsWorld physics;
  engine::ui::UiSystem ui(engine);
  engine.AddSystem(&input);
  engine.AddSystem(&physics);
  engine.AddSystem(&ui);
  engine.AddSystem(&renderer);
  engine::audio::AudioSystem audio(options.headless ? engine::audio::AudioSystem::Output::kNull
                                                    : engine::audio::AudioSystem::Output::kDevice,
                                   &engine);
  race::Autopilot autopilot;
  autopilot.set_enabled(options.autopilot);
  engine.AddSystem(&autopilot);  // its holds are read by the truck in the next fixed step
  endless::CraftAutopilot craft_pilot;
  if (options.autopilot) craft_pilot.Engage({});
  engine.AddSystem(&craft_pilot);  // before the frame's updates read "Horizontal"
  engine::ads::LocalAdProvider ads(options.seed);
  ads.set_deterministic(scripted);
  engine.AddSystem(&ads);
  // House advert card: what the player sees while an advert shows (a race of the career).
  ::ads::HouseAdPresenter ad_card(engine, ads);
  ads.set_presenter([&ad_card](bool show, const engine::ads::AdCard& card) {
    ad_card.Present(show, card);
  });
  ads.set_card_source([&engine] { return ::ads::CareerAdCard(engine); });
  Teardown teardown{engine};

  input.OpenDevices();
  input.set_pointer_scale(renderer.pixels_per_window_unit());
  renderer.AddEventListener([&input](const SDL_Event& e) { input.HandleEvent(e); });
  input.AddPointerListener([&ui](int id, engine::ui::PointerPhase phase, engine::Vec2 px) {
    ui.InjectPointer(id, phase, px);
  });
  input.AddNavigationListener([&ui](engine::input::NavCommand c) {
    using engine::input::NavCommand;
    using engine::ui::NavDirection;
    switch (c) {
      case NavCommand::kUp: ui.Navigate(NavDirection::kUp); break;
      case NavCommand::kDown: ui.Navigate(NavDirection::kDown); break;
      case NavCommand::kLeft: ui.Navigate(NavDirection::kLeft); break;
      case NavCommand::kRight: ui.Navigate(NavDirection::kRight); break;
      case NavCommand::kSubmit: ui.Submit(); break;
      case NavCommand::kCancel: ui.Cancel(); break;
    }
  });
  renderer.AddOverlaySource([&ui](std::vector<const engine::ui::DrawList*>& out) {
    out.insert(out.end(), ui.draw_lists().begin(), ui.draw_lists().end());
  });

  engine.AddSystem(&prefs);  // the engine's store; flushes at scene switches and focus loss

  engine::scene_format::SceneLibrary library(
      engine::scene_format::SceneLibrary::DefaultContentDir());
  library.Install(engine);

  std::unique_ptr<engine::automation::ScriptRunner> runner;
  if (!options.script.empty()) {
    runner = std::make_unique<engine::automation::ScriptRunner>(engine, prefs, options.fixed_dt);
    engine::render::AddRenderCommands(*runner, renderer);
    engine::automation::AddUiCommands(*runner, ui);
    engine::automation::AddInputCommands(*runner, input);
    engine::automation::AddAdCommands(*runner, ads);
    engine::automation::AddAutopilotCommands(*runner, {&autopilot, &craft_pilot});
    if (!runner->Load(options.script)) return 2;
  }

  if (!engine.scenes().LoadScene(options.scene)) return 1;

  int64_t frames = 0;
  while (!engine.quit_requested() && (options.frames < 0 || frames < options.frames)) {
    double dt = options.fixed_dt;
    if (!options.headless) {
      // The renderer sleeps to the display's rate (or 60 Hz) and never spins.
      dt = renderer.WaitForNextFrame();
      renderer.PumpEvents();
    }
    engine.Frame(dt);
    ++frames;
    if (runner) {
      runner->AfterFrame();
      if (runner->finished()) break;
    }
  }
  renderer.LogFrameRate(frames);
  if (int64_t peak = engine::platform::PeakResidentBytes())
    engine::log::Info("memory: peak resident " + std::to_string(peak / (1024 * 1024)) + " MB");
  int code = engine.exit_code();
  if (runner) {
    int script_code = runner->Report();
    if (code == 0) code = script_code;
  }
  if (!options.screenshot.empty()) {
    std::string error;
    if (!renderer.SaveScreenshot(options.screenshot, error)) {
      std::fprintf(stderr, "truckrace: --screenshot: %s\n", error.c_str());
      if (code == 0) code = 1;
    }
  }
  engine.Shutdown();  // OnDestroy hooks may still write keys
  prefs.Flush();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  int code = app::ParseOptions(argc, argv, options);
  if (code >= 0) return code;
  return Run(options);
}
