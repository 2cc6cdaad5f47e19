/*
 * Runs the window's side of a frame around a Window record that exists only after a windowed Open
 * succeeds; with window_ null, the frame methods return early. WaitForNextFrame paces by what
 * EndFrame left behind: under vsync a drawn frame was held by the swap, while a skipped one must
 * be slept through. EndFrame gathers the UI lists, compares the picture's signature with the one
 * shown, and if needed draws, saves screenshots and swaps. The times then feed the statistics
 * record and the view scale. Setting redraw overrides the comparison.
 */
#include "engine/render/renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/startup_marks.h"
#include "engine/render/frame_pacing.h"
#include "engine/render/frame_signature.h"
#include "engine/render/frame_stats_record.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/png.h"
#include "engine/render/stats_overlay.h"
#include "engine/render/view_scale.h"

namespace engine::render {

using Clock = std::chrono::steady_clock;

namespace {
// CPU time of the calling thread in milliseconds, which does not advance while the thread sleeps.
// The value means something only as a difference between two calls on the same thread: 2 s and
// 500000 ns read as 2000.5.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}
}  // namespace

// Open fills this in step by step in a local pointer, and each failure simply returns: the
// destructor undoes just the steps that were reached, in reverse order.
struct Renderer::Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<GlRenderer> gl = std::make_unique<GlRenderer>();
  bool video_inited = false;
  bool vsync = false;
  bool unlimited = false;        // frames as fast as they are drawn (frame_pacing.h)
  double period = 1.0 / 60;      // seconds per frame when we pace ourselves
  Clock::time_point deadline{};  // when the next frame is due (self-paced)
  Clock::time_point last{};
  bool started = false;
  int fast_frames = 0;        // vsync claimed but frames came much faster
  int width = 0, height = 0;  // drawable pixels
  uint64_t shown = 0;         // signature of the picture on screen
  bool redraw = true;         // the window lost its picture (exposed, resized, new)
  bool skipped = false;       // the last frame showed nothing new and was not drawn

  ~Window() {
    if (context) {
      gl.reset();  // GL objects go while the context is still current
      SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    if (video_inited) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// Gives stats() something to return by reference while there is no window.
static const FrameStats kNoStats{};

Renderer::Renderer(Engine& engine, RendererOptions options)
    : engine_(engine), options_(std::move(options)) {}

Renderer::~Renderer() = default;

bool Renderer::is_open() const {
  return window_ && window_->window;
}
bool Renderer::vsync() const {
  return window_ && window_->vsync;
}
const FrameStats& Renderer::stats() const {
  return window_ ? window_->gl->stats() : kNoStats;
}

bool Renderer::Open() {
  Screen& screen = engine_.screen();
  // Headless leaves window_ null, so is_open() stays false and Open still counts as a success.
  if (options_.headless) {
    screen.width = options_.width;
    screen.height = options_.height;
    screen.drawn = false;
    return true;
  }
  // Mouse and touch stay apart: input treats the mouse as a touch already (see header).
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#if defined(__linux__) && !defined(__ANDROID__)
  // Fail fast (and quietly) on a desktop without any display rather than letting SDL and
  // libwayland print their own complaints first.
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error_ = "no display could be opened (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
#endif
  auto w = std::make_unique<Window>();
  // Only real display drivers, unless one is named: SDL would otherwise fall back to its
  // offscreen driver, a window nobody sees (wanted only as SDL_VIDEODRIVER=offscreen in CI).
#if defined(__linux__) && !defined(__ANDROID__)
  if (!SDL_getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, !SDL_getenv("WAYLAND_DISPLAY") ? "x11"
                                      : SDL_getenv("DISPLAY")        ? "wayland,x11"
                                                                     : "wayland");
#endif
  // A busy X server now and then refuses a connection; try a few times before giving up.
  int tries = 0;
  // Three attempts with a 200 ms pause between them, so giving up adds 0.4 s of sleeping at most.
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (++tries == 3) {
      error_ = std::string("no display could be opened (") + SDL_GetError() + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  w->video_inited = true;
  startup::Mark("video initialised");
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      options_.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options_.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options_.width, options_.height, flags);
  if (!w->window) {
    error_ = std::string("the window could not be created (") + SDL_GetError() + ")";
    return false;
  }
  w->context = SDL_GL_CreateContext(w->window);
  if (!w->context) {
    error_ = std::string(options_.gles ? "no OpenGL ES 3.0" : "no OpenGL 3.3") +
             " context could be created (" + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_MakeCurrent(w->window, w->context);
  startup::Mark("window and GL context");
  // Uncapped: no wait in the swap, none of our own (to measure the headroom).
  if (options_.uncapped) SetFramePacing(engine_, FramePacing::kUnlimited);
  // Read after the uncapped option was written to the engine, so this flag and the engine's pacing
  // agree and WaitForNextFrame sees no change to apply.
  w->unlimited = GetFramePacing(engine_) == FramePacing::kUnlimited;
  // The comma expression turns the swap interval off and yields false. Otherwise vsync holds only
  // if the driver accepts an interval of 1, which SDL reports as 0.
  w->vsync = w->unlimited ? (SDL_GL_SetSwapInterval(0), false) : SDL_GL_SetSwapInterval(1) == 0;
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(w->window);
  double rate = 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) rate = mode.refresh_rate;
  // An unknown rate is still 0 here and falls outside the range too, so it takes the same
  // fallback. A rate of 60 gives a period of about 0.0167 s.
  if (rate < 24 || rate > 360) rate = options_.fallback_fps > 0 ? options_.fallback_fps : 60;
  w->period = 1.0 / rate;
  std::string gl_error;
  // Needs the context made current above, as do the glGetString calls that follow.
  if (!w->gl->Init(options_.gles, gl_error)) {
    error_ = "the renderer could not start: " + gl_error;
    return false;
  }
  startup::Mark("shaders compiled");
  log::Info(std::string("render: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
            (w->unlimited ? std::string(", uncapped")
             : w->vsync   ? std::string(", vsync")
                          : ", paced at " + std::to_string(static_cast<int>(rate + 0.5)) + " Hz"));
  // Handed over only once nothing more can fail. From here is_open() is true, which
  // UpdateScreenSize below relies on.
  window_ = std::move(w);
  // A fixed scale leaves view_scale_control_ null, and that is how UpdateViewScale knows to leave
  // the scale alone. The automatic control takes the period in milliseconds, about 16.7 at 60 Hz.
  if (options_.view_scale > 0) {
    view_scale_ = std::clamp(options_.view_scale, ViewScaleControl::kMin, 1.0f);
  } else {
    view_scale_control_ = std::make_unique<ViewScaleControl>(window_->period * 1000);
  }
  window_->gl->set_view_scale(view_scale_);
  UpdateRecording();
  UpdateScreenSize();
  return true;
}

void Renderer::UpdateScreenSize() {
  if (!is_open()) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_->window, &w, &h);
  // Returning here keeps the last usable size in both the window record and the engine's screen.
  if (w <= 0 || h <= 0) return;  // minimised
  window_->width = w;
  window_->height = h;
  engine_.screen().width = w;
  engine_.screen().height = h;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->window, &ww, &wh);
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_->window);
  // The display's figure is scaled from window units to drawable pixels: 96 dpi with 2560 pixels
  // across a window 1280 units wide becomes 192. If the query fails, the screen keeps the dpi it
  // had.
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    engine_.screen().dpi = ddpi * (ww > 0 ? static_cast<float>(w) / ww : 1.0f);
}

// Switches the swap interval to match the engine's pacing setting. Restarting the deadline from
// now keeps time spent unlimited from counting as lateness, and clearing fast_frames lets a driver
// that was given up on earlier be tried again.
void Renderer::ApplyPacing() {
  Window& w = *window_;
  w.unlimited = GetFramePacing(engine_) == FramePacing::kUnlimited;
  w.vsync = w.unlimited ? (SDL_GL_SetSwapInterval(0), false) : SDL_GL_SetSwapInterval(1) == 0;
  w.fast_frames = 0;
  w.deadline = Clock::now();
  log::Info(w.unlimited ? std::string("render: frame rate unlimited")
            : w.vsync   ? std::string("render: frame rate paced to the display")
                        : "render: frame rate paced at " +
                            std::to_string(static_cast<int>(1 / w.period + 0.5)) + " Hz");
}

bool Renderer::unlimited() const {
  return is_open() && window_->unlimited;
}

double Renderer::WaitForNextFrame() {
  if (!is_open()) return 0;
  Window& w = *window_;
  if (w.unlimited != (GetFramePacing(engine_) == FramePacing::kUnlimited)) ApplyPacing();
  auto now = Clock::now();
  // There is no earlier call to measure from, so the first frame gets one nominal period instead
  // of a zero step.
  if (!w.started) {
    w.started = true;
    w.last = now;
    w.deadline = now;
    return w.period;
  }
  // Without a swap to wait on (no vsync, or nothing was drawn) sleep to the next frame time.
  if (!w.unlimited && (!w.vsync || w.skipped)) {
    // While swaps did the pacing nobody moved the deadline, so it restarts from the previous
    // frame's time.
    if (w.vsync) w.deadline = w.last;
    // Stepping from the old deadline, not from now, keeps small delays from adding up: at 60 Hz,
    // waking 1 ms late makes the next wait about 15.7 ms. Past 100 ms behind, the lost time is
    // dropped, which avoids a burst of frames without sleep.
    w.deadline +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(w.period));
    if (w.deadline < now - std::chrono::milliseconds(100)) w.deadline = now;  // fell far behind
    std::this_thread::sleep_until(w.deadline);
    const auto woke = Clock::now();
    // UpdateViewScale subtracts this sleep so that idle waiting is not mistaken for work.
    slept_ms_ += std::chrono::duration<double, std::milli>(woke - now).count();
    now = woke;
  }
  double dt = std::chrono::duration<double>(now - w.last).count();
  w.last = now;
  // Some drivers accept a swap interval and do not wait; pace ourselves there too.
  if (w.vsync && !w.skipped) {
    // Counts frames in a row shorter than half a period, 8.3 ms at 60 Hz; one longer frame starts
    // the count again. The 31st in a row turns vsync off, and sleeping takes over from the next
    // call. Skipped frames are left out because they had no swap that could have waited.
    w.fast_frames = dt < w.period * 0.5 ? w.fast_frames + 1 : 0;
    if (w.fast_frames > 30) {
      w.vsync = false;
      w.deadline = now;
      log::Info("render: the swap does not wait for the display; pacing the frames instead");
    }
  }
  return dt;
}

void Renderer::PumpEvents() {
  if (!is_open()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        engine_.RequestQuit(0);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        // Going to the background can bring both events; the check makes SetFocus run once for the
        // pair.
        if (engine_.has_focus()) engine_.SetFocus(false);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (!engine_.has_focus()) engine_.SetFocus(true);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !engine_.has_focus())
          engine_.SetFocus(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && engine_.has_focus())
          engine_.SetFocus(false);
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_RESIZED)
          UpdateScreenSize(), window_->redraw = true;
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED)
          window_->redraw = true;
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
          SetFullscreen(!fullscreen());
        if (!e.key.repeat && e.key.keysym.sym == SDLK_F3) SetStatsOverlay(!overlay_shown_);
        break;
      default:
        break;
    }
    // Outside the switch, so events the renderer itself ignores reach the listeners too, and they
    // see the window size already updated.
    for (const EventListener& l : listeners_) l(e);
  }
}

// The current state is asked of SDL rather than remembered, so a failed change is not taken for
// done and a later call tries again.
void Renderer::SetFullscreen(bool on) {
  if (!is_open() || on == fullscreen()) return;
  if (SDL_SetWindowFullscreen(window_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    log::Warning(std::string("render: fullscreen could not be changed (") + SDL_GetError() + ")");
  UpdateScreenSize();
  window_->redraw = true;
}

Vec2 Renderer::pixels_per_window_unit() const {
  if (!is_open()) return Vec2(1, 1);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->window, &ww, &wh);
  if (ww <= 0 || wh <= 0 || window_->width <= 0) return Vec2(1, 1);
  return Vec2(static_cast<float>(window_->width) / ww, static_cast<float>(window_->height) / wh);
}

bool Renderer::fullscreen() const {
  // SDL's desktop fullscreen flag contains the SDL_WINDOW_FULLSCREEN bit, so this test covers the
  // mode SetFullscreen uses.
  return is_open() && (SDL_GetWindowFlags(window_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Renderer::AddOverlaySource(OverlaySource source) {
  overlay_sources_.push_back(std::move(source));
}
void Renderer::AddEventListener(EventListener listener) {
  listeners_.push_back(std::move(listener));
}

// Only queues the request; EndFrame serves it. A non-empty queue forces a draw there even when the
// picture has not changed, so an idle screen cannot hold a request up.
void Renderer::RequestScreenshot(const std::string& path, ScreenshotDone done) {
  if (!is_open()) {
    if (done) done(false, "a headless run draws no frames");
    return;
  }
  shots_.push_back({path, std::move(done)});
}

// Collects pointers, not copies, so the lists must stay alive and unchanged until Draw has used
// them. The statistics come last to lie over the rest of the UI.
void Renderer::CollectOverlay() {
  overlay_.clear();
  for (const OverlaySource& s : overlay_sources_) s(overlay_);
  if (overlay_shown_ && record_)
    overlay_.push_back(&stats_overlay_->Build(engine_, *record_, window_->height));
}

void Renderer::Draw() {
  Window& w = *window_;
  auto start = Clock::now();
  const double cpu0 = ThreadCpuMs();
  w.gl->Render(engine_, w.width, w.height, overlay_);
  last_draw_cpu_ms_ = ThreadCpuMs() - cpu0;
  last_draw_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Renderer::set_log_stats(bool on) {
  log_stats_ = on;
  UpdateRecording();
}

void Renderer::SetStatsOverlay(bool shown) {
  overlay_shown_ = shown;
  UpdateRecording();
  if (window_) window_->redraw = true;
}

// Keeps the record alive while either the log or the overlay wants it, so toggling the overlay
// during a logged run loses no samples. A new record clears recorded_at_, otherwise its first
// sample would span the time since recording last stopped. Open calls this again because logging
// may be turned on before there is a window to count pixels in.
void Renderer::UpdateRecording() {
  const bool on = log_stats_ || overlay_shown_;
  if (on && !record_) {
    record_ = std::make_unique<FrameStatsRecord>();
    stats_overlay_ = std::make_unique<StatsOverlay>();
    recorded_at_ = {};
  } else if (!on && record_) {
    record_.reset();
    stats_overlay_.reset();
  }
  if (window_) window_->gl->set_count_pixels(on);
}

// Called just after a swap, so a sample runs from the end of one drawn frame to the end of the
// next and includes any skipped frames between them.
void Renderer::Record(double swap_ms) {
  const auto now = Clock::now();
  const double cpu = ThreadCpuMs();
  // The first frame has no span of its own to measure.
  if (recorded_at_ != Clock::time_point{}) {
    FrameSample s;
    s.frame_ms = std::chrono::duration<double, std::milli>(now - recorded_at_).count();
    s.cpu_ms = cpu - recorded_cpu_ms_;
    s.draw_cpu_ms = last_draw_cpu_ms_;
    s.swap_ms = swap_ms;
    s.view_scale = view_scale_;
    s.stats = window_->gl->stats();
    record_->Add(s);
  }
  recorded_at_ = now;
  recorded_cpu_ms_ = cpu;
}

void Renderer::UpdateViewScale() {
  const auto now = Clock::now();
  // Time since the last drawn frame less the paced sleep: 16.7 ms with 6 ms slept is 10.7 ms busy.
  const double busy =
      std::chrono::duration<double, std::milli>(now - loop_mark_).count() - slept_ms_;
  const bool first = loop_mark_ == Clock::time_point{};
  loop_mark_ = now;
  slept_ms_ = 0;
  // The mark and the sleep total are already reset above, so the next call measures a fresh span.
  // On the first call the mark was unset and busy means nothing.
  if (!view_scale_control_ || first) return;
  const SceneManager& scenes = engine_.scenes();
  // A load or a new scene makes earlier timings worthless, so the judging starts over. During a
  // load this repeats with each drawn frame, which keeps the settling count full until loading has
  // ended.
  if (scenes.loading() || scenes.current_scene() != view_scale_scene_) {
    view_scale_scene_ = scenes.current_scene();
    view_scale_control_->Reset();
    settle_frames_ = ViewScaleControl::kSettleFrames;
  }
  float scale = view_scale_control_->scale();
  // Settling frames are left out of the judgement, so one-off work after a load does not lower the
  // resolution.
  if (settle_frames_ > 0)
    --settle_frames_;
  else
    scale = view_scale_control_->AddFrame(busy);
  if (scale == view_scale_) return;
  view_scale_ = scale;
  window_->gl->set_view_scale(scale);
  char line[80];
  std::snprintf(line, sizeof line, "render: the 3D view at %d%% of its pixels' size",
                static_cast<int>(std::lround(scale * 100)));
  log::Info(line);
}

// Needs a live record, so it has to run before recording is turned off.
void Renderer::LogStats() const {
  if (!record_ || record_->frames() == 0) return;
  std::string line = "render: stats, medians of " + std::to_string(record_->frames()) + " frames: ";
  const std::vector<std::string> parts = FrameStatsRecord::Describe(record_->RunMedian());
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "") + parts[i];
  log::Info(line);
}

void Renderer::EndFrame(Engine&) {
  if (!is_open() || window_->width <= 0) return;
  Window& w = *window_;
  // Set before the early returns, so a hidden, minimised or unchanged frame counts as one without
  // a swap and WaitForNextFrame sleeps instead.
  w.skipped = true;
  if (SDL_GetWindowFlags(w.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
  CollectOverlay();
  // The same picture as the one on screen: nothing to draw.
  const uint64_t signature = FrameSignature(engine_, w.width, w.height, overlay_);
  if (signature == w.shown && !w.redraw && shots_.empty()) return;
  w.skipped = false;
  w.shown = signature;
  w.redraw = false;
  Draw();
  if (!shots_.empty()) {
    std::vector<uint8_t> pixels;
    // Read before the swap, after which the back buffer's contents are undefined. One read serves
    // all the queued requests.
    bool read = window_->gl->ReadPixels(window_->width, window_->height, pixels);
    for (PendingShot& shot : shots_) {
      std::string error = read ? "" : "the frame could not be read back";
      bool ok = read && WritePng(shot.path, window_->width, window_->height, pixels, error);
      if (ok) log::Info("render: screenshot " + shot.path);
      if (shot.done) shot.done(ok, error);
    }
    shots_.clear();
  }
  if (frames_drawn_ == 0) startup::Mark("first frame drawn");
  const auto swap_start = Clock::now();
  SDL_GL_SwapWindow(window_->window);
  if (record_) Record(std::chrono::duration<double, std::milli>(Clock::now() - swap_start).count());
  // Comes after the swap so that the whole frame is measured; a new scale applies from the next
  // drawn frame.
  UpdateViewScale();
  // Start-up cost is a figure worth seeing in every log (the line carries the time).
  if (++frames_drawn_ == 1) {
    log::Info("render: first frame shown");
    first_frame_at_ = std::chrono::steady_clock::now();
  }
}

// The first frame only starts the clock, so it is left out of the count: 601 frames drawn and 10 s
// since the first give 60.0 per second.
void Renderer::LogFrameRate(int64_t frames_run) const {
  if (frames_drawn_ < 2) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - first_frame_at_).count();
  char line[160];
  std::snprintf(line, sizeof line,
                "render: %lld frames drawn in %.2f s after the first (%.1f per second) of %lld run",
                static_cast<long long>(frames_drawn_ - 1), seconds,
                seconds > 0 ? static_cast<double>(frames_drawn_ - 1) / seconds : 0.0,
                static_cast<long long>(frames_run));
  log::Info(line);
}

// Works outside the frame loop: it draws at once without comparing signatures or swapping, and the
// frame counts neither in frames_drawn_ nor in the statistics.
bool Renderer::SaveScreenshot(const std::string& path, std::string& error) {
  if (!is_open()) {
    error = "a headless run draws no frames";
    return false;
  }
  CollectOverlay();
  Draw();
  window_->redraw = true;  // the back buffer now differs from the picture on screen
  std::vector<uint8_t> pixels;
  if (!window_->gl->ReadPixels(window_->width, window_->height, pixels)) {
    error = "the frame could not be read back";
    return false;
  }
  if (!WritePng(path, window_->width, window_->height, pixels, error)) return false;
  log::Info("render: screenshot " + path);
  return true;
}

}  // namespace engine::render
