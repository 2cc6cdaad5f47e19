// Application: one run of truckrace. It owns the engine and every system plugged into it,
// wires them together, opens the first scene and runs frames until the game quits.
//
// The systems join the frame in this order: input, physics, UI layout, renderer, audio, the
// race's and the craft's autopilots, the advert provider, the preference store, the heap
// trimmer (see docs/architecture.md). Input
// feeds the UI's pointers and navigation; the renderer draws the UI's lists over the scene;
// the advert provider shows its cards through the house-advert presenter. Each system is
// reached by components through its engine (X::Of(engine)), never through a global.
//
// Start-up: the main thread opens the window and its GL context first while other threads
// open the store, read the fonts, parse the first scene and read or make its clips; the scene is built once
// the systems are up, and the audio device opens after the first frame is shown.
//
// Teardown (the destructor, whichever way Run returned): the script runner goes, then every
// scene object is destroyed while the systems still exist, then the systems leave the frame
// and are freed in the reverse order of their making; the store flushes last.
#pragma once

#include <future>
#include <memory>

#include "app/options.h"

namespace engine {
class Engine;
class PrefStore;
namespace ads {
class LocalAdProvider;
}
namespace audio {
class AudioSystem;
}
namespace automation {
class ScriptRunner;
}
namespace input {
class InputSystem;
}
namespace platform {
class HeapTrimmer;
}
namespace physics {
class PhysicsWorld;
}
namespace render {
class Renderer;
}
namespace scene_format {
class SceneLibrary;
}
namespace ui {
class UiSystem;
}
}  // namespace engine

namespace ads {
class HouseAdPresenter;
}
namespace endless {
class CraftAutopilot;
}
namespace race {
class Autopilot;
}

namespace app {

class Application {
 public:
  explicit Application(Options options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs to the end of the game (quit, --frames, or the script's end); returns the process
  // exit code: 0, 1 for a failed start-up, 2 for a script that does not load, or the game's
  // or the script's failure code.
  int Run();

 private:
  // The engine (whose first scene starts parsing on a worker at once), the store being
  // opened on another thread, and the systems in frame order; false (reported) when no window
  // or GL context can be had.
  bool Boot(std::future<std::unique_ptr<engine::PrefStore>>& store);
  // Input to the UI, the UI to the renderer, the advert provider to its presenter.
  void Wire();
  // The script runner with every layer's commands; false when the script does not load.
  bool LoadScript();
  // Frames until the game quits, --frames is reached or the script ends.
  void Loop();
  // Frame rate and memory lines, the exit code, the screenshot, the final store flush.
  int Finish();
  // Destroys the scene objects while the systems exist, then takes the systems out.
  void Teardown();

  const Options options_;
  bool prewarming_ = false;
  std::unique_ptr<engine::PrefStore> prefs_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::render::Renderer> renderer_;
  std::unique_ptr<engine::input::InputSystem> input_;
  std::unique_ptr<engine::physics::PhysicsWorld> physics_;
  std::unique_ptr<engine::ui::UiSystem> ui_;
  std::unique_ptr<engine::audio::AudioSystem> audio_;
  std::unique_ptr<race::Autopilot> autopilot_;
  std::unique_ptr<endless::CraftAutopilot> craft_pilot_;
  std::unique_ptr<engine::ads::LocalAdProvider> ads_;
  std::unique_ptr<engine::platform::HeapTrimmer> heap_trimmer_;
  std::unique_ptr<::ads::HouseAdPresenter> ad_card_;
  std::unique_ptr<engine::scene_format::SceneLibrary> library_;
  std::unique_ptr<engine::automation::ScriptRunner> runner_;
};

}  // namespace app
