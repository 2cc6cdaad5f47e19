#include "engine/vehicle/waypoint_circuit.h"

#include <algorithm>
#include <cmath>

namespace engine::vehicle {

void WaypointCircuit::Reflect(TypeBuilder<WaypointCircuit>& t) {
  t.Field("waypoints", &WaypointCircuit::waypoints);
  t.Field("samplesPerLeg", &WaypointCircuit::samplesPerLeg);
  t.Property("length", &WaypointCircuit::length);
  t.Operation("Rebuild", &WaypointCircuit::Rebuild);
}

Vec3 WaypointCircuit::SampleCurve(size_t leg, float t) const {
  const size_t n = points_.size();
  const Vec3& p0 = points_[(leg + n - 1) % n];
  const Vec3& p1 = points_[leg % n];
  const Vec3& p2 = points_[(leg + 1) % n];
  const Vec3& p3 = points_[(leg + 2) % n];
  return math::CatmullRom(p0, p1, p2, p3, t);
}

void WaypointCircuit::Rebuild() {
  points_.clear();
  for (const auto& w : waypoints)
    if (w) points_.push_back(w->position());
  samples_.clear();
  distances_.clear();
  directions_.clear();
  length_ = 0;
  if (points_.empty()) return;
  if (points_.size() < 3) {
    // Too few points for a curve: straight legs.
    for (size_t i = 0; i <= points_.size(); ++i) samples_.push_back(points_[i % points_.size()]);
  } else {
    int per_leg = std::max(2, samplesPerLeg);
    for (size_t leg = 0; leg < points_.size(); ++leg)
      for (int s = 0; s < per_leg; ++s)
        samples_.push_back(SampleCurve(leg, static_cast<float>(s) / per_leg));
    samples_.push_back(samples_.front());
  }
  distances_.resize(samples_.size());
  distances_[0] = 0;
  for (size_t i = 1; i < samples_.size(); ++i)
    distances_[i] = distances_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
  length_ = distances_.back();
  directions_.resize(samples_.size() - 1);
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    Vec3 dir = samples_[i + 1] - samples_[i];
    if (glm::dot(dir, dir) < 1e-12f) dir = Vec3(0, 0, 1);
    directions_[i] = glm::normalize(dir);
  }
  bounds_.resize(samples_.size() - 1);
  for (size_t i = 0; i + 1 < samples_.size(); ++i)
    bounds_[i] = Vec4((samples_[i] + samples_[i + 1]) * 0.5f,
                      0.5f * glm::length(samples_[i + 1] - samples_[i]));
  block_bounds_.clear();
  for (size_t first = 0; first < bounds_.size(); first += kBlock) {
    const size_t last = std::min(first + kBlock, bounds_.size());
    Vec3 lo = Vec3(bounds_[first]), hi = lo;
    for (size_t i = first; i < last; ++i) {
      lo = glm::min(lo, Vec3(bounds_[i]));
      hi = glm::max(hi, Vec3(bounds_[i]));
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    float radius = 0;
    for (size_t i = first; i < last; ++i)
      radius = std::max(radius, glm::length(Vec3(bounds_[i]) - centre) + bounds_[i].w);
    // A centimetre and a hundred-thousandth of the distance from the origin: far above the
    // rounding of the squared distances the tests compare.
    block_bounds_.push_back(Vec4(centre, radius + 0.01f + 1e-5f * glm::length(centre)));
  }
}

float WaypointCircuit::InLap(float distance) const {
  const float d = std::max(distance, 0.0f);
  return d < length_ ? d : std::fmod(d, length_);  // fmod returns a d within the lap as it is
}

size_t WaypointCircuit::SampleAfter(float d, RouteCursor& cursor) const {
  const size_t n = distances_.size();
  // A truck's next lookup lies within a few samples of its last: walk there. The sample
  // sought is the one whose segment holds d (its own distance beyond d, the one before not),
  // which is unique in a table that never decreases, so the walk ends where the binary
  // search would.
  constexpr int kWalk = 8;
  size_t at = cursor.sample;
  if (at >= 1 && at < n) {
    for (int step = 0; step < kWalk; ++step) {
      if (d < distances_[at]) {
        if (distances_[at - 1] <= d) return cursor.sample = at;
        if (--at == 0) break;
      } else if (distances_[at] <= d) {
        if (++at == n) break;
      } else {
        break;  // not a number: left to the search
      }
    }
  }
  at = static_cast<size_t>(std::upper_bound(distances_.begin(), distances_.end(), d) -
                           distances_.begin());
  cursor.sample = at;
  return at;
}

RoutePoint WaypointCircuit::GetRoutePoint(float distance) const {
  RouteCursor search;  // from nowhere: a binary search
  return GetRoutePoint(distance, search);
}

RoutePoint WaypointCircuit::GetRoutePoint(float distance, RouteCursor& cursor) const {
  RoutePoint rp;
  if (samples_.empty()) return rp;
  if (length_ <= 0) {
    rp.position = samples_[0];
    return rp;
  }
  const float d = InLap(distance);
  const size_t hi = std::clamp<size_t>(SampleAfter(d, cursor), 1, samples_.size() - 1);
  cursor.sample = hi;
  const size_t lo = hi - 1;
  const float span = distances_[hi] - distances_[lo];
  const float t = span > 0 ? (d - distances_[lo]) / span : 0;
  rp.position = samples_[lo] + (samples_[hi] - samples_[lo]) * t;
  rp.direction = directions_[lo];
  return rp;
}

float WaypointCircuit::SegmentDistance2(const Vec3& p, size_t i, float& t) const {
  Vec3 a = samples_[i], ab = samples_[i + 1] - a;
  float len2 = glm::dot(ab, ab);
  t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
  Vec3 q = a + ab * t;
  return glm::dot(p - q, p - q);
}

float WaypointCircuit::NearestOver(const Vec3& p, size_t first, size_t count, size_t seed,
                                   size_t& segment, float& distance2) const {
  const size_t segments = samples_.size() - 1;
  float best = 0, best_d2 = INFINITY;
  // A segment whose middle lies further than `beyond` plus its half length cannot come nearer
  // than the best so far, nor than the seed segment: it is passed over. The slack (a
  // millimetre and a ten-thousandth) is far above the rounding of the squared distances, so
  // the answer is the one of a full pass in order.
  auto slack = [](float d2) {
    const float s = std::sqrt(d2);
    return s + 1e-3f + 1e-4f * s;
  };
  float t = 0;
  float beyond = slack(SegmentDistance2(p, (first + seed) % segments, t));
  // i is segment (first + k) wrapped round the lap, kept by steps (no division a segment).
  for (size_t k = 0, i = first % segments; k < count; i = i == segments ? 0 : i) {
    // The segments of the window in the block that holds segment i: a point further from the
    // block than `beyond` passes over all of them at once, whole block or part of it.
    const size_t run = std::min(std::min((i / kBlock + 1) * kBlock, segments) - i, count - k);
    const Vec4& block = block_bounds_[i / kBlock];
    const Vec3 pb = p - Vec3(block);
    const float reach = beyond + block.w;
    if (run > 1 && glm::dot(pb, pb) > reach * reach) {
      k += run;
      i += run;
      continue;
    }
    for (const size_t end = k + run; k < end; ++k, ++i) {
      const Vec4& bound = bounds_[i];
      const Vec3 pm = p - Vec3(bound);
      const float limit = beyond + bound.w;
      if (glm::dot(pm, pm) > limit * limit) continue;
      float d2 = SegmentDistance2(p, i, t);
      if (d2 < best_d2) {
        best_d2 = d2;
        best = distances_[i] + (distances_[i + 1] - distances_[i]) * t;
        segment = k;
        beyond = std::min(beyond, slack(best_d2));
      }
    }
  }
  distance2 = best_d2;
  return best;
}

float WaypointCircuit::NearestDistance(const Vec3& p) const {
  if (samples_.size() < 2) return 0;
  size_t segment = 0;
  float d2 = 0;
  return NearestOver(p, 0, samples_.size() - 1, 0, segment, d2);
}

float WaypointCircuit::NearestDistance(const Vec3& p, float near, float window) const {
  RouteCursor search;
  return NearestDistance(p, near, window, search);
}

float WaypointCircuit::NearestDistance(const Vec3& p, float near, float window,
                                       RouteCursor& cursor) const {
  const size_t segments = samples_.size() < 2 ? 0 : samples_.size() - 1;
  if (segments == 0 || length_ <= 0 || window * 2 >= length_) return NearestDistance(p);
  near = std::fmod(near, length_);
  if (near < 0) near += length_;
  const size_t at = SampleAfter(near, cursor);
  const size_t centre = at == 0 ? 0 : std::min(at - 1, segments - 1);
  const float spacing = length_ / static_cast<float>(segments);
  const size_t reach = static_cast<size_t>(window / spacing) + 1;
  if (2 * reach + 1 >= segments) return NearestDistance(p);
  size_t segment = 0;
  float d2 = 0;
  const float found =
      NearestOver(p, centre + segments - reach, 2 * reach + 1, reach, segment, d2);
  // On the window's edge, or further off the curve than the window is long: the hint was
  // wrong, the point is somewhere else.
  if (segment == 0 || segment == 2 * reach || d2 > window * window) return NearestDistance(p);
  return found;
}

}  // namespace engine::vehicle
