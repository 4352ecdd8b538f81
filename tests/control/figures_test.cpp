// Cost control's arithmetic on its own: one CVR line, the total worked from
// sums, one cost-report line and the matching of commitments.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/control/figures.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// The parse result is dereferenced unchecked, so pass only literals that parse.
Decimal dec(const char* text) { return *parse_decimal(text); }

TEST(CvrFiguresTest, LinesForecastFromBudgetOrFromTheCostToValueRatio) {
  struct Case {
    const char* name;
    const char* value;
    const char* cost;
    std::optional<const char*> budget;
    const char* final_value;
    // margin, marginPct, costToComplete, forecastCost, forecastMargin, forecastMarginPct
    std::vector<std::string> expected;
  };
  // Without a budget the forecast is cost / value * final value, never less than the cost. "ratio
  // so far" gives 80 / 100 * 250 = 200.00, so 120.00 is still to be spent. "earned beyond final
  // value" would give 66.67, so the 100.00 already spent stands. With a budget the forecast is the
  // larger of budget and cost. A percentage over a zero value is "0", even where the margin is
  // -2.00, as in "thirds".
  const Case cases[] = {
      {"ratio so far", "100.00", "80.00", std::nullopt, "250.00", {"20.00", "20", "120.00", "200.00", "50.00", "20"}},
      {"no value yet", "0.00", "30.00", std::nullopt, "100.00", {"-30.00", "0", "0.00", "30.00", "70.00", "70"}},
      {"budget left", "200.00", "150.00", "400.00", "500.00", {"50.00", "25", "250.00", "400.00", "100.00", "20"}},
      {"budget overrun", "100.00", "120.00", "100.00", "300.00", {"-20.00", "-20", "0.00", "120.00", "180.00", "60"}},
      {"thirds", "3.00", "2.00", "2.00", "0.00", {"1.00", "33.33", "0.00", "2.00", "-2.00", "0"}},
      {"negative half",
       "100.00",
       "112.50",
       std::nullopt,
       "100.00",
       {"-12.50", "-12.5", "0.00", "112.50", "-12.50", "-12.5"}},
      {"earned beyond final value",
       "300.00",
       "100.00",
       std::nullopt,
       "200.00",
       {"200.00", "66.67", "0.00", "100.00", "100.00", "50"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent budget must reach cvr_row_figures as nullopt, because that is what selects the
    // ratio instead of the budget.
    std::optional<Decimal> budget;
    if (c.budget) budget = dec(*c.budget);
    const CvrRow row =
        build_cvr_row(1, "1 Bill", Decimal(), cvr_row_figures(dec(c.value), dec(c.cost), budget, dec(c.final_value)));
    EXPECT_EQ((std::vector<std::string>{row.margin, row.margin_pct, row.cost_to_complete, row.forecast_cost,
                                        row.forecast_margin, row.forecast_margin_pct}),
              c.expected);
  }
}

TEST(CvrFiguresTest, TheTotalRecomputesMarginsFromTheSums) {
  // The row margins are 20, 25 and 0 percent, which would average 15. The total expects 20, from
  // the sums: (300 - 240) / 300, and for the forecast (450 - 360) / 450.
  const std::vector<CvrFigures> rows = {
      cvr_row_figures(dec("100.00"), dec("80.00"), std::nullopt, dec("250.00")),
      cvr_row_figures(dec("200.00"), dec("150.00"), std::nullopt, dec("200.00")),
      cvr_row_figures(Decimal(), dec("10.00"), dec("10.00"), Decimal()),
  };
  const CvrRow total = build_cvr_row(std::nullopt, "Total", dec("50.00"), cvr_total_figures(rows));
  EXPECT_EQ(total.value, "300.00");
  EXPECT_EQ(total.cost, "240.00");
  EXPECT_EQ(total.margin_pct, "20");
  // Just the third row has a budget, so the total budget is that row's 10.00.
  EXPECT_EQ(total.budget, "10.00");
  EXPECT_EQ(total.cost_to_complete, "120.00");
  EXPECT_EQ(total.forecast_cost, "360.00");
  EXPECT_EQ(total.forecast_margin_pct, "20");
  EXPECT_EQ(total.applied, "50.00");
  // When no row has a budget the total stays absent and does not become "0.00".
  EXPECT_EQ(cvr_total_figures({rows[0]}).budget, std::nullopt);
}

TEST(CostFiguresTest, ForecastIsTheLargestAndSpentIsAgainstTheBudget) {
  struct Case {
    const char *budget, *committed, *actual;
    const char *forecast, *variance, *spent;
  };
  // The forecast is the largest of the three inputs, and the variance is budget minus forecast:
  // 1000/1200/300 gives 1200.00 and -200.00. Spent is actual over budget, here 30. The last row's
  // budget of 0.004 rounds to 0.00, and its spent figure is "0", as for a zero budget.
  const Case cases[] = {
      {"1000", "400", "250", "1000.00", "0.00", "25"}, {"1000", "1200", "300", "1200.00", "-200.00", "30"},
      {"300", "0", "100", "300.00", "0.00", "33.33"},  {"0", "100", "500", "500.00", "-500.00", "0"},
      {"0.004", "0", "1", "1.00", "-1.00", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.budget) + "/" + c.committed + "/" + c.actual);
    const CostRow row = cost_row("x", cost_figures(dec(c.budget), dec(c.committed), dec(c.actual)), true);
    EXPECT_EQ(row.forecast, c.forecast);
    EXPECT_EQ(row.variance, c.variance);
    EXPECT_EQ(row.spent_pct, c.spent);
  }
  // Passing false leaves out budget, variance and spent, but the forecast is still the largest of
  // 1, 2 and 3.
  const CostRow by_category = cost_row("x", cost_figures(dec("1"), dec("2"), dec("3")), false);
  EXPECT_EQ(by_category.budget, std::nullopt);
  EXPECT_EQ(by_category.variance, std::nullopt);
  EXPECT_EQ(by_category.spent_pct, std::nullopt);
  EXPECT_EQ(by_category.forecast, "3.00");
}

TEST(CommitmentsTest, EachCountsInTheFirstLineThatNamesIt) {
  const std::vector<Commitment> commitments = {
      {"b2", dec("100")}, {"", dec("7")}, {"earthworks", dec("20")}, {"b2", dec("5")}, {"other", dec("1")}};
  // One flag per commitment, in the same order. The calls below share it and mark what they take,
  // so their order decides the results.
  std::vector<bool> claimed(commitments.size(), false);
  // No commitment carries "b1", so the line takes the 20 that names it by its text, "earthworks".
  EXPECT_EQ(claim_commitments(commitments, claimed, "b1", "earthworks"), dec("20"));
  // Both "b2" commitments go to this line: 100 + 5.
  EXPECT_EQ(claim_commitments(commitments, claimed, "b2", "b2 works"), dec("105"));
  EXPECT_EQ(claim_commitments(commitments, claimed, "b3", "earthworks"), Decimal());
  // An empty key and name do not pick up the commitment whose own text is empty. That 7 stays
  // unclaimed and, with the 1 under "other", makes the 8 below.
  EXPECT_EQ(claim_commitments(commitments, claimed, "", ""), Decimal());
  EXPECT_EQ(unclaimed_commitments_total(commitments, claimed), dec("8"));
}

}  // namespace
}  // namespace corvane
