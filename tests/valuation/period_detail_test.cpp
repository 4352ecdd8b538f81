// One application item by item: quantity and money texts, summary roll-up,
// lump-sum percentages, warnings, bill totals and the errors of get_period.
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Returns the field names in the order in which the object holds them. The lists expected below
// are not alphabetical, so the tests using this pin the order of the output as well as its
// contents.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// SetUp builds one project in which each item stands for one valuation rule, and two applications,
// so that the second has previous quantities to show. The tests read the result through detail()
// and look items up by the ids kept in the fields. Adding an item or changing a quantity here
// shifts the bill totals expected further down.
class PeriodDetailTest : public ValuationFixture {
 protected:
  void SetUp() override {
    ValuationFixture::SetUp();
    set_rates({});
    // Created first but sorted last, so a result ordered by id would differ from one ordered by
    // the sort number.
    const int32_t z = add_bill("Z", 5);
    bill = add_bill("1", 0);
    empty_bill = add_bill("B", 1);
    // A live item in a deleted bill: neither the bill nor the item may appear in the detail.
    const int32_t gone = add_bill("X", 2);
    exec("UPDATE bills SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
    add_item({.bill = gone, .ref = "X", .qty = "1", .rate = "1"});
    zi = add_item({.bill = z, .ref = "Z", .qty = "1", .rate = "1"});
    // The summary has a quantity and a rate of its own, but its value must come from its two
    // children. Their rate of 0.005 makes rounding visible: each is worth 0.01 once rounded, but
    // only 0.01 together if rounded last.
    h = add_item({.bill = bill, .ref = "H", .qty = "2", .rate = "10", .summary = true, .sort = 0});
    a = add_item({.bill = bill, .ref = "a", .qty = "1", .rate = "0.005", .parent = h, .sort = 1});
    b = add_item({.bill = bill, .ref = "b", .qty = "1", .rate = "0.005", .parent = h, .sort = 2});
    l = add_item({.bill = bill, .ref = "L", .qty = "3", .rate = "1250", .basis = "lumpsum", .sort = 3});
    l2 = add_item({.bill = bill, .ref = "L2", .qty = "1", .rate = "100", .basis = "lumpsum", .sort = 4});
    // A lump sum with a BoQ quantity of zero, for which no percentage can be worked out.
    l0 = add_item({.bill = bill, .ref = "L0", .qty = "0", .rate = "50", .basis = "lumpsum", .sort = 5});
    r = add_item({.bill = bill, .ref = "R", .qty = "100", .rate = "2.5", .sort = 6});
    s = add_item({.bill = bill, .ref = "S", .qty = "1", .rate = "10", .basis = "sor", .sort = 7});
    // 1.5 x 0.25 is 0.375, exactly between two cents. With the negative item on the next line it
    // shows that halves round away from zero, to 0.38 and -0.38.
    v = add_item({.bill = bill, .ref = "V", .qty = "1.5", .rate = "0.25", .variation = 4, .sort = 8});
    n = add_item({.bill = bill, .ref = "N", .qty = "-1.5", .rate = "0.25", .sort = 9});
    // A deleted item in a live bill; counting it would raise that bill's BoQ total by 1.00.
    const int32_t dropped = add_item({.bill = bill, .ref = "D", .qty = "1", .rate = "1", .sort = 10});
    exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(dropped));

    first = add_period({.no = 1, .status = "certified"});
    // These become the previous quantities of the second application.
    set_qty(first, l, "1", "1");
    set_qty(first, r, "100", "100");
    second = add_period({.no = 2, .cutoff = "2026-02-28"});
    // Each entry gives the item, then the submitted and the approved quantity. N and Z are left
    // out on purpose, to show that an item without a stored quantity reads as 0.
    for (auto [item, sub, appr] :
         std::initializer_list<std::tuple<int32_t, const char*, const char*>>{{a, "1", "1"},
                                                                              {b, "1", "1"},
                                                                              {h, "5", "0"},
                                                                              {l, "2", "1.5"},
                                                                              {l2, "1.2", "1"},
                                                                              {l0, "1", "0"},
                                                                              {r, "100", "100.5"},
                                                                              {s, "5", "0"},
                                                                              {v, "1", "0"}}) {
      set_qty(second, item, sub, appr);
    }
  }

  int32_t bill = 0, empty_bill = 0, zi = 0, h = 0, a = 0, b = 0, l = 0, l2 = 0, l0 = 0, r = 0, s = 0, v = 0, n = 0;
  int32_t first = 0, second = 0;
};

TEST_F(PeriodDetailTest, ItemRows) {
  const Json d = detail(second);
  std::vector<int32_t> order;
  for (const auto& i : d["items"]) order.push_back(i["itemId"].get<int32_t>());
  // Items follow the sort order of their bill, then their own. Z comes last although it was
  // created before the others, and the two items behind a deletion are missing.
  EXPECT_EQ(order, (std::vector<int32_t>{h, a, b, l, l2, l0, r, s, v, n, zi}));

  struct Case {
    int32_t* item;
    Json expected;
  };
  const Json null = nullptr;
  // The lump sum L has 2 of 3 submitted, 66.6667 % to four decimals, worth 2 x 1,250. L2 has 1.2
  // of 1, so it shows 120 % but is valued at 1 x 100. L0 has nothing to be measured against: no
  // percentage, no flag and no cap, so 1 x 50 counts. R is remeasured and keeps its excess, 100.5
  // x 2.5 = 251.25, with a flag. S goes over its quantity without one.
  const std::vector<Case> cases = {
      {&h,
       {{"isSummary", true},
        {"sub", "5"},
        {"subValue", "0.02"},
        {"apprValue", "0.02"},
        {"boqAmount", "20.00"},
        {"parentId", null}}},
      {&a, {{"parentId", h}, {"rate", "0.005"}, {"boqQty", "1"}, {"subValue", "0.01"}, {"boqAmount", "0.01"}}},
      {&l,
       {{"basis", "lumpsum"},
        {"prevSub", "1"},
        {"prevAppr", "1"},
        {"sub", "2"},
        {"appr", "1.5"},
        {"subPct", "66.6667"},
        {"apprPct", "50"},
        {"flag", null},
        {"rate", "1250"},
        {"boqAmount", "3750.00"},
        {"subValue", "2500.00"}}},
      // Beyond its BoQ quantity a lump sum is flagged and counted in full only.
      {&l2, {{"subPct", "120"}, {"apprPct", "100"}, {"flag", "Over 100 % \u2014 not payable"}, {"subValue", "100.00"}}},
      {&l0, {{"subPct", null}, {"apprPct", null}, {"flag", null}, {"subValue", "50.00"}}},
      {&r,
       {{"basis", "remeasure"},
        {"appr", "100.5"},
        {"flag", "Remeasured above BOQ"},
        {"subPct", null},
        {"apprValue", "251.25"}}},
      {&s, {{"basis", "sor"}, {"flag", null}, {"subPct", null}, {"apprPct", null}}},
      {&v, {{"isVo", true}, {"boqQty", "1.5"}, {"boqAmount", "0.38"}, {"subValue", "0.25"}}},
      {&n, {{"boqQty", "-1.5"}, {"boqAmount", "-0.38"}, {"sub", "0"}, {"subValue", "0.00"}, {"prevSub", "0"}}},
  };
  for (const auto& c : cases) {
    const Json row = item_of(d, *c.item);
    SCOPED_TRACE(row.value("ref", "?"));
    // Only the fields a case names are compared. The row is const, and reading a missing key from
    // a const object is not allowed by the library, so a case must name fields that exist.
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it) EXPECT_EQ(row[it.key()], it.value()) << it.key();
  }
  EXPECT_EQ(
      keys_of(d["items"][0]),
      (std::vector<std::string>{"itemId",   "billId",   "parentId", "ref",       "description", "unit",    "isSummary",
                                "isVo",     "basis",    "boqQty",   "rate",      "boqAmount",   "prevSub", "sub",
                                "subValue", "prevAppr", "appr",     "apprValue", "subPct",      "apprPct", "flag"}));
}

TEST_F(PeriodDetailTest, BillTotalsLinesAndHeader) {
  const Json d = detail(second);
  // Bill totals add up the rounded item values and leave summaries out. Applied for bill 1 is 0.01
  // + 0.01 + 2,500 + 100 + 50 + 250 + 50 + 0.25 = 2,950.27. The 20.00 of summary H is likewise
  // absent from the BoQ total. A bill without items is still listed, with zeros.
  const Json expected_bills = Json::array({
      {{"billId", bill},
       {"no", "1"},
       {"name", "Bill 1"},
       {"boq", "4110.02"},
       {"applied", "2950.27"},
       {"certified", "2226.27"}},
      {{"billId", empty_bill},
       {"no", "B"},
       {"name", "Bill B"},
       {"boq", "0.00"},
       {"applied", "0.00"},
       {"certified", "0.00"}},
      {{"billId", item_of(d, zi)["billId"]},
       {"no", "Z"},
       {"name", "Bill Z"},
       {"boq", "1.00"},
       {"applied", "0.00"},
       {"certified", "0.00"}},
  });
  EXPECT_EQ(d["bills"], expected_bills);
  // Work done sums the unrounded products; the variation item is B.
  EXPECT_EQ(d["applied"]["a"], "2950.01");
  // Together the two come to 2,950.26, one cent below the bill total, because A and B at 0.005
  // each are added here before rounding.
  EXPECT_EQ(d["applied"]["b"], "0.25");
  EXPECT_EQ(d["previousId"], first);
  EXPECT_EQ(d["mos"], "0.00");
  // Parts that were never entered come back as null and not as zero, while empty notes come back
  // as empty text.
  EXPECT_EQ(d["mosAppr"], nullptr);
  EXPECT_EQ(d["ded"], nullptr);
  EXPECT_EQ(d["hist"], nullptr);
  EXPECT_EQ(d["notes"], "");
  EXPECT_EQ(d["summary"]["id"], second);
  EXPECT_EQ(keys_of(d),
            (std::vector<std::string>{"version", "summary", "previousId", "items", "applied", "certified", "mos",
                                      "mosAppr", "ded", "notes", "hist", "originalSum", "terms", "bills"}));
  EXPECT_EQ(keys_of(d["applied"]),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "hc", "h", "i", "j", "k"}));

  // The first application has nothing before it: the previous id is null, yet the previous
  // quantities read "0".
  const Json d1 = detail(first);
  EXPECT_EQ(d1["previousId"], nullptr);
  EXPECT_EQ(item_of(d1, l)["prevSub"], "0");
}

TEST_F(PeriodDetailTest, StoredHistoryComesBackInItsCompactForm) {
  // The stored object has its keys out of order, holds one that is not expected and lacks "net".
  const int32_t p = add_period({.no = 3,
                                .cutoff = "2026-03-31",
                                .status = "paid",
                                .hist = R"({"ded":"0","x":{"y":1},"adv":"0","ret":"1,0","gross":" 5 ","mos":"",)"
                                        R"("claims":"0","vo":"0","wd":"5","vat":null})"});
  const Json d = detail(p);
  // The answer has a fixed set of keys in a fixed order: "x" is dropped and "net" is added as
  // null. The values pass through as stored, even " 5 " with its spaces and "1,0" with its comma.
  EXPECT_EQ(d["hist"].dump(), R"({"wd":"5","vo":"0","claims":"0","mos":"","gross":" 5 ","ret":"1,0","adv":"0",)"
                              R"("ded":"0","net":null,"vat":null})");
}

// Builds 33 summaries inside one another with a leaf worth 100.00 at the bottom. The roll-up
// follows children only down to a limited depth; past it a summary is valued like an ordinary
// item.
TEST_F(PeriodDetailTest, SummaryNestingStopsAtDepth32) {
  project = create_project("DEEP");
  const int32_t deep_bill = add_bill("1");
  std::vector<int32_t> chain;
  // Empty for the first summary, which makes it the top of the chain.
  std::optional<int32_t> parent;
  for (int depth = 0; depth <= 32; ++depth) {
    chain.push_back(add_item({.bill = deep_bill,
                              .ref = "S" + std::to_string(depth),
                              .qty = "1",
                              .rate = "3",
                              .parent = parent,
                              .summary = true,
                              .sort = depth}));
    parent = chain.back();
  }
  const int32_t leaf =
      add_item({.bill = deep_bill, .ref = "leaf", .qty = "1", .rate = "100", .parent = parent, .sort = 99});
  const int32_t p = add_period({});
  // The lowest summary gets a quantity of its own, 2 x 3 = 6.00, so the result tells which way it
  // was valued. Seen from the top it lies at the limit and counts 6.00; asked for directly it
  // still reaches its leaf and gives 100.00.
  set_qty(p, chain.back(), "2", "0");
  set_qty(p, leaf, "1", "0");
  const Json d = detail(p);
  EXPECT_EQ(item_of(d, chain.front())["subValue"], "6.00");  // the 33rd level on its own quantity
  EXPECT_EQ(item_of(d, chain.back())["subValue"], "100.00");
}

// The item's own basis wins, then the bill's, then the one that follows from the contract type,
// where "costplus" gives "cost". Empty text counts as not set, for the item and for the bill
// alike.
TEST_F(PeriodDetailTest, EffectiveBasisFallsBackToBillThenContractType) {
  project = create_project("COST");
  exec("UPDATE contracts SET type = 'costplus' WHERE project_id = " + std::to_string(project));
  const int32_t plain = add_bill("1");
  const int32_t paid_by_milestone = add_bill({.no = "2", .sort = 1, .pay = "milestone"});
  const int32_t blank_pay = add_bill({.no = "3", .sort = 2, .pay = ""});
  const int32_t own = add_item({.bill = paid_by_milestone, .ref = "own", .basis = "time"});
  const int32_t from_bill = add_item({.bill = paid_by_milestone, .ref = "bill", .basis = ""});
  const int32_t from_type = add_item({.bill = plain, .ref = "type", .basis = ""});
  const int32_t blank = add_item({.bill = blank_pay, .ref = "blank"});
  const Json d = detail(add_period({}));
  EXPECT_EQ(item_of(d, own)["basis"], "time");
  EXPECT_EQ(item_of(d, from_bill)["basis"], "milestone");
  EXPECT_EQ(item_of(d, from_type)["basis"], "cost");
  EXPECT_EQ(item_of(d, blank)["basis"], "cost");
}

TEST_F(PeriodDetailTest, MissingOrDeletedApplication) {
  exec("UPDATE periods SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(second));
  // A deleted application and an id that never existed must give the same error.
  for (int32_t id : {second, 999999}) {
    auto e = call("get_period", {{"periodId", id}});
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Payment application not found.");
  }
  create_user("est", {"estimator"});
  sign_in("est");
  // The application asked for is live, so the error comes from the missing permission and not from
  // a failed lookup.
  auto e = call("get_period", {{"periodId", first}});
  EXPECT_EQ(message_of(e), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
