// The route searches of every circuit, to the last bit. Lookups through a RouteCursor answer
// exactly what the same lookups without one answer, wherever the cursor was left: on the
// boundaries between curve samples, where a walk that stops one sample short or long would
// show, and far from them. The nearest-point searches, which pass over whole blocks of the
// curve, answer what a plain pass over every segment answers, ties (a point nearest to the
// sample two segments share) going to the first segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/vehicle/waypoint_circuit.h"
#include "tracks/circuit_track.h"
#include "tracks/register_components.h"

namespace tracks {
namespace {

using engine::Vec3;
using engine::vehicle::RouteCursor;
using engine::vehicle::RoutePoint;
using engine::vehicle::WaypointCircuit;

bool Same(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool Same(const RoutePoint& a, const RoutePoint& b) {
  return Same(a.position, b.position) && Same(a.direction, b.direction);
}

// The distances at which the route passes from one curve sample's segment to the next, found
// to the last bit: the smallest float whose direction differs from that just before it.
std::vector<float> SegmentStarts(const WaypointCircuit& circuit) {
  std::vector<float> starts;
  const float step = 0.25f;
  for (float d = 0; d + step < circuit.length(); d += step) {
    float lo = d, hi = d + step;
    if (Same(circuit.GetRoutePoint(lo).direction, circuit.GetRoutePoint(hi).direction)) continue;
    while (std::nextafter(lo, hi) < hi) {
      const float mid = lo + (hi - lo) / 2;
      const float m = mid > lo ? mid : std::nextafter(lo, hi);
      if (Same(circuit.GetRoutePoint(m).direction, circuit.GetRoutePoint(lo).direction))
        lo = m;
      else
        hi = m;
    }
    starts.push_back(hi);
  }
  return starts;
}

// The curve as samples and their distances along the route, read back through lookups at
// the segment starts (where a route point is its sample exactly).
struct Polyline {
  std::vector<Vec3> points;
  std::vector<float> distances;
};
Polyline Samples(const WaypointCircuit& circuit) {
  Polyline line;
  std::vector<float> starts = SegmentStarts(circuit);
  starts.insert(starts.begin(), 0.0f);
  for (float d : starts) {
    line.points.push_back(circuit.GetRoutePoint(d).position);
    line.distances.push_back(d);
  }
  line.points.push_back(line.points.front());
  line.distances.push_back(circuit.length());
  return line;
}

// Distance along the route of the point of the curve nearest to `p`: every segment measured
// in order, the first of equally near ones kept.
float PlainNearest(const Polyline& line, const Vec3& p) {
  float best = 0, best_d2 = INFINITY;
  for (size_t i = 0; i + 1 < line.points.size(); ++i) {
    const Vec3 a = line.points[i], ab = line.points[i + 1] - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    const Vec3 q = a + ab * t;
    const float d2 = glm::dot(p - q, p - q);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = line.distances[i] + (line.distances[i + 1] - line.distances[i]) * t;
    }
  }
  return best;
}

class RouteCursorTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    RegisterComponents();
    engine::GameObject* root = ctx.engine().CreateObject(GetParam());
    root->SetActive(false);
    auto* track = root->AddComponent<CircuitTrack>();
    std::string error;
    track->track.asset = LoadTrackFile(TrackDir() + "/" + GetParam() + ".json", error);
    track->track.name = GetParam();
    ASSERT_TRUE(track->track) << error;
    root->SetActive(true);
    circuit = root->transform().Find("waypoints")->game_object()->GetComponent<WaypointCircuit>();
    ASSERT_TRUE(circuit);
    ASSERT_GT(circuit->length(), 100);
  }
  engine::physics::testing::PhysicsTestContext ctx;
  WaypointCircuit* circuit = nullptr;
};

TEST_P(RouteCursorTest, RoutePointsAreTheOnesOfTheWholeSearch) {
  const float lap = circuit->length();
  std::vector<float> table;
  for (float s : SegmentStarts(*circuit))
    for (float d : {std::nextafter(s, 0.0f), s, std::nextafter(s, lap), s + 0.3f * lap, s + lap})
      table.push_back(d);
  ASSERT_GT(table.size(), 500u);
  for (float d : {-5.0f, 0.0f, lap, std::nextafter(lap, 0.0f), 3 * lap + 1, NAN})
    table.push_back(d);
  // A truck's cursor follows its lookups; the others come from elsewhere: a fresh one, one left
  // half a lap away, one past the end of the table.
  RouteCursor follows, half_a_lap, beyond{1u << 30};
  for (float d : table) {
    const RoutePoint whole = circuit->GetRoutePoint(d);
    RouteCursor fresh;
    circuit->GetRoutePoint(d + lap / 2, half_a_lap);
    EXPECT_TRUE(Same(circuit->GetRoutePoint(d, follows), whole)) << d;
    EXPECT_TRUE(Same(circuit->GetRoutePoint(d, fresh), whole)) << d;
    EXPECT_TRUE(Same(circuit->GetRoutePoint(d, half_a_lap), whole)) << d;
    RouteCursor far = beyond;
    EXPECT_TRUE(Same(circuit->GetRoutePoint(d, far), whole)) << d;
  }
}

TEST_P(RouteCursorTest, NearestDistancesNearAHintAreTheOnesWithoutACursor) {
  const float lap = circuit->length();
  // Points on the centre line, beside it and well off it, with hints where the point is (on
  // sample boundaries too), a little behind and across the lap.
  RouteCursor follows;
  for (float s : SegmentStarts(*circuit)) {
    const RoutePoint rp = circuit->GetRoutePoint(s);
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), rp.direction));
    for (float side : {0.0f, 3.5f, -6.0f, 30.0f})
      for (float near : {s, s - 2.5f, s + lap / 2}) {
        const Vec3 p = rp.position + right * side;
        const float whole = circuit->NearestDistance(p, near, 40);
        EXPECT_EQ(circuit->NearestDistance(p, near, 40, follows), whole) << s << " " << side;
        RouteCursor fresh;
        EXPECT_EQ(circuit->NearestDistance(p, near, 40, fresh), whole) << s << " " << side;
      }
  }
}

TEST_P(RouteCursorTest, NearestDistancesAreThoseOfAPlainPassOverEverySegment) {
  if (GetParam() == "proving_ground")
    GTEST_SKIP()
        << "its straight legs hold segments of one direction, which lookups cannot tell apart";
  const Polyline line = Samples(*circuit);
  // Every segment was found (none hides behind a neighbour of the same direction).
  ASSERT_EQ(line.points.size(), circuit->waypoint_count() * circuit->samplesPerLeg + 1);
  const float lap = circuit->length();
  RouteCursor follows;
  for (size_t i = 0; i + 1 < line.points.size(); ++i) {
    const float s = line.distances[i];
    const RoutePoint rp = circuit->GetRoutePoint(s + 0.4f);
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), rp.direction));
    // On the sample itself (equally near two segments), beside the road and off it.
    for (const Vec3& p : {line.points[i], rp.position + right * 3.5f, rp.position - right * 6.0f,
                          rp.position + Vec3(0, 2, 0)}) {
      const float plain = PlainNearest(line, p);
      EXPECT_EQ(circuit->NearestDistance(p), plain) << s;
      // Hints near the point, the windows not running over the lap's end.
      if (s < 60 || s > lap - 60) continue;
      for (float near : {s, s - 1.5f, s + 7.0f})
        EXPECT_EQ(circuit->NearestDistance(p, near, 40, follows), plain) << s << " " << near;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCircuit, RouteCursorTest,
                         ::testing::Values("proving_ground", "race_1", "race_2", "race_3", "race_4",
                                           "race_5"));

}  // namespace
}  // namespace tracks
