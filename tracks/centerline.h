// Centerline: a track's closed centre line, a centripetal Catmull-Rom curve through the
// control points resampled at an even spacing, with the queries the builder and scene code
// need (point and heading at a distance, nearest distance to the road from a ground point).
// Immutable after construction; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace tracks {

struct CenterSample {
  engine::Vec3 position{0};       // on the road surface
  engine::Vec3 forward{0, 0, 1};  // horizontal unit tangent, direction of travel
  engine::Vec3 right{1, 0, 0};    // horizontal unit, square to forward
  float distance = 0;             // along the line from the first control point
  float curvature = 0;            // signed 1/m in the ground plane, + turning right
};

class Centerline {
 public:
  // `points` are (x, height, z) control points, closed from the last to the first.
  // `spacing` is the target distance between samples in metres.
  Centerline(const std::vector<engine::Vec3>& points, float spacing);

  // One lap's length along the curve.
  float length() const { return length_; }
  // Evenly spaced samples; the first is at the first control point; the lap closes from the
  // last back to the first (it is not repeated).
  const std::vector<CenterSample>& samples() const { return samples_; }
  // The interpolated sample at `distance` (wrapped into one lap; negative counts back).
  CenterSample At(float distance) const;
  // Horizontal distance from (x, z) to the centre line, searching at most `max_radius` away;
  // returns max_radius when nothing is nearer. `height` (when given and something is nearer)
  // gets the line's height at the nearest point.
  float DistanceXZ(float x, float z, float max_radius, float* height = nullptr) const;
  // Minimum turning radius along the lap (metres; large for a gentle circuit).
  float MinRadius() const;
  // Bounds of the samples in x/z: min x, min z, max x, max z.
  engine::Vec4 BoundsXZ() const;

 private:
  void BuildBuckets();
  std::vector<CenterSample> samples_;
  float length_ = 0;
  // Segment buckets on a square grid, for DistanceXZ.
  float bucket_size_ = 24;
  float origin_x_ = 0, origin_z_ = 0;
  int bx_ = 0, bz_ = 0;
  std::vector<uint32_t> bucket_start_;  // prefix offsets into bucket_items_
  std::vector<uint32_t> bucket_items_;  // segment indices
};

}  // namespace tracks
