// Renderer: the game's window and its drawing, as an engine system.
//
// Windowed, it owns an SDL2 window with an OpenGL 3.3 core context (or GLES 3.0 with
// `gles`; the shaders are the same but for their first line) and draws every frame in
// EndFrame: cameras in depth order, then the UI overlay. Headless, it opens nothing, keeps
// engine.screen() at the configured size and draws nothing; every component still runs.
//
// Frames are paced to the display (vsync, or sleeps to its rate) unless the engine's frame
// pacing (frame_pacing.h) is unlimited; a change applies from the next WaitForNextFrame.
//
// The loop that drives it (app/main.cpp):
//   renderer.Open()                      once; false: no display (error() says why)
//   each frame: dt = renderer.WaitForNextFrame(); renderer.PumpEvents(); engine.Frame(dt)
// PumpEvents turns window events into engine calls (quit -> RequestQuit(0), focus and app
// background -> SetFocus, resize -> engine.screen()), toggles fullscreen on F11 or
// Alt+Enter, and hands every event to the listeners. Mouse and touch stay separate SDL
// events (SDL_HINT_MOUSE_TOUCH_EVENTS and SDL_HINT_TOUCH_MOUSE_EVENTS are both "0"):
// the input layer already treats the mouse as a touch, so synthesised copies would count
// one press twice.
//
// A frame that would show exactly the picture already on screen (see frame_signature.h)
// is neither drawn nor swapped, so an idle menu costs little.
//
// The 3D view is drawn at fewer pixels while frames take longer than the display's period
// (RendererOptions::view_scale, view_scale.h); the UI always at the full size.
//
// Frame statistics: F3 shows or hides an overlay of the recent frames' medians (see
// stats_overlay.h); set_log_stats(true) keeps the whole run's for LogStats at exit.
//
// Main thread only. Listeners and overlay sources must not add listeners or sources.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/frame_stats.h"
#include "engine/ui/draw_list.h"

union SDL_Event;

namespace engine::render {

class FrameStatsRecord;
class StatsOverlay;
class ViewScaleControl;

struct RendererOptions {
  bool headless = false;
  int width = 1280;  // window size in screen units (headless: the screen size)
  int height = 720;
  bool fullscreen = false;
  bool gles = false;  // ask for an OpenGL ES 3.0 context (as on Android)
  std::string title = "Truck Race";
  double fallback_fps = 60;  // pacing when vsync is unavailable and the display rate unknown
  bool uncapped = false;     // start with the engine's frame pacing unlimited (frame_pacing.h)
  // The 3D view's resolution scale: 0 sets it by the frame time (view_scale.h), otherwise a
  // fixed scale from ViewScaleControl::kMin to 1.
  float view_scale = 0;
};

class Renderer : public EngineSystem {
 public:
  using OverlaySource = std::function<void(std::vector<const ui::DrawList*>&)>;
  using EventListener = std::function<void(const SDL_Event&)>;
  using ScreenshotDone = std::function<void(bool ok, const std::string& error)>;

  // `engine` must outlive the renderer. The caller adds the renderer to the engine.
  Renderer(Engine& engine, RendererOptions options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Opens the window and context (headless: only sets engine.screen()). False when no
  // display can be opened or GL is unusable; error() then holds one line saying why.
  bool Open();
  const std::string& error() const { return error_; }
  bool headless() const { return options_.headless; }
  bool is_open() const;
  // True when the swap waits for the display; otherwise WaitForNextFrame sleeps.
  bool vsync() const;
  // True while frames are drawn as fast as they come: the engine's frame pacing
  // (frame_pacing.h) is unlimited, or `uncapped` opened the window (it sets that pacing).
  // A change of the pacing takes effect in the next WaitForNextFrame.
  bool unlimited() const;

  // Sleeps (never spins) until the next frame is due: the display's refresh rate, or
  // fallback_fps where that is unknown. Returns real seconds since the previous call.
  // Headless: returns at once with 0.
  double WaitForNextFrame();
  // Handles every pending window event (see the banner). Headless: does nothing.
  void PumpEvents();

  // Drawable pixels per window unit (2 on a high-density display); mouse positions come in
  // window units, so the input layer scales them by this. (1, 1) headless.
  Vec2 pixels_per_window_unit() const;

  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;

  // Called every frame (in EndFrame) to collect the UI's draw lists, in order.
  void AddOverlaySource(OverlaySource source);
  // Receives every SDL event PumpEvents takes, after the renderer's own handling.
  void AddEventListener(EventListener listener);

  // Saves the next drawn frame as a PNG and then calls `done` (may be null). Headless:
  // `done(false, ...)` at once.
  void RequestScreenshot(const std::string& path, ScreenshotDone done);
  // Draws the current state again and saves it now (for --screenshot at exit).
  bool SaveScreenshot(const std::string& path, std::string& error);

  // Counters of the last drawn frame (zero headless), and the wall and main-thread CPU time
  // its drawing took (without the swap).
  const FrameStats& stats() const;
  double last_draw_ms() const { return last_draw_ms_; }
  double last_draw_cpu_ms() const { return last_draw_cpu_ms_; }
  // The 3D view's resolution scale the next frame is drawn at.
  float view_scale() const { return view_scale_; }
  // Frames actually drawn and swapped (unchanged frames are skipped).
  int64_t frames_drawn() const { return frames_drawn_; }
  // Logs the frames drawn since the first one, their rate and `frames_run`, the frames the
  // main loop ran (drawn or skipped as unchanged); nothing before two frames were drawn.
  void LogFrameRate(int64_t frames_run) const;

  // Records every drawn frame's figures (and counts fragments per pass) for LogStats.
  void set_log_stats(bool on);
  // Logs one line of the run's medians (see frame_stats_record.h); nothing when not recorded
  // or no frame was drawn.
  void LogStats() const;
  // Shows or hides the statistics overlay over the UI (what F3 does).
  void SetStatsOverlay(bool shown);
  bool stats_overlay_shown() const { return overlay_shown_; }

  // EngineSystem
  void EndFrame(Engine& engine) override;

 private:
  struct Window;
  void UpdateScreenSize();
  void ApplyPacing();
  void CollectOverlay();
  void Draw();
  void Record(double swap_ms);
  void UpdateRecording();
  void UpdateViewScale();

  Engine& engine_;
  RendererOptions options_;
  std::unique_ptr<Window> window_;
  std::string error_;
  std::vector<OverlaySource> overlay_sources_;
  std::vector<const ui::DrawList*> overlay_;
  std::vector<EventListener> listeners_;
  struct PendingShot {
    std::string path;
    ScreenshotDone done;
  };
  std::vector<PendingShot> shots_;
  double last_draw_ms_ = 0;
  double last_draw_cpu_ms_ = 0;
  int64_t frames_drawn_ = 0;
  std::chrono::steady_clock::time_point first_frame_at_;
  float view_scale_ = 1;
  std::unique_ptr<ViewScaleControl> view_scale_control_;  // when automatic
  std::chrono::steady_clock::time_point loop_mark_;       // the end of the last frame
  double slept_ms_ = 0;                                   // paced sleep since then
  const void* view_scale_scene_ = nullptr;                // the scene it was judged in
  int settle_frames_ = 0;                                 // not judged yet after a load
  bool log_stats_ = false;
  bool overlay_shown_ = false;
  std::unique_ptr<FrameStatsRecord> record_;  // while logging or the overlay shows
  std::unique_ptr<StatsOverlay> stats_overlay_;
  std::chrono::steady_clock::time_point recorded_at_;  // the last recorded frame's end
  double recorded_cpu_ms_ = 0;                         // the main thread's CPU time then
};

}  // namespace engine::render
