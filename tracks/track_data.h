// Track data: a circuit described in content/tracks/NAME.json, referred to as "track:NAME".
//
// The file gives the centre line's control points ([x, z] or [x, z, height], driven in list
// order, closed from the last back to the first; the start line sits on the first), the road
// and roadside style, the terrain round the circuit, the scenery and the atmosphere. Every key
// but "points" is optional; the defaults below are a green, lightly wooded circuit. Unknown
// keys are errors, so a typo never silently falls back to a default.
// Parsing is pure (any thread); the asset loader reads files on the main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace tracks {

enum class BarrierStyle { kWall, kTyres, kArmco };

// Where a scenery kind goes.
enum class Placement {
  kScatter,   // randomly beside the road, between min_distance and max_distance off its edge
  kRoadside,  // in a row beside the road between two distances along it, facing the road
  kCorners,   // on the outside of corners, just beyond the barrier
};

struct SceneryGroup {
  std::string kind;  // pine, round_tree, rock, grandstand, tyre_stack, container,
                     // crane, building, cactus, rock_tower, bush
  Placement placement = Placement::kScatter;
  int count = 0;            // scatter: how many (roadside and corners are spaced instead)
  float min_distance = 6;   // metres beyond the barrier (scatter, roadside, corners)
  float max_distance = 80;  // scatter only
  float min_scale = 0.8f;
  float max_scale = 1.3f;
  float from = 0, to = 0;  // roadside: metres along the road from the start line
  float spacing = 30;      // roadside / corners: metres between items along the road
  int side = 0;            // roadside / corners: -1 left, +1 right, 0 both
  std::vector<engine::Color>
      colors;  // tint palette, picked per item; empty keeps the model's colours
};

struct TrackData {
  static constexpr const char* kAssetKind = "track";

  std::string name;
  std::string file;                  // where it was read from (for messages)
  std::vector<engine::Vec3> points;  // control points (x, height, z), at least 4

  float road_width = 12;
  engine::Color asphalt{0.24f, 0.245f, 0.26f, 1};
  engine::Color centre_line{0.85f, 0.85f, 0.8f, 1};
  engine::Color edge_line{0.9f, 0.9f, 0.88f, 1};
  engine::Color verge{0.42f, 0.5f, 0.3f, 1};  // flat ground between the road and the barrier

  float kerb_width = 1.4f;
  float kerb_min_curvature = 0.012f;  // 1/m: kerbs where the bend is tighter than ~80 m radius
  std::vector<engine::Color> kerb_colors{{0.8f, 0.12f, 0.1f, 1}, {0.95f, 0.95f, 0.93f, 1}};

  BarrierStyle barrier_style = BarrierStyle::kWall;
  float barrier_offset = 5;  // metres from the road edge to the barrier's inner face
  float barrier_height = 1.1f;
  std::vector<engine::Color> barrier_colors{{0.78f, 0.78f, 0.76f, 1}, {0.7f, 0.15f, 0.12f, 1}};

  float terrain_cell = 8;
  float terrain_margin = 220;  // metres of ground beyond the circuit's bounds
  float hills_amplitude = 14;
  float hills_feature_size = 110;
  float hills_blend = 45;  // metres over which the ground rises from the verge to hills
  engine::Color terrain_low{0.36f, 0.55f, 0.25f, 1};
  engine::Color terrain_high{0.55f, 0.68f, 0.33f, 1};
  engine::Color terrain_slope{0.52f, 0.47f, 0.38f, 1};

  std::vector<SceneryGroup> scenery;

  engine::Color fog{0.72f, 0.8f, 0.88f, 1};
  float fog_start = 60;
  float fog_end = 420;
  engine::Color sky_top{0.3f, 0.5f, 0.82f, 1};
  engine::Color sky_horizon{0.78f, 0.86f, 0.93f, 1};
  engine::Color sky_bottom{0.5f, 0.55f, 0.55f, 1};
};

// Parses a track file's text; `file` names it in errors. nullptr plus `error` ("FILE at
// /json/pointer: expected WHAT") on bad JSON, a wrong type, an unknown key or a bad value.
std::shared_ptr<TrackData> ParseTrack(const std::string& text, const std::string& file,
                                      std::string& error);
// Reads and parses a file; a missing file is an error naming it.
std::shared_ptr<TrackData> LoadTrackFile(const std::string& path, std::string& error);
// $TRUCKRACE_CONTENT/tracks, else the source tree's content/tracks.
std::string TrackDir();
// Registers the "track" asset kind (content/tracks/NAME.json). Idempotent.
void RegisterTrackAssets();

}  // namespace tracks
