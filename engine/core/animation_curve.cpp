/*
 * Evaluates a keyed curve as cubic Hermite segments and converts it to and from lists of numbers.
 * The constructor and Assign share one order check but treat a failure differently: an assertion
 * for code, a false return for data. Evaluate depends on that order for its binary search and for
 * a segment length above zero.
 */
#include "engine/core/animation_curve.h"

#include <algorithm>

#include "engine/core/assert.h"

namespace engine {

namespace {
// Equal times fail too, as they would give Evaluate a segment of length zero to divide by. Empty
// and single-key lists pass.
bool InIncreasingTime(const std::vector<CurveKey>& keys) {
  for (size_t i = 1; i < keys.size(); ++i)
    if (!(keys[i - 1].time < keys[i].time)) return false;
  return true;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  ENGINE_ASSERT(InIncreasingTime(keys_), "curve keys must be in strictly increasing time");
}

void AnimationCurve::AddKey(const CurveKey& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const CurveKey& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time)
    *it = key;
  else
    keys_.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // NaN holds the start too
  if (time >= keys_.back().time) return keys_.back().value;
  // The first key after `time`; its predecessor starts the segment.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& a = *(next - 1);
  const CurveKey& b = *next;
  const float span = b.time - a.time;
  // The two early returns leave a time strictly inside the key range, so s lies between 0 and 1.
  // With flat keys (0, 0) and (2, 10), time 0.5 gives s = 0.25, h01 = 0.15625 and the value
  // 1.5625.
  const float s = (time - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while the basis works in s, hence the factor span.
  return h00 * a.value + h10 * span * a.out_tangent + h01 * b.value + h11 * span * b.in_tangent;
}

bool FieldCodec<AnimationCurve>::Assign(AnimationCurve& out, const Value& in, ResolveContext&,
                                        std::string& expected) {
  expected =
      "an array of keys [time, value] or [time, value, in_tangent, out_tangent] in "
      "increasing time";
  if (!in.is_list()) return false;
  // Filled aside, so a bad key leaves `out` as it was.
  std::vector<CurveKey> keys;
  keys.reserve(in.as_list().size());
  for (const Value& k : in.as_list()) {
    if (!k.is_list() || (k.as_list().size() != 2 && k.as_list().size() != 4)) return false;
    float n[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < k.as_list().size(); ++i) {
      if (!k.as_list()[i].is_number()) return false;
      n[i] = static_cast<float>(k.as_list()[i].as_float());
    }
    keys.push_back({n[0], n[1], n[2], n[3]});
  }
  if (!InIncreasingTime(keys)) return false;
  out = AnimationCurve(std::move(keys));
  return true;
}

Value FieldCodec<AnimationCurve>::Get(const AnimationCurve& in) {
  // Writes the four-number form, so a key read as [0.5, 1] comes back as [0.5, 1, 0, 0].
  Value::List keys;
  keys.reserve(in.keys().size());
  for (const CurveKey& k : in.keys())
    keys.emplace_back(Value::List{static_cast<double>(k.time), static_cast<double>(k.value),
                                  static_cast<double>(k.in_tangent),
                                  static_cast<double>(k.out_tangent)});
  return keys;
}

}  // namespace engine
