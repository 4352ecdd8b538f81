#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "util/pause_point.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;

// A wait a test shortens through the environment is only ever shortened,
// and only by a whole number of milliseconds: anything else leaves the
// program's own wait, never none (a wait of nothing would refuse every
// write that meets another program's lock at once).
TEST(ShortenedWait, OnlyAWholeNumberOfMillisecondsUpToTheWaitShortensIt) {
  constexpr const char* kVariable = "CORVANE_WAIT_UNDER_TEST_MS";
  const struct {
    std::optional<const char*> value;  // nullopt: unset
    long long expected;
  } cases[] = {
      {std::nullopt, 5000}, {"", 5000},      {"500", 500},  {"1", 1},       {"5000", 5000},
      {"5001", 5000},       {"0", 5000},     {"-1", 5000},  {"+500", 5000}, {" 500", 5000},
      {"500 ", 5000},       {"500ms", 5000}, {"0.5", 5000}, {"abc", 5000},  {"99999999999999999999", 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? *c.value : "unset");
    if (c.value)
      setenv(kVariable, *c.value, 1);
    else
      unsetenv(kVariable);
    EXPECT_EQ(shortened_wait(kVariable, milliseconds(5000)).count(), c.expected);
  }
  unsetenv(kVariable);
}

}  // namespace
}  // namespace corvane
