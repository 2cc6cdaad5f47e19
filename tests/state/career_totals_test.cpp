#include "state/career_totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace state {
namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

bool Logged(std::string_view word) {
  for (const engine::LogLine& line : engine::log::CapturedLines())
    if (line.message.find(word) != std::string::npos) return true;
  return false;
}

struct SumCase {
  int32_t stored;
  int32_t amount;
  int32_t expected;
  bool logged;  // the stored total was damaged
};

TEST(CareerTotals, SumsSaturateAndDamagedTotalsAreClampedAndLogged) {
  const SumCase cases[] = {
      {1000, 440, 1440, false},
      {0, 0, 0, false},
      {kMaxTotal - 100, 440, kMaxTotal, false},  // saturates, the stored value was fine
      {kMaxTotal, 0, kMaxTotal, false},
      {kIntMax, 440, kMaxTotal, true},  // an edited save: it used to wrap negative
      {kMaxTotal + 1, 0, kMaxTotal, true},
      {-5, 440, 440, true},
      {kIntMin, 100, 100, true},
      {500, -800, 0, false},  // a price above the money never makes it negative
      {100, kIntMax, kMaxTotal, false},
  };
  engine::log::SetStderrEnabled(false);
  for (const SumCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " + " << c.amount);
    engine::log::ClearCapture();
    EXPECT_EQ(AddToTotal("total_money", c.stored, c.amount), c.expected);
    EXPECT_EQ(Logged("total_money"), c.logged);
  }
}

}  // namespace
}  // namespace state
