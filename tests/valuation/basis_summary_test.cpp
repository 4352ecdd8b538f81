// The valuation-basis summary: eleven fixed rows, items grouped by their
// effective basis as stored, each item's amount rounded before it is added.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

class BasisSummaryTest : public QuantitiesFixture {
 protected:
  Json summary() {
    auto e = call("basis_summary", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // "key:items:amount" of every row, in order.
  static std::string rows(const Json& s) {
    std::string out;
    for (const auto& r : s) {
      if (!out.empty()) out += " ";
      // get throws on the wrong JSON type, so this also pins items as a number and amount as text.
      out += r["key"].get<std::string>() + ":" + std::to_string(r["items"].get<int32_t>()) + ":" +
             r["amount"].get<std::string>();
    }
    return out;
  }
};

TEST_F(BasisSummaryTest, WithoutCountedItemsEveryRowIsZeroInFixedOrder) {
  // A summary item worth 1.00 is present, so the zeros show both that it is not counted and that
  // rows without items are still listed.
  add_item({.bill = bill, .ref = "S", .qty = "1", .rate = "1", .summary = true});
  const Json s = summary();
  ASSERT_TRUE(s.is_array());
  EXPECT_EQ(rows(s),
            "remeasure:0:0.00 lumpsum:0:0.00 milestone:0:0.00 stage:0:0.00 activity:0:0.00 time:0:0.00 ps:0:0.00 "
            "cost:0:0.00 sor:0:0.00 pmc:0:0.00 eng:0:0.00");
  // Comparing the dumped text pins the field names and their order as well as the values.
  EXPECT_EQ(s[0].dump(),
            "{\"key\":\"remeasure\",\"explanation\":\"Executed quantity to date \u00d7 BOQ rate. May exceed the BOQ "
            "quantity (flagged).\",\"items\":0,\"amount\":\"0.00\"}");
  const std::vector<std::string> explanations = {
      "Executed quantity to date \u00d7 BOQ rate. May exceed the BOQ quantity (flagged).",
      "Percentage complete \u00d7 item quantity. Above 100 % is flagged and not payable.",
      "Nothing until the milestone is achieved and evidenced, then the full item.",
      "The full item once the stage date is on or before the cut-off.",
      "The full item once the linked schedule activity is complete.",
      "Item \u00d7 elapsed months \u00f7 total months (time-related preliminaries).",
      "Value of instructions issued and expended against the provisional or prime cost sum.",
      "Actual cost to the cut-off plus the fee percentage.",
      "Ordered and measured quantities to the cut-off \u00d7 scheduled rate.",
      "Attendance units \u00d7 position rate (time charge).",
      "Stage progress from deliverables (submitted / approved).",
  };
  for (size_t i = 0; i < explanations.size(); ++i) EXPECT_EQ(s[i]["explanation"], explanations[i]) << i;
}

TEST_F(BasisSummaryTest, ItemsCountUnderTheirEffectiveBasis) {
  // Two items of 1 x 0.005: each rounds to 0.01 before it is added.
  add_item({.bill = bill, .ref = "P1", .qty = "1", .rate = "0.005", .basis = "ps"});
  add_item({.bill = bill, .ref = "P2", .qty = "1", .rate = "0.005", .basis = "ps"});
  // Neither item nor bill names a basis: the remeasured contract's default.
  add_item({.bill = bill, .ref = "R1", .qty = "2", .rate = "12.5"});
  // A variation item with a negative quantity lowers its basis.
  add_item({.bill = bill, .ref = "R2", .qty = "-1", .rate = "150", .variation = 2});
  const int32_t lump_bill = add_bill({.no = "2", .sort = 1, .pay = "lumpsum"});
  // An empty basis counts as none, so L1 takes lumpsum from its bill.
  add_item({.bill = lump_bill, .ref = "L1", .qty = "1", .rate = "1500000", .basis = ""});
  // The item's own basis wins over its bill's.
  add_item({.bill = lump_bill, .ref = "T1", .qty = "3", .rate = "1", .basis = "time"});
  // Texts outside the table count in no row.
  add_item({.bill = lump_bill, .ref = "X1", .qty = "1", .rate = "1", .basis = "Lumpsum"});
  // X2 gets its unknown text from the bill. X1 above shows that an item's own unknown text is not
  // replaced by the bill's lumpsum, which would make that row 2 items and 1500001.00.
  add_item({.bill = add_bill({.no = "3", .sort = 2, .pay = "daywork"}), .ref = "X2", .qty = "1", .rate = "1"});
  // S and D name bases that are in the table, so only the summary flag and the deletion keep them
  // out of the ps and eng rows.
  add_item({.bill = bill, .ref = "S", .qty = "1", .rate = "1", .summary = true, .basis = "ps"});
  const int32_t deleted = add_item({.bill = bill, .ref = "D", .qty = "1", .rate = "1", .basis = "eng"});
  exec("UPDATE boq_items SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = " + str(deleted));

  // remeasure is 2 x 12.5 - 1 x 150 = 25.00 - 150.00 = -125.00. ps is 0.01 + 0.01 = 0.02; adding
  // the two 0.005 first would give 0.01.
  EXPECT_EQ(rows(summary()),
            "remeasure:2:-125.00 lumpsum:1:1500000.00 milestone:0:0.00 stage:0:0.00 activity:0:0.00 time:1:3.00 "
            "ps:2:0.02 cost:0:0.00 sor:0:0.00 pmc:0:0.00 eng:0:0.00");
}

TEST_F(BasisSummaryTest, DefaultBasisFollowsTheContractType) {
  insert("UPDATE contracts SET type = 'timecharge' WHERE project_id = ?1", project);
  add_item({.bill = bill, .ref = "A", .qty = "1", .rate = "150"});
  // An empty pay text on the bill names no basis either, so B falls through item and bill to the
  // contract's default just as A does.
  add_item({.bill = add_bill({.no = "2", .sort = 1, .pay = ""}), .ref = "B", .qty = "1", .rate = "1"});
  const Json s = summary();
  // A timecharge contract moves the default from remeasure, row 0, to pmc, row 9, which then holds
  // 150.00 + 1.00 = 151.00.
  EXPECT_EQ(s[0]["items"], 0);
  EXPECT_EQ(s[9]["key"], "pmc");
  EXPECT_EQ(s[9]["items"], 2);
  EXPECT_EQ(s[9]["amount"], "151.00");
}

TEST_F(BasisSummaryTest, AccessNeedsTheWindowAndTheProject) {
  struct Case {
    const char* user;
    const char* role;
    bool member;
    std::string message;
  };
  // Each refused user fails just one check: the estimator is a member without a fitting role, the
  // outsider has the role without the membership. "ok" is what message_of gives for a call that
  // succeeds.
  const std::vector<Case> cases = {
      {"estimator", "estimator", true, "You do not have permission to do this."},
      {"outsider", "payment", false, "You are not a member of this project."},
      {"member", "payment", true, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const int32_t user = create_user(c.user, {c.role});
    if (c.member) add_member(project, user);
    sign_in(c.user);
    auto e = call("basis_summary", {{"projectId", project}});
    EXPECT_EQ(message_of(e), c.message);
    if (c.message != "ok") {
      EXPECT_EQ(kind_of(e), "forbidden");
    }
  }
  // The loop ends with a plain member signed in, so the administrator has to be signed in before
  // the unknown project is asked for.
  sign_in_admin();
  // An administrator reaches the loader, which knows no such project.
  auto e = call("basis_summary", {{"projectId", 999999}});
  EXPECT_EQ(kind_of(e), "notFound");
  EXPECT_EQ(message_of(e), "Not found.");
}

}  // namespace
}  // namespace corvane::testing
