// WaypointCircuit: a closed circuit route through an ordered list of waypoint objects.
//
// Answers the route point (position and direction of travel) for any distance >= 0 along
// the route, wrapping each lap, on a centripetal Catmull-Rom curve through the waypoints,
// so targets glide through corners instead of snapping between straight legs. The curve is
// sampled once (Start, or Rebuild after waypoints moved) into a distance table; a query is a
// binary search, or a step or two from where the caller's last query landed (RouteCursor),
// no allocation. Main thread only.
#pragma once

#include <cmath>
#include <vector>

#include "engine/core/registry.h"

namespace engine::vehicle {

struct RoutePoint {
  Vec3 position{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
};

// Where one caller's last route lookup landed. A caller that asks for nearby distances one
// after another (a lap tracker every frame, a look-ahead a few metres at a time) keeps one, so
// the next lookup walks a step or two from it instead of searching the whole table; the
// answer is the same as without it. Any value is safe (a stale one costs a search).
struct RouteCursor {
  size_t sample = 0;  // the sample ending the segment found last
};

class WaypointCircuit : public Component {
  ENGINE_COMPONENT(WaypointCircuit)
 public:
  // Setting: the waypoints in driving order; the route closes from the last to the first.
  std::vector<Ref<Transform>> waypoints;
  // Setting: curve samples per leg between two waypoints.
  int samplesPerLeg = 24;

  void Awake() override { Rebuild(); }
  // Re-reads the waypoint positions.
  void Rebuild();

  size_t waypoint_count() const { return waypoints.size(); }
  // Length of one lap along the curve.
  float length() const { return length_; }
  // The route point `distance` along the route (wrapped into one lap).
  RoutePoint GetRoutePoint(float distance) const;
  // The same, starting from `cursor` and leaving it where this lookup landed.
  RoutePoint GetRoutePoint(float distance, RouteCursor& cursor) const;
  Vec3 GetRoutePosition(float distance) const { return GetRoutePoint(distance).position; }
  // Distance along the route of the point of the curve nearest to `p` (for placing trucks).
  float NearestDistance(const Vec3& p) const;
  // The same, searching only the curve within `window` metres of `near` along the route (for
  // a point known to have been near there a moment ago): a few samples instead of every one.
  // Falls back to the whole curve when the nearest point found lies on the window's edge or
  // further than `window` from `p` (a hint from elsewhere).
  float NearestDistance(const Vec3& p, float near, float window) const;
  // The same, finding `near` on the route from `cursor` (see RouteCursor).
  float NearestDistance(const Vec3& p, float near, float window, RouteCursor& cursor) const;

 private:
  Vec3 SampleCurve(size_t leg, float t) const;
  // Distance `distance` wrapped into one lap (as std::fmod does; no division within the lap).
  float InLap(float distance) const;
  // The first sample whose distance is beyond `d` (`d` within the lap), as std::upper_bound
  // finds it, walked to from `cursor` when it is near; `cursor` is left there.
  size_t SampleAfter(float d, RouteCursor& cursor) const;
  // Nearest point over the segments [first, first + count) (indices wrap round the lap);
  // returns its distance along the route and sets the segment it lies on (counted from
  // `first`) and its squared distance from `p`. Segment `seed` (counted from `first`), likely
  // near, is measured first so that far ones are passed over from the start.
  float NearestOver(const Vec3& p, size_t first, size_t count, size_t seed, size_t& segment,
                    float& distance2) const;
  // Squared distance from `p` to segment i, and where along it (0..1) the nearest point lies.
  float SegmentDistance2(const Vec3& p, size_t i, float& t) const;
  std::vector<Vec3> points_;     // waypoint positions at the last rebuild
  std::vector<Vec3> samples_;    // curve samples, closed (first sample repeated at the end)
  std::vector<float> distances_; // cumulative distance at each sample
  std::vector<Vec3> directions_;  // unit direction of each segment (sample i to i + 1)
  // Each segment's middle (xyz) and half length (w): a segment further from a point than a
  // nearest one found already, by this bound, is passed over without working out its nearest
  // point.
  std::vector<Vec4> bounds_;
  std::vector<Vec4> edges_;  // each segment's vector (xyz) and its squared length (w)
  // The same for each run of kBlock segments from a multiple of kBlock, padded for rounding: a
  // point further from a block than the nearest found passes over all of its segments at once
  // (those of a window that begins or ends inside it too).
  static constexpr size_t kBlock = 8;
  std::vector<Vec4> block_bounds_;
  float length_ = 0;
  float spacing_ = 0;  // the mean segment length
  // The window NearestDistance was last asked to search and its reach in segments.
  mutable float reach_window_ = NAN;
  mutable size_t reach_ = 0;
};

}  // namespace engine::vehicle
