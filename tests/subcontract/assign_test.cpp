// Assigning BoQ items to a subcontract: one line per ordinary item in the
// order given, summary items passed over, one split for all, one version
// step and one audit event, and nothing left behind by a failure.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// Runs the assign_sc_items command against a subcontract with no lines and reads the effect back
// through the subcontract detail, the version and the audit trail. Every test shares one summary
// item and three ordinary items whose quantities are picked to show order and rounding. A call
// carries the current version unless a test passes its own, so calls can follow one another
// without tracking it.
class AssignTest : public SubcontractFixture {
 protected:
  void SetUp() override {
    SubcontractFixture::SetUp();
    sc = add_subcontract({});
    head = add_item({.bill = bill, .ref = "H", .summary = true});
    a = add_item({.bill = bill, .ref = "A", .qty = "12.5", .rate = "2", .description = "Concrete", .unit = "m3"});
    b = add_item({.bill = bill, .ref = "B", .qty = "0.0003", .rate = "1", .description = "Rebar", .unit = "t"});
    c = add_item({.bill = bill, .ref = "C", .qty = "7", .rate = "3", .description = "Formwork", .unit = "m2"});
  }
  // Null for either split means it is not given; v is passed only to send a version other than the
  // current one.
  Envelope assign(const std::vector<int32_t>& ids, JsonIn pct = nullptr, JsonIn qty = nullptr,
                  std::optional<int32_t> v = std::nullopt) {
    return call("assign_sc_items", {{"subcontractId", sc},
                                    {"version", v.value_or(version())},
                                    {"itemIds", ids},
                                    {"splitPct", pct},
                                    {"splitQty", qty}});
  }
  // ref:qty of each line, in order.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const Json d = detail(sc);
    for (const auto& l : d["lines"]) out.push_back(l["itemRef"].get<std::string>() + ":" + l["qty"].get<std::string>());
    return out;
  }
  int32_t sc = 0, head = 0, a = 0, b = 0, c = 0;
};

TEST_F(AssignTest, OneLinePerOrdinaryItemInTheOrderGiven) {
  const int32_t v = version();
  // The ids are neither in creation order nor free of summary items, so the result shows that
  // lines follow the request and that head is not counted in the 3.
  auto r = assign({c, head, a, b});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value, 3);
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"C:7", "A:12.5", "B:0.0003"}));
  const Json first = detail(sc)["lines"][0];
  EXPECT_EQ(first["description"], "Formwork");
  EXPECT_EQ(first["unit"], "m2");
  EXPECT_EQ(first["rate"], "3");
  EXPECT_EQ(last_audit("subcontract"),
            "assign_items|" + std::to_string(sc) + "|" + std::to_string(project) + R"(|{"items":3})");
  // The same item again adds another line after these.
  EXPECT_EQ(assign({a, a}).value, 2);
  EXPECT_EQ(lines().size(), 5u);
}

TEST_F(AssignTest, SplitsApplyToEveryLine) {
  // Quantities keep four decimals, rounded half up: 40 % of 0.0003 is 0.00012, stored as 0.0001,
  // and 50 % is 0.00015, stored as 0.0002.
  ASSERT_TRUE(is_ok(assign({a, b}, "40")));
  ASSERT_TRUE(is_ok(assign({b}, " 50 ")));
  // An empty percentage counts as not given, so it does not clash with the quantity. The 10 goes
  // to each line whole and is not capped: C gets 10 although its item has 7.
  ASSERT_TRUE(is_ok(assign({a, c}, "", "10")));
  EXPECT_EQ(lines(), (std::vector<std::string>{"A:5", "B:0.0001", "B:0.0002", "A:10", "C:10"}));
}

TEST_F(AssignTest, NothingToAssignChangesNothing) {
  for (const auto& ids : {std::vector<int32_t>{}, std::vector<int32_t>{head, head}}) {
    const int32_t v = version();
    auto r = assign(ids, "50", "10");  // the splits are never looked at
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'subcontract'"), 0);
  }
}

TEST_F(AssignTest, OneBadItemRollsBackTheWholeCall) {
  // An item that exists but belongs to another project's bill gets the same answer as an id that
  // does not exist.
  const int32_t other = add_item({.bill = add_bill(Bill{.no = "9", .project = create_project("P2")}), .ref = "Z"});
  struct Case {
    std::vector<int32_t> ids;
    JsonIn pct, qty;
    const char* message;
  };
  const Case cases[] = {
      {{a, other}, nullptr, nullptr, "BOQ item not found."},
      {{a, 999}, nullptr, nullptr, "BOQ item not found."},
      {{head, a}, "50", "10", "Split by % or by quantity, not both."},
      {{a}, "0", nullptr, "Split % must be above 0 and at most 100."},
      {{a}, "100.01", nullptr, "Split % must be above 0 and at most 100."},
      {{a}, "x", nullptr, "Split % must be a number."},
      {{a}, nullptr, "y", "Split quantity must be a number."},
  };
  const int32_t v = version();
  // In the first two cases a valid item comes before the bad one, so the zero line count below
  // also covers work already begun when the call fails.
  for (const auto& k : cases) EXPECT_EQ(message_of(assign(k.ids, k.pct, k.qty)), k.message) << k.message;
  const auto stale = assign({a}, nullptr, nullptr, v - 1);
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontract_lines"), 0);
  EXPECT_EQ(audits("subcontract"), 0);
  EXPECT_EQ(message_of(call("assign_sc_items",
                            {{"subcontractId", 999}, {"version", v}, {"itemIds", std::vector<int32_t>{a}}})),
            "Subcontract not found.");
}

}  // namespace
}  // namespace corvane::testing
