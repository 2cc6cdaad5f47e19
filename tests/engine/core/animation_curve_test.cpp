#include "engine/core/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/registry.h"

namespace engine {
namespace {

// The bump a slider moves along: up to 1 at half time and back, flat at every key.
AnimationCurve Bump() {
  return AnimationCurve({{0, 0}, {0.5f, 1}, {1, 0}});
}

struct Sample {
  const char* what;
  AnimationCurve curve;
  float time;
  float expected;
};

TEST(AnimationCurve, EvaluatesTheHermiteSplineThroughItsKeys) {
  const AnimationCurve ramp({{0, 0, 1, 1}, {2, 2, 1, 1}});   // matching slopes: a line
  const AnimationCurve ease({{0, 0}, {1, 1}});               // flat ends: smoothstep
  const AnimationCurve steep({{0, 0, 0, 4}, {1, 1, 0, 0}});  // leaves the first key steeply
  const std::vector<Sample> samples = {
      {"bump at its first key", Bump(), 0.0f, 0.0f},
      {"bump a quarter in", Bump(), 0.25f, 0.5f},
      {"bump at its peak", Bump(), 0.5f, 1.0f},
      {"bump three quarters in", Bump(), 0.75f, 0.5f},
      {"bump at its last key", Bump(), 1.0f, 0.0f},
      {"bump before the first key holds its value", Bump(), -3.0f, 0.0f},
      {"bump after the last key holds its value", Bump(), 7.0f, 0.0f},
      {"ramp halfway", ramp, 1.0f, 1.0f},
      {"ramp a quarter in", ramp, 0.5f, 0.5f},
      {"ease a quarter in", ease, 0.25f, 0.15625f},
      {"steep start a quarter in", steep, 0.25f, 0.15625f + 4 * 0.140625f},
      {"one key is a constant", AnimationCurve({{3, 0.7f}}), -1.0f, 0.7f},
      {"one key after it", AnimationCurve({{3, 0.7f}}), 9.0f, 0.7f},
      {"no keys is zero", AnimationCurve(), 0.5f, 0.0f},
  };
  for (const Sample& s : samples)
    EXPECT_NEAR(s.curve.Evaluate(s.time), s.expected, 1e-5f) << s.what;
}

TEST(AnimationCurve, NotANumberReadsTheFirstValue) {
  AnimationCurve curve({{0, 2}, {1, 5}});
  EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndReplacesAKeyAtTheSameTime) {
  AnimationCurve curve;
  curve.AddKey({1, 10});
  curve.AddKey({0, 0});
  curve.AddKey({0.5f, 3});
  curve.AddKey({0.5f, 4});
  ASSERT_EQ(curve.keys().size(), 3u);
  EXPECT_EQ(curve.keys()[0].time, 0.0f);
  EXPECT_EQ(curve.keys()[1].value, 4.0f);
  EXPECT_EQ(curve.keys()[2].time, 1.0f);
  EXPECT_EQ(curve.Evaluate(0.5f), 4.0f);
}

// A component with a curve setting, assigned the way the scene loader and scripts do.
class Slider : public Component {
  ENGINE_COMPONENT(Slider)
 public:
  AnimationCurve motion = Bump();
};
void Slider::Reflect(TypeBuilder<Slider>& t) {
  t.Field("motion", &Slider::motion);
}

class CurveSetting : public ::testing::Test {
 protected:
  CurveSetting() : field(*Registry::Global().Add<Slider>().FindField("motion")) {}
  bool Assign(const Value& v) { return field.assign(slider, v, ctx, expected); }

  const FieldInfo& field;
  Slider slider;
  DirectResolveContext ctx;
  std::string expected;
};

TEST_F(CurveSetting, KeysAreTimeValueWithOptionalTangents) {
  EXPECT_EQ(field.type_name, "curve");
  ASSERT_TRUE(Assign(Value::List{Value::List{0, 0}, Value::List{0.4, 2.0, -1, 3.5}}));
  ASSERT_EQ(slider.motion.keys().size(), 2u);
  EXPECT_EQ(slider.motion.keys()[0], (CurveKey{0, 0, 0, 0}));
  EXPECT_EQ(slider.motion.keys()[1], (CurveKey{0.4f, 2, -1, 3.5f}));
  // Read back it is the four-number form, which assigns to the same curve.
  const Value written = field.get(slider);
  Slider copy;
  ASSERT_TRUE(field.assign(copy, written, ctx, expected));
  EXPECT_EQ(copy.motion, slider.motion);
  ASSERT_TRUE(Assign(Value::List{}));  // an empty curve is allowed
  EXPECT_TRUE(slider.motion.keys().empty());
}

TEST_F(CurveSetting, MalformedCurvesAreRefusedAndLeaveTheFieldAlone) {
  // Each case builds its value when it runs (a table of Values moved into pairs trips GCC's
  // false "may be used uninitialized" in the sanitized build).
  struct Case {
    const char* what;
    Value (*make)();
  };
  const Case bad[] = {
      {"not an array", [] { return Value(1.5); }},
      {"a key that is a number", [] { return Value(Value::List{Value(0)}); }},
      {"a key of three numbers",
       [] {
         return Value(Value::List{Value::List{0, 1, 2}});
       }},
      {"a key with a string",
       [] {
         return Value(Value::List{Value::List{0, "up"}});
       }},
      {"keys out of order",
       [] {
         return Value(Value::List{Value::List{1, 0}, Value::List{0, 1}});
       }},
      {"two keys at one time",
       [] {
         return Value(Value::List{Value::List{0.5, 0}, Value::List{0.5, 1}});
       }},
  };
  for (const Case& c : bad) {
    const char* what = c.what;
    EXPECT_FALSE(Assign(c.make())) << what;
    EXPECT_NE(expected.find("increasing time"), std::string::npos) << what;
    EXPECT_EQ(slider.motion, Bump()) << what;
  }
}

}  // namespace
}  // namespace engine
