// The cost/value reconciliation: value from the certificates, cost from the
// expenses, bill by bill. Every approved or paid expense to the cut-off is
// counted once: an expense whose item is a summary item, or an item or bill
// deleted since, is no cost of any bill, so it joins the costs not allocated
// to a BoQ item rather than vanishing and lifting the margins.
#include "repo/control/cvr.h"

#include <optional>
#include <utility>
#include <vector>

#include "domain/control/figures.h"
#include "repo/boq/reads.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Each item's value to date in one application.
void map_item_values(const PeriodDetail& d, bool certified, std::unordered_map<int32_t, Decimal>& out) {
  out.reserve(d.items.size());
  for (const auto& item : d.items) {
    out[item.item_id] = parse_amount_or_zero(certified ? item.certified_value : item.applied_value);
  }
}

Decimal value_in(const std::unordered_map<int32_t, Decimal>& m, int32_t id) {
  auto it = m.find(id);
  return it == m.end() ? Decimal() : it->second;
}

// What one bill's non-summary items add up to.
struct BillSums {
  Decimal value, applied, cost, budget;
  bool has_budget = false;
};

}  // namespace

Result<ActualCosts> actual_cost_by_item(Connection& conn, int32_t project_id, const Date& cutoff) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT item_id, SUM(actual_c) FROM expenses WHERE project_id = ?1 AND "
                                          "deleted_at IS NULL AND status IN ('approved', 'paid') AND date <= ?2 "
                                          "GROUP BY item_id",
                                          project_id, cutoff.to_string()));
  ActualCosts costs;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    const Decimal amount = money_from_cents(st.int64(1));
    if (st.is_null(0)) {
      costs.no_item = amount;
    } else {
      CVZ_TRY_ASSIGN(const int32_t item, st.checked_int32(0));
      costs.by_item.emplace(item, amount);
    }
  }
  return costs;
}

Decimal take_item_cost(ActualCosts& costs, int32_t item_id) {
  auto it = costs.by_item.find(item_id);
  if (it == costs.by_item.end()) return Decimal();
  const Decimal cost = it->second;
  costs.by_item.erase(it);
  return cost;
}

Decimal unallocated_cost(const ActualCosts& costs) {
  Decimal sum = costs.no_item.value_or(Decimal());
  for (const auto& [item, cost] : costs.by_item) sum += cost;
  return sum;
}

Result<CvrValuations> load_cvr_valuations(Connection& conn, const Session& s, int32_t project_id, const Date& cutoff) {
  // The certificate is the last certified or paid application up to the
  // cut-off, the application the last of any status; one load answers both.
  std::optional<int32_t> certificate;
  std::optional<int32_t> application;
  const auto choose = [&](const PeriodsView& periods) {
    for (const auto& p : periods.periods) {
      const auto date = Date::parse_iso(p.cutoff);
      if (!date || *date > cutoff) continue;
      application = p.id;
      if (is_certified_or_paid(p.status)) certificate = p.id;
    }
    std::vector<int32_t> ids;
    if (certificate) ids.push_back(*certificate);
    if (application && application != certificate) ids.push_back(*application);
    return ids;
  };
  CVZ_TRY_ASSIGN(const ValuationAnswers answers, load_valuation_answers(conn, s, project_id, choose));
  CvrValuations out;
  size_t next = 0;
  if (certificate) {
    const PeriodDetail& detail = answers.details[next++];
    map_item_values(detail, true, out.certified);
    for (const auto& p : answers.view.periods)
      if (p.id == *certificate) out.certificate = p;
    if (application == certificate) map_item_values(detail, false, out.applied);
  }
  if (application && application != certificate) map_item_values(answers.details[next], false, out.applied);
  return out;
}

Result<CvrView> compute_cvr(Connection& conn, const Session& s, int32_t project_id,
                            const std::optional<std::string>& cutoff_text) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Cvr, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_cutoff(cutoff_text));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const BoqView boq, build_boq_view(conn, s.user_id, project_id));
  CVZ_TRY_ASSIGN(const CvrValuations values, load_cvr_valuations(conn, s, project_id, cutoff));
  CVZ_TRY_ASSIGN(ActualCosts costs, actual_cost_by_item(conn, project_id, cutoff));

  std::unordered_map<int32_t, BillSums> sums;
  sums.reserve(boq.bills.size());
  for (const auto& bill : boq.bills) sums[bill.id];
  for (const auto& item : boq.items) {
    if (item.is_summary) continue;
    auto bill = sums.find(item.bill_id);
    if (bill == sums.end()) continue;
    BillSums& b = bill->second;
    b.value += value_in(values.certified, item.id);
    b.applied += value_in(values.applied, item.id);
    b.cost += take_item_cost(costs, item.id);
    if (item.budget) {
      b.budget += parse_amount_or_zero(*item.budget);
      b.has_budget = true;
    }
  }

  CvrView view;
  view.cutoff = cutoff.to_string();
  if (values.certificate) {
    view.value_source = "IPC " + std::to_string(values.certificate->no) + ", cut-off " + values.certificate->cutoff;
  }
  std::vector<CvrFigures> figures;
  figures.reserve(boq.bills.size() + 1);
  Decimal applied_total;
  for (const auto& bill : boq.bills) {
    const BillSums& b = sums[bill.id];
    const Decimal applied = b.applied.round_half_away(2);
    std::optional<Decimal> budget;
    if (b.has_budget) budget = b.budget.round_half_away(2);
    figures.push_back(cvr_row_figures(b.value.round_half_away(2), b.cost.round_half_away(2), budget,
                                      parse_amount_or_zero(bill.amount)));
    view.rows.push_back(build_cvr_row(bill.id, bill.no + " " + bill.name, applied, figures.back()));
    applied_total += applied;
  }
  const Decimal unallocated = unallocated_cost(costs);
  if (!unallocated.is_zero()) {
    figures.push_back(cvr_row_figures(Decimal(), unallocated, unallocated, Decimal()));
    view.rows.push_back(build_cvr_row(std::nullopt, kUnallocatedCostLabel, Decimal(), figures.back()));
  }
  view.total = build_cvr_row(std::nullopt, "Total", applied_total, cvr_total_figures(figures));
  return view;
}

}  // namespace corvane
