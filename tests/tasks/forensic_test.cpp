// The comparison of two applications through forensic_compare: rows by the
// size of the value change (ties in item order), both bases, the totals, the
// labels, and the refusals in the order they are met.
#include <gtest/gtest.h>

#include "support/tasks_fixture.h"

namespace corvane::testing {
namespace {

// Compares two applications of one small bill through forensic_compare, reading rows and totals
// back as text. SetUp gives each item one situation: a rise, a fall, no change, a zero rate, or a
// quantity in the second application only. Applied and certified quantities differ for A1 alone,
// so the two bases give different orders and totals from the same data. The ids SetUp keeps are
// what the tests pass in, in either order.
class Forensic : public TasksFixture {
 protected:
  void SetUp() override {
    TasksFixture::SetUp();
    const int32_t bill = add_bill("1");
    const int32_t head = add_item({.bill = bill, .ref = "H", .summary = true, .sort = 0});
    a1 = add_item({.bill = bill, .ref = "A1", .qty = "10", .rate = "100", .parent = head, .sort = 1});
    a2 = add_item({.bill = bill, .ref = "A2", .qty = "10", .rate = "50", .sort = 2});
    // At a rate of 0 the quantity can change while the value cannot. The item is still listed,
    // after those whose value moved.
    a3 = add_item({.bill = bill, .ref = "A3", .qty = "10", .rate = "0", .sort = 3});
    a5 = add_item({.bill = bill, .ref = "A5", .qty = "10", .rate = "100", .sort = 4});
    a6 = add_item({.bill = bill, .ref = "A6", .qty = "10", .rate = "10", .sort = 5});
    first = add_period({.no = 1, .cutoff = "2025-01-31", .status = "certified"});
    second = add_period({.no = 2, .cutoff = "2025-02-28"});
    // The summary line is given a quantity in one application only, yet it shows up in neither the
    // rows nor the totals.
    set_qty(first, head, "1", "1");
    set_qty(first, a1, "2", "1.5");
    set_qty(first, a2, "2.5", "2.5");
    set_qty(first, a3, "1", "1");
    set_qty(first, a5, "4", "4");
    set_qty(second, a1, "5", "4");
    // 2.50 equals the first application's 2.5 as a number, so A2 has no row; compared as text it
    // would wrongly count as changed.
    set_qty(second, a2, "2.50", "2.50");
    set_qty(second, a3, "3", "3");
    set_qty(second, a5, "1", "1");
    // A6 has no quantity in the first application and is read there as 0, so its change is the
    // full 5 x 10 = 50.00.
    set_qty(second, a6, "5", "5");
  }
  // Without the flag the applied quantities are compared.
  Envelope compare(int32_t a, int32_t b, bool certified = false) {
    return call("forensic_compare", {{"periodA", a}, {"periodB", b}, {"certified", certified}});
  }
  Json compare_ok(int32_t a, int32_t b, bool certified = false) {
    auto r = compare(a, b, certified);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // ref qtyA qtyB qtyChange valueA valueB valueChange, a row a line.
  static std::string rows(const Json& view) {
    std::string out;
    for (const auto& r : view["rows"]) {
      // Both sides are priced at the same rate, so a change in value can only come from the
      // quantity.
      EXPECT_EQ(r["rateA"], r["rateB"]) << r.dump();
      for (const char* key : {"ref", "qtyA", "qtyB", "qtyChange", "valueA", "valueB", "valueChange"}) {
        out += r[key].get<std::string>() + (std::string(key) == "valueChange" ? "\n" : " ");
      }
    }
    return out;
  }
  static std::string totals(const Json& view) {
    return view["labelA"].get<std::string>() + " | " + view["labelB"].get<std::string>() + " | " +
           view["totalA"].get<std::string>() + " " + view["totalB"].get<std::string>() + " " +
           view["totalChange"].get<std::string>();
  }
  int32_t a1 = 0, a2 = 0, a3 = 0, a5 = 0, a6 = 0, first = 0, second = 0;
};

TEST_F(Forensic, ComparesEitherBasisLargestChangeFirst) {
  struct Case {
    const char* name;
    bool certified;
    bool swapped;
    const char* rows;
    const char* totals;
  };
  // Size counts, not sign: on the applied basis A1's 300 and A5's -300 tie, and A1 leads by item
  // order in both directions. On the certified basis A1 falls to 250 and A5 goes first. The totals
  // also take in items without a row: the first application's 725.00 is 200 + 400 + 50 x 2.5 for
  // the unchanged A2.
  const Case cases[] = {
      {"applied", false, false,
       "A1 2 5 3 200.00 500.00 300.00\n"
       "A5 4 1 -3 400.00 100.00 -300.00\n"
       "A6 0 5 5 0.00 50.00 50.00\n"
       "A3 1 3 2 0.00 0.00 0.00\n",
       "No. 1 (2025-01-31) | No. 2 (2025-02-28) | 725.00 775.00 50.00"},
      {"certified", true, false,
       "A5 4 1 -3 400.00 100.00 -300.00\n"
       "A1 1.5 4 2.5 150.00 400.00 250.00\n"
       "A6 0 5 5 0.00 50.00 50.00\n"
       "A3 1 3 2 0.00 0.00 0.00\n",
       "No. 1 (2025-01-31) | No. 2 (2025-02-28) | 675.00 675.00 0.00"},
      {"B before A", false, true,
       "A1 5 2 -3 500.00 200.00 -300.00\n"
       "A5 1 4 3 100.00 400.00 300.00\n"
       "A6 5 0 -5 50.00 0.00 -50.00\n"
       "A3 3 1 -2 0.00 0.00 0.00\n",
       "No. 2 (2025-02-28) | No. 1 (2025-01-31) | 775.00 725.00 -50.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of the arguments decides which side is A, not the application number; swapped, the
    // labels, signs and totals change sides.
    const Json view = c.swapped ? compare_ok(second, first, c.certified) : compare_ok(first, second, c.certified);
    EXPECT_EQ(rows(view), c.rows);
    EXPECT_EQ(totals(view), c.totals);
  }
}

TEST_F(Forensic, TheSameApplicationHasNoRows) {
  const Json view = compare_ok(second, second);
  EXPECT_EQ(view["rows"], Json::array());
  // The totals are still worked out in full with no row to show.
  EXPECT_EQ(totals(view), "No. 2 (2025-02-28) | No. 2 (2025-02-28) | 775.00 775.00 0.00");
  // The raw string needs the x delimiter, because the text itself contains a bracket followed by a
  // quote, which would end a plain R"( literal.
  EXPECT_EQ(view.dump().substr(0, 30), R"x({"labelA":"No. 2 (2025-02-28)")x");
}

TEST_F(Forensic, RefusalsInTheOrderTheyAreMet) {
  const int32_t other = create_project("V-2");
  // Written by SQL so that the row belongs to the other project.
  const int32_t elsewhere = insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
      "VALUES ('01FORENSICOTHER0000000000A', ?1, 1, '2025-01-31', 'draft', 'x', 'x')",
      other);
  EXPECT_EQ(message_of(compare(first, elsewhere)), "Compare two applications of the same project.");
  EXPECT_EQ(message_of(compare(first, 9999)), "Payment application not found.");
  // Both applications are looked up before their projects are compared, so a missing one is
  // reported first.
  EXPECT_EQ(message_of(compare(9999, elsewhere)), "Payment application not found.");

  // A payment QS of this project only: the other project's application is
  // refused before the projects are compared, and this one's comparison by
  // the health check's access.
  const int32_t qs = create_user("qs", {"payment"});
  add_member(project, qs);
  sign_in("qs");
  // The refusal is about the second application: the first one, in this user's own project, has
  // already been let through.
  EXPECT_EQ(message_of(compare(first, elsewhere)), "You are not a member of this project.");
  auto r = compare(first, second);
  EXPECT_EQ(kind_of(r), "forbidden");
  EXPECT_EQ(message_of(r), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
