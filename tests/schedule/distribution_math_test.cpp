// The arithmetic under the distribution: cost loading to percentages, and the
// planned value rounded once per month.
#include <gtest/gtest.h>

#include "domain/schedule/cashflow.h"
#include "domain/schedule/distribution.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Checks the calculations behind the distribution directly, without a project or any command.
// Amounts are written as text and parsed to Decimal, so the inputs are exact, and results are
// compared as formatted text. The tests follow the figures along their path: costs to percentages,
// percentages to planned money, and planned money to cash-flow lines.
Decimal d(const char* text) { return *parse_decimal(text); }

std::string text_of(const MonthPercentages& list) {
  std::string out;
  for (const auto& [month, pct] : list) out += (out.empty() ? "" : " ") + format_decimal(pct);
  return out;
}

TEST(DistributionMath, CostLoadingBecomesPercentagesThatCloseAtTheTotal) {
  // Three equal costs show how the list closes: the running total rounds to 33.3333, 66.6667 and
  // 100, and the middle month takes the difference, 33.3334. A zero month stays in the list as 0,
  // while amounts that sum to zero give an empty list, having no total to divide by.
  const struct {
    std::vector<const char*> amounts;
    const char* pct;
  } cases[] = {
      {{"100.00", "200.00", "0.00", "100.00"}, "25 50 0 25"},
      {{"1.00", "1.00", "1.00"}, "33.3333 33.3334 33.3333"},
      {{"10.00", "-10.00"}, ""},
      {{"20.00", "-10.00"}, "200 -100"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    MonthAmountList costs;
    int m = 1;
    for (const char* a : c.amounts) costs.emplace_back("2025-0" + std::to_string(m++), d(a));
    EXPECT_EQ(text_of(cost_months_to_percentages(costs)), c.pct) << c.pct;
  }
}

TEST(DistributionMath, PlannedValueIsRoundedOncePerMonth) {
  DistributionLine one{.amount = d("1.00"), .months = {{"2025-01", d("0.5")}}};
  // Half of -0.25 is -0.125, which rounds away from zero to -0.13.
  DistributionLine credit{.amount = d("-0.25"), .months = {{"2025-02", d("50")}}};
  const MonthAmountList planned = planned_value_by_month({one, one, credit});
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(format_money(planned[0].second), "0.01");  // 0.005 + 0.005, not 0.01 + 0.01
  EXPECT_EQ(format_money(planned[1].second), "-0.13");
}

TEST(DistributionMath, ACreditMonthGivesBackRetentionAndRecovery) {
  CashFlowTerms terms{.contract = d("1000"),
                      .retention_pct = d("10"),
                      .retention_limit_pct = d("2"),
                      .advance_pct = d("1"),
                      .recovery_pct = d("10"),
                      .vat_pct = d("0"),
                      .lag_months = 0};
  // 10 % of January's 300.00 would be 30.00 for both deductions, but retention is capped at 2 % of
  // 1,000 and the advance to recover is 1 %.
  const auto lines = forecast_cash_flow({{"2025-01", d("300")}, {"2025-02", d("-100")}, {"2025-03", d("100")}}, terms);
  ASSERT_EQ(lines.size(), 3u);
  // Cap 20.00 and advance 10.00 reached in January; the credit lowers both, so
  // March may deduct again up to them.
  EXPECT_EQ(format_money(lines[0].retention) + " " + format_money(lines[0].recovery), "20.00 10.00");
  EXPECT_EQ(format_money(lines[1].retention) + " " + format_money(lines[1].recovery), "-10.00 -10.00");
  EXPECT_EQ(format_money(lines[2].retention) + " " + format_money(lines[2].recovery), "10.00 10.00");
  // 300.00 less 20.00 and 10.00 is 270.00, and the 10.00 advance makes 280.00.
  EXPECT_EQ(format_money(lines[0].receipts), "280.00");  // its own net plus the advance, without a lag
}

}  // namespace
}  // namespace corvane
