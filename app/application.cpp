#include "app/application.h"

union SDL_Event;  // only passed through to the input layer

#include <malloc.h>

#include <cstdio>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "ads/house_ad_card.h"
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
#include "engine/core/startup_marks.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/heap_trim.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/platform/system_services.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/frame_pacing.h"
#include "engine/render/render_commands.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"
#include "race/autopilot.h"
#include "state/keys.h"

namespace app {

Application::Application(Options options) : options_(std::move(options)) {}

Application::~Application() {
  runner_.reset();
  if (engine_) engine_->scenes().CancelLoad();  // a parse started early reads the library
  library_.reset();
  Teardown();
  // The rest goes in member order, reversed: systems, then the engine, then the store.
  if (prewarming_) engine::audio::StopPrewarm();
}

void Application::Teardown() {
  if (!engine_) return;
  engine_->Shutdown();
  for (engine::EngineSystem* s : std::vector<engine::EngineSystem*>(engine_->systems()))
    engine_->RemoveSystem(s);
}

int Application::Run() {
#if defined(__GLIBC__)
  // Headless, the other threads only parse scenes and write the store: one malloc arena for
  // all lets the main thread reuse what a parse freed instead of leaving it resident in the
  // worker's own arena. Set before any thread starts.
  if (options_.headless) mallopt(M_ARENA_MAX, 1);
#endif
  if (!options_.log_path.empty()) engine::log::OpenFile(options_.log_path);
  engine::startup::Mark("main");
  RegisterComponents();
  if (!options_.render_clip.empty())
    return engine::audio::RenderClipToWav(options_.render_clip, options_.render_clip_file);
  // The main thread goes straight to the window and its GL context, the longest steps of the
  // start-up; the store, the fonts' files, the first scene's file and the clips it plays
  // (Boot) are read on other threads meanwhile.
  std::future<std::unique_ptr<engine::PrefStore>> store =
      std::async(std::launch::async, [path = options_.prefs] {
        auto opened =
            std::make_unique<engine::PrefStore>(path.empty() ? engine::DefaultPrefsPath() : path);
        engine::startup::Mark("store read");
        return opened;
      });
  std::future<std::string> fonts = std::async(std::launch::async, [] {
    std::string error;
    engine::ui::LoadDefaultFonts(error);
    engine::startup::Mark("fonts read");
    return error;
  });
  // A headless run makes only the clips it uses, and never mixes them: only their lengths.
  if (options_.headless) engine::audio::SetClipsWithoutSamples(true);
  if (!Boot(store)) return 1;
  Wire();
  if (!options_.script.empty() && !LoadScript()) return 2;
  if (std::string font_error = fonts.get(); !font_error.empty()) {
    engine::log::Error(font_error);
    return 1;
  }
  if (!engine_->scenes().CompleteLoad()) return 1;
  Loop();
  return Finish();
}

bool Application::Boot(std::future<std::unique_ptr<engine::PrefStore>>& store) {
  engine_ = std::make_unique<engine::Engine>();
  engine::Engine& engine = *engine_;
  engine.random().Seed(options_.seed);
  engine::log::Info(
      "seed " + std::to_string(options_.seed) +
      (options_.seed_from_clock ? " (from the clock; --seed repeats this game)" : ""));
  engine.scenes().set_deterministic(options_.headless);
  // The first scene's file is parsed on a worker from here on; Run builds it once the
  // systems are up.
  library_ = std::make_unique<engine::scene_format::SceneLibrary>(
      engine::scene_format::SceneLibrary::DefaultContentDir());
  library_->Install(engine);
  library_->PrefetchOnParse(std::string(engine::audio::AudioClip::kAssetKind));
  engine.scenes().LoadSceneAsync(options_.scene);
  engine.screen().mobile = options_.mobile;
  const bool scripted = options_.headless || !options_.script.empty();
  engine::platform::SetOpenMode(scripted ? engine::platform::OpenMode::kLogOnly
                                         : engine::platform::OpenMode::kOpen);

  engine::render::RendererOptions render_options;
  render_options.headless = options_.headless;
  render_options.width = options_.width;
  render_options.height = options_.height;
  render_options.fullscreen = options_.fullscreen;
  render_options.gles = options_.gles;
  render_options.uncapped = options_.uncapped;
  render_options.view_scale = options_.view_scale;
  renderer_ = std::make_unique<engine::render::Renderer>(engine, render_options);
  renderer_->set_log_stats(options_.stats);
  if (!renderer_->Open()) {
    std::fprintf(stderr,
                 "truckrace: %s. Run it on a desktop, under a virtual display "
                 "(xvfb-run -a build/app/truckrace), or with --headless.\n",
                 renderer_->error().c_str());
    return false;
  }
  // The quality is first read when the first frame is drawn.
  prefs_ = store.get();
  engine::render::SetRenderQuality(
      engine, engine::render::ParseRenderQuality(
                  options_.quality.empty() ? prefs_->GetString(state::key::kGraphicsQuality)
                                           : options_.quality));
  engine::log::Info(std::string("render: quality ") +
                    engine::render::RenderQualityName(engine::render::GetRenderQuality(engine)));
  // --uncapped set the pacing for this run when the window opened; otherwise the setting does.
  if (!options_.uncapped)
    engine::render::SetFramePacing(
        engine, engine::render::ParseFramePacing(prefs_->GetString(state::key::kFrameRate)));
  engine::log::Info(std::string("render: frame rate ") +
                    engine::render::FramePacingName(engine::render::GetFramePacing(engine)));

  input_ = std::make_unique<engine::input::InputSystem>(engine);
  physics_ = std::make_unique<engine::physics::PhysicsWorld>();
  ui_ = std::make_unique<engine::ui::UiSystem>(engine);
  ui_->set_batching(!options_.headless);  // the headless backend draws nothing
  engine.AddSystem(input_.get());
  engine.AddSystem(physics_.get());
  engine.AddSystem(ui_.get());
  engine.AddSystem(renderer_.get());
  audio_ = std::make_unique<engine::audio::AudioSystem>(
      options_.headless ? engine::audio::AudioSystem::Output::kNull
                        : engine::audio::AudioSystem::Output::kDeviceAfterFirstFrame,
      &engine);  // adds itself
  autopilot_ = std::make_unique<race::Autopilot>();
  autopilot_->set_enabled(options_.autopilot);
  engine.AddSystem(autopilot_.get());  // its holds are read by the truck in the next fixed step
  craft_pilot_ = std::make_unique<endless::CraftAutopilot>();
  if (options_.autopilot) craft_pilot_->Engage({});
  engine.AddSystem(craft_pilot_.get());  // before the frame's updates read "Horizontal"
  ads_ = std::make_unique<engine::ads::LocalAdProvider>(options_.seed);
  ads_->set_deterministic(scripted);
  engine.AddSystem(ads_.get());
  engine.AddSystem(prefs_.get());  // the engine's store; flushes at scene switches, focus loss
  heap_trimmer_ = std::make_unique<engine::platform::HeapTrimmer>();
  engine.AddSystem(heap_trimmer_.get());
  return true;
}

void Application::Wire() {
  engine::Engine& engine = *engine_;
  // House advert card: what the player sees while an advert shows (a race of the career).
  ad_card_ = std::make_unique<::ads::HouseAdPresenter>(engine, *ads_);
  ads_->set_presenter(
      [card = ad_card_.get()](bool show, const engine::ads::AdCard& c) { card->Present(show, c); });
  ads_->set_card_source([&engine] { return ::ads::CareerAdCard(engine); });

  engine::input::InputSystem& input = *input_;
  engine::ui::UiSystem& ui = *ui_;
  input.OpenDevices();
  input.set_pointer_scale(renderer_->pixels_per_window_unit());
  renderer_->AddEventListener([&input](const SDL_Event& e) { input.HandleEvent(e); });
  input.AddPointerListener([&ui](int id, engine::ui::PointerPhase phase, engine::Vec2 px) {
    ui.InjectPointer(id, phase, px);
  });
  input.AddNavigationListener([&ui](engine::input::NavCommand c) {
    using engine::input::NavCommand;
    using engine::ui::NavDirection;
    switch (c) {
      case NavCommand::kUp:
        ui.Navigate(NavDirection::kUp);
        break;
      case NavCommand::kDown:
        ui.Navigate(NavDirection::kDown);
        break;
      case NavCommand::kLeft:
        ui.Navigate(NavDirection::kLeft);
        break;
      case NavCommand::kRight:
        ui.Navigate(NavDirection::kRight);
        break;
      case NavCommand::kSubmit:
        ui.Submit();
        break;
      case NavCommand::kCancel:
        ui.Cancel();
        break;
    }
  });
  renderer_->AddOverlaySource([&ui](std::vector<const engine::ui::DrawList*>& out) {
    out.insert(out.end(), ui.draw_lists().begin(), ui.draw_lists().end());
  });
}

bool Application::LoadScript() {
  runner_ =
      std::make_unique<engine::automation::ScriptRunner>(*engine_, *prefs_, options_.fixed_dt);
  engine::render::AddRenderCommands(*runner_, *renderer_);
  engine::automation::AddUiCommands(*runner_, *ui_);
  engine::automation::AddInputCommands(*runner_, *input_);
  engine::automation::AddAdCommands(*runner_, *ads_);
  engine::automation::AddAutopilotCommands(*runner_, {autopilot_.get(), craft_pilot_.get()});
  return runner_->Load(options_.script);
}

void Application::Loop() {
  int64_t frames = 0;
  while (!engine_->quit_requested() && (options_.frames < 0 || frames < options_.frames)) {
    double dt = options_.fixed_dt;
    if (!options_.headless) {
      // The renderer sleeps to the display's rate (or 60 Hz) and never spins.
      const double real_dt = renderer_->WaitForNextFrame();
      if (!options_.fixed_dt_given) dt = real_dt;
      renderer_->PumpEvents();
    }
    engine_->Frame(dt);
    if (++frames == 1) {
      engine::startup::EndStartup();
      // The clips of later scenes are synthesised into the disk cache in the background
      // from now on; the first frame's scene has its own already (see Boot).
      if (!options_.headless) {
        engine::audio::PrewarmClips();
        prewarming_ = true;
      }
    }
    if (runner_) {
      runner_->AfterFrame();
      if (runner_->finished()) break;
    }
  }
  renderer_->LogFrameRate(frames);
  renderer_->LogStats();
}

int Application::Finish() {
  if (int64_t peak = engine::platform::PeakResidentBytes())
    engine::log::Info("memory: peak resident " + std::to_string(peak / (1024 * 1024)) + " MB");
  int code = engine_->exit_code();
  if (runner_) {
    int script_code = runner_->Report();
    if (code == 0) code = script_code;
  }
  if (!options_.screenshot.empty()) {
    std::string error;
    if (!renderer_->SaveScreenshot(options_.screenshot, error)) {
      std::fprintf(stderr, "truckrace: --screenshot: %s\n", error.c_str());
      if (code == 0) code = 1;
    }
  }
  engine_->Shutdown();  // OnDestroy hooks may still write keys
  prefs_->Flush();
  return code;
}

}  // namespace app
