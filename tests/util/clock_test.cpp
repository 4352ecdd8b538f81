/*
 * Checks how UTC times are written and that ids made within one frozen millisecond still sort in
 * the order they were made. The tests that set the test clock clear it at their end, so that later
 * tests do not inherit a frozen time.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

#include <set>

#include "util/ulid.h"

namespace corvane {
namespace {

// The fraction takes the shortest width that loses nothing: 123'456'700 needs nine digits, as six
// would drop the 700.
TEST(Clock, TimestampFractionHasZeroThreeSixOrNineDigits) {
  struct Case {
    int64_t nanos;
    const char* text;
  } cases[] = {
      {0, "2025-01-31T09:15:02+00:00"},
      {500'000'000, "2025-01-31T09:15:02.500+00:00"},
      {120'000'000, "2025-01-31T09:15:02.120+00:00"},
      {123'456'000, "2025-01-31T09:15:02.123456+00:00"},
      {123'456'700, "2025-01-31T09:15:02.123456700+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(make_utc_time(2025, 1, 31, 9, 15, 2, c.nanos)), c.text);
}

TEST(Clock, TestClockIsUsedByNowTimestamp) {
  set_test_clock(make_utc_time(2026, 2, 28, 23, 59, 59));
  EXPECT_EQ(now_timestamp(), "2026-02-28T23:59:59+00:00");
  advance_test_clock(std::chrono::seconds(1));
  EXPECT_EQ(now_timestamp(), "2026-03-01T00:00:00+00:00");
  set_test_clock(std::nullopt);
}

TEST(Ulid, IsCrockfordBase32AndOrderedWithinOneMillisecond) {
  // With time standing still, the order must come from the rest of the id.
  set_test_clock(make_utc_time(2026, 1, 1, 0, 0, 0));
  std::string prev;
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    auto u = new_ulid();
    ASSERT_EQ(u.size(), 26u);
    EXPECT_EQ(u.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << u;
    EXPECT_GT(u, prev);
    prev = u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 1000u);
  set_test_clock(std::nullopt);
}

}  // namespace
}  // namespace corvane
