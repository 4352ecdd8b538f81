// Password hashes and the reading of lock-out times.
#include <gtest/gtest.h>

#include <argon2.h>

#include "auth/login.h"
#include "auth/password.h"
#include "support/password_cost.h"

namespace corvane {
namespace {

TEST(PasswordHash, IsArgon2idPhcTextWithFixedCostsAndAFreshSalt) {
  std::string a, b;
  // An empty optional lifts the test cost, so both hashes are made with the costs that the prefix
  // below pins.
  set_password_cost_for_tests(std::nullopt);
  ASSERT_FALSE(hash_password("long enough password", a));
  ASSERT_FALSE(hash_password("long enough password", b));
  // Checking still works once the test cost is back, because verify_password takes the costs from
  // the hash text.
  set_password_cost_for_tests(testing::kTestPasswordCost);
  // 97 is 31 characters of prefix, 22 for a 16-byte salt in unpadded base64, a $ and 43 for a
  // 32-byte hash.
  EXPECT_EQ(a.size(), 97u);
  EXPECT_TRUE(a.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << a;
  EXPECT_NE(a, b);  // a new salt every time
  EXPECT_TRUE(verify_password("long enough password", a));
  EXPECT_FALSE(verify_password("long enough password ", a));
  EXPECT_FALSE(verify_password("Long enough password", a));
}

TEST(PasswordHash, HashesMadeWithOtherCostsStillCheck) {
  const char salt[] = "0123456789abcdef";
  char encoded[160];
  // One pass, 64 KiB, one lane and a 24-byte hash in the argon2i variant: variant, memory, passes
  // and hash length all differ from what hash_password writes, so the check has to read them from
  // the text.
  ASSERT_EQ(argon2i_hash_encoded(1, 64, 1, "other costs pw", 14, salt, 16, 24, encoded, sizeof encoded), ARGON2_OK);
  EXPECT_TRUE(verify_password("other costs pw", encoded));
  EXPECT_FALSE(verify_password("other costs pX", encoded));
  for (const char* broken : {"", "plain text", "$argon2id$v=19$m=19456,t=2,p=1$", "$scrypt$abc"})
    EXPECT_FALSE(verify_password("anything", broken)) << broken;
  EXPECT_FALSE(dummy_password_hash().empty());
  // The same address on both calls means the dummy hash is kept, not made anew.
  EXPECT_EQ(&dummy_password_hash(), &dummy_password_hash());
}

TEST(PasswordHash, LengthCountsCharactersNotBytes) {
  struct Case {
    const char* password;
    bool long_enough;
  } cases[] = {
      {"123456789", false}, {"1234567890", true}, {" 12345678 ", true},  // blanks count; nothing is trimmed
      {"ééééééééé", false},                                              // 9 characters in 18 bytes
      {"éééééééééé", true}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(password_long_enough(c.password), c.long_enough) << c.password;
  std::string out = "untouched";
  // A refused password must leave the output argument as it was.
  auto e = hash_password("ééééééééé", out);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(describe_auth_error(*e), "Passwords must be at least 10 characters.");
  EXPECT_EQ(out, "untouched");
}

// The time left is cut to whole seconds, then rounded up to minutes: 241 s gives 5, while 240.9 s
// counts as 240 and gives 4. Half a second gives 0, which is not the same as no value: that stands
// for a lock that has ended, is missing or cannot be read.
TEST(LockOut, MinutesLeftRoundWholeSecondsUp) {
  const SystemTime now = make_utc_time(2026, 3, 1, 9, 0, 0);
  auto after = [&](int64_t ms) {
    return std::optional<std::string>(format_timestamp(now + std::chrono::milliseconds(ms)));
  };
  struct Case {
    std::optional<std::string> until;
    std::optional<int64_t> minutes;
  } cases[] = {
      {after(300'000), 5},
      {after(241'000), 5},
      {after(240'900), 4},
      {after(60'000), 1},
      {after(59'000), 1},
      {after(500), 0},
      {after(0), std::nullopt},
      {after(-1'000), std::nullopt},
      {std::nullopt, std::nullopt},
      {std::string("soon"), std::nullopt},
      {std::string("2026-03-01 09:02:00+00:00"), 2},
      {std::string("2026-03-01t12:02:00+03:00"), 2},
      {std::string("2026-03-01T09:02:00Z"), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_minutes_left(c.until, now), c.minutes) << c.until.value_or("NULL");
}

TEST(LockOut, Rfc3339Forms) {
  const SystemTime t = make_utc_time(2026, 3, 1, 9, 30, 15, 250'000'000);
  // Offsets are applied to reach UTC: 11:30:15.25+02:00 and 08:00:15.25-01:30 both mean
  // 09:30:15.25Z.
  for (const char* ok : {"2026-03-01T09:30:15.25Z", "2026-03-01t09:30:15.250+00:00", "2026-03-01 11:30:15.25+02:00",
                         "2026-03-01T08:00:15.25-01:30", "2026-03-01T09:30:15.250000000z"})
    EXPECT_EQ(parse_rfc3339(ok), t) << ok;
  // Seconds and an offset written with a colon are required, the day must exist, and nothing may
  // follow the offset, not even a blank.
  for (const char* bad :
       {"2026-03-01", "2026-03-01T09:30:15", "2026-03-01T09:30Z", "2026-02-30T09:30:15Z", "2026-03-01T24:00:00Z",
        "2026-03-01T09:30:15.Z", "2026-03-01T09:30:15+0200", "2026-03-01T09:30:15Z ", "2026-03-01_09:30:15Z"})
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
}

}  // namespace
}  // namespace corvane
