// The draft update of a payment application: the source words, the measured
// quantity to the cut-off seen through "measurement", the cost-plus, time-
// charge, sum and milestone sources, the two orders of the period checks and
// the answer's version.
#include <vector>

#include "support/measurement_fixture.h"

namespace corvane::testing {
namespace {

// Adds nothing to its base; it only gives these tests a suite name of their own. Helpers used
// below, such as add_period, valued_item, update and applied, are not defined here and come with
// the fixture header. Quantities read back are text in ten-thousandths, so "105000" means 10.5.
class DraftUpdateTest : public MeasurementFixture {};

TEST_F(DraftUpdateTest, SourceWordsAreExact) {
  const int32_t period = add_period();
  // Near misses in case, spacing and spelling, and the item type "ps" with a leading space, must
  // all be refused: matching is exact, with no trimming or case folding.
  for (const char* word : {"costplus", "timecharge", "Measurement", "", " ps", "CostPlus", "subcontract"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(message_of(update(period, word)), "Unknown source.");
    // No application has this id, yet the answer is still about the source, so the word is checked
    // before the application is looked up.
    EXPECT_EQ(message_of(update(999999, word)), "Unknown source.");
  }
  // A source that is a number instead of text gets the same answer as an unknown word.
  EXPECT_EQ(message_of(call("update_draft", {{"periodId", period}, {"version", version()}, {"source", 1}})),
            "Unknown source.");
  // "subcontracts" is a known word, unlike "subcontract" above. Using the unknown id proves it:
  // the call gets past the source check and fails on the lookup.
  auto subcontracts = update(999999, "subcontracts");
  EXPECT_EQ(kind_of(subcontracts), "notFound");
  EXPECT_EQ(message_of(subcontracts), "Payment application not found.");
}

// Two rules can count a sheet: (a) it is approved and dated by the cut-off, or (b) its IR is
// approved by the cut-off. An IR without a sheet counts with its own quantity. Each item below
// isolates one way in or out of these rules.
TEST_F(DraftUpdateTest, MeasuredQuantitiesToTheCutOff) {
  const int32_t period = add_period("2025-03-31");
  auto remeasure = [&] { return valued_item("remeasure"); };
  const int32_t counted = remeasure();   // sheets counted by either rule, plus a sheetless IR
  const int32_t late = remeasure();      // approved a day after the cut-off
  const int32_t via_ir = remeasure();    // draft sheet, IR approved by the cut-off
  const int32_t rejected = remeasure();  // rejected sheet on an approved IR
  const int32_t kept = remeasure();      // nothing measured: keeps its quantity
  const int32_t zeroed = remeasure();    // approved sheets worth 0
  const int32_t sor = valued_item("sor");
  const int32_t lump = valued_item("lumpsum");
  // The only item made with the fourth argument true. It gets an approved sheet of 5 below and
  // must still end without an applied quantity.
  const int32_t summary = valued_item("remeasure", "100", "50", true);
  // Quantities already applied show what the update leaves alone: 7 and 3 must survive, while 9
  // must be replaced by a measured 0.
  set_applied(period, {{kept, "7"}, {zeroed, "9"}, {lump, "3"}});

  // Dated on the cut-off itself, so the limit is inclusive.
  new_sheet(sheet(counted, {{"dims", {line("2", "3")}}, {"date", "2025-03-31"}}));  // 6 by (a)
  // Dated before the cut-off but approved one day after it. The approval date is the one that
  // decides, so this IR cannot bring in the sheet that refers to it.
  const int32_t ir_late = new_ir({{"date", "2025-03-01"}, {"approvedDate", "2025-04-01"}});
  // Approved sheet dated after the cut-off, counted through its IR approved before it.
  const int32_t ir_ok = new_ir({{"no", "IR-2"}, {"itemId", lump}, {"date", "2025-03-10"}});
  // The IR belongs to the lump item, but the 4 goes to the item named on the sheet.
  new_sheet(sheet(counted, {{"dims", {line("4")}}, {"date", "2025-04-05"}, {"irId", ir_ok}}));  // 4 by (b)
  new_ir({{"no", "IR-3"}, {"itemId", counted}, {"qty", "0.5"}});                                // sheetless: 0.5
  // Fails rule (a) by one day and has no IR to count through.
  new_sheet(sheet(late, {{"dims", {line("5")}}, {"date", "2025-04-01"}}));
  // Fails both rules: a draft sheet is not approved, and its IR was approved too late. The item
  // therefore ends with "none".
  new_sheet(sheet(late, {{"dims", {line("5")}}, {"status", "draft"}, {"irId", ir_late}}));
  new_sheet(sheet(via_ir, {{"dims", {line("8")}}, {"status", "submitted"}, {"irId", ir_ok}}));
  // The IR carries 50 of its own, but a sheet is attached to it, so that figure must not count as
  // a sheetless quantity. With the sheet rejected, the item gets neither 5 nor 50.
  const int32_t ir_rej = new_ir({{"no", "IR-4"}, {"itemId", rejected}, {"qty", "50"}});
  new_sheet(sheet(rejected, {{"dims", {line("5")}}, {"status", "rejected"}, {"irId", ir_rej}}));
  // An approved sheet worth 0 is a measurement, so 0 is written over the earlier 9. An item with
  // no counted sheet is skipped instead.
  new_sheet(sheet(zeroed, {{"dims", {line("0")}}}));
  // Quantities are rounded to four decimals: 1.23456 becomes 1.2346, read back as "12346".
  new_sheet(sheet(sor, {{"dims", {line("1.23456")}}}));
  new_sheet(sheet(lump, {{"dims", {line("5")}}}));
  new_sheet(sheet(summary, {{"dims", {line("5")}}}));
  // Other projects' and deleted rows never count.
  new_sheet(sheet(item(other), {{"dims", {line("5")}}}), other);
  // Were this sheet still counted after its deletion, the item would read 110.5 instead of 10.5.
  const int32_t gone = new_sheet(sheet(counted, {{"dims", {line("100")}}}));
  ASSERT_TRUE(is_ok(call("delete_sheet", {{"id", gone}, {"version", version()}})));

  // Read after all the set-up, since those calls may move the version too. The update must then
  // raise it by exactly one, however many items it writes.
  const int32_t v = version();
  auto r = update(period, "measurement");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Comparing the whole text pins the order of the keys as well. The four items are counted,
  // via_ir, zeroed and sor; those skipped or left as they were are not in the number.
  EXPECT_EQ(r.value.dump(), R"({"version":)" + std::to_string(v + 1) + R"(,"items":4,"kept":[]})");
  // "none" means the item has no applied quantity, which differs from an applied "0". The first
  // item sums 6 + 4 + 0.5 = 10.5.
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {counted, "105000"}, {late, "none"}, {via_ir, "80000"}, {rejected, "none"}, {kept, "70000"},
      {zeroed, "0"},       {sor, "12346"}, {lump, "30000"},   {summary, "none"},
  };
  for (const auto& [id, qty] : expected) EXPECT_EQ(applied(period, id), qty) << id;
}

// Measured below what an earlier application certified, an item stays at the
// most any of them certified and the answer names it; above it, or where
// nothing was certified, the measure stands.
TEST_F(DraftUpdateTest, AnUpdateNeverClaimsLessThanIsCertified) {
  const int32_t older = add_period("2025-01-31", "paid", 1);
  const int32_t certificate = add_period("2025-02-28", "certified", 2);
  const int32_t period = add_period("2025-03-31", "draft", 3);
  const int32_t below = valued_item("remeasure");
  const int32_t above = valued_item("remeasure");
  // Certified only on the oldest application and absent from the newer certificate, so looking at
  // the latest certificate alone would lose its floor of 9.
  const int32_t older_only = valued_item("remeasure");
  const int32_t uncertified = valued_item("remeasure");
  // Writes the row directly, with the same figure as submitted and approved quantity, in
  // ten-thousandths: 90000 is 9.
  const auto certify = [&](int32_t p, int32_t item, int64_t qty_s) {
    insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?3)", p,
           item, qty_s);
  };
  certify(older, older_only, 90000);
  certify(certificate, below, 100000);
  certify(certificate, above, 100000);
  // Both drafts start at 11, above the certified 10. The floor is the certified figure, not the
  // draft's earlier one, so the first item must come down to 10.
  set_applied(period, {{below, "11"}, {above, "11"}});
  for (const auto& [item, qty] :
       std::vector<std::pair<int32_t, std::string>>{{below, "6"}, {above, "12"}, {older_only, "3"}, {uncertified, "3"}})
    new_sheet(sheet(item, {{"dims", {line(qty)}}}));

  auto r = update(period, "measurement");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Items held at their floor are counted among the written ones.
  EXPECT_EQ(r.value["items"], 4);
  // Only items raised to their floor are named: 6 became 10 and 3 became 9. The measured 12 is
  // above its certified 10 and stands.
  EXPECT_EQ(r.value["kept"], Json::array({below, older_only}));
  EXPECT_EQ(applied(period, below), "100000");
  EXPECT_EQ(applied(period, above), "120000");
  EXPECT_EQ(applied(period, older_only), "90000");
  EXPECT_EQ(applied(period, uncertified), "30000");
}

// The application before the draft is submitted with more certified than the
// certificate before it: that is the floor, whatever the source. A deleted or
// draft application, or one after the draft, sets none.
TEST_F(DraftUpdateTest, EverySourceKeepsTheMostAnEarlierApplicationCertified) {
  const int32_t certificate = add_period("2025-01-31", "certified", 1);
  const int32_t submitted = add_period("2025-02-28", "submitted", 2);
  const int32_t period = add_period("2025-03-31", "draft", 3);
  const int32_t later = add_period("2025-04-30", "submitted", 4);
  const int32_t deleted = add_period("2025-02-15", "certified", 5);
  // Number 2 places this application before the draft, so only its deletion can keep its quantity
  // of 50 from becoming the floor.
  insert("UPDATE periods SET deleted_at = '2025-01-01', no = 2 WHERE id = ?1", deleted);
  const std::string now = now_timestamp();

  // Each source's item, set up so that the source alone would claim 3 or nothing.
  const int32_t measured = valued_item("remeasure");
  new_sheet(sheet(measured, {{"dims", {line("3")}}}));
  // At a rate of 1 the money equals the quantity, so an expense of 3 claims 3. The time-charge
  // item below works the same way: one day at 3 a day.
  const int32_t cost = valued_item("cost", "1", "1");
  new_expense({{"itemId", cost}, {"actual", "3"}, {"status", "approved"}});
  const int32_t pmc = valued_item("pmc", "1", "1");
  const int32_t pos = new_position("Foreman", "3");
  insert("UPDATE positions SET item_id = ?2 WHERE id = ?1", pos, pmc);
  ASSERT_TRUE(is_ok(set_attendance({{new_staff("Ali", pos), "2025-03-31", "1"}})));
  const int32_t ps = valued_item("ps", "1", "1");
  const int32_t stage = valued_item("stage", "4");
  // Planned one day after the cut-off, so the milestone source alone would claim nothing for this
  // item.
  insert(
      "INSERT INTO milestones (uuid, project_id, no, item_id, planned_date, created_at, updated_at) "
      "VALUES (?1, ?2, 'M', ?3, '2025-04-01', ?4, ?4)",
      new_ulid(), project, stage, now);

  struct Case {
    const char* source;
    int32_t item;
  };
  const std::vector<Case> cases = {
      {"measurement", measured}, {"costPlus", cost}, {"timeCharge", pmc}, {"ps", ps}, {"milestones", stage},
  };
  const auto certify = [&](int32_t p, int32_t item, int64_t qty_s) {
    insert("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?3)", p,
           item, qty_s);
  };
  // The floor must be 10, from the submitted application, and not 6 from the older certificate.
  // The two that must be ignored hold 50, so using either would show at once.
  for (const auto& c : cases) {
    certify(certificate, c.item, 60000);
    certify(submitted, c.item, 100000);
    certify(later, c.item, 500000);
    certify(deleted, c.item, 500000);
  }
  // All sources update the same draft in turn. Naming just one item in "kept" also shows that a
  // source leaves the items of the other sources out of its answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto r = update(period, c.source);
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(r.value["kept"], Json::array({c.item}));
    EXPECT_EQ(applied(period, c.item), "100000");
  }
}

// With no item to write, an out-of-date version is not an error: the answer gives the current
// version and nothing changes.
TEST_F(DraftUpdateTest, NothingToWriteAnswersTheVersionEvenWhenStale) {
  const int32_t period = add_period();
  valued_item("remeasure");
  const int32_t v = version();
  auto r = update(period, "measurement", v - 3);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value.dump(), R"({"version":)" + std::to_string(v) + R"(,"items":0,"kept":[]})");
  EXPECT_EQ(version(), v);
}

TEST_F(DraftUpdateTest, CostPlusTimeChargeSumsAndMilestones) {
  const int32_t period = add_period("2025-03-31");
  const int32_t cost = valued_item("cost", "1", "50");
  const int32_t free = valued_item("cost", "1", "0");
  insert("UPDATE boq_items SET fee_pct_s = 100000 WHERE id = ?1", cost);
  // Approved and paid expenses up to the cut-off count: 600 + 400 = 1,000. The draft, the rejected
  // and the 1 April ones must not. With the 10 % fee that is 1,100, and at a rate of 50 a quantity
  // of 22.
  new_expense({{"itemId", cost}, {"actual", "600"}, {"status", "approved"}});
  new_expense({{"itemId", cost}, {"actual", "400"}, {"status", "paid"}, {"date", "2025-01-02"}});
  new_expense({{"itemId", cost}, {"actual", "70"}, {"status", "draft"}});
  new_expense({{"itemId", cost}, {"actual", "30"}, {"status", "rejected"}});
  new_expense({{"itemId", cost}, {"actual", "10"}, {"date", "2025-04-01"}});
  new_expense({{"itemId", free}, {"actual", "10"}});
  auto r = update(period, "costPlus");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["items"], 2);
  EXPECT_EQ(applied(period, cost), "220000");  // 1,000.00 + 10 % at 50
  // A rate of 0 cannot turn money into a quantity, so the item is written as 0 and still counted.
  EXPECT_EQ(applied(period, free), "0");

  const int32_t pmc = valued_item("pmc", "1", "100");
  const int32_t idle = valued_item("pmc", "1", "100");
  const int32_t pos = new_position("Foreman", "150");
  insert("UPDATE positions SET item_id = ?2 WHERE id = ?1", pos, pmc);
  const int32_t man = new_staff("Ali", pos);
  // 31 March is the cut-off and counts; 1 April does not. Two days at 150 make 300, which at the
  // item's rate of 100 is a quantity of 3.
  ASSERT_TRUE(is_ok(set_attendance({{man, "2025-03-31", "1"}, {man, "2025-04-01", "1"}, {man, "2025-03-02", "1"}})));
  r = update(period, "timeCharge");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["items"], 2);
  EXPECT_EQ(applied(period, pmc), "30000");  // two days on or before the cut-off
  // An item without attendance is written as 0, whereas the measurement source skips an item with
  // nothing measured.
  EXPECT_EQ(applied(period, idle), "0");

  const int32_t ps = valued_item("ps", "1", "1000");
  set_applied(period, {{ps, "1"}});
  const std::string now = now_timestamp();
  insert(
      "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'I-1', '2025-04-02', 50000, ?4, ?4)",
      new_ulid(), project, ps, now);
  r = update(period, "ps");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(applied(period, ps), "0");  // nothing by the cut-off clears the earlier quantity

  const int32_t stage = valued_item("stage", "4");
  const int32_t late_stage = valued_item("stage", "4");
  const int32_t done = valued_item("milestone", "2");
  const int32_t blank_evidence = valued_item("milestone", "2");
  const int32_t untouched = valued_item("milestone", "2");
  auto milestone = [&](int32_t item_id, const char* planned, const char* achieved, const char* evidence) {
    insert(
        "INSERT INTO milestones (uuid, project_id, no, item_id, planned_date, achieved_date, evidence, "
        "created_at, updated_at) VALUES (?1, ?2, 'M', ?3, ?4, ?5, ?6, ?7, ?7)",
        new_ulid(), project, item_id, planned, achieved, evidence, now);
  };
  // The stage items go by their planned date: 31 March claims the whole quantity of 4, one day
  // later claims 0. The milestone items need an achieved date by the cut-off and evidence that is
  // more than spaces.
  milestone(stage, "2025-03-31", "", "");
  milestone(late_stage, "2025-04-01", "", "");
  milestone(done, "2025-01-01", "2025-03-31", "photo");
  milestone(blank_evidence, "2025-01-01", "2025-03-31", "   ");
  r = update(period, "milestones");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // The item with no milestone row is skipped, so four of the five are written.
  EXPECT_EQ(r.value["items"], 4);
  EXPECT_EQ(applied(period, stage), "40000");
  EXPECT_EQ(applied(period, late_stage), "0");
  EXPECT_EQ(applied(period, done), "20000");
  EXPECT_EQ(applied(period, blank_evidence), "0");
  EXPECT_EQ(applied(period, untouched), "none");
}

// A quantity has four decimals, so quantity times rate can miss the instructed sum. The item's
// value must equal the sum itself, both in the draft and after submission.
TEST_F(DraftUpdateTest, InstructedSumsAreClaimedToTheCent) {
  struct Case {
    const char* rate;
    const char* instructed_cents;
    std::string value;  // the item's applied value, then certified once submitted
  };
  const std::vector<Case> cases = {
      {"1200000", "115000000", "1150000.00"},  // 0.9583 x 1,200,000 would be 1,149,960.00
      {"1000", "33333", "333.33"},             // 0.3333 x 1,000 would be 333.30
      {"100", "5000", "50.00"},                // exact as a quantity
  };
  int no = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const int32_t period = add_period("2025-03-31", "draft", ++no);
    const int32_t sum = valued_item("ps", "1", c.rate);
    const std::string now = now_timestamp();
    // amount_c is in cents: 115000000 is 1,150,000.00.
    insert(
        "INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'I-1', '2025-03-02', ?4, ?5, ?5)",
        new_ulid(), project, sum, static_cast<int64_t>(std::stoll(c.instructed_cents)), now);
    auto r = update(period, "ps");
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    // Fetches the application again on each call, so the second use sees the figures after
    // submission. Items of earlier cases are in the project too, hence the search by id.
    auto value = [&](const char* side) {
      auto d = call("get_period", {{"periodId", period}});
      EXPECT_TRUE(is_ok(d)) << message_of(d);
      for (const auto& i : d.value["items"])
        if (i["itemId"] == sum) return i[side].get<std::string>();
      return std::string("missing");
    };
    EXPECT_EQ(value("subValue"), c.value);
    // The version is read again here because the update has just raised it.
    ASSERT_TRUE(is_ok(call("transition_period", {{"periodId", period}, {"version", version()}, {"action", "submit"}})));
    EXPECT_EQ(value("apprValue"), c.value);
  }
}

TEST_F(DraftUpdateTest, PeriodChecksInTwoOrders) {
  const int32_t submitted = add_period("2025-03-31", "submitted");
  const int32_t bad_cutoff = add_period("31/03/2025", "draft", 2);
  const int32_t gone = add_period("2025-04-30", "draft", 3);
  insert("UPDATE periods SET deleted_at = '2025-01-01' WHERE id = ?1", gone);
  valued_item("ps", "1", "10");
  sign_in_member("subcon", {"subcon"});  // measurement but only read on applications
  const std::string no_permission = "You do not have permission to do this.";
  const std::string not_draft = "This updates the applied quantities of a draft application.";
  struct Case {
    const char* source;
    int32_t period;
    std::string message;
  };
  // On a submitted application the first three sources answer with the missing permission, the
  // last two with the status. The unreadable cut-off sits on a draft, so the status check cannot
  // hide it. A deleted application counts as not found for both groups.
  const std::vector<Case> cases = {
      {"measurement", submitted, no_permission},
      {"costPlus", submitted, no_permission},
      {"timeCharge", submitted, no_permission},
      {"ps", submitted, not_draft},
      {"milestones", submitted, not_draft},
      {"measurement", bad_cutoff, "Cut-off must be a date (YYYY-MM-DD)."},
      {"ps", bad_cutoff, "Cut-off must be a date (YYYY-MM-DD)."},
      {"measurement", gone, "Payment application not found."},
      {"ps", gone, "Payment application not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.message);
    EXPECT_EQ(message_of(update(c.period, c.source)), c.message);
  }
}

}  // namespace
}  // namespace corvane::testing
