// Time: the clocks of one engine, advanced once a frame in the frame order.
//
//   frame step      real seconds since the last frame, capped at kMaxFrameStep, times the
//                   time scale (delta_time) or not (unscaled_delta_time)
//   fixed step      kFixedStep seconds of game time, run from an accumulator as often as the
//                   game time that passed asks; none at time scale 0
//   game clock      game seconds since start-up (time)
//   scene clock     game seconds since the current scene finished loading (scene_time)
//   real time       real seconds since start-up, unaffected by the scale (real_time)
// Headless runs advance real time by the fixed frame step too, so a run is reproducible.
// Main thread only.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr float kFixedStep = 0.02f;
inline constexpr float kMaxFrameStep = 1.0f / 3.0f;

class Time {
 public:
  float time_scale() const { return time_scale_; }
  // Negative scales are treated as 0.
  void set_time_scale(float scale) { time_scale_ = scale > 0 ? scale : 0; }

  // Game seconds of this frame, or the fixed step while fixed steps run.
  float delta_time() const { return in_fixed_step_ ? kFixedStep : delta_time_; }
  float unscaled_delta_time() const { return unscaled_delta_time_; }
  float fixed_delta_time() const { return kFixedStep; }
  double time() const { return in_fixed_step_ ? fixed_time_ : time_; }
  double scene_time() const { return time_ - scene_start_; }
  double real_time() const { return real_time_; }
  int64_t frame_count() const { return frame_count_; }
  bool in_fixed_step() const { return in_fixed_step_; }

 private:
  friend class Engine;
  friend class SceneManager;

  float time_scale_ = 1.0f;
  float delta_time_ = 0.0f;
  float unscaled_delta_time_ = 0.0f;
  double time_ = 0.0;
  double fixed_time_ = 0.0;
  double accumulator_ = 0.0;
  double scene_start_ = 0.0;
  double real_time_ = 0.0;
  int64_t frame_count_ = 0;
  bool in_fixed_step_ = false;
};

}  // namespace engine
