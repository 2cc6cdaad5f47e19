/*
 * Turns a circuit's JSON text into a TrackData, checking structure, types and ranges on the way,
 * and plugs that loader into the engine's asset registry under the track kind. An asset name
 * becomes a path below TrackDir(), LoadTrackFile reads the bytes, and ParseTrack walks the
 * sections with one Reader. That Reader carries the first error through the whole parse, and a
 * failed parse yields null plus a message instead of a partly filled track. Optional keys left out
 * of the file keep the values TrackData and SceneryGroup start with; "points" must be present.
 */
#include "tracks/track_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"

#ifndef TRUCK_SOURCE_CONTENT_DIR
// Fallback when the build defines no content directory. It is relative, so it resolves against the
// process's working directory.
#define TRUCK_SOURCE_CONTENT_DIR "content"
#endif

namespace tracks {
namespace {

using Json = nlohmann::json;

// Walks a JSON document keeping the pointer of the node being read, so each failure names
// the exact place. The first failure wins; later reads are no-ops.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // The stored message doubles as the state: empty means no failure so far. Fail always builds a
  // non-empty text, so once this turns false it stays false for the Reader's life.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Builds messages such as "a.json at /road/width: expected a number from 6 to 30", so `expected`
  // must be a phrase that reads on after "expected". The root's pointer is the empty string and is
  // shown as "/". Returning void lets the void readers report and leave with `return Fail(...)`.
  void Fail(const std::string& pointer, const std::string& expected) {
    if (ok())
      error_ = file_ + " at " + (pointer.empty() ? "/" : pointer) + ": expected " + expected;
  }

  // Fails on keys outside `known`.
  void Keys(const Json& obj, const std::string& at, std::initializer_list<const char*> known) {
    // A non-object fails here, which turns the typed reads that follow for the same node into
    // no-ops. A key added to the format must also be added to the list its section passes in, or
    // files using it are refused.
    if (!obj.is_object()) return Fail(at, "an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool found =
          std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
      if (!found) {
        std::string list;
        for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
        return Fail(at + "/" + it.key(), "one of the keys " + list);
      }
    }
  }

  // Reads an optional number. `out` is written only after the checks pass, so a missing key or a
  // failure leaves the earlier value in place. The contains() test must come before obj[key],
  // because indexing a const Json with a missing key is undefined.
  void Number(const Json& obj, const std::string& at, const char* key, float& out, float lo,
              float hi) {
    if (!ok() || !obj.contains(key)) return;
    const Json& v = obj[key];
    const std::string p = at + "/" + key;
    if (!v.is_number()) return Fail(p, "a number");
    float f = v.get<float>();
    // Both ends are allowed: a road width of exactly 6 or 30 passes, 5.9 does not.
    if (f < lo || f > hi) {
      std::ostringstream s;
      s << "a number from " << lo << " to " << hi;
      return Fail(p, s.str());
    }
    out = f;
  }
  void Int(const Json& obj, const std::string& at, const char* key, int& out, int lo, int hi) {
    if (!ok() || !obj.contains(key)) return;
    const Json& v = obj[key];
    const std::string p = at + "/" + key;
    // Judges the JSON type and not just the value, so 5 is accepted while 5.0, which parses as a
    // floating-point number, is refused. The range is tested as long long, before narrowing to
    // int.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
      return Fail(p, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = v.get<int>();
  }
  void String(const Json& obj, const std::string& at, const char* key, std::string& out) {
    if (!ok() || !obj.contains(key)) return;
    if (!obj[key].is_string()) return Fail(at + "/" + key, "a string");
    out = obj[key].get<std::string>();
  }
  // Returns whether `out` was set, so that Colors can stop at the first bad entry. The comma in
  // `return Fail(...), false` runs the void Fail and then yields false.
  bool ColorValue(const Json& v, const std::string& p, engine::Color& out) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4)
      return Fail(p, "a colour [r, g, b] or [r, g, b, a] of numbers 0..1"), false;
    // Starting from all ones gives a three-number colour an alpha of 1: [0.2, 0.4, 0.6] becomes
    // (0.2, 0.4, 0.6, 1).
    engine::Color c(1);
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number() || v[i].get<float>() < 0 || v[i].get<float>() > 1)
        return Fail(p + "/" + std::to_string(i), "a number from 0 to 1"), false;
      c[static_cast<int>(i)] = v[i].get<float>();
    }
    out = c;
    return true;
  }
  void ColorKey(const Json& obj, const std::string& at, const char* key, engine::Color& out) {
    if (ok() && obj.contains(key)) ColorValue(obj[key], at + "/" + key, out);
  }
  void Colors(const Json& obj, const std::string& at, const char* key,
              std::vector<engine::Color>& out) {
    if (!ok() || !obj.contains(key)) return;
    const Json& v = obj[key];
    const std::string p = at + "/" + key;
    // An empty list is an error, so a list taken from the file has at least one colour. To keep
    // the default colours, the key has to be left out.
    if (!v.is_array() || v.empty()) return Fail(p, "a list of colours");
    // Filled on the side and moved over at the end, so a bad entry leaves `out` as it was. A good
    // list replaces the previous one entirely and is not appended to it.
    std::vector<engine::Color> colors(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!ColorValue(v[i], p + "/" + std::to_string(i), colors[i])) return;
    out = std::move(colors);
  }
  template <class E>
  void Enum(const Json& obj, const std::string& at, const char* key, E& out,
            std::initializer_list<std::pair<const char*, E>> names) {
    // Maps a string to its enum value by exact, case-sensitive match. The list of allowed names is
    // gathered during the same search, so it is complete once nothing has matched; a value that
    // isn't a string matches nothing and gets the same message.
    if (!ok() || !obj.contains(key)) return;
    const Json& v = obj[key];
    std::string list;
    for (auto& [n, e] : names) {
      if (v.is_string() && v.get<std::string>() == n) return void(out = e);
      list += std::string(list.empty() ? "\"" : ", \"") + n + "\"";
    }
    Fail(at + "/" + key, "one of " + list);
  }

 private:
  std::string file_;
  std::string error_;
};

// The accepted values of a scenery group's "kind", also printed in full when one is refused.
const char* const kKinds[] = {"pine",       "round_tree", "rock",  "grandstand",
                              "tyre_stack", "container",  "crane", "building",
                              "cactus",     "rock_tower", "bush"};

// Appends points in file order. On failure the points read so far remain in `t`, which is harmless
// because ParseTrack then drops the whole track.
void ReadPoints(Reader& r, const Json& root, TrackData& t) {
  if (!root.contains("points")) return r.Fail("/points", "a list of at least 4 control points");
  const Json& pts = root["points"];
  if (!pts.is_array() || pts.size() < 4)
    return r.Fail("/points", "a list of at least 4 control points");
  for (size_t i = 0; i < pts.size(); ++i) {
    const Json& p = pts[i];
    const std::string at = "/points/" + std::to_string(i);
    if (!p.is_array() || p.size() < 2 || p.size() > 3)
      return r.Fail(at, "a point [x, z] or [x, z, height]");
    // The limit applies to the height as well as to x and z, and to either sign: -5000 passes,
    // 5000.5 fails. This has to run before the get<float>() calls below, which throw on a value
    // that isn't a number.
    for (size_t k = 0; k < p.size(); ++k)
      if (!p[k].is_number() || std::abs(p[k].get<double>()) > 5000)
        return r.Fail(at + "/" + std::to_string(k), "a number of metres within 5000");
    // JSON order is x, z and then an optional height, while the stored vector is (x, y, z) with y
    // up; [10, 20, 3] becomes (10, 3, 20) and [10, 20] becomes (10, 0, 20).
    float x = p[0].get<float>(), z = p[1].get<float>();
    float y = p.size() > 2 ? p[2].get<float>() : 0.0f;
    if (!t.points.empty()) {
      const engine::Vec3& q = t.points.back();
      // Measured on the ground plane only, so two points stacked at different heights are still
      // refused. For example (0, 0) followed by (0.5, 0.5) is about 0.71 m away and fails.
      if (std::hypot(q.x - x, q.z - z) < 1.0f)
        return r.Fail(at, "a point at least 1 m from the one before");
    }
    t.points.emplace_back(x, y, z);
  }
}

// Reads the optional groups in file order, each starting from a fresh SceneryGroup, so nothing
// carries over from one group to the next.
void ReadScenery(Reader& r, const Json& root, TrackData& t) {
  if (!root.contains("scenery")) return;
  const Json& list = root["scenery"];
  if (!list.is_array()) return r.Fail("/scenery", "a list of scenery groups");
  for (size_t i = 0; i < list.size() && r.ok(); ++i) {
    const Json& g = list[i];
    const std::string at = "/scenery/" + std::to_string(i);
    r.Keys(g, at,
           {"kind", "placement", "count", "minDistance", "maxDistance", "scale", "from", "to",
            "spacing", "side", "colors"});
    if (!r.ok()) return;
    SceneryGroup s;
    r.String(g, at, "kind", s.kind);
    // Tests s.kind itself and not the JSON value, so a group without "kind" has its default
    // checked against the list too.
    if (r.ok() && std::none_of(std::begin(kKinds), std::end(kKinds),
                               [&](const char* k) { return s.kind == k; })) {
      std::string names;
      for (const char* k : kKinds) names += std::string(names.empty() ? "" : ", ") + k;
      return r.Fail(at + "/kind", "a scenery kind (" + names + ")");
    }
    r.Enum(g, at, "placement", s.placement,
           {{"scatter", Placement::kScatter},
            {"roadside", Placement::kRoadside},
            {"corners", Placement::kCorners}});
    r.Int(g, at, "count", s.count, 0, 5000);
    r.Number(g, at, "minDistance", s.min_distance, 0, 1000);
    r.Number(g, at, "maxDistance", s.max_distance, 0, 2000);
    r.Number(g, at, "from", s.from, 0, 100000);
    r.Number(g, at, "to", s.to, 0, 100000);
    r.Number(g, at, "spacing", s.spacing, 1, 1000);
    r.Int(g, at, "side", s.side, -1, 1);
    r.Colors(g, at, "colors", s.colors);
    if (r.ok() && g.contains("scale")) {
      const Json& sc = g["scale"];
      // The size and type tests must stay ahead of the get<float>() calls, as short-circuiting is
      // what keeps those from running on missing or non-numeric entries. Equal ends such as [1, 1]
      // are allowed and give a fixed scale.
      if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number() || !sc[1].is_number() ||
          sc[0].get<float>() <= 0 || sc[1].get<float>() < sc[0].get<float>())
        return r.Fail(at + "/scale", "[min, max] scale factors with 0 < min <= max");
      s.min_scale = sc[0].get<float>();
      s.max_scale = sc[1].get<float>();
    }
    // Compares the final values, defaults included, so setting just minDistance above the default
    // maximum is reported at maxDistance even though the file has no such key.
    if (r.ok() && s.max_distance < s.min_distance)
      return r.Fail(at + "/maxDistance", "a distance no less than minDistance");
    t.scenery.push_back(std::move(s));
  }
}

}  // namespace

// `error` is written only on failure, and the result is then null. Each section is entered only
// while no failure is recorded, and its Keys call runs first so that a misspelt key is reported
// before any value in that section.
std::shared_ptr<TrackData> ParseTrack(const std::string& text, const std::string& file,
                                      std::string& error) {
  // The arguments mean no callback and no exceptions: bad syntax gives a discarded value, tested
  // next, instead of a throw.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = file + " at /: expected valid JSON";
    return nullptr;
  }
  auto t = std::make_shared<TrackData>();
  t->file = file;
  Reader r(file);
  r.Keys(root, "",
         {"name", "points", "road", "kerbs", "barriers", "terrain", "scenery", "atmosphere"});
  r.String(root, "", "name", t->name);
  if (r.ok()) ReadPoints(r, root, *t);

  if (r.ok() && root.contains("road")) {
    const Json& o = root["road"];
    r.Keys(o, "/road", {"width", "asphalt", "centreLine", "edgeLine", "verge"});
    r.Number(o, "/road", "width", t->road_width, 6, 30);
    r.ColorKey(o, "/road", "asphalt", t->asphalt);
    r.ColorKey(o, "/road", "centreLine", t->centre_line);
    r.ColorKey(o, "/road", "edgeLine", t->edge_line);
    r.ColorKey(o, "/road", "verge", t->verge);
  }
  if (r.ok() && root.contains("kerbs")) {
    const Json& o = root["kerbs"];
    r.Keys(o, "/kerbs", {"width", "minCurvature", "colors"});
    r.Number(o, "/kerbs", "width", t->kerb_width, 0.3f, 4);
    r.Number(o, "/kerbs", "minCurvature", t->kerb_min_curvature, 0, 1);
    r.Colors(o, "/kerbs", "colors", t->kerb_colors);
  }
  if (r.ok() && root.contains("barriers")) {
    const Json& o = root["barriers"];
    r.Keys(o, "/barriers", {"style", "offset", "height", "colors"});
    r.Enum(o, "/barriers", "style", t->barrier_style,
           {{"wall", BarrierStyle::kWall},
            {"tyres", BarrierStyle::kTyres},
            {"armco", BarrierStyle::kArmco}});
    r.Number(o, "/barriers", "offset", t->barrier_offset, 1, 30);
    r.Number(o, "/barriers", "height", t->barrier_height, 0.4f, 4);
    r.Colors(o, "/barriers", "colors", t->barrier_colors);
  }
  if (r.ok() && root.contains("terrain")) {
    const Json& o = root["terrain"];
    r.Keys(o, "/terrain",
           {"cell", "margin", "amplitude", "featureSize", "blend", "low", "high", "slope"});
    r.Number(o, "/terrain", "cell", t->terrain_cell, 2, 40);
    r.Number(o, "/terrain", "margin", t->terrain_margin, 20, 2000);
    r.Number(o, "/terrain", "amplitude", t->hills_amplitude, 0, 300);
    r.Number(o, "/terrain", "featureSize", t->hills_feature_size, 5, 5000);
    r.Number(o, "/terrain", "blend", t->hills_blend, 1, 1000);
    r.ColorKey(o, "/terrain", "low", t->terrain_low);
    r.ColorKey(o, "/terrain", "high", t->terrain_high);
    r.ColorKey(o, "/terrain", "slope", t->terrain_slope);
  }
  if (r.ok()) ReadScenery(r, root, *t);
  if (r.ok() && root.contains("atmosphere")) {
    const Json& o = root["atmosphere"];
    r.Keys(o, "/atmosphere", {"fog", "fogStart", "fogEnd", "skyTop", "skyHorizon", "skyBottom"});
    r.ColorKey(o, "/atmosphere", "fog", t->fog);
    r.Number(o, "/atmosphere", "fogStart", t->fog_start, 0, 100000);
    r.Number(o, "/atmosphere", "fogEnd", t->fog_end, 1, 100000);
    r.ColorKey(o, "/atmosphere", "skyTop", t->sky_top);
    r.ColorKey(o, "/atmosphere", "skyHorizon", t->sky_horizon);
    r.ColorKey(o, "/atmosphere", "skyBottom", t->sky_bottom);
  }
  if (!r.ok()) {
    error = r.error();
    return nullptr;
  }
  return t;
}

// The path also serves as the file name in parse errors. An empty file opens normally and then
// fails in ParseTrack as invalid JSON.
std::shared_ptr<TrackData> LoadTrackFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + " at /: expected a readable track file";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseTrack(text.str(), path, error);
}

// The environment is consulted on each call, and a variable that is set but empty counts as unset.
std::string TrackDir() {
  if (const char* env = std::getenv("TRUCKRACE_CONTENT"); env && *env)
    return std::string(env) + "/tracks";
  return std::string(TRUCK_SOURCE_CONTENT_DIR) + "/tracks";
}

void RegisterTrackAssets() {
  engine::Assets& assets = engine::Assets::Global();
  // Makes repeated calls harmless: the kind is added the first time and later calls return here.
  if (assets.HasKind(TrackData::kAssetKind)) return;
  assets.AddKind(TrackData::kAssetKind,
                 [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
                   const std::string n(name);
                   // The name becomes part of a path, so '/', '\' and '.' are ruled out: "../x" is
                   // refused and can't reach outside the track directory. The cast matters because
                   // isalnum is undefined for negative char values, which non-ASCII bytes can be.
                   bool safe =
                       !n.empty() && n.size() <= 64 && std::all_of(n.begin(), n.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
                       });
                   if (!safe) {
                     error = "a track name of letters, digits, '_' or '-' (\"" + n + "\" is not)";
                     return nullptr;
                   }
                   std::string detail;
                   auto t = LoadTrackFile(TrackDir() + "/" + n + ".json", detail);
                   // Wraps the parser's whole message, with its path and pointer, in a phrase of
                   // the same "expected ..." form as the name error above. The null `t` is then
                   // returned as a null shared_ptr<void>.
                   if (!t) error = "a valid track (" + detail + ")";
                   return t;
                 });
}

}  // namespace tracks
