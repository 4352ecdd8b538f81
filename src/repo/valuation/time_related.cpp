// Time-related items of a payment application: the dates are checked and the
// quantities computed before anything is written; the writing itself is the
// quantity writer's, in one transaction.
#include "repo/valuation/time_related.h"

#include <algorithm>

#include "repo/valuation/draft_update.h"
#include "repo/valuation/inputs.h"
#include "util/numbers.h"

namespace corvane {

int32_t contract_months(const Date& from, const Date& to) {
  return 12 * (to.year - from.year) + (to.month - from.month) + (to.day >= from.day ? 1 : 0);
}

Result<std::vector<QtyEdit>> time_related_edits(const ItemList& items, const Date& start, const Date& completion,
                                                const Date& cutoff) {
  // A completion before the start leaves no time to earn: every item stays at 0.
  const bool reversed = completion < start;
  const int32_t total = reversed ? 0 : contract_months(start, completion);
  const int32_t elapsed = reversed || cutoff < start ? 0 : std::clamp(contract_months(start, cutoff), 0, total);
  std::vector<QtyEdit> edits;
  for (const auto& item : items) {
    if (item.is_summary || item.basis != enum_text(ValuationBasis::TimeRelated)) continue;
    Decimal to_date;
    if (!reversed) {
      // Multiplied first, divided second, so 10 x 1 / 3 reads 3.3333.
      const auto earned = item.qty.checked_mul(Decimal(elapsed));
      const auto share = earned ? earned->checked_div(Decimal(total)) : std::nullopt;
      if (!share) return CommandError::invalid("The quantity of item " + item.reference + " is too large.");
      to_date = share->round_half_away(4);
    }
    edits.push_back({item.id, Which::Applied, format_decimal(to_date), std::nullopt, std::nullopt});
  }
  return edits;
}

Result<int32_t> apply_time_related_items(Connection& conn, const Session& s, int32_t period_id,
                                         int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_ASSIGN(const ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  const auto row = std::find_if(in.rows.begin(), in.rows.end(), [&](const PeriodRow& r) { return r.id == period_id; });
  if (row == in.rows.end()) return CommandError::not_found("Payment application not found.");
  if (!in.terms.start || !in.terms.completion)
    return CommandError::invalid(
        "Set the contract start and completion dates first (Project \u2192 Contract and cut-off calendar).");
  CVZ_TRY_ASSIGN(const Date start, parse_required_date(*in.terms.start, "Start"));
  CVZ_TRY_ASSIGN(const Date completion, parse_required_date(*in.terms.completion, "Completion"));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_required_date(row->cutoff, "Cut-off"));
  CVZ_TRY_ASSIGN(const std::vector<QtyEdit> edits, time_related_edits(in.items, start, completion, cutoff));
  if (edits.empty()) return 0;
  // Written as every draft source writes: never below what an earlier
  // application sent out has certified of the item.
  CVZ_TRY_ASSIGN(const DraftUpdate written, write_draft_edits(conn, s, period_id, expected_version, edits));
  return written.items;
}

}  // namespace corvane
