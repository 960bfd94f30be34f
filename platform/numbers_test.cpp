/*
 * Checks the int32_t conversions against a table of values at the halves, at both ends of int32_t
 * and past them, comparing the truncating, half-away and half-even results; then checks that the
 * checked forms raise ERR_OVERFLOW with the place given.
 */
#include "platform/numbers.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace plat {
namespace {

// The conversions at the halves, at both ends of int32_t and past them: a value with no
// int32_t gives nothing, never a wrapped or undefined number.
TEST(Numbers, ConversionsRoundAndStopAtTheEndsOfInt32) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v;
    // nullopt where there is no int32_t: -2147483648.5 truncates or rounds to even as INT32_MIN,
    // but rounds away to -2147483649 and so gives nothing.
    std::optional<int32_t> truncated, away, even;
  } cases[] = {
      {0.0, 0, 0, 0},
      {2.5, 2, 3, 2},
      {3.5, 3, 4, 4},
      {-2.5, -2, -3, -2},
      {-3.5, -3, -4, -4},
      {2.4999, 2, 2, 2},
      {-0.5, 0, -1, 0},
      {2147483647.0, 2147483647, 2147483647, 2147483647},
      {2147483647.4, 2147483647, 2147483647, 2147483647},
      {2147483647.5, 2147483647, std::nullopt, std::nullopt},
      {2147483648.0, std::nullopt, std::nullopt, std::nullopt},
      {-2147483648.0, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
      {-2147483648.5, -2147483647 - 1, std::nullopt, -2147483647 - 1},
      {-2147483649.0, std::nullopt, std::nullopt, std::nullopt},
      {1e300, std::nullopt, std::nullopt, std::nullopt},
      {inf, std::nullopt, std::nullopt, std::nullopt},
      {-inf, std::nullopt, std::nullopt, std::nullopt},
      {nan, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the value in any failure, since one test walks every row.
    SCOPED_TRACE(c.v);
    EXPECT_EQ(to_i32(c.v), c.truncated);
    EXPECT_EQ(round_half_away(c.v), c.away);
    EXPECT_EQ(round_half_even(c.v), c.even);
  }
}

TEST(Numbers, CheckedConversionsRaiseOverflowAtThePlaceGiven) {
  // -7.5 is half-way and -8 is even, so both rules agree.
  EXPECT_EQ(checked_round_half_away(-7.5, "here"), -8);
  EXPECT_EQ(checked_round_half_even(-7.5, "here"), -8);
  // 3e9 and -3e9 lie past the ends of int32_t, and NaN has no integer.
  for (double v : {3e9, -3e9, std::numeric_limits<double>::quiet_NaN()}) {
    for (auto convert : {checked_round_half_away, checked_round_half_even}) {
      try {
        convert(v, "here");
        ADD_FAILURE() << v << " converted";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_OVERFLOW);
        EXPECT_EQ(e.place, "here");
      }
    }
  }
}

}  // namespace
}  // namespace plat
