// The audit's provisional and prime-cost sum checks: each sum's instructions
// against its allowance, what is certified and spent against what is
// instructed, and the lowest quotation received against what is instructed.
#include <string>
#include <unordered_map>
#include <vector>

#include "repo/control/audit_checks.h"
#include "repo/measure/reads.h"
#include "repo/pricing/reads.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

// The lowest priced rate times quantity of every package line on an item,
// added up over lines and packages. Quotations are advisory: a user who may
// not read them, or a package that fails to load, simply adds nothing.
std::unordered_map<int32_t, Decimal> lowest_quotation_by_item(Connection& conn, const Session& s, int32_t project_id) {
  std::unordered_map<int32_t, Decimal> out;
  auto packages = load_quote_package_rows(conn, s, project_id);
  if (!packages.ok()) return out;
  for (const auto& package : packages.value()) {
    auto view = build_package_view(conn, s, package.id);
    if (!view.ok()) continue;
    for (const auto& line : view.value().lines) {
      if (!line.item_id || !line.lowest) continue;
      const int32_t at = *line.lowest;
      if (at < 0 || static_cast<std::size_t>(at) >= line.rates.size() || !line.rates[at]) continue;
      out[*line.item_id] += (parse_amount_or_zero(*line.rates[at]) * parse_amount_or_zero(line.qty)).round_half_away(2);
    }
  }
  return out;
}

}  // namespace

Status check_sums(Connection& conn, const Session& s, const AuditInputs& in, const std::vector<SumRow>& sums,
                  AuditFindings& out) {
  CVZ_TRY_ASSIGN(const auto expenses, load_expense_actuals_by_item(conn, in.project_id));
  const auto lowest = lowest_quotation_by_item(conn, s, in.project_id);
  for (const auto& row : sums) {
    const Decimal allowance = parse_amount_or_zero(row.allowance);
    const Decimal instructed = parse_amount_or_zero(row.instructed);
    const Decimal certified = parse_amount_or_zero(row.certified);
    auto entries = expenses.find(row.item_id);
    const Decimal spend = entries == expenses.end() ? Decimal() : sum_entries_to_cutoff(entries->second, in.cutoff);
    const std::string label = to_upper_full(enum_text(row.kind)) + " " + row.reference;
    const std::string instructed_text = audit_money_text(instructed);

    if (instructed > allowance) {
      add_finding(
          out, AuditArea::Ps, AuditSeverity::Medium, row.item_id, instructed - allowance, false,
          label + ": instructed " + instructed_text + " exceeds the allowance " + audit_money_text(allowance) + ".",
          "Confirm the instruction is valued as a variation where it goes beyond the sum.");
    }
    if (certified > instructed) {
      add_finding(out, AuditArea::Ps, AuditSeverity::High, row.item_id, certified - instructed, false,
                  label + ": certified " + audit_money_text(certified) + " exceeds instructed " + instructed_text + ".",
                  "Obtain the instruction before more is certified.");
    }
    // With nothing instructed there is no figure to compare spend or quotes
    // with; certifying against it is what P2 already reports.
    if (instructed.is_zero()) continue;
    if (spend > instructed) {
      add_finding(out, AuditArea::Ps, AuditSeverity::Medium, row.item_id, spend - instructed, false,
                  label + ": spend " + audit_money_text(spend) + " exceeds instructed " + instructed_text + ".",
                  "Request a further instruction or recover the cost.");
    }
    auto quote = lowest.find(row.item_id);
    if (quote != lowest.end() && quote->second > instructed) {
      add_finding(out, AuditArea::Ps, AuditSeverity::Low, row.item_id, Decimal(), true,
                  label + ": the lowest quotation " + audit_money_text(quote->second) + " is above the instructed " +
                      instructed_text + ".",
                  "Position only.");
    }
  }
  return {};
}

}  // namespace corvane
