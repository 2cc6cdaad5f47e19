// Routine: a timed routine written as a C++ coroutine.
//
//   engine::Routine Fader::FadeOut() {
//     co_await engine::WaitSeconds(0.5f);      // game time: stands still at time scale 0
//     co_await engine::WaitRealSeconds(1.0f);  // real time: goes on while paused
//     co_await engine::WaitFrames(2);
//     ...
//   }
//   StartRoutine(FadeOut());
//
// A routine runs on the main thread, first up to its first wait when it is started, then
// each frame after the delayed calls once its wait is over. It ends when its body returns,
// when its owner component is destroyed or disabled, or when stopped.
#pragma once

#include <coroutine>
#include <cstdint>
#include <utility>

namespace engine {

enum class WaitKind { kNone, kGameSeconds, kRealSeconds, kFrames };

struct WaitRequest {
  WaitKind kind = WaitKind::kNone;
  double amount = 0;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  // The wait the routine is suspended on.
  const WaitRequest& wait() const { return handle_.promise().wait; }
  void Resume() {
    handle_.promise().wait = {};
    handle_.resume();
  }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = request; }
  void await_resume() const noexcept {}
};

inline WaitAwaiter WaitSeconds(double seconds) { return {{WaitKind::kGameSeconds, seconds}}; }
inline WaitAwaiter WaitRealSeconds(double seconds) { return {{WaitKind::kRealSeconds, seconds}}; }
inline WaitAwaiter WaitFrames(int64_t frames) {
  return {{WaitKind::kFrames, static_cast<double>(frames)}};
}

}  // namespace engine
