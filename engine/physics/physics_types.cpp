/*
 * Evaluates tyre friction curves and converts them to and from scene values. A curve is two pieces
 * that meet at the extremum: a parabola up to it, then a cubic ease to the asymptote. Assign() and
 * Get() use the same five keys, so a written curve reads back unchanged.
 */
#include "engine/physics/physics_types.h"

#include <cmath>

namespace engine {
namespace physics {
namespace {

// Cubic ease from (x0, y0) to (x1, y1) with zero slope at both ends.
float Ease(float x, float x0, float y0, float x1, float y1) {
  // Avoids dividing by zero when the two points coincide or are reversed; the curve then steps
  // straight to y1.
  if (x1 <= x0) return y1;
  float t = (x - x0) / (x1 - x0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return y0 + (y1 - y0) * t * t * (3 - 2 * t);
}

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::abs(slip);
  // An infinite or NaN slip would otherwise spread into the result; the default curve gives 0.5
  // here.
  if (!std::isfinite(s)) s = asymptote_slip;
  float v;
  if (s <= extremum_slip) {
    // Rises from 0 and flattens at the extremum.
    float t = extremum_slip > 0 ? s / extremum_slip : 1.0f;
    // With the defaults, slip 0.2 gives t = 0.5 and a value of 0.75.
    v = extremum_value * (t * (2 - t));
  } else {
    // With the defaults, slip 0.6 is halfway and gives 0.75; from 0.8 on it stays at 0.5.
    v = Ease(s, extremum_slip, extremum_value, asymptote_slip, asymptote_value);
  }
  return v * stiffness;
}

}  // namespace physics

bool FieldCodec<physics::WheelFrictionCurve>::Assign(physics::WheelFrictionCurve& out,
                                                     const Value& in, ResolveContext&,
                                                     std::string& expected) {
  expected =
      "a map of extremum_slip, extremum_value, asymptote_slip, asymptote_value, stiffness numbers";
  if (!in.is_map()) return false;
  // Works on a copy, so a bad entry partway through leaves `out` untouched.
  physics::WheelFrictionCurve c = out;
  for (const auto& [key, v] : in.as_map()) {
    if (!v.is_number()) return false;
    float f = static_cast<float>(v.as_float());
    if (key == "extremumSlip") c.extremum_slip = f;
    else if (key == "extremumValue") c.extremum_value = f;
    else if (key == "asymptoteSlip") c.asymptote_slip = f;
    else if (key == "asymptoteValue") c.asymptote_value = f;
    else if (key == "stiffness") c.stiffness = f;
    else return expected = "no key \"" + key + "\" (" + expected + ")", false;
  }
  out = c;
  return true;
}

Value FieldCodec<physics::WheelFrictionCurve>::Get(const physics::WheelFrictionCurve& in) {
  return Value(Value::Map{{"extremumSlip", double(in.extremum_slip)},
                          {"extremumValue", double(in.extremum_value)},
                          {"asymptoteSlip", double(in.asymptote_slip)},
                          {"asymptoteValue", double(in.asymptote_value)},
                          {"stiffness", double(in.stiffness)}});
}

}  // namespace engine
