#include "engine/core/assert.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"

namespace engine::testing {
namespace {

AssertFailure g_seen{};
void Record(const AssertFailure& f) {
  g_seen = f;
  throw 1;  // back to the test
}
void ReturnQuietly(const AssertFailure&) {}

int CheckedHalf(int even) {
  ENGINE_ASSERT(even % 2 == 0, "an even number");
  return even / 2;
}

TEST(EngineAssert, AHandlerSeesTheCheckAndItsPlaceAndMayThrow) {
  AssertHandler previous = SetAssertHandler(&Record);
  EXPECT_EQ(CheckedHalf(4), 2);  // a passing check calls nothing
  EXPECT_THROW(CheckedHalf(3), int);
  SetAssertHandler(previous);
  EXPECT_STREQ(g_seen.condition, "even % 2 == 0");
  EXPECT_STREQ(g_seen.message, "an even number");
  EXPECT_NE(std::string(g_seen.file).find("assert_test.cpp"), std::string::npos);
  EXPECT_GT(g_seen.line, 0);
}

// The default handler logs the failure and stops; a handler that returns stops too, so code
// after a failed check never runs.
TEST(EngineAssertDeathTest, FailedChecksStopTheProcess) {
  EXPECT_DEATH(
      {
        log::SetStderrEnabled(true);
        SetAssertHandler(nullptr);
        CheckedHalf(3);
      },
      "assertion failed: even % 2 == 0 \\(an even number\\)");
  EXPECT_DEATH(
      {
        SetAssertHandler(&ReturnQuietly);
        CheckedHalf(3);
      },
      "");
}

}  // namespace
}  // namespace engine::testing
