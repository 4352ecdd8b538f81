// The status of a payment application as the database holds it: the four
// texts read back as their values, anything else is a database fault named
// in the error rather than taken for a status.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/valuation/records.h"
#include "util/sqlite.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

TEST(ApplicationStatus, StoredTextsReadBackOrFailAsDatabaseErrors) {
  struct Case {
    const char* stored;
    std::optional<ApplicationStatus> status;  // nullopt: refused
    bool certified_or_paid;
  };
  const std::vector<Case> cases = {
      {"draft", ApplicationStatus::Draft, false},
      {"submitted", ApplicationStatus::Submitted, false},
      {"certified", ApplicationStatus::Certified, true},
      {"paid", ApplicationStatus::Paid, true},
      {"Paid", std::nullopt, false},
      {"paid ", std::nullopt, false},
      {"", std::nullopt, false},
  };
  Connection db;
  ASSERT_FALSE(Connection::open(":memory:", true, db));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto st = db.query("SELECT 1, ?1", std::string(c.stored));
    ASSERT_TRUE(st.ok());
    auto row = st->step();
    ASSERT_TRUE(row.ok() && row.value());
    auto read = checked_enum<ApplicationStatus>(*st, 1);
    if (c.status) {
      ASSERT_TRUE(read.ok()) << read.error().message;
      EXPECT_EQ(read.value(), *c.status);
      EXPECT_EQ(is_certified_or_paid(read.value()), c.certified_or_paid);
      EXPECT_EQ(enum_text(read.value()), c.stored);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().kind, ErrorKind::Database);
      EXPECT_EQ(read.error().message, "Unknown ApplicationStatus `" + std::string(c.stored) + "` at index 1");
    }
  }
}

}  // namespace
}  // namespace corvane
