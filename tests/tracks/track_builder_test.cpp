#include "tracks/track_builder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "engine/render/flat_weld.h"

namespace tracks {
namespace {

const char* const kTracks[] = {"proving_ground", "race_1", "race_2", "race_3", "race_4", "race_5"};

struct Built {
  std::shared_ptr<TrackData> data;
  TrackBuild build;
};

// Each content track is built once for the whole test binary.
const Built& Get(const std::string& name) {
  static std::map<std::string, Built> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    Built b;
    std::string error;
    b.data = LoadTrackFile(TrackDir() + "/" + name + ".json", error);
    EXPECT_TRUE(b.data) << error;
    if (b.data) b.build = BuildTrack(*b.data, {});
    it = cache.emplace(name, std::move(b)).first;
  }
  return it->second;
}

TEST(TrackBuilder, ClosedRoadHasTheLengthItsPointsImply) {
  TrackData circle;
  const float radius = 150;
  for (int i = 0; i < 16; ++i) {
    float a = 2 * engine::math::kPi * i / 16;
    circle.points.emplace_back(radius * std::sin(a), 0, radius * std::cos(a));
  }
  Centerline line(circle.points, 3);
  EXPECT_NEAR(line.length(), 2 * engine::math::kPi * radius,
              0.005f * 2 * engine::math::kPi * radius);
  // Closed: the lap's end meets its start, and every sample lies on the circle.
  EXPECT_LT(glm::length(line.At(line.length()).position - line.At(0).position), 1e-3f);
  for (const CenterSample& s : line.samples())
    EXPECT_NEAR(glm::length(engine::Vec2(s.position.x, s.position.z)), radius, 1.0f);
  EXPECT_NEAR(line.MinRadius(), radius, 0.1f * radius);
  EXPECT_EQ(line.At(0).position, circle.points[0]);  // starts at the first control point
}

class ContentTrack : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentTrack, LengthAndCornersFitTheRoad) {
  const Built& b = Get(GetParam());
  ASSERT_TRUE(b.data);
  const Centerline& line = *b.build.centerline;
  EXPECT_GE(line.length(), 1200);
  EXPECT_LE(line.length(), 3000);
  if (std::string(GetParam()) == "proving_ground") {
    EXPECT_GE(line.length(), 1500);
    EXPECT_GE(b.build.waypoint_distances.size(), 12u);
  }
  // The inner barrier never folds over itself in a bend.
  EXPECT_GT(line.MinRadius(), b.data->road_width / 2 + b.data->barrier_offset + 2);
}

TEST_P(ContentTrack, WaypointsSitOnTheCentreAndAreReachedFromAnyLane) {
  const Built& b = Get(GetParam());
  ASSERT_TRUE(b.data);
  const Centerline& line = *b.build.centerline;
  const float threshold = b.build.waypoint_threshold;
  std::vector<engine::Vec3> wps;
  for (float d : b.build.waypoint_distances) wps.push_back(line.At(d).position);
  ASSERT_GE(wps.size(), 3u);
  EXPECT_FLOAT_EQ(b.build.waypoint_distances[0], 0);
  for (size_t i = 0; i < wps.size(); ++i) {
    EXPECT_LT(line.DistanceXZ(wps[i].x, wps[i].z, 10), 0.05f) << i;
    // Far enough apart that one threshold circle never holds two of them.
    EXPECT_GT(glm::length(wps[(i + 1) % wps.size()] - wps[i]), 2 * threshold) << i;
  }
  // A truck holding any lateral offset between the barriers (its centre 1.2 m, half its width,
  // from a barrier it scrapes) passes strictly within the threshold of every waypoint, in
  // order, over one lap: a lap run along the barrier counts.
  const float hw = b.data->road_width / 2;
  const float scraping = hw + b.data->barrier_offset - 1.2f;
  for (float offset : {-scraping, -hw, -hw / 2, 0.0f, hw / 2, hw, scraping}) {
    size_t next = 0;
    for (float d = -5; d < line.length() + 5 && next < wps.size(); d += 0.5f) {
      CenterSample s = line.At(d);
      engine::Vec3 p = s.position + s.right * offset;
      if (glm::length(p - wps[next]) < threshold) ++next;
    }
    EXPECT_EQ(next, wps.size()) << "offset " << offset;
  }
}

TEST_P(ContentTrack, SceneryStaysOffTheRoad) {
  const Built& b = Get(GetParam());
  ASSERT_TRUE(b.data);
  ASSERT_FALSE(b.build.items.empty());
  const float keep_out = b.data->road_width / 2 + b.data->barrier_offset;
  for (const SceneryItem& item : b.build.items) {
    float need = keep_out + item.radius;
    EXPECT_GE(b.build.centerline->DistanceXZ(item.position.x, item.position.z, need + 1), need)
        << item.kind << " at " << item.position.x << ", " << item.position.z;
  }
}

// Distance along the ray from `o` (unit `dir`) to triangle abc, or a negative value.
float RayTriangle(const engine::Vec3& o, const engine::Vec3& dir, const engine::Vec3& a,
                  const engine::Vec3& b, const engine::Vec3& c) {
  const engine::Vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
  const float det = glm::dot(e1, p);
  if (std::abs(det) < 1e-9f) return -1;
  const engine::Vec3 t = o - a, q = glm::cross(t, e1);
  const float u = glm::dot(t, p) / det, v = glm::dot(dir, q) / det;
  if (u < 0 || v < 0 || u + v > 1) return -1;
  return glm::dot(e2, q) / det;
}

TEST_P(ContentTrack, NoLineFromTheRoadPassesTheBarriers) {
  // Every metre of the lap, both sides, low, at a cab's height and near the collider's top,
  // square to the road and slanting 30 and 60 degrees either way along it: the first thing a
  // line from the run-off meets is a barrier's inner face, never anything beyond it. A gap at a
  // joint, at the lap's seam or in a bend would let one through.
  const Built& b = Get(GetParam());
  ASSERT_TRUE(b.data);
  const Centerline& line = *b.build.centerline;
  const engine::physics::TriangleMesh& wall = *b.build.barrier_collider;
  const float face = b.build.barrier_line;
  std::vector<engine::Vec3> centres;
  for (size_t i = 0; i + 2 < wall.indices.size(); i += 3)
    centres.push_back((wall.vertices[wall.indices[i]] + wall.vertices[wall.indices[i + 1]] +
                       wall.vertices[wall.indices[i + 2]]) /
                      3.0f);
  constexpr float kReach = 12;  // metres: short, so that the road's height changes little
  int failures = 0;
  std::vector<size_t> near;
  for (float d = 0; d < line.length(); d += 1) {
    const CenterSample s = line.At(d);
    near.clear();
    for (size_t t = 0; t < centres.size(); ++t)
      if (glm::length(engine::Vec2(centres[t].x - s.position.x, centres[t].z - s.position.z)) <
          kReach + 5)
        near.push_back(t);
    for (float side : {-1.0f, 1.0f})
      for (float height : {0.3f, 1.5f, 3.0f})
        for (float slant : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f}) {
          const float a = glm::radians(slant);
          const engine::Vec3 dir = s.right * (side * std::cos(a)) + s.forward * std::sin(a);
          // From 2 m inside the barrier: a short line keeps the height the road has there.
          const engine::Vec3 o =
              s.position + s.right * (side * (face - 2)) + engine::Vec3(0, height, 0);
          float first = kReach;
          for (size_t t : near) {
            const uint32_t* i = &wall.indices[t * 3];
            const float hit =
                RayTriangle(o, dir, wall.vertices[i[0]], wall.vertices[i[1]], wall.vertices[i[2]]);
            if (hit >= 0) first = std::min(first, hit);
          }
          // Met at the inner face; or, met nowhere, still between the barriers (a line
          // slanting along a bend can stay in the run-off for its whole length).
          const engine::Vec3 p = o + dir * first;
          const float off = line.DistanceXZ(p.x, p.z, kReach + 10);
          const bool held = first < kReach ? std::abs(off - face) < 0.3f : off < face;
          if (!held && ++failures <= 5)
            ADD_FAILURE() << "at " << d << " m, side " << side << ", " << height << " m up, "
                          << slant << " deg: " << (first < kReach ? "met" : "ends") << " at " << off
                          << " m across";
        }
  }
  EXPECT_EQ(failures, 0);
}

TEST(RaceScenes, LapTrackersReachWaypointsAtTheirCircuitsThreshold) {
  // The race scenes are generated (tools/content/make_race.py); their trackers must count a
  // waypoint from the distance the circuit recommends, or a lap run along a barrier is lost.
  const std::string setting = "\"pointToPointThreshold\": ";
  for (int n = 1; n <= 5; ++n) {
    const Built& b = Get("race_" + std::to_string(n));
    ASSERT_TRUE(b.data);
    std::ifstream file(TrackDir() + "/../scenes/race_scene_" + std::to_string(n) + ".json");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    int trackers = 0;
    for (size_t at = text.find(setting); at != std::string::npos;
         at = text.find(setting, at + 1), ++trackers)
      EXPECT_FLOAT_EQ(std::stof(text.substr(at + setting.size(), 16)), b.build.waypoint_threshold)
          << "race_scene_" << n;
    EXPECT_EQ(trackers, 10) << "race_scene_" << n;  // six player trucks and four opponents
  }
}

TEST_P(ContentTrack, StaysWithinTheDrawCallBudget) {
  const Built& b = Get(GetParam());
  size_t pieces = b.build.road.size() + b.build.terrain.size() + b.build.scenery.size() + 4;
  EXPECT_LT(pieces, 150u);
}

TEST_P(ContentTrack, DistantSceneryIsSimplerAndFillsTheSameSpace) {
  const Built& b = Get(GetParam());
  size_t near = 0, far = 0;
  for (const TrackPiece& p : b.build.scenery) {
    ASSERT_TRUE(p.mesh) << p.name;
    near += p.mesh->triangle_count();
    if (!p.lod_mesh) {  // nothing simpler to draw: rocks alone
      far += p.mesh->triangle_count();
      continue;
    }
    EXPECT_GT(p.lod_distance, 0) << p.name;
    EXPECT_LT(p.lod_mesh->triangle_count(), p.mesh->triangle_count()) << p.name;
    far += p.lod_mesh->triangle_count();
    // The same place and size: fewer sides round put the corners of a round part at other
    // angles, which moves the box round a tree of 3 m radius by well under a metre.
    const engine::render::Bounds full = p.mesh->ComputeBounds();
    const engine::render::Bounds simple = p.lod_mesh->ComputeBounds();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(simple.min[axis], full.min[axis], 0.8f) << p.name << " axis " << axis;
      EXPECT_NEAR(simple.max[axis], full.max[axis], 0.8f) << p.name << " axis " << axis;
    }
  }
  EXPECT_LT(far, near) << "far scenery draws fewer triangles";
  std::printf("%s: %zu scenery pieces, %zu triangles near, %zu far\n", GetParam(),
              b.build.scenery.size(), near, far);
}

// The renderer draws a triangle with its last corner's normal and colour, so every corner of
// a track's triangle must carry the same ones.
TEST_P(ContentTrack, EveryTriangleHasOneNormalAndOneColour) {
  const Built& b = Get(GetParam());
  std::vector<std::pair<std::string, const engine::render::Mesh*>> meshes;
  for (const auto* list : {&b.build.road, &b.build.terrain, &b.build.scenery})
    for (const TrackPiece& p : *list) {
      if (p.mesh) meshes.emplace_back(p.name, p.mesh.get());
      if (p.lod_mesh) meshes.emplace_back(p.name + " far", p.lod_mesh.get());
    }
  ASSERT_TRUE(b.build.gantry);
  meshes.emplace_back("gantry", b.build.gantry.get());
  for (const auto& [name, mesh] : meshes)
    EXPECT_EQ(engine::render::WeldFlat(*mesh, false).mixed_triangles, 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Tracks, ContentTrack, ::testing::ValuesIn(kTracks));

TEST(TrackBuilder, IsDeterministicForASeed) {
  const Built& ref = Get("proving_ground");
  ASSERT_TRUE(ref.data);
  TrackBuild a = BuildTrack(*ref.data, {7});
  TrackBuild again = BuildTrack(*ref.data, {7});
  TrackBuild other = BuildTrack(*ref.data, {8});
  ASSERT_EQ(a.items.size(), again.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].kind, again.items[i].kind);
    EXPECT_EQ(a.items[i].position, again.items[i].position);
  }
  ASSERT_EQ(a.scenery.size(), again.scenery.size());
  for (size_t i = 0; i < a.scenery.size(); ++i) {
    const auto& va = a.scenery[i].mesh->vertices;
    const auto& vb = again.scenery[i].mesh->vertices;
    ASSERT_EQ(va.size(), vb.size());
    for (size_t k = 0; k < va.size(); ++k) ASSERT_EQ(va[k].position, vb[k].position);
  }
  EXPECT_EQ(a.ground.heights, again.ground.heights);
  // Another seed gives another arrangement.
  bool differs = a.items.size() != other.items.size();
  for (size_t i = 0; !differs && i < a.items.size(); ++i)
    differs = a.items[i].position != other.items[i].position;
  EXPECT_TRUE(differs);
}

TEST(TrackBuilder, WithoutMeshesBuildsTheSameColliderHeightsAndPlacesButNoMeshes) {
  const Built& ref = Get("race_2");
  ASSERT_TRUE(ref.data);
  TrackBuildOptions options;
  options.meshes = false;
  TrackBuild bare = BuildTrack(*ref.data, options);
  const TrackBuild& full = ref.build;
  auto same_names = [](const std::vector<TrackPiece>& a, const std::vector<TrackPiece>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].name, b[i].name);
      EXPECT_TRUE(b[i].mesh);
      EXPECT_FALSE(a[i].mesh) << a[i].name;
    }
  };
  same_names(bare.road, full.road);
  same_names(bare.terrain, full.terrain);
  same_names(bare.scenery, full.scenery);
  EXPECT_FALSE(bare.gantry);
  EXPECT_EQ(bare.lamp_positions, full.lamp_positions);
  for (auto [a, b] : {std::pair{bare.road_collider, full.road_collider},
                      {bare.barrier_collider, full.barrier_collider},
                      {bare.terrain_collider, full.terrain_collider}}) {
    EXPECT_EQ(a->vertices, b->vertices);
    EXPECT_EQ(a->indices, b->indices);
  }
  EXPECT_EQ(bare.ground.heights, full.ground.heights);
  ASSERT_EQ(bare.items.size(), full.items.size());
  for (size_t i = 0; i < bare.items.size(); ++i)
    EXPECT_EQ(bare.items[i].position, full.items[i].position);
  EXPECT_EQ(bare.waypoint_distances, full.waypoint_distances);
}

}  // namespace
}  // namespace tracks
