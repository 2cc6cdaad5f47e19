/*
 * Turns a closed loop of control points into evenly spaced samples and answers distance queries
 * against them. The constructor evaluates the curve densely, walks the result by arc length to
 * place the samples, then derives headings, curvature and finally the search grid, each step
 * relying on the one before. At interpolates between neighbouring samples, while DistanceXZ visits
 * only the grid cells near the query point. With fewer than three points, or a loop of no length,
 * the sample list stays empty and the queries return fallback values.
 */
#include "tracks/centerline.h"

#include <algorithm>
#include <cmath>

namespace tracks {
namespace {

constexpr int kDenseSteps = 48;  // curve evaluations per leg before resampling

// Drops the height and normalises; a vector with almost no horizontal part becomes +Z, which
// avoids dividing by zero.
engine::Vec3 Flat(engine::Vec3 v) {
  v.y = 0;
  float l = glm::length(v);
  return l > 1e-6f ? v / l : engine::Vec3(0, 0, 1);
}

}  // namespace

Centerline::Centerline(const std::vector<engine::Vec3>& points, float spacing) {
  const size_t n = points.size();
  if (n < 3) return;
  std::vector<engine::Vec3> dense;
  dense.reserve(n * kDenseSteps + 1);
  for (size_t leg = 0; leg < n; ++leg) {
    const engine::Vec3& p0 = points[(leg + n - 1) % n];
    const engine::Vec3& p1 = points[leg];
    const engine::Vec3& p2 = points[(leg + 1) % n];
    const engine::Vec3& p3 = points[(leg + 2) % n];
    for (int s = 0; s < kDenseSteps; ++s)
      dense.push_back(
          engine::math::CatmullRom(p0, p1, p2, p3, static_cast<float>(s) / kDenseSteps));
  }
  // Repeats the first point so that the closing leg counts towards the length.
  dense.push_back(dense.front());
  std::vector<float> cum(dense.size(), 0);
  for (size_t i = 1; i < dense.size(); ++i)
    cum[i] = cum[i - 1] + glm::length(dense[i] - dense[i - 1]);
  length_ = cum.back();
  if (length_ <= 0) return;

  // Rounds to a whole number of samples so the lap has no short last gap: 1003 m at a spacing of 4
  // gives 251 samples about 3.996 m apart.
  const size_t count = std::max<size_t>(8, static_cast<size_t>(std::lround(length_ / spacing)));
  const float step = length_ / count;
  samples_.resize(count);
  // Since d only grows, seg never has to move back and the walk is linear; the bound on seg keeps
  // seg + 1 a valid index.
  size_t seg = 0;
  for (size_t i = 0; i < count; ++i) {
    float d = i * step;
    while (seg + 2 < cum.size() && cum[seg + 1] < d) ++seg;
    float span = cum[seg + 1] - cum[seg];
    float t = span > 0 ? (d - cum[seg]) / span : 0;
    samples_[i].position = dense[seg] + (dense[seg + 1] - dense[seg]) * t;
    samples_[i].distance = d;
  }
  for (size_t i = 0; i < count; ++i) {
    const engine::Vec3& prev = samples_[(i + count - 1) % count].position;
    const engine::Vec3& next = samples_[(i + 1) % count].position;
    samples_[i].forward = Flat(next - prev);
    samples_[i].right = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), samples_[i].forward));
  }
  // Needs a loop of its own, as it reads the finished headings of both neighbours.
  for (size_t i = 0; i < count; ++i) {
    const CenterSample& a = samples_[(i + count - 1) % count];
    const CenterSample& b = samples_[(i + 1) % count];
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    float turn = std::acos(engine::math::Clamp(glm::dot(a.forward, b.forward), -1, 1));
    float sign = glm::dot(b.forward - a.forward, samples_[i].right) >= 0 ? 1.0f : -1.0f;
    // The neighbours are two steps apart: a turn of 0.1 rad with 4 m steps gives 0.0125, a radius
    // of 80 m.
    samples_[i].curvature = sign * turn / (2 * step);
  }
  BuildBuckets();
}

CenterSample Centerline::At(float distance) const {
  if (samples_.empty()) return {};
  const size_t count = samples_.size();
  const float step = length_ / count;
  float d = std::fmod(distance, length_);
  // fmod keeps the sign, so -10 on a 1000 m lap becomes 990.
  if (d < 0) d += length_;
  // Rounding may make d / step equal to count; the min keeps the index on the last sample.
  size_t i = std::min(static_cast<size_t>(d / step), count - 1);
  float t = (d - i * step) / step;
  const CenterSample& a = samples_[i];
  const CenterSample& b = samples_[(i + 1) % count];
  CenterSample s;
  s.position = a.position + (b.position - a.position) * t;
  s.forward = Flat(a.forward + (b.forward - a.forward) * t);
  s.right = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), s.forward));
  s.curvature = a.curvature + (b.curvature - a.curvature) * t;
  s.distance = d;
  return s;
}

engine::Vec4 Centerline::BoundsXZ() const {
  engine::Vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
  for (const CenterSample& s : samples_) {
    b.x = std::min(b.x, s.position.x);
    b.y = std::min(b.y, s.position.z);
    b.z = std::max(b.z, s.position.x);
    b.w = std::max(b.w, s.position.z);
  }
  return samples_.empty() ? engine::Vec4(0) : b;
}

float Centerline::MinRadius() const {
  float k = 0;
  for (const CenterSample& s : samples_) k = std::max(k, std::abs(s.curvature));
  return k > 0 ? 1.0f / k : 1e9f;
}

void Centerline::BuildBuckets() {
  engine::Vec4 b = BoundsXZ();
  origin_x_ = b.x - bucket_size_;
  origin_z_ = b.y - bucket_size_;
  // The origin lies one bucket below the minimum. For x from 0 to 100 it is -24, the far point
  // falls in cell 5, and seven cells leave an empty one on each side.
  bx_ = static_cast<int>((b.z - origin_x_) / bucket_size_) + 2;
  bz_ = static_cast<int>((b.w - origin_z_) / bucket_size_) + 2;
  const size_t count = samples_.size();
  std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(bx_) * bz_);
  for (size_t i = 0; i < count; ++i) {
    const engine::Vec3& a = samples_[i].position;
    const engine::Vec3& c = samples_[(i + 1) % count].position;
    // A segment is listed in every cell its bounding box touches, so one near a cell edge is found
    // from either side.
    int x0 = static_cast<int>((std::min(a.x, c.x) - origin_x_) / bucket_size_);
    int x1 = static_cast<int>((std::max(a.x, c.x) - origin_x_) / bucket_size_);
    int z0 = static_cast<int>((std::min(a.z, c.z) - origin_z_) / bucket_size_);
    int z1 = static_cast<int>((std::max(a.z, c.z) - origin_z_) / bucket_size_);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) cells[static_cast<size_t>(z) * bx_ + x].push_back(i);
  }
  // Packs the cells into one array: sizes 2, 0, 3 give offsets 0, 2, 2, 5, and cell c owns the
  // items from its own offset up to the next.
  bucket_start_.assign(cells.size() + 1, 0);
  for (size_t c = 0; c < cells.size(); ++c)
    bucket_start_[c + 1] = bucket_start_[c] + static_cast<uint32_t>(cells[c].size());
  bucket_items_.clear();
  bucket_items_.reserve(bucket_start_.back());
  for (const auto& c : cells) bucket_items_.insert(bucket_items_.end(), c.begin(), c.end());
}

float Centerline::DistanceXZ(float x, float z, float max_radius, float* height) const {
  float best = max_radius;
  float best_h = 0;
  if (samples_.empty()) return best;
  const size_t count = samples_.size();
  // floor, unlike a plain cast, sends positions below the grid to negative cells, so a query
  // wholly off that side has an empty range.
  int x0 = std::max(0, static_cast<int>(std::floor((x - max_radius - origin_x_) / bucket_size_)));
  int x1 =
      std::min(bx_ - 1, static_cast<int>(std::floor((x + max_radius - origin_x_) / bucket_size_)));
  int z0 = std::max(0, static_cast<int>(std::floor((z - max_radius - origin_z_) / bucket_size_)));
  int z1 =
      std::min(bz_ - 1, static_cast<int>(std::floor((z + max_radius - origin_z_) / bucket_size_)));
  for (int cz = z0; cz <= z1; ++cz) {
    for (int cx = x0; cx <= x1; ++cx) {
      size_t cell = static_cast<size_t>(cz) * bx_ + cx;
      for (uint32_t k = bucket_start_[cell]; k < bucket_start_[cell + 1]; ++k) {
        uint32_t i = bucket_items_[k];
        const engine::Vec3& a = samples_[i].position;
        const engine::Vec3& b = samples_[(i + 1) % count].position;
        float dx = b.x - a.x, dz = b.z - a.z;
        float len2 = dx * dx + dz * dz;
        float t = len2 > 0 ? engine::math::Clamp01(((x - a.x) * dx + (z - a.z) * dz) / len2) : 0;
        float px = a.x + dx * t - x, pz = a.z + dz * t - z;
        float d = std::sqrt(px * px + pz * pz);
        // A segment met again through another cell cannot win, because the comparison is strict.
        if (d < best) {
          best = d;
          best_h = a.y + (b.y - a.y) * t;
        }
      }
    }
  }
  if (height && best < max_radius) *height = best_h;
  return best;
}

}  // namespace tracks
