// AnimationCurve: a value over time given by keys with tangents, evaluated as a cubic
// Hermite spline between neighbouring keys.
//
// A key is (time, value, in_tangent, out_tangent); tangents are slopes (value per unit of
// time) on the key's left and right, so equal tangents make a smooth key and two flat ones
// an extremum. Before the first key the curve holds the first value, after the last key the
// last value; a curve with no keys is 0 everywhere. Keys are kept in increasing time.
//
// As a settings field (scene files, scripts) a curve is an array of keys, each
// [time, value] (flat tangents) or [time, value, in_tangent, out_tangent], in strictly
// increasing time: [[0, 0], [0.5, 1], [1, 0]].
// Evaluation is a binary search and a few multiplications; it never allocates. Any thread
// for a curve nobody changes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/field_codec.h"

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  float in_tangent = 0;
  float out_tangent = 0;
  bool operator==(const CurveKey&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in strictly increasing time (a programmer error otherwise: engine assertion).
  explicit AnimationCurve(std::vector<CurveKey> keys);

  // The value at `time`.
  float Evaluate(float time) const;

  const std::vector<CurveKey>& keys() const { return keys_; }
  // Inserts `key` in time order, replacing a key at the same time.
  void AddKey(const CurveKey& key);

  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<CurveKey> keys_;
};

template <>
struct FieldCodec<AnimationCurve> {
  static std::string TypeName() { return "curve"; }
  static bool Assign(AnimationCurve& out, const Value& in, ResolveContext& ctx,
                     std::string& expected);
  static Value Get(const AnimationCurve& in);
};

}  // namespace engine
