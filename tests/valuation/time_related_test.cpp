// Time-related items: the month count, the quantity to date, and the command
// that writes them into a draft application through the quantity writer.
#include <vector>

#include "repo/valuation/time_related.h"
#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Dereferences the parse result without a check, so the text must be a valid ISO date. Meant for
// the literals in the tables below; malformed dates reach the command through set_dates and
// add_period instead.
Date date(const char* text) { return *Date::parse_iso(text); }

// The expected counts equal the difference in calendar months, plus one when the end day has
// reached the start day. From 15 January to 14 February that is 1 + 0 = 1, and to 15 February 1 +
// 1 = 2. A start on the 31st gets no allowance for short months: 28 February gives 1, because 28
// is below 31. An end one day before the start gives 0, not a negative count.
TEST(ContractMonths, DayOfMonthDecidesWhetherTheMonthCounts) {
  struct Case {
    const char *from, *to;
    int32_t months;
  };
  const std::vector<Case> cases = {
      {"2025-01-31", "2025-02-28", 1},  {"2025-01-31", "2025-03-01", 2}, {"2025-01-31", "2025-03-31", 3},
      {"2025-01-01", "2025-12-31", 12}, {"2025-01-01", "2025-01-01", 1}, {"2025-01-15", "2026-01-14", 12},
      {"2025-01-15", "2025-02-14", 1},  {"2025-01-15", "2025-02-15", 2}, {"2025-03-10", "2025-03-09", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
    EXPECT_EQ(contract_months(date(c.from), date(c.to)), c.months);
  }
}

// Elapsed and total months follow the same count as above. With 12 over the year 2025 and a
// cut-off of 31 March, 12 × 3 / 12 = 3. The elapsed months stay between zero and the total: a
// cut-off before the start gives 0, and one five months after completion gives the full 12. A
// completion before the start gives 0 rather than a division by an empty period.
TEST(TimeRelatedEdits, QuantityIsItemTimesElapsedOverTotalMonths) {
  struct Case {
    const char* name;
    const char* item_qty;
    const char *start, *completion, *cutoff;
    std::string qty;
  };
  // Quantities are rounded to four decimals at the end: 10 × 1 / 3 is 3.3333 and 10 × 2 / 3 is
  // 6.6667. A contract of one day counts as one month of one, so its whole 2.5 is due at once.
  const std::vector<Case> cases = {
      {"three of twelve months", "12", "2025-01-01", "2025-12-31", "2025-03-31", "3"},
      {"the start day already counts", "12", "2025-01-01", "2025-12-31", "2025-01-01", "1"},
      {"cut-off before the start", "12", "2025-01-01", "2025-12-31", "2024-12-31", "0"},
      {"cut-off after completion", "12", "2025-01-01", "2025-12-31", "2026-05-31", "12"},
      {"one month short of the day", "12", "2025-01-15", "2026-01-14", "2025-02-14", "1"},
      {"the day reached", "12", "2025-01-15", "2026-01-14", "2025-02-15", "2"},
      {"a third rounds down", "10", "2025-01-01", "2025-03-31", "2025-01-31", "3.3333"},
      {"two thirds round up", "10", "2025-01-01", "2025-03-31", "2025-02-28", "6.6667"},
      {"completion before start", "10", "2025-06-01", "2025-01-01", "2025-12-31", "0"},
      {"one-day contract", "2.5", "2025-06-01", "2025-06-01", "2025-06-01", "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ValuationItem> items = {
        {.id = 7, .qty = quantity_from_scaled(scaled(c.item_qty)), .basis = "time"}};
    auto edits = time_related_edits(items, date(c.start), date(c.completion), date(c.cutoff));
    ASSERT_TRUE(edits.ok()) << edits.error().message;
    ASSERT_EQ(edits->size(), 1u);
    const QtyEdit& e = edits->front();
    EXPECT_EQ(e.item_id, 7);
    EXPECT_EQ(e.which, Which::Applied);
    // Compared as text, so the form matters too: whole results carry no trailing zeros, "3" and
    // not "3.0000".
    EXPECT_EQ(e.qty, c.qty);
    // The edit states a quantity to date. The other two ways of expressing an edit must stay
    // unset.
    EXPECT_FALSE(e.pct || e.this_period);
  }
}

// The basis is matched with its case, so "Time" is left out, and a summary line is left out even
// with the right basis. A variation item takes part like any other.
TEST(TimeRelatedEdits, OnlyNonSummaryItemsOnExactlyTimeTakePart) {
  const std::vector<ValuationItem> items = {
      {.id = 1, .qty = 1, .basis = "time"},      {.id = 2, .qty = 1, .is_summary = true, .basis = "time"},
      {.id = 3, .qty = 1, .basis = "Time"},      {.id = 4, .qty = 1, .is_vo = true, .basis = "time"},
      {.id = 5, .qty = 1, .basis = "remeasure"},
  };
  auto edits = time_related_edits(items, date("2025-01-01"), date("2025-12-31"), date("2025-12-31"));
  ASSERT_TRUE(edits.ok());
  std::vector<int32_t> ids;
  for (const auto& e : *edits) ids.push_back(e.item_id);
  // Compares the order as well as the members: edits come in the order of the items.
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 4}));
}

// Six of twelve months would halve the quantity and fit again, but the multiplication by 6 comes
// before the division and already leaves the decimal range. The outcome is an error value for the
// whole call, not a clamped or missing edit.
TEST(TimeRelatedEdits, ProductBeyondTheDecimalRangeIsAnError) {
  const std::vector<ValuationItem> items = {
      {.id = 1, .reference = "P1", .qty = *Decimal::from_parts(false, Decimal::kMaxMantissa, 0), .basis = "time"}};
  auto edits = time_related_edits(items, date("2025-01-01"), date("2025-12-31"), date("2025-06-30"));
  ASSERT_FALSE(edits.ok());
  EXPECT_EQ(edits.error().kind, ErrorKind::Invalid);
}

// Runs the command against the database, where it takes its dates from the contract, its cut-off
// from the application and its items from the bills. In these tests stored gives an item's
// quantities as applied/certified, or none where no row exists.
class ApplyTimeRelatedTest : public QuantitiesFixture {
 protected:
  // The base comes first, because set_dates updates the contract of the project that the base sets
  // up. The default dates span twelve months, so a cut-off of 31 March makes a quarter.
  void SetUp() override {
    QuantitiesFixture::SetUp();
    set_dates("2025-01-01", "2025-12-31");
  }
  // Writes straight to the table, so a test can plant text that update_terms would refuse, such as
  // "not a date". An empty optional stores NULL.
  void set_dates(std::optional<std::string> start, std::optional<std::string> completion) {
    insert("UPDATE contracts SET start = ?2, completion = ?3 WHERE project_id = ?1", project, start, completion);
  }
};

// The cut-off gives three of twelve months, so the quantities 12, 10 and 24 become 3, 2.5 and 6.
TEST_F(ApplyTimeRelatedTest, WritesTheAppliedQuantityOfEveryTimeRelatedItem) {
  const int32_t own = add_item({.bill = bill, .ref = "T1", .qty = "12", .basis = "time", .sort = 1});
  const int32_t time_bill = add_bill({.no = "2", .sort = 1, .pay = "time"});
  // The item's own basis is empty; it takes part because its bill is paid by time.
  const int32_t from_bill = add_item({.bill = time_bill, .ref = "T2", .qty = "10", .basis = "", .sort = 1});
  const int32_t vo = add_item({.bill = time_bill, .ref = "T3", .qty = "24", .variation = 5, .sort = 2});
  // Neither its own basis, which differs in case, nor its bill makes this item time-related, so it
  // must end without a quantity row.
  const int32_t cased = add_item({.bill = bill, .ref = "X", .qty = "1", .basis = "Time", .sort = 2});
  add_item({.bill = bill, .ref = "S", .summary = true, .basis = "time", .sort = 3});
  const int32_t target = add_period({.no = 1, .cutoff = "2025-03-31"});
  // Gives the item an earlier applied quantity to be replaced and a certified one, 5.5, that must
  // survive.
  set_qty(target, own, "0.0001", "5.5");
  const int32_t v = version();
  auto e = apply_time(target);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // The answer is the number of items written, not the new version.
  EXPECT_EQ(e.value, 3);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(stored(target, own), "3/5.5");  // the certified side is never touched
  EXPECT_EQ(stored(target, from_bill), "2.5/0");
  EXPECT_EQ(stored(target, vo), "6/0");
  EXPECT_EQ(stored(target, cased), "none");
  EXPECT_EQ(quantity_audits(), 1);
  // One audit record holds all three edits. before is null where the item had no row yet, and
  // "0.0001" where one was replaced.
  EXPECT_EQ(last_quantity_audit(),
            str(target) + "|" + str(project) + "|edit|none|" +
                "[{\"after\":\"3\",\"before\":\"0.0001\",\"item\":" + str(own) + ",\"which\":\"sub_qty_s\"}," +
                "{\"after\":\"2.5\",\"before\":null,\"item\":" + str(from_bill) + ",\"which\":\"sub_qty_s\"}," +
                "{\"after\":\"6\",\"before\":null,\"item\":" + str(vo) + ",\"which\":\"sub_qty_s\"}]");

  // Running again writes the same quantities once more.
  e = apply_time(target);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // Equal quantities are not skipped: the second run raises the version and adds an audit record
  // although no figure changes.
  EXPECT_EQ(version(), v + 2);
  EXPECT_EQ(quantity_audits(), 2);
  EXPECT_EQ(stored(target, own), "3/5.5");
}

// A draft never claims less than an earlier application sent out has
// certified: the elapsed share stops at that floor, as every draft source's.
TEST_F(ApplyTimeRelatedTest, NeverFallsBelowWhatAnEarlierApplicationCertified) {
  const int32_t item = add_item({.bill = bill, .ref = "T1", .qty = "28", .basis = "time", .sort = 1});
  // Has the same quantity but nothing certified earlier, so it shows that the floor is applied
  // item by item and does not lift the others.
  const int32_t free = add_item({.bill = bill, .ref = "T2", .qty = "28", .basis = "time", .sort = 2});
  struct Case {
    const char* status;  // of the application before the draft
    const char* stored;  // the draft's applied quantity of the item
  };
  // Four of nine months of 28 is 12.4444; 15 certified before stands.
  const std::vector<Case> cases = {
      {"certified", "15/0"}, {"paid", "15/0"}, {"submitted", "15/0"}, {"draft", "12.4444/0"}};
  set_dates("2025-01-01", "2025-09-30");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Each round builds its own applications 1 and 2, so the previous pair has to go first.
    exec("DELETE FROM periods");
    const int32_t before = add_period({.no = 1, .cutoff = "2025-03-31", .status = c.status});
    // Certified 15 lies above the elapsed share of 12.4444. The same figures are set in the draft
    // round, where they must not count, because an application still in draft gives no floor.
    set_qty(before, item, "15", "15");
    const int32_t target = add_period({.no = 2, .cutoff = "2025-04-30"});
    auto e = apply_time(target);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value, 2);
    EXPECT_EQ(stored(target, item), c.stored);
    EXPECT_EQ(stored(target, free), "12.4444/0");
  }
}

// Zero is a result to be written, not a reason to skip the item. The 5 claimed before is
// overwritten with 0, and the second item, which had no row, gets one.
TEST_F(ApplyTimeRelatedTest, CompletionBeforeStartWritesZeroForEveryItem) {
  set_dates("2025-06-01", "2025-01-01");
  const int32_t a = add_item({.bill = bill, .ref = "T1", .qty = "12", .basis = "time"});
  const int32_t b = add_item({.bill = bill, .ref = "T2", .qty = "1", .basis = "time"});
  const int32_t target = add_period({.no = 1, .cutoff = "2025-03-31"});
  set_qty(target, a, "5", "0");
  auto e = apply_time(target);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, 2);
  EXPECT_EQ(stored(target, a), "0/0");
  EXPECT_EQ(stored(target, b), "0/0");
}

// With no item to write, the command answers 0 before the writer judges status, import or version.
// That is why a submitted application, an imported certificate and a version three behind all
// succeed here, while the same states are refused in the next test, where an item exists.
TEST_F(ApplyTimeRelatedTest, NoTimeRelatedItemAnswersZeroWithoutWriting) {
  add_item({.bill = bill, .ref = "R", .qty = "1"});
  add_item({.bill = bill, .ref = "S", .summary = true, .basis = "time"});
  struct Case {
    const char* name;
    Period target;
    // Added to the current version before the call, so 0 passes the lock.
    int stale;
  };
  const std::vector<Case> cases = {
      {"a draft", {.no = 1, .cutoff = "2025-03-31"}, 0},
      {"a submitted application", {.no = 1, .cutoff = "2025-03-31", .status = "submitted"}, 0},
      {"an imported past certificate", {.no = 1, .cutoff = "2025-03-31", .status = "paid", .hist = kHist}, 0},
      {"a stale version", {.no = 1, .cutoff = "2025-03-31"}, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM periods");
    const int32_t target = add_period(c.target);
    const int32_t v = version();
    auto e = apply_time(target, v + c.stale);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(quantity_audits(), 0);
    EXPECT_EQ(quantity_rows(), 0);
  }
}

// The order of judgement shows in the rows with two faults: missing dates come before unreadable
// ones, and start before completion.
TEST_F(ApplyTimeRelatedTest, RefusalsLeaveNothingBehind) {
  const int32_t item = add_item({.bill = bill, .ref = "T", .qty = "12", .basis = "time"});
  const std::string no_dates =
      "Set the contract start and completion dates first (Project \u2192 Contract and cut-off calendar).";
  struct Case {
    const char* name;
    std::optional<std::string> start, completion;
    Period target;
    std::string kind, message;
    int stale = 0;
  };
  const Period draft = {.no = 1, .cutoff = "2025-03-31"};
  // In the trimmed dates row the version sent is one ahead of the stored one. A conflict there
  // proves two things: the dates with spaces were accepted, and a version that is too high is
  // refused just like one that is too low.
  const std::vector<Case> cases = {
      {"no start", std::nullopt, "2025-12-31", draft, "invalid", no_dates},
      {"no completion, before any date is read", "not a date", std::nullopt, draft, "invalid", no_dates},
      {"start not a date", "01/01/2025", "2025-12-31", draft, "invalid", "Start must be a date (YYYY-MM-DD)."},
      {"completion not a date", "2025-01-01", "2025-02-30", draft, "invalid",
       "Completion must be a date (YYYY-MM-DD)."},
      {"start read before completion", "x", "y", draft, "invalid", "Start must be a date (YYYY-MM-DD)."},
      {"cut-off not a date",
       "2025-01-01",
       "2025-12-31",
       {.no = 1, .cutoff = "31/03/2025"},
       "invalid",
       "Cut-off must be a date (YYYY-MM-DD)."},
      {"dates read trimmed, then the stale version", " 2025-01-01 ", "2025-12-31 ", draft, "conflict",
       "Someone saved a newer copy of this project.", 1},
      {"a submitted application",
       "2025-01-01",
       "2025-12-31",
       {.no = 1, .cutoff = "2025-03-31", .status = "submitted"},
       "invalid",
       "Applied quantities can only change while the application is a draft."},
      {"a certified application",
       "2025-01-01",
       "2025-12-31",
       {.no = 1, .cutoff = "2025-03-31", .status = "certified"},
       "invalid",
       "Applied quantities can only change while the application is a draft."},
      {"an imported past certificate",
       "2025-01-01",
       "2025-12-31",
       {.no = 1, .cutoff = "2025-03-31", .status = "certified", .hist = kHist},
       "invalid",
       "Imported past certificates have no item quantities."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM periods");
    set_dates(c.start, c.completion);
    const int32_t target = add_period(c.target);
    // Differs from the 3 that a successful run would write, so any write would be seen. It goes in
    // directly, past the rule that would refuse it on a submitted application.
    set_qty(target, item, "0.0007", "0");
    const int32_t v = version();
    auto e = apply_time(target, v + c.stale);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(stored(target, item), "0.0007/0");
    EXPECT_EQ(quantity_audits(), 0);
  }
}

// Two refusals of access are told apart: a member whose role lacks the right gets the permission
// message, and a user with a fitting role but no membership gets the membership message.
TEST_F(ApplyTimeRelatedTest, MissingApplicationAndAccess) {
  add_item({.bill = bill, .ref = "T", .qty = "12", .basis = "time"});
  const int32_t target = add_period({.no = 1, .cutoff = "2025-03-31"});
  auto e = apply_time(999999);
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Payment application not found.");

  // Reading the inputs needs the project; writing needs the applications.
  const int32_t reader = create_user("reader", {"subcon"});
  add_member(project, reader);
  // Not added to the project, so the payment role alone must not be enough.
  const int32_t outsider = create_user("outsider", {"payment"});
  (void)outsider;
  for (const char* user : {"reader", "outsider"}) {
    SCOPED_TRACE(user);
    sign_in(user);
    e = apply_time(target);
    EXPECT_EQ(kind_of(e), "forbidden");
  }
  sign_in("reader");
  EXPECT_EQ(message_of(apply_time(target)), "You do not have permission to do this.");
  sign_in("outsider");
  EXPECT_EQ(message_of(apply_time(target)), "You are not a member of this project.");
  // Covers the unknown application and the refusals for both users: no attempt left a quantity
  // row.
  EXPECT_EQ(quantity_rows(), 0);
}

}  // namespace
}  // namespace corvane::testing
