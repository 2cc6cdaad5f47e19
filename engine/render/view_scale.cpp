#include "engine/render/view_scale.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

void ViewScaleControl::Set(float scale) {
  // Whole steps, so the same scale always gives the same view size.
  scale_ = std::clamp(std::round(scale * 10) / 10, kMin, 1.0f);
}

float ViewScaleControl::AddFrame(double busy_ms) {
  if (busy_ms > period_ms_ * kIgnoreAbove) return scale_;
  window_.push_back(busy_ms);
  if (static_cast<int>(window_.size()) < kWindow) return scale_;
  auto mid = window_.begin() + kWindow / 2;
  std::nth_element(window_.begin(), mid, window_.end());
  const double median = *mid;
  window_.clear();
  if (hold_ > 0) --hold_;
  if (tried_from_ > 0) {
    const bool helped = median < tried_median_ * (1 - kMinGain);
    if (!helped) {
      Set(tried_from_);
      hold_ = kHoldWindows;
    }
    tried_from_ = 0;
    if (!helped) return scale_;
  }
  if (median > period_ms_ * kLowerAbove && hold_ == 0 && scale_ > kMin) {
    tried_from_ = scale_;
    tried_median_ = median;
    // Pixels go with the square of the scale: far behind, step down twice as fast.
    Set(scale_ - (median > period_ms_ * 1.5 ? 2 * kStep : kStep));
  } else if (median < period_ms_ * kRaiseBelow) {
    Set(scale_ + kStep);
  }
  return scale_;
}

}  // namespace engine::render
