// The statement of provisional and prime-cost sums: which items are sums and
// of which kind, and every figure at a cut-off.
#include <string>
#include <vector>

#include "support/sums_fixture.h"

namespace corvane::testing {
namespace {

// Builds bills, items, instructions and payment periods, then reads the statement of sums back as
// compact text. list sends the command, kinds reduces the rows to reference and kind, and figures
// reduces them to the money columns, the flag and the instruction count. Both keep the order of
// the reply, so a comparison also checks the sorting. Expected figures come from three sources:
// the item's quantity times rate, the instructions up to the cut-off, and the approved quantities
// of one payment period.
class SumStatementTest : public SumsFixture {
 protected:
  Envelope list(const JsonIn& cutoff = nullptr) {
    return call("list_sums", {{"projectId", project}, {"cutoff", cutoff}});
  }
  // "ref kind" of every row, in order.
  std::string kinds(const JsonIn& cutoff = nullptr) {
    // A failed call is reported without ending the test, since ASSERT cannot be used in a function
    // that returns a value.
    auto e = list(cutoff);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    std::string out;
    for (const auto& r : e.value) {
      if (!out.empty()) out += ", ";
      out += r["ref"].get<std::string>() + " " + r["kind"].get<std::string>();
    }
    return out;
  }
  // "allowance instructed balance certified adjustment check instructions" of every row.
  std::vector<std::string> figures(const std::string& cutoff) {
    auto e = list(cutoff);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    std::vector<std::string> out;
    for (const auto& r : e.value) {
      // The flag is written as a word, so a row reads like "1000.00 800.00 200.00 250.00 -750.00
      // ok 1".
      out.push_back(r["allowance"].get<std::string>() + " " + r["instructed"].get<std::string>() + " " +
                    r["balance"].get<std::string>() + " " + r["certified"].get<std::string>() + " " +
                    r["adjustment"].get<std::string>() + " " + (r["check"].get<bool>() ? "check" : "ok") + " " +
                    std::to_string(r["instructions"].get<int32_t>()));
    }
    return out;
  }
};

TEST_F(SumStatementTest, SumsAreFoundByBasisBillKindAndThePatterns) {
  const int32_t plain = add_named_bill("General", "measured", std::nullopt, 0);
  const int32_t ps_kind = add_named_bill("Allowances", "ps", std::nullopt, 1);
  // The bill's kind is measured, so it is the separate "ps" argument that makes its items sums. C1
  // has an empty basis of its own, which does not override the bill.
  const int32_t ps_pay = add_named_bill("Paid as sums", "measured", "ps", 2);
  const int32_t by_name = add_named_bill("Provisional Sums", "measured", std::nullopt, 3);
  const int32_t deleted = add_named_bill("Old PS", "ps", std::nullopt, 4);
  exec("UPDATE bills SET deleted_at = '2026-01-01T00:00:00Z' WHERE name = 'Old PS'");
  struct Case {
    int32_t bill;
    const char* ref;
    const char* description;
    std::optional<std::string> basis{};
    bool summary = false;
  };
  // PS must stand as a word of its own: "PS-01" and "P.S." count, while "PSA", "PS1" and the "ps"
  // inside "Maps" do not. Letter case does not matter. "provisional  sum" with two spaces is not
  // found, yet "prime cost" is found with no space or with three. A12 names a sum but is a summary
  // row, so it is left out.
  const std::vector<Case> cases = {
      {plain, "A1", "P.S. landscaping"},
      {plain, "A2", "PS-01"},
      {plain, "A3", "provisional SUM"},
      {plain, "A4", "PSA"},
      {plain, "A5", "PS1"},
      {plain, "A6", "provisional  sum"},
      {plain, "A7", "PrimeCost"},
      {plain, "A8", "prime   cost"},
      {plain, "A9", "P.C. sum"},
      {plain, "A10", "pc sums"},
      {plain, "A11", "Excavation", "ps"},
      {plain, "A12", "Provisional sum for testing", std::nullopt, true},
      {plain, "A13", "Maps and plans"},
      {ps_kind, "B1", "Prime cost sum for lifts"},
      {ps_kind, "B2", "Contingency"},
      {ps_pay, "C1", "Signage", ""},
      {by_name, "D1", "Fountain"},
      {deleted, "E1", "Provisional sum"},
  };
  int32_t sort = 0;
  for (const auto& c : cases) {
    // The rising sort keeps the items of a bill in table order, which is why A10 follows A9 below
    // although it would sort before A2 as text.
    add_item({.bill = c.bill,
              .ref = c.ref,
              .qty = "1",
              .rate = "100",
              .summary = c.summary,
              .basis = c.basis,
              .sort = sort++,
              .description = c.description});
  }
  // B1 is pc although its bill is of kind ps, because its description says prime cost; B2 names no
  // kind and takes ps. E1 is missing because its bill is deleted.
  EXPECT_EQ(kinds(), "A1 ps, A2 ps, A3 ps, A7 pc, A8 pc, A9 pc, A10 pc, A11 ps, B1 pc, B2 ps, C1 ps, D1 ps");
}

// A description that names both kinds counts as ps, even in a prime cost bill. Where neither the
// description nor the bill name settles on one kind, the result is ps as well, as for "Lifts" in
// the bill named for both.
TEST_F(SumStatementTest, TheDescriptionDecidesTheKindBeforeTheBillName) {
  struct Case {
    const char* bill;
    const char* description;
    const char* kind;
  };
  // A bill named for both kinds says nothing of an item's; one named for a
  // single kind decides only for descriptions that name neither.
  const std::vector<Case> cases = {
      {"Provisional and Prime Cost Sums", "Lifts", "ps"},
      {"Provisional and Prime Cost Sums", "Prime cost sum for lifts", "pc"},
      {"Provisional and Prime Cost Sums", "Provisional sum for testing", "ps"},
      {"Prime cost sums", "Lifts", "pc"},
      {"Prime cost sums", "Provisional sum for signage", "ps"},
      {"Prime cost sums", "PC sum and provisional sum for works", "ps"},
      {"Provisional sums", "Lifts", "ps"},
      {"Provisional sums", "Prime cost sum for lifts", "pc"},
  };
  int32_t sort = 0;
  std::string want;
  for (const auto& c : cases) {
    const std::string ref = "S" + std::to_string(sort + 1);
    // The bill is an ordinary measured one without a basis, so only the texts can decide. Giving
    // each case its own bill at position sort keeps the statement in table order.
    add_item({.bill = add_named_bill(c.bill, "measured", std::nullopt, sort),
              .ref = ref,
              .qty = "1",
              .rate = "100",
              .sort = sort,
              .description = c.description});
    want += (want.empty() ? "" : ", ") + ref + " " + c.kind;
    ++sort;
  }
  EXPECT_EQ(kinds(), want);
}

// Instructions and periods dated on the cut-off day itself count. Instructed amounts add up, but
// the certified figure comes from a single period: the certified or paid one with the highest
// number among those that have ended. Balance is allowance less instructed, and adjustment is
// certified less allowance.
TEST_F(SumStatementTest, EveryFigureFollowsTheCutOff) {
  const int32_t bill = add_named_bill("Provisional sums");
  const int32_t a = add_item({.bill = bill, .ref = "PS1", .qty = "1", .rate = "1000", .sort = 0});
  const int32_t b = add_item({.bill = bill, .ref = "PS2", .qty = "2", .rate = "500", .sort = 1});
  add_instruction(a, "I1", "2026-01-10", "800");
  add_instruction(a, "I2", "2026-02-10", "400");
  // Dated before the first cut-off tested, so it would show up in the first row of figures if
  // deleted instructions counted.
  add_instruction(a, "I3", "2026-01-05", "999", /*deleted=*/true);
  add_instruction(b, "I4", "2026-01-10", "800");
  // Application 2 ends before application 1 yet is the reference once both count.
  const int32_t p1 = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  const int32_t p2 = add_period({.no = 2, .cutoff = "2026-01-20", .status = "paid"});
  // Has the highest number but is only submitted, so its full quantity for PS1 must not appear as
  // 1000.00.
  const int32_t p3 = add_period({.no = 3, .cutoff = "2026-01-25", .status = "submitted"});
  set_qty(p1, a, "1", "0.5");
  set_qty(p2, a, "1", "0.25");
  set_qty(p2, b, "2", "0.9");
  set_qty(p3, a, "1", "1");
  struct Case {
    const char* cutoff;
    std::vector<std::string> rows;
  };
  // On 2026-01-20 application 2 counts: 0.25 of 1000 is 250.00 for PS1, and 0.9 at 500 is 450.00
  // for PS2. By 2026-02-10 application 1 has ended too, but PS1 stays at 250.00, not 500.00. Its
  // instructions then reach 800 + 400 = 1200, past the allowance of 1000, which raises the flag.
  // The spaces around that last date are accepted.
  const std::vector<Case> cases = {
      {"2026-01-09", {"1000.00 0.00 1000.00 0.00 -1000.00 ok 0", "1000.00 0.00 1000.00 0.00 -1000.00 ok 0"}},
      {"2026-01-10", {"1000.00 800.00 200.00 0.00 -1000.00 ok 1", "1000.00 800.00 200.00 0.00 -1000.00 ok 1"}},
      {"2026-01-20", {"1000.00 800.00 200.00 250.00 -750.00 ok 1", "1000.00 800.00 200.00 450.00 -550.00 ok 1"}},
      {" 2026-02-10 ", {"1000.00 1200.00 -200.00 250.00 -750.00 check 2", "1000.00 800.00 200.00 450.00 -550.00 ok 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(figures(c.cutoff), c.rows) << c.cutoff;

  // Certified beyond what was instructed is flagged as well.
  exec("UPDATE period_quantities SET appr_qty_s = 18000 WHERE boq_item_id = " + std::to_string(b));
  // The stored 18000 is a quantity of 1.8, and 1.8 at 500 is 900.00 against 800.00 instructed. The
  // balance is still positive, so the flag comes from the certificate alone.
  EXPECT_EQ(figures("2026-01-20")[1], "1000.00 800.00 200.00 900.00 -100.00 check 1");
  // Allowance, instructions and certificate all equal: nothing to flag.
  add_instruction(b, "I5", "2026-01-11", "200");
  exec("UPDATE period_quantities SET appr_qty_s = 20000 WHERE boq_item_id = " + std::to_string(b));
  EXPECT_EQ(figures("2026-01-20")[1], "1000.00 1000.00 0.00 1000.00 0.00 ok 2");
}

// One times 0.125 gives 0.13 and minus one gives -0.13. P1 is flagged because 0.13 is certified
// with nothing instructed; P2 because nothing instructed is still more than an allowance of -0.13.
// P3 has zeros throughout and is not flagged.
TEST_F(SumStatementTest, AmountsRoundHalfAwayFromZero) {
  const int32_t bill = add_named_bill("Provisional sums");
  const int32_t up = add_item({.bill = bill, .ref = "P1", .qty = "1", .rate = "0.125", .sort = 0});
  add_item({.bill = bill, .ref = "P2", .qty = "-1", .rate = "0.125", .sort = 1});
  add_item({.bill = bill, .ref = "P3", .qty = "0", .rate = "0.125", .sort = 2});
  set_qty(add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"}), up, "1", "1");
  EXPECT_EQ(figures("2026-01-31"),
            (std::vector<std::string>{"0.13 0.00 0.13 0.13 0.00 check 0", "-0.13 0.00 -0.13 0.00 0.13 check 0",
                                      "0.00 0.00 0.00 0.00 0.00 ok 0"}));
}

TEST_F(SumStatementTest, RowsCarryTheItemAndBillInKeyOrder) {
  const int32_t bill = add_named_bill("Prime cost sums");
  const int32_t item = add_item({.bill = bill, .ref = "PC1", .qty = "1", .rate = "50", .description = "Lifts"});
  auto e = list("2026-01-31");
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  // Comparing the whole dump fixes the order of the keys as well as the values. "Lifts" names no
  // kind, so pc comes from the bill. An adjustment of -50.00 does not raise the flag by itself.
  EXPECT_EQ(
      e.value.dump(),
      "[{\"itemId\":" + std::to_string(item) +
          ",\"ref\":\"PC1\",\"description\":\"Lifts\",\"bill\":\"Prime cost sums\",\"kind\":"
          "\"pc\",\"allowance\":\"50.00\",\"instructed\":\"0.00\",\"balance\":\"50.00\","
          "\"certified\":\"0.00\",\"adjustment\":\"-50.00\",\"check\":false,\"instructions\":0,\"deleted\":false}]");
}

TEST_F(SumStatementTest, BlankCutOffIsTodayAndOthersMustBeDates) {
  const int32_t bill = add_named_bill("Provisional sums");
  const int32_t item = add_item({.bill = bill, .ref = "PS1", .qty = "1", .rate = "100"});
  add_instruction(item, "I1", "2026-03-05", "10");
  add_instruction(item, "I2", "2026-03-06", "20");
  // The clock sits between the two instructions: I1 falls on today and counts, I2 is a day later
  // and does not.
  set_today(2026, 3, 5);
  for (const char* blank : {"", "   "}) EXPECT_EQ(figures(blank)[0], "100.00 10.00 90.00 0.00 -100.00 ok 1");
  // Built by hand because list always sends the cutoff key, and a request without it must work
  // too.
  for (const JsonIn& args : {JsonIn{{"projectId", project}}, JsonIn{{"projectId", project}, {"cutoff", nullptr}}}) {
    auto e = call("list_sums", args);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value[0]["instructions"], 1);
  }
  for (const char* bad : {"2024-13-01", "05/03/2026", "tomorrow"}) {
    auto e = list(bad);
    EXPECT_EQ(kind_of(e), "invalid") << bad;
    EXPECT_EQ(message_of(e), "Cut-off must be a date (YYYY-MM-DD).") << bad;
  }
}

TEST_F(SumStatementTest, RefusalsComeInOrder) {
  // The bill is a sum bill but holds no items, so the statement is an empty array.
  add_named_bill("Provisional sums");
  // No project without sums is an error.
  auto empty = list("2026-01-31");
  ASSERT_TRUE(is_ok(empty));
  EXPECT_EQ(empty.value.dump(), "[]");
  // A bad cut-off is reported before the missing contract.
  exec("DELETE FROM contracts");
  // 30 February has the right form but is no real day, so the calendar is checked and not just the
  // pattern.
  EXPECT_EQ(message_of(list("2026-02-30")), "Cut-off must be a date (YYYY-MM-DD).");
  auto no_contract = list("2026-01-31");
  EXPECT_EQ(kind_of(no_contract), "notFound");
  EXPECT_EQ(message_of(no_contract), "Not found.");
  // Access comes first of all.
  sign_in_member("outsider", {"payment"}, "full", false);
  // The cut-off is bad and the contract is still gone, yet the reply speaks of membership: neither
  // is looked at first.
  EXPECT_EQ(message_of(list("bad")), "You are not a member of this project.");
  sign_in_member("subcon", {"subcon"});
  EXPECT_EQ(message_of(list("bad")), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
