// A purchase in the endless mode's store, from the press to the stored counts, in the real
// endless scene loaded headless (physics and the UI layout, no renderer) with a file-backed
// preference store: the frame of the press
// (the purchase, the refresh of every entry) and every frame after it until the store's
// writer thread has committed the change, about 0.25 s later. Reports the longest of those
// frames over many purchases (goal: no frame over 2 ms), and the median press frame.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/register_components.h"
#include "endless/game/game_manager.h"
#include "endless/store/shop_menu_item.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kFramesAfterPress = 30;  // half a second: the writer commits after 0.25 s

class StoreSession {
 public:
  explicit StoreSession(const std::string& prefs_path)
      : prefs_(prefs_path),
        ui_(engine_),
        library_(engine::scene_format::SceneLibrary::DefaultContentDir()) {
    static const bool registered = [] {
      app::RegisterComponents();
      return true;
    }();
    (void)registered;
    engine_.scenes().set_deterministic(true);
    engine_.AddSystem(&physics_);
    engine_.AddSystem(&ui_);
    engine_.AddSystem(&prefs_);
    library_.Install(engine_);
    ok_ = engine_.scenes().LoadScene("endless");
    for (int i = 0; ok_ && engine_.scenes().loading() && i < 600; ++i) engine_.Frame(kStep);
    ok_ = ok_ && !engine_.scenes().loading();
    for (int i = 0; ok_ && i < 90; ++i) engine_.Frame(kStep);  // the opening fade
    endless::GameManager* manager = endless::GameManager::instance;
    ok_ = ok_ && manager;
    if (!ok_) return;
    manager->OnShowStorePressed();
    for (int i = 0; i < 60; ++i) engine_.Frame(kStep);
    if (engine::GameObject* o = engine_.FindPath("MenuSystem/StoreMenu/Items/credits_x2_once"))
      entry_ = o->GetComponent<engine::ui::Button>();
    ok_ = entry_ != nullptr;
  }
  ~StoreSession() {
    engine_.Shutdown();
    engine_.RemoveSystem(&prefs_);
    engine_.RemoveSystem(&ui_);
    engine_.RemoveSystem(&physics_);
  }
  bool ok() const { return ok_; }
  engine::PrefStore& prefs() { return prefs_; }
  engine::ui::Button& entry() { return *entry_; }
  // One frame, timed in seconds of wall time.
  double Frame() {
    const auto start = std::chrono::steady_clock::now();
    engine_.Frame(kStep);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  engine::PrefStore prefs_;
  engine::Engine engine_;
  engine::physics::PhysicsWorld physics_;
  engine::ui::UiSystem ui_;
  engine::scene_format::SceneLibrary library_;
  engine::ui::Button* entry_ = nullptr;
  bool ok_ = false;
};

void BM_StorePurchaseFrames(benchmark::State& state) {
  const std::string dir =
      std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  double longest = 0;
  std::vector<double> press;
  {
    StoreSession store(dir + "/prefs.db");
    if (!store.ok()) {
      state.SkipWithError("the endless scene or its store did not load");
      return;
    }
    for (auto _ : state) {
      state.PauseTiming();
      store.prefs().SetInt("TotalCredits", 5000);
      store.prefs().SetInt("credits_x2_once", 0);
      for (int i = 0; i < kFramesAfterPress; ++i) store.Frame();
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      store.entry().Click();
      const double pressed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double frame = pressed + store.Frame();
      press.push_back(frame);
      longest = std::max(longest, frame);
      for (int i = 0; i < kFramesAfterPress; ++i) longest = std::max(longest, store.Frame());
      if (store.prefs().GetInt("credits_x2_once") != 1) {
        state.SkipWithError("the purchase was not stored");
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
  std::sort(press.begin(), press.end());
  state.counters["press_frame_ms"] = press.empty() ? 0 : press[press.size() / 2] * 1e3;
  state.counters["longest_frame_ms"] = longest * 1e3;
}
BENCHMARK(BM_StorePurchaseFrames)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
