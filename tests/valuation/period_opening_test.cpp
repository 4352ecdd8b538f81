// Opening the next payment application and withdrawing the last one, through
// the commands: numbering, cut-offs, the quantities carried forward, the
// version lock and the audit trail.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Applications are opened and withdrawn through the two commands, while add_period puts earlier
// ones in place with whatever status a case needs. The results are read back from the tables,
// mostly as the one-line text of live_periods().
class PeriodOpeningTest : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    // With no earlier application the cut-off is worked out from this date: 15 January gives 31
    // January.
    insert("UPDATE contracts SET start = '2025-01-15' WHERE project_id = ?1", project);
  }
  // A null cut-off is left out of the call altogether, while a blank text is sent as it is; the
  // tests rely on both. Without a version the current one is read just before the call, so the
  // lock is met.
  Envelope start(JsonIn cutoff = nullptr, std::optional<int32_t> v = std::nullopt) {
    JsonIn args = {{"projectId", project}, {"version", v.value_or(version())}};
    if (!cutoff.is_null()) args["cutoff"] = cutoff;
    return call("start_next_period", args);
  }
  Envelope remove(int32_t period, std::optional<int32_t> v = std::nullopt) {
    return call("delete_period", {{"periodId", period}, {"version", v.value_or(version())}});
  }
  // Lists the live applications as number:cutoff:status. The inner query sorts them before they
  // are joined, and IFNULL turns the NULL that group_concat gives for no rows into empty text.
  std::string live_periods() {
    return scalar(
        "SELECT IFNULL(group_concat(no || ':' || cutoff || ':' || status, ' '), '') FROM (SELECT * FROM periods "
        "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no)",
        project);
  }
};

TEST_F(PeriodOpeningTest, FirstApplicationTakesTheRuleAndLeavesOneAuditEvent) {
  const int32_t before = version();
  auto e = start();
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  ASSERT_TRUE(e.value.is_number_integer());
  // The command returns the id of the new application, not the project version.
  const int32_t id = e.value.get<int32_t>();
  EXPECT_EQ(live_periods(), "1:2025-01-31:draft");
  EXPECT_EQ(scalar("SELECT id FROM periods WHERE no = 1 AND project_id = ?1", project), std::to_string(id));
  EXPECT_EQ(version(), before + 1);
  // Nothing existed before, so the before column is NULL, shown here as "none". The after part
  // records the cut-off that was worked out, although the caller sent none.
  EXPECT_EQ(
      scalar("SELECT entity || '|' || entity_id || '|' || action || '|' || IFNULL(before, 'none') || '|' || after "
             "FROM audit_events WHERE entity = 'period'"),
      "period|" + std::to_string(id) + "|start|none|{\"cutoff\":\"2025-01-31\",\"no\":1}");
}

TEST_F(PeriodOpeningTest, NextApplicationStartsFromThePreviousCertifiedQuantities) {
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "10"});
  const int32_t b = add_item({.bill = bill, .ref = "B", .qty = "10"});
  add_item({.bill = bill, .ref = "C", .qty = "10"});
  const int32_t first = add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"});
  // Submitted and approved differ on purpose, to show which of the two is carried forward.
  set_qty(first, a, "5", "4");
  set_qty(first, b, "2", "0");
  auto e = start();
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const std::string id = std::to_string(e.value.get<int32_t>());
  EXPECT_EQ(live_periods(), "1:2025-01-31:certified 2:2025-02-28:draft");
  // Quantities are stored times 10,000, so the approved 4 of item A appears as 40000, both as
  // submitted and as approved. B was approved at 0 and still gets a row, whereas C had no row
  // before and gets none. The sorted inner query keeps the joined text stable.
  EXPECT_EQ(scalar("SELECT group_concat(boq_item_id || '=' || sub_qty_s || '/' || appr_qty_s, ' ') FROM (SELECT * FROM "
                   "period_quantities WHERE period_id = " +
                   id + " ORDER BY boq_item_id)"),
            std::to_string(a) + "=40000/40000 " + std::to_string(b) + "=0/0");
}

TEST_F(PeriodOpeningTest, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    Period last;
    JsonIn cutoff;
    std::string message;
  };
  // The draft case has number 3 so that the message is seen to name the actual application. 30
  // February has the right form but is no real day, so the form alone is not enough. An equal
  // cut-off is refused like an earlier one: it must be strictly later.
  const std::vector<Case> cases = {
      {"the last application is a draft",
       {.no = 3, .cutoff = "2025-01-31", .status = "draft"},
       nullptr,
       "IPA 3 is still a draft. Submit it before starting the next one."},
      {"a cut-off that is not a date",
       {.no = 1, .cutoff = "2025-01-31", .status = "submitted"},
       "31/03/2025",
       "Cut-off must be a date (YYYY-MM-DD)."},
      {"February 30th",
       {.no = 1, .cutoff = "2025-01-31", .status = "submitted"},
       "2025-02-30",
       "Cut-off must be a date (YYYY-MM-DD)."},
      {"the same cut-off as the previous",
       {.no = 1, .cutoff = "2025-01-31", .status = "certified"},
       "2025-01-31",
       "The cut-off must be after the previous application's cut-off."},
      {"an earlier cut-off",
       {.no = 1, .cutoff = "2025-01-31", .status = "paid"},
       "2025-01-20",
       "The cut-off must be after the previous application's cut-off."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own application to be the last one, and the count of 1 below relies on
    // no others being left.
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    add_period(c.last);
    const int32_t v = version();
    auto e = start(c.cutoff);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM periods WHERE project_id = ?1", project), "1");
  }
}

// A given date is trimmed and kept even when it is not the end of a month. For a blank one the
// month end after the previous cut-off is taken, so 3 February leads to 28 February of the same
// month.
TEST_F(PeriodOpeningTest, GivenCutoffIsTakenAsGivenAndBlankLetsTheRuleDecide) {
  add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"});
  auto e = start(" 2025-02-03 ");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // The application just opened is a draft and would block the next one. The update covers the
  // whole project, which is why number 1 also reads submitted at the end.
  insert("UPDATE periods SET status = 'submitted' WHERE project_id = ?1", project);
  e = start("   ");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(live_periods(), "1:2025-01-31:submitted 2:2025-02-03:submitted 3:2025-02-28:draft");
}

TEST_F(PeriodOpeningTest, StaleVersionIsAConflictAndWritesNothing) {
  const int32_t v = version();
  auto e = start(nullptr, v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  EXPECT_EQ(live_periods(), "");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_events WHERE entity = 'period'"), "0");

  const int32_t id = add_period({.no = 1, .cutoff = "2025-01-31"});
  // A version ahead of the stored one is a conflict too, so the draft stays, although as the last
  // one it could otherwise be deleted.
  e = remove(id, v + 5);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(live_periods(), "1:2025-01-31:draft");
}

// Two conditions must hold together: the application is the last one, and it is either a draft or
// carries stored history. The two cases with a later application show that neither a certificate
// nor a draft may go while another follows it.
TEST_F(PeriodOpeningTest, DeleteOnlyTheLastDraftOrPastCertificate) {
  struct Case {
    const char* name;
    std::vector<Period> periods;
    size_t target;
    bool allowed;
  };
  // Having a stored history is what marks a certificate as a past one here; the case that uses it
  // is certified and can still be deleted.
  const std::string hist = R"({"a":"0"})";
  const std::vector<Case> cases = {
      {"the last draft", {{.no = 1, .status = "certified"}, {.no = 2, .cutoff = "2026-02-28"}}, 1, true},
      {"the last past certificate", {{.no = 1, .status = "certified", .hist = hist}}, 0, true},
      {"the last submitted application", {{.no = 1, .status = "submitted"}}, 0, false},
      {"a certified application before the last",
       {{.no = 1, .status = "certified"}, {.no = 2, .cutoff = "2026-02-28"}},
       0,
       false},
      {"a draft before the last", {{.no = 1}, {.no = 2, .cutoff = "2026-02-28"}}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    std::vector<int32_t> ids;
    // The ids are kept in the order of the case's list, so the target is an index into both.
    for (const auto& p : c.periods) ids.push_back(add_period(p));
    const int32_t v = version();
    const std::string id = std::to_string(ids[c.target]);
    auto e = remove(ids[c.target]);
    if (c.allowed) {
      ASSERT_TRUE(is_ok(e)) << message_of(e);
      EXPECT_TRUE(e.value.is_null());
      EXPECT_EQ(version(), v + 1);
      // The row stays in the table and only gets a deletion time, which is why it can still be
      // queried by its id.
      EXPECT_NE(scalar("SELECT deleted_at FROM periods WHERE id = " + id), "");
      EXPECT_EQ(scalar("SELECT action FROM audit_events WHERE entity = 'period' AND entity_id = " + id +
                       " ORDER BY id DESC LIMIT 1"),
                "delete");
    } else {
      EXPECT_EQ(kind_of(e), "invalid");
      EXPECT_EQ(message_of(e), "Only the last application can be deleted, and only while it is a draft.");
      EXPECT_EQ(version(), v);
    }
  }
}

TEST_F(PeriodOpeningTest, DeletedApplicationIsGoneAndItsNumberIsGivenAgain) {
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "10"});
  add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"});
  const int32_t second = add_period({.no = 2, .cutoff = "2025-02-28"});
  set_qty(second, item, "1", "1");
  // After this the row of number 2 still exists, but is no longer counted as the last application.
  ASSERT_TRUE(is_ok(remove(second)));
  // The quantities stay with the withdrawn application.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM period_quantities WHERE period_id = " + std::to_string(second)), "1");

  auto e = remove(second);
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Payment application not found.");
  EXPECT_EQ(message_of(remove(999999)), "Payment application not found.");

  // The new application is measured against number 1, the last live one, and takes number 2 again.
  // Two rows then carry that number, of which one is live.
  auto started = start("2025-03-15");
  ASSERT_TRUE(is_ok(started)) << message_of(started);
  EXPECT_EQ(live_periods(), "1:2025-01-31:certified 2:2025-03-15:draft");
}

}  // namespace
}  // namespace corvane::testing
