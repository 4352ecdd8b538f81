// The arithmetic of cost control, without storage: one line of the cost/value
// reconciliation and its total, one line of the cost report, and the
// matching of commitments to the lines by cost code. Everything is decimal;
// margins and percentages of a total are worked from its sums, never from
// the lines' own percentages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/control/records.h"
#include "util/decimal.h"

namespace corvane {

// Rounded half away from zero to 2 places, shown without trailing zeros
// (25, 12.5, 33.33; a lone 0 for zero).
std::string percent_text(const Decimal& pct);

// The figures of one CVR line before they become text.
struct CvrFigures {
  std::optional<Decimal> budget;
  Decimal value, cost, margin, margin_pct, final_value, cost_to_complete, forecast_cost, forecast_margin,
      forecast_margin_pct;
};

// Value certified, cost to the cut-off, the optional cost budget and the final
// value: the cost to complete is the budget left, or without a budget the
// value still to earn priced at the cost-to-value ratio so far; never below 0.
CvrFigures cvr_row_figures(const Decimal& value, const Decimal& cost, const std::optional<Decimal>& budget,
                           const Decimal& final_value);
// Sums of the lines, with the margins and percentages recomputed from them;
// `value`, when given, is the certificate's own figure in place of the sum
// of the lines' values, each of which was rounded on its own.
CvrFigures cvr_total_figures(const std::vector<CvrFigures>& rows, const std::optional<Decimal>& value = std::nullopt);
CvrRow build_cvr_row(std::optional<int32_t> bill_id, std::string label, const Decimal& applied, const CvrFigures& f);

// The figures of one cost-report line: the forecast is the largest of budget,
// committed and actual.
struct CostFigures {
  Decimal budget, committed, actual, forecast, variance, spent_pct;
};
CostFigures cost_figures(const Decimal& budget, const Decimal& committed, const Decimal& actual);
// Without budget, budget, variance and spent % are null.
CostRow cost_row(std::string label, const CostFigures& f, bool with_budget);

// One order of the commitments register: its cost code trimmed and lower-cased.
struct Commitment {
  std::string code;
  Decimal committed;
};
// Takes every unclaimed commitment with a code equal to `a` or `b` (both
// already lower-cased) and answers their sum: each commitment counts in the
// first line that matches it, and in no other.
Decimal claim_commitments(const std::vector<Commitment>& commitments, std::vector<bool>& claimed, const std::string& a,
                          const std::string& b);
Decimal unclaimed_commitments_total(const std::vector<Commitment>& commitments, const std::vector<bool>& claimed);

}  // namespace corvane
