// ViewScaleControl: the automatic resolution scale of the 3D view. It watches how long the
// frames take to make (the main loop's time without its own pacing sleep) and judges a window
// of kWindow frames by their median at a time: when frames take longer than the display's
// period (kLowerAbove of it) it draws the cameras' views at fewer pixels, and once they take
// well under it (kRaiseBelow) at more again. A step down that did not make the frames
// quicker (by kMinGain) is taken back, and no step down is tried for kHoldWindows windows:
// when the main thread's own work makes frames late, fewer pixels only blur the view. Frames
// of over kIgnoreAbove periods (loading, a hitch) do not count; the renderer starts it over
// when a scene loads and lets the new scene settle for kSettleFrames first. The scale moves in
// steps of kStep between kMin and 1; the renderer scales the view up to its rectangle, and the UI
// is drawn at the full size. Pure logic: the renderer feeds it, tests drive it directly. Main
// thread only.
#pragma once

#include <vector>

namespace engine::render {

class ViewScaleControl {
 public:
  static constexpr float kMin = 0.5f;
  static constexpr float kStep = 0.1f;
  static constexpr int kWindow = 30;
  static constexpr double kLowerAbove = 1.05;  // of the period
  static constexpr double kRaiseBelow = 0.7;
  static constexpr double kIgnoreAbove = 4;
  static constexpr double kMinGain = 0.05;  // of the frame time before the step
  static constexpr int kHoldWindows = 10;
  static constexpr int kSettleFrames = 60;

  explicit ViewScaleControl(double period_ms) : period_ms_(period_ms) {}

  // Adds a drawn frame's time to make, in milliseconds; returns the scale from the next frame.
  float AddFrame(double busy_ms);
  float scale() const { return scale_; }
  // Starts over at the full size (a new scene costs what it costs).
  void Reset() { *this = ViewScaleControl(period_ms_); }

 private:
  void Set(float scale);

  double period_ms_;
  float scale_ = 1;
  std::vector<double> window_;
  float tried_from_ = 0;     // the scale before a step down on trial; 0: none
  double tried_median_ = 0;  // the frames' median before it
  int hold_ = 0;             // windows left without a step down
};

}  // namespace engine::render
