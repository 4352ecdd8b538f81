// The time distribution through the commands: the grid and its per-month
// rounding, the three edits with their refusals, the target's accepted forms,
// and curves drawn from the schedule.
#include <gtest/gtest.h>

#include "support/distribution_fixture.h"

namespace corvane {
namespace {

using testing::is_ok;
using testing::kind_of;
using testing::message_of;

// Runs the distribution commands against a project with two bills and checks both the returned
// grid and the stored rows. Tests write a spread by typed percentages, by a curve shape or from an
// imported schedule, then read it back through the view or by SQL. Edits carry the project
// version, so many tests note it first and then check that accepted edits raise it and refused
// ones leave it alone. A derived fixture adds a third bill for the schedule curves.
class DistributionTest : public testing::DistributionFixture {
 protected:
  void SetUp() override {
    DistributionFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the seeding would go on with a half-built project.
    if (HasFatalFailure()) return;
    bill1 = add_bill("1", 1);
    bill2 = add_bill("2", 2);
    add_item({.bill = bill1, .ref = "1.1", .qty = "1", .rate = "500"});
    add_item({.bill = bill2, .ref = "2.1", .qty = "1", .rate = "706.25"});
    item22 = add_item({.bill = bill2, .ref = "2.2", .qty = "2", .rate = "50"});
  }
  std::vector<std::string> pct_of(size_t row) {
    std::vector<std::string> out;
    for (const auto& p : dist()["rows"][row]["pct"]) out.push_back(p.get<std::string>());
    return out;
  }
  // Ids filled in by SetUp. Bill 1 is worth 500.00 and bill 2 806.25, of which item22 is 2 × 50 =
  // 100.00.
  int32_t bill1 = 0, bill2 = 0, item22 = 0;
};

TEST_F(DistributionTest, AProjectWithoutRowsListsEveryBillWithItsAmount) {
  // A bill with no spread has a total of 0 and still counts as ok; the flag turns false once a
  // spread exists that does not come out right. Bill 2 shows its full 806.25 here because no item
  // has a row of its own yet.
  EXPECT_EQ(
      dist().dump(),
      R"({"months":[],"rows":[{"billId":)" + std::to_string(bill1) +
          R"(,"itemId":null,"label":"1 Bill 1","amount":"500.00","pct":[],"total":"0","source":null,"ok":true,"deleted":false},)"
          R"({"billId":)" +
          std::to_string(bill2) +
          R"(,"itemId":null,"label":"2 Bill 2","amount":"806.25","pct":[],"total":"0","source":null,"ok":true,"deleted":false}],)"
          R"("planned":[],"plannedCum":[],"total":"0.00","cutFrom":null,"cutAmount":null})");
}

// An activity dated decades out leaves part of a bill past the 600 months a
// view shows: the row is not right, and both views say what they leave out.
TEST_F(DistributionTest, ASpreadPastSixHundredMonthsIsNamed) {
  ASSERT_TRUE(is_ok(set(bill_target(bill1), JsonIn::parse(R"([["2024-01","93"],["2074-01","7"]])"))));
  ASSERT_TRUE(is_ok(set(bill_target(bill2), JsonIn::parse(R"([["2024-02","100"]])"))));
  const Json d = dist();
  // The columns start at the earliest month with a row, so 600 of them from 2024-01 end fifty
  // years on, at 2073-12.
  ASSERT_EQ(d["months"].size(), 600u);
  EXPECT_EQ(d["months"].back(), "2073-12");
  EXPECT_EQ(d["total"], "1271.25");  // 465.00 + 806.25: the 35.00 of 2074-01 is in no column
  EXPECT_EQ(d["cutFrom"], "2074-01");
  EXPECT_EQ(d["cutAmount"], "35.00");
  // The row total still counts the 7 % beyond the last column, so it reads 100 and the ok flag is
  // what shows that the row is not right.
  EXPECT_EQ(d["rows"][0]["total"], "100");
  EXPECT_EQ(d["rows"][0]["ok"], false);
  EXPECT_EQ(d["rows"][1]["ok"], true);

  auto cf = call("get_cash_flow", {{"projectId", project}});
  ASSERT_TRUE(is_ok(cf)) << message_of(cf);
  EXPECT_EQ(cf.value["rows"].size(), 600u);
  EXPECT_EQ(cf.value["totalGross"], "1271.25");
  EXPECT_EQ(cf.value["cutFrom"], "2074-01");
  EXPECT_EQ(cf.value["cutAmount"], "35.00");

  // Within 600 months nothing is cut.
  ASSERT_TRUE(is_ok(set(bill_target(bill1), JsonIn::parse(R"([["2024-01","93"],["2024-06","7"]])"))));
  // The new list replaced the old one whole, so the 2074-01 row is gone and the grid shrinks to
  // the months in use.
  EXPECT_TRUE(dist()["cutFrom"].is_null());
  EXPECT_EQ(dist()["rows"][0]["ok"], true);
}

TEST_F(DistributionTest, TheViewRoundsEachMonthOnceAndItemsLeaveTheirBill) {
  const int32_t v = version();
  ASSERT_TRUE(is_ok(set(bill_target(bill1), JsonIn::parse(R"([["2024-01","33.3333"],["2024-02","33.3334"],
                                                               ["2024-04","33.3333"]])"))));
  ASSERT_TRUE(is_ok(shape(bill_target(bill2), "linear", "2024-02", "2024-03")));
  // Typed without the leading zero: stored as April, so it lands in April's column.
  auto r = set(item_target(item22), JsonIn::parse(R"([["2024-4","30"],["2024-05"," "]])"));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_TRUE(r.value.is_null());
  // One step for each of the three edits above.
  EXPECT_EQ(version(), v + 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'time_distribution'"), 0);
  // Percentages are stored as whole numbers at 10,000 to the percent, so 30 becomes 300000. The
  // blank May entry writes no row, and May gets no column below either.
  EXPECT_EQ(rows_of("item_id", item22), "2024-04 300000 manual");

  Json d = dist();
  EXPECT_EQ(d["months"].dump(), R"(["2024-01","2024-02","2024-03","2024-04"])");
  // 500 × 33.3333 % = 166.6665 → 166.67; 706.25 × 50 % = 353.125 → 353.13; February
  // adds 166.667 and 353.125 before rounding.
  EXPECT_EQ(d["planned"].dump(), R"(["166.67","519.79","353.13","196.67"])");
  // The cumulative line adds the rounded months, 166.67 + 519.79 = 686.46, so it agrees with the
  // figures on display. It ends at 1236.26, a cent above the 1236.25 that the unrounded amounts
  // give.
  EXPECT_EQ(d["plannedCum"].dump(), R"(["166.67","686.46","1039.59","1236.26"])");
  EXPECT_EQ(d["total"], "1236.26");
  ASSERT_EQ(d["rows"].size(), 3u);
  EXPECT_EQ(
      d["rows"][0].dump(),
      R"({"billId":)" + std::to_string(bill1) +
          R"(,"itemId":null,"label":"1 Bill 1","amount":"500.00",)"
          R"("pct":["33.3333","33.3334","","33.3333"],"total":"100","source":"manual","ok":true,"deleted":false})");
  // Item 2.2 now has its own spread, so its 100.00 is taken out of the bill's 806.25 and is not
  // planned twice.
  EXPECT_EQ(d["rows"][1]["amount"], "706.25");
  EXPECT_EQ(d["rows"][1]["pct"].dump(), R"(["","50","50",""])");
  EXPECT_EQ(d["rows"][1]["source"], "shape");
  // The item is spread to 30 % and not to 100, which makes the row not ok, but its 30.00 still
  // counts in April's planned value.
  EXPECT_EQ(d["rows"][2].dump(), R"({"billId":null,"itemId":)" + std::to_string(item22) +
                                     R"(,"label":"2.2 Item 2.2","amount":"100.00","pct":["","","","30"],)"
                                     R"("total":"30","source":"manual","ok":false,"deleted":false})");

  // A key stored before keys were kept canonical still reads as its month.
  exec("UPDATE time_distribution SET month = '2024-4' WHERE item_id IS NOT NULL");
  EXPECT_EQ(dist()["rows"][2]["pct"].dump(), R"(["","","","30"])");
}

TEST_F(DistributionTest, ShapesSpreadExactlyOneHundred) {
  // The shares are differences of a rounded running total, which is why they add up to exactly
  // 100. For "s" over three months the total runs 25.9259, 74.0741, 100, so the middle month is
  // 48.1482; rounded by itself it would be 48.1481 and the row would end at 99.9999.
  const struct {
    const char* shape;
    const char* to;
    const char* pct;
  } cases[] = {
      {"linear", "2025-02", R"(["50","50"])"},
      {"linear", "2025-03", R"(["33.3333","33.3334","33.3333"])"},
      {"linear", "2025-04", R"(["25","25","25","25"])"},
      {"front", "2025-02", R"(["75","25"])"},
      {"front", "2025-03", R"(["55.5556","33.3333","11.1111"])"},
      {"front", "2025-04", R"(["43.75","31.25","18.75","6.25"])"},
      {"back", "2025-02", R"(["25","75"])"},
      {"back", "2025-03", R"(["11.1111","33.3333","55.5556"])"},
      {"back", "2025-04", R"(["6.25","18.75","31.25","43.75"])"},
      {"s", "2025-02", R"(["50","50"])"},
      {"s", "2025-03", R"(["25.9259","48.1482","25.9259"])"},
      {"s", "2025-04", R"(["15.625","34.375","34.375","15.625"])"},
      {"s", "2025-01", R"(["100"])"},
  };
  // All cases write to the same bill, and each one replaces the rows of the case before it.
  for (const auto& c : cases) {
    ASSERT_TRUE(is_ok(shape(bill_target(bill1), c.shape, "2025-01", c.to))) << c.shape;
    Json d = dist();
    EXPECT_EQ(d["rows"][0]["pct"].dump(), c.pct) << c.shape << " to " << c.to;
    EXPECT_EQ(d["rows"][0]["total"], "100") << c.shape << " to " << c.to;
  }
  // A shape typed without the leading zero spreads over the months meant.
  ASSERT_TRUE(is_ok(shape(bill_target(bill1), "linear", "2024-3", "2024-04")));
  EXPECT_EQ(rows_of("bill_id", bill1), "2024-03 500000 shape, 2024-04 500000 shape");
  // First and last are the same month in two spellings, so the whole 100 % falls on one row.
  ASSERT_TRUE(is_ok(shape(bill_target(bill1), "linear", "2024-03", "2024-3")));
  EXPECT_EQ(rows_of("bill_id", bill1), "2024-03 1000000 shape");
  // The longest range: 600 months, every one with a row.
  ASSERT_TRUE(is_ok(shape(bill_target(bill1), "back", "2000-01", "2100-12")));
  // The range asked for is 1,212 months. The rows stop after 600, at 2049-12, and the curve is
  // drawn over those 600, so it still closes at 100 %.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_distribution WHERE bill_id = ?1", bill1), 600);
  // The "back" curve follows the square of the elapsed share: 1/360,000 of 1,000,000 is 2.8 and
  // rounds to 3, then 4/360,000 is 11.1, which leaves 8 for the second month.
  EXPECT_EQ(rows_of("bill_id", bill1).substr(0, 28), "2000-01 3 shape, 2000-02 8 s");
  // The last month gets what the first 599 leave: 1,000,000 less 996,669 is 3,331.
  EXPECT_EQ(scalar("SELECT pct_s FROM time_distribution WHERE month = '2049-12'"), "3331");
}

TEST_F(DistributionTest, RefusalsComeInOrderAndKeepRowsAndVersion) {
  ASSERT_TRUE(is_ok(set(bill_target(bill1), JsonIn::parse(R"([["2024-01","60"],["2024-02","40"]])"))));
  const int32_t other = create_project("P-2");
  // A bill that exists in another project must read as not found in this one.
  const int32_t foreign = add_bill({.no = "9", .project = other});
  const int32_t deleted = add_bill("3");
  exec("UPDATE bills SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE id = " + std::to_string(deleted));
  // A summary row is a heading in the BoQ, and a spread cannot be put on it.
  const int32_t heading = add_item({.bill = bill1, .ref = "H", .summary = true});
  // Taken after all the seeding, so that v - 1 in the table is a stale version and v a current
  // one.
  const int32_t v = version();
  const std::string before = rows_of("bill_id", bill1);
  // Naming both a bill and an item is refused in the same way as naming neither.
  const JsonIn both = {{"billId", bill1}, {"itemId", item22}};

  // The commands run while this table is built, from top to bottom, and the loop below compares
  // the saved answers. Many entries hold several faults at once and expect the message of the
  // check that comes first: with v - 1, a bad target, shape, month or range is still named before
  // the stale version. A new entry must be a refusal too, or the version and row checks after the
  // loop fail.
  const struct {
    Envelope got;
    const char* message;
  } cases[] = {
      {set(both, JsonIn::parse(R"([["bad","x"]])"), v - 1), "Choose a bill or an item."},
      {shape(JsonIn::object(), "zig", "x", "y", v - 1), "Choose a bill or an item."},
      {clear(bill_target(foreign), v - 1), "Bill not found."},
      {clear(bill_target(deleted)), "Bill not found."},
      {clear(item_target(heading)), "BOQ item not found."},
      {shape(bill_target(bill1), "S", "x", "y", v - 1), "Choose a curve shape."},
      {shape(bill_target(bill1), "s", "2024-13", "y", v - 1), "\"2024-13\" is not a month (YYYY-MM)."},
      {shape(bill_target(bill1), "s", "2024-05", "2024/06", v - 1), "\"2024/06\" is not a month (YYYY-MM)."},
      {shape(bill_target(bill1), "s", "2024-05", "2024-04", v - 1), "The last month is before the first month."},
      {shape(bill_target(bill1), "s", "2024-05", "2024-4", v - 1), "The last month is before the first month."},
      {shape(bill_target(bill1), "s", "2024-3", "2024-05", v - 1), "Someone saved a newer copy of this project."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-01","abc"],["x","1"]])")), "Percentage must be a number."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-01","50"],["2024-03-15",""]])")),
       "\"2024-03-15\" is not a month (YYYY-MM)."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-01","100.00001"]])")),
       "A monthly percentage is between 0 and 100."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-01","-0.5"]])")), "A monthly percentage is between 0 and 100."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-01","10"]])"), v - 1),
       "Someone saved a newer copy of this project."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-03","10"],["2024-03","20"]])")),
       "This value is already in use."},
      {set(bill_target(bill1), JsonIn::parse(R"([["2024-3","10"],["2024-03","20"]])")),
       "This value is already in use."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.got), c.message);
  // The index points at the bill of the other project, so an entry added above it in the table
  // shifts this check.
  EXPECT_EQ(kind_of(cases[2].got), "notFound");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(rows_of("bill_id", bill1), before);

  // Zero or blank repeats write nothing and do not clash; the totals are free.
  ASSERT_TRUE(
      is_ok(set(bill_target(bill1),
                JsonIn::parse(R"([["2024-03","12.34565"],["2024-03","0"],["2024-03",""],["2024-04","100"]])"))));
  // 12.34565 is 123456.5 in stored units and rounds up to 123457. The two months come to more than
  // 100 %, which is accepted when saving.
  EXPECT_EQ(rows_of("bill_id", bill1), "2024-03 123457 manual, 2024-04 1000000 manual");
  // An empty list is a valid spread and removes the rows the bill had.
  ASSERT_TRUE(is_ok(set(bill_target(bill1), JsonIn::array())));
  EXPECT_EQ(rows_of("bill_id", bill1), "");
  // Clearing what is already clear changes nothing.
  ASSERT_TRUE(is_ok(clear(bill_target(bill1))));
  // The two accepted sets account for both steps; the clear that found nothing adds none.
  EXPECT_EQ(version(), v + 2);
}

TEST_F(DistributionTest, AccessIsCheckedFirst) {
  const int32_t payment_qs = create_user("pay", {"payment"});
  // This user is a member whose role lacks the module, while the outsider has a role but no
  // membership. That way the two refusals are told apart.
  add_member(project, payment_qs);
  create_user("outsider", {"commercial"});
  sign_in("pay");
  EXPECT_EQ(message_of(call("get_distribution", {{"projectId", project}})), "You do not have permission to do this.");
  // An empty target and version 0 would both be refused on their own, so the message shows that
  // access is decided before either is looked at.
  EXPECT_EQ(message_of(clear(JsonIn::object(), 0)), "You do not have permission to do this.");
  sign_in("outsider");
  EXPECT_EQ(message_of(call("get_distribution", {{"projectId", project}})), "You are not a member of this project.");
  EXPECT_EQ(message_of(shape(JsonIn::object(), "zig", "x", "y", 0)), "You are not a member of this project.");
  EXPECT_EQ(message_of(curves(0)), "You are not a member of this project.");
}

TEST_F(DistributionTest, TargetsAreReadAsObjectsOrPairs) {
  const std::string b = std::to_string(bill1);
  const std::string i = std::to_string(item22);
  const std::string prefix = "rejected: invalid args `target` for command `clear_distribution`: ";
  // As an object the target may leave out a key or carry unknown ones, but key names are
  // case-sensitive, so "BillId" counts as no bill. As an array it needs exactly two places, with
  // null for the unused one. 3000000000 is a whole number but lies above the 32-bit maximum of
  // 2147483647.
  const struct {
    std::string target;
    std::string message;  // empty: accepted
  } cases[] = {
      {R"({"billId":)" + b + "}", ""},
      {R"({"billId":)" + b + R"(,"itemId":null,"note":1})", ""},
      {"[null," + i + "]", ""},
      {R"({"BillId":)" + b + "}", "Choose a bill or an item."},
      {"{}", "Choose a bill or an item."},
      {"[null,null]", "Choose a bill or an item."},
      {"[" + b + "]", prefix + "invalid length 1, expected struct DistTarget with 2 elements"},
      {R"(["x"])", prefix + "invalid type: string \"x\", expected i32"},
      {"[]", prefix + "invalid length 0, expected struct DistTarget with 2 elements"},
      {"[" + b + ",null,1]", prefix + "invalid length 3, expected fewer elements"},
      {R"({"billId":12.5})", prefix + "invalid type: floating point `12.5`, expected i32"},
      {R"({"billId":"12"})", prefix + "invalid type: string \"12\", expected i32"},
      {R"({"billId":3000000000})", prefix + "invalid value: integer `3000000000`, expected i32"},
      {R"("12")", prefix + "invalid type: string \"12\", expected struct DistTarget"},
      {"12", prefix + "invalid type: integer `12`, expected struct DistTarget"},
      {"null", prefix + "invalid type: null, expected struct DistTarget"},
  };
  // No spread is stored in this test, so the accepted targets have nothing to clear and the cases
  // do not affect one another.
  for (const auto& c : cases) {
    auto r = clear(JsonIn::parse(c.target));
    EXPECT_EQ(is_ok(r) ? "" : message_of(r), c.message) << c.target;
  }
  const int32_t v = version();
  EXPECT_EQ(message_of(call("clear_distribution", {{"projectId", project}, {"version", v}})),
            "rejected: invalid args `target` for command `clear_distribution`: command clear_distribution missing "
            "required key "
            "target");
  // The target is malformed here as well, but projectId is the argument named, so it is read
  // first.
  EXPECT_EQ(
      message_of(
          call("set_distribution", {{"projectId", "1"}, {"version", v}, {"target", "x"}, {"pct", JsonIn::array()}})),
      "rejected: invalid args `projectId` for command `set_distribution`: invalid type: string \"1\", expected i32");
  EXPECT_EQ(
      message_of(set(bill_target(bill1), "50")),
      "rejected: invalid args `pct` for command `set_distribution`: invalid type: string \"50\", expected a sequence");
  EXPECT_EQ(
      message_of(set(bill_target(bill1), JsonIn::parse(R"([["2024-01"]])"))),
      "rejected: invalid args `pct` for command `set_distribution`: invalid length 1, expected a tuple of size 2");
  // Percentages travel as text; a JSON number is refused even when its value would fit.
  EXPECT_EQ(
      message_of(set(bill_target(bill1), JsonIn::parse(R"([["2024-01",50]])"))),
      "rejected: invalid args `pct` for command `set_distribution`: invalid type: integer `50`, expected a string");
  // Arguments that cannot be read stop the command before it changes the project.
  EXPECT_EQ(version(), v);
}

// Adds a third bill on top of the two inherited ones, so that two bills can share one schedule
// node while another has a node without cost.
class CurvesTest : public DistributionTest {
 protected:
  void SetUp() override {
    DistributionTest::SetUp();
    if (HasFatalFailure()) return;
    bill3 = add_bill("3", 3);
    add_item({.bill = bill3, .ref = "3.1", .qty = "1", .rate = "10"});
  }
  int32_t bill3 = 0;
};

TEST_F(CurvesTest, BillsTakeTheBaselineCostLoading) {
  EXPECT_EQ(message_of(curves()), "Import a schedule (XER file) first.");
  const int32_t base = add_schedule(1, true);
  EXPECT_EQ(message_of(curves()), "Map the schedule to bills first (Schedule import \xE2\x86\x92 mapping).");
  // A mapping that is present but empty gets the same refusal as no mapping.
  set_mapping("{}");
  EXPECT_EQ(message_of(curves()), "Map the schedule to bills first (Schedule import \xE2\x86\x92 mapping).");

  add_wbs(base, "W");
  // W1 lies under W, so a bill mapped to W also takes the cost of the activities in W1.
  add_wbs(base, "W1", "W");
  add_wbs(base, "E");
  // Together with A2 below, node W carries 100 in January, 200 in February, 0 in March and 100 in
  // April. Of the total of 400 that is 25, 50, 0 and 25 %, and the zero month gets no row.
  add_activity(base, "A1", "W1", {{"2025-01", "100.00"}, {"2025-02", "150.00"}, {"2025-04", "100.00"}});
  add_activity(base, "A2", "W", {{"2025-02", "50.00"}, {"2025-03", "0.00"}});
  add_activity(base, "A3", "E");
  // A newer version that is not the baseline is not used.
  const int32_t newer = add_schedule(2);
  add_wbs(newer, "W");
  add_activity(newer, "A1", "W", {{"2026-01", "1.00"}});

  // Rows that exist before the run show what it replaces: bill 3 loses its 18 months of shape
  // rows, while bill 2 and the item keep their typed ones.
  ASSERT_TRUE(is_ok(set(bill_target(bill2), JsonIn::parse(R"([["2024-01","100"]])"))));
  ASSERT_TRUE(is_ok(shape(bill_target(bill3), "front", "2024-01", "2025-06")));
  ASSERT_TRUE(is_ok(set(item_target(item22), JsonIn::parse(R"([["2024-02","100"]])"))));
  // Bills 1 and 3 share a node; bill 2's node has no cost; the other two ids
  // are no live bill of this project and are skipped.
  const int32_t other = create_project("P-2");
  const int32_t foreign = add_bill({.no = "9", .project = other});
  // The mapping is JSON text with bill ids as keys and lists of node codes as values.
  set_mapping("{\"" + std::to_string(bill1) + "\":[\"W\"],\"" + std::to_string(bill2) + "\":[\"E\"],\"" +
              std::to_string(bill3) + "\":[\"W\"],\"" + std::to_string(foreign) + "\":[\"W\"],\"999999\":[\"W\"]}");
  const int32_t v = version();
  auto r = curves();
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Counts the bills that received a curve, 1 and 3, and not the five ids in the mapping.
  EXPECT_EQ(r.value, 2);
  // The whole run is one edit, however many bills it writes.
  EXPECT_EQ(version(), v + 1);
  const std::string curve = "2025-01 250000 schedule, 2025-02 500000 schedule, 2025-04 250000 schedule";
  EXPECT_EQ(rows_of("bill_id", bill1), curve);
  EXPECT_EQ(rows_of("bill_id", bill3), curve);
  EXPECT_EQ(rows_of("bill_id", bill2), "2024-01 1000000 manual");
  EXPECT_EQ(rows_of("item_id", item22), "2024-02 1000000 manual");
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_distribution WHERE bill_id = ?1", foreign), 0);
  // Unlike the typed edits, a run from the schedule leaves an audit event, which names the
  // baseline it used.
  EXPECT_EQ(scalar("SELECT action || ' ' || after FROM audit_events WHERE entity = 'time_distribution'"),
            "from_schedule {\"bills\":2,\"schedule\":" + std::to_string(base) + "}");

  // A second run gives the same rows.
  ASSERT_TRUE(is_ok(r = curves()));
  EXPECT_EQ(rows_of("bill_id", bill1), curve);
  EXPECT_EQ(version(), v + 2);
  // Two runs have passed since v was read, so it is stale by now.
  EXPECT_EQ(message_of(curves(v)), "Someone saved a newer copy of this project.");
}

}  // namespace
}  // namespace corvane
