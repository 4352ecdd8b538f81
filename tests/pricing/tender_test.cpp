// The tender estimate and its markups through the dispatcher: the worked
// examples, the percentage input rule, bill overrides and their clearing,
// the order of the checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/pricing_fixture.h"

namespace corvane::testing {
namespace {

// Prices bills with known direct costs, saves percentages for the project and for single bills,
// and reads the estimate back as text. Overheads are taken on the direct cost, risk on direct plus
// overheads, and profit on the sum of those three, so a change in an early percentage runs through
// the rest of the row. The figures() helper joins seven values of a row, which lets one comparison
// cover the whole chain. The remaining tests cover how percentages are read and stored, and which
// refusal wins.
class TenderTest : public PricingFixture {};

// direct|overheads|risk|profit|total|marginPct|factor
std::string figures(const Json& row) {
  std::string out;
  for (const char* key : {"direct", "overheads", "risk", "profit", "total", "marginPct", "factor"}) {
    if (!out.empty()) out += "|";
    out += row[key].get<std::string>();
  }
  return out;
}

TEST_F(TenderTest, RowsCompoundTheMarkupsAndTheTotalSumsTheRoundedFigures) {
  const int32_t b1 = add_priced_bill("B1", "1000", 0);
  const int32_t b2 = add_priced_bill("B2", "2500", 1);
  ASSERT_TRUE(is_ok(save_tender("10", "5", "10")));
  ASSERT_TRUE(is_ok(save_markup(b2, "12.5", "2.5", "7.5")));

  const Json t = tender();
  EXPECT_EQ(t["overheadsPct"], "10");
  EXPECT_EQ(t["riskPct"], "5");
  EXPECT_EQ(t["profitPct"], "10");
  ASSERT_EQ(t["bills"].size(), 2u);
  EXPECT_EQ(t["bills"][0]["billId"], b1);
  EXPECT_EQ(t["bills"][0]["label"], "B1 Bill B1");
  // Overheads are 10% of 1000, risk is 5% of 1100 = 55, and profit is 10% of 1155 = 115.50. The
  // margin is profit over the total, 115.50 ÷ 1270.50 = 9.09%, and the factor is total over
  // direct.
  EXPECT_EQ(figures(t["bills"][0]), "1000.00|100.00|55.00|115.50|1270.50|9.09|1.2705");
  // The percentage on a bill row is the bill's own override, so a bill that follows the project
  // shows null and not the 10 that was applied.
  EXPECT_TRUE(t["bills"][0]["overheadsPct"].is_null());
  EXPECT_EQ(figures(t["bills"][1]), "2500.00|312.50|70.31|216.21|3099.02|6.98|1.2396");
  EXPECT_EQ(t["bills"][1]["overheadsPct"], "12.5");
  EXPECT_EQ(t["bills"][1]["riskPct"], "2.5");
  EXPECT_EQ(t["bills"][1]["profitPct"], "7.5");
  // Amounts are added from the rounded rows, as in 70.31 + 55.00 = 125.31 for risk. The two ratios
  // are worked out afresh from the totals: 331.71 ÷ 4369.52 = 7.59%.
  EXPECT_EQ(figures(t["total"]), "3500.00|412.50|125.31|331.71|4369.52|7.59|1.2484");
  EXPECT_TRUE(t["total"]["billId"].is_null());
  EXPECT_TRUE(t["total"]["profitPct"].is_null());
  EXPECT_EQ(t["total"]["label"], "Total");
  // Keys in their stated order.
  std::vector<std::string> keys;
  for (const auto& [k, v] : t["total"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"billId", "label", "direct", "overheadsPct", "riskPct", "profitPct",
                                            "overheads", "risk", "profit", "total", "marginPct", "factor"}));
}

TEST_F(TenderTest, BillOverridesReplaceTheProjectPercentagesOneByOne) {
  add_priced_bill("1", "1000", 0);
  const int32_t b2 = add_priced_bill("2", "2500", 1);
  ASSERT_TRUE(is_ok(save_tender("10", "5", "8")));
  ASSERT_TRUE(is_ok(save_markup(b2, "7.5", "2", "10")));
  Json t = tender();
  EXPECT_EQ(figures(t["bills"][0]), "1000.00|100.00|55.00|92.40|1247.40|7.41|1.2474");
  // Profit is 10% of 2741.25, which is 274.125 and rounds up to 274.13.
  EXPECT_EQ(figures(t["bills"][1]), "2500.00|187.50|53.75|274.13|3015.38|9.09|1.2062");
  EXPECT_EQ(figures(t["total"]), "3500.00|287.50|108.75|366.53|4262.78|8.6|1.2179");

  // Only risk of its own: overheads and profit follow the project again.
  ASSERT_TRUE(is_ok(save_markup(b2, "  ", "2", std::nullopt)));
  EXPECT_EQ(scalar("SELECT IFNULL(overheads_pct_s, 'NULL') || '|' || risk_pct_s || '|' || IFNULL(profit_pct_s, "
                   "'NULL') FROM tender_markups WHERE bill_id = ?1",
                   b2),
            "NULL|20000|NULL");
  t = tender();
  EXPECT_TRUE(t["bills"][1]["overheadsPct"].is_null());
  EXPECT_EQ(t["bills"][1]["riskPct"], "2");
  // The project's 10 and 8 apply again around the bill's own 2: 250, then 2% of 2750 = 55, then 8%
  // of 2805 = 224.40.
  EXPECT_EQ(figures(t["bills"][1]), "2500.00|250.00|55.00|224.40|3029.40|7.41|1.2118");

  // A lone comma is no blank: a zero override.
  ASSERT_TRUE(is_ok(save_markup(b2, ",", std::nullopt, std::nullopt)));
  t = tender();
  EXPECT_EQ(t["bills"][1]["overheadsPct"], "0");
  EXPECT_TRUE(t["bills"][1]["riskPct"].is_null());
}

TEST_F(TenderTest, AllThreeBlankDeletesTheRow) {
  const int32_t bill = add_priced_bill("1", "100");
  ASSERT_TRUE(is_ok(save_markup(bill, "5", std::nullopt, std::nullopt)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tender_markups"), 1);
  const int32_t before = version();
  ASSERT_TRUE(is_ok(save_markup(bill, "", " ", std::nullopt)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tender_markups"), 0);
  // Clearing a row that exists is a real change and moves the version by one. The repeat below
  // finds no row and leaves the version where it is.
  EXPECT_EQ(version(), before + 1);
  // Deleting a row that is not there is no error either, and changes nothing.
  ASSERT_TRUE(is_ok(save_markup(bill, std::nullopt, std::nullopt, std::nullopt)));
  EXPECT_EQ(version(), before + 1);
}

TEST_F(TenderTest, PercentagesFollowTheOneInputRule) {
  struct Case {
    std::string text;
    std::string stored;  // or the message
  };
  // The range is 0 to 1000 with both ends allowed, and it is checked before rounding: 1000.00001
  // is refused although it would round to 1000 at four places. An exponent is accepted, so "1e4"
  // is a number that fails on range, while "12.5%" is no number. A blank is 0 here, unlike on a
  // bill, where it means no override.
  const std::vector<Case> cases = {
      {"1,000", "10000000"},
      {"1e3", "10000000"},
      {"1e4", "Overheads must be a percentage."},
      {"-5", "Overheads must be a percentage."},
      {"1000.00001", "Overheads must be a percentage."},
      {"12.5%", "Overheads must be a number."},
      {"12.34565", "123457"},
      {"0.00004", "0"},
      {"", "0"},
      {" 10 ", "100000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = save_tender(c.text, "0", "0");
    if (is_ok(r)) {
      EXPECT_EQ(scalar("SELECT overheads_pct_s FROM tenders WHERE project_id = ?1", project), c.stored);
    } else {
      EXPECT_EQ(kind_of(r), "invalid");
      EXPECT_EQ(message_of(r), c.stored);
    }
  }
  // The first bad field names itself.
  EXPECT_EQ(message_of(save_tender("10", "1001", "x")), "Risk must be a percentage.");
}

TEST_F(TenderTest, SaveTenderKeepsNotesAndAuditsTheTextsAsSent) {
  ASSERT_TRUE(is_ok(save_tender(" 10 ", "5", "7.5", "  spaced notes ")));
  EXPECT_EQ(scalar("SELECT notes FROM tenders WHERE project_id = ?1", project), "  spaced notes ");
  // The audit keeps " 10 " with its spaces although the stored percentage is trimmed. It holds the
  // three percentages without the notes, and its keys are in alphabetical order.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE entity = 'tender' AND action = 'save'"),
            R"({"oh":" 10 ","profit":"7.5","risk":"5"})");
  EXPECT_EQ(tender()["notes"], "  spaced notes ");
}

TEST_F(TenderTest, ABadBillIsReportedBeforeABadPercentageAndLeavesTheVersion) {
  const int32_t other = add_project("OTHER");
  const int32_t foreign = add_bill(Bill{.no = "X", .project = other});
  const int32_t before = version();
  // The percentage is out of range as well, so the message shows that the bill is looked up first.
  // The bill itself exists, in another project.
  auto r = save_markup(foreign, "5000", std::nullopt, std::nullopt);
  EXPECT_EQ(kind_of(r), "notFound");
  EXPECT_EQ(message_of(r), "Bill not found.");
  const int32_t gone = add_bill("G");
  exec("UPDATE bills SET deleted_at = '2026-01-01' WHERE id = " + std::to_string(gone));
  EXPECT_EQ(message_of(save_markup(gone, "5", std::nullopt, std::nullopt)), "Bill not found.");
  // Adding and deleting the bill directly in the database does not move the version, so this
  // covers both refused calls.
  EXPECT_EQ(version(), before);

  // The percentages are valid, which leaves the old version as the reason for the refusal, and no
  // tender row may be left behind.
  auto stale = call("save_tender", {{"projectId", project},
                                    {"version", before - 1},
                                    {"overheadsPct", "1"},
                                    {"riskPct", "1"},
                                    {"profitPct", "1"},
                                    {"notes", ""}});
  EXPECT_EQ(kind_of(stale), "conflict");
  EXPECT_EQ(count("SELECT COUNT(*) FROM tenders"), 0);
}

TEST_F(TenderTest, EmptyProjectsAndZeroDirectCostsGiveZeroRatios) {
  // With no tender saved the percentages read as 0 and the notes as empty text. Reading needs no
  // saved row.
  Json t = tender();
  EXPECT_EQ(t["overheadsPct"], "0");
  EXPECT_EQ(t["notes"], "");
  EXPECT_TRUE(t["bills"].empty());
  EXPECT_EQ(figures(t["total"]), "0.00|0.00|0.00|0.00|0.00|0|0");

  add_bill("E");
  add_priced_bill("N", "-100", 1);
  ASSERT_TRUE(is_ok(save_tender("10", "0", "0")));
  t = tender();
  // A bill without items has a direct cost and a total of 0. Both ratios would divide by zero, so
  // they are given as 0.
  EXPECT_EQ(figures(t["bills"][0]), "0.00|0.00|0.00|0.00|0.00|0|0");
  // Negative costs are marked up like the others: 10% of -100 is -10. The ratios are still worked
  // out, with a margin of 0 because there is no profit and a factor of -110 ÷ -100 = 1.1.
  EXPECT_EQ(figures(t["bills"][1]), "-100.00|-10.00|0.00|0.00|-110.00|0|1.1");
}

// Figures beyond the decimal's range are refused as the user's input, never a crash.
TEST_F(TenderTest, AnEstimateBeyondTheDecimalRangeIsRefused) {
  // Either number can be stored at four places in 64 bits. Their product, 8.1 × 10^28, cannot, so
  // the estimate fails on reading and not on saving.
  add_item({.bill = add_bill("1"), .ref = "1", .qty = "900000000000000", .rate = "90000000000000"});
  ASSERT_TRUE(is_ok(save_tender("1000", "1000", "1000")));
  auto r = call("get_tender", {{"projectId", project}});
  EXPECT_EQ(kind_of(r), "invalid") << message_of(r);
  const auto path = std::filesystem::temp_directory_path() / "corvane-overflow-adjudication.xlsx";
  auto e = call("export_adjudication", {{"projectId", project}, {"path", path.string()}});
  EXPECT_EQ(kind_of(e), "invalid") << message_of(e);
  // The export has to work out the figures before it creates the file. The name is fixed, so a
  // file left in the temporary directory by something else would fail this check.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TenderTest, ReadersNeedTheTenderAndTheBoqAndMembership) {
  add_priced_bill("1", "100");
  // Unlike the list of rate analyses, the tender does check that the project exists, even for an
  // administrator.
  EXPECT_EQ(message_of(call("get_tender", {{"projectId", 4242}})), "Project not found.");
  const int32_t id = create_user("outsider", {"estimator"});
  (void)id;
  sign_in("outsider");
  auto r = call("get_tender", {{"projectId", project}});
  EXPECT_EQ(message_of(r), "You are not a member of this project.");
  sign_in_admin();
  sign_in_member("site", {"site"});
  // This user belongs to the project, so the refusal comes from the role and not from membership.
  EXPECT_EQ(message_of(call("get_tender", {{"projectId", project}})), "You do not have permission to do this.");
  sign_in_admin();
  // The estimator role is enough to read here, but membership as a viewer still blocks saving.
  sign_in_member("viewer", {"estimator"}, "viewer");
  EXPECT_TRUE(is_ok(call("get_tender", {{"projectId", project}})));
  EXPECT_EQ(message_of(save_tender("1", "1", "1")), "This edition is read-only.");
}

}  // namespace
}  // namespace corvane::testing
