// The cost/value reconciliation: value from the certificates, cost from the
// expenses, bill by bill. Every approved or paid expense to the cut-off is
// counted once: an expense whose item is a summary item, or an item or bill
// deleted since, is no cost of any bill, so it joins the costs not allocated
// to a BoQ item rather than vanishing and lifting the margins.
#include "repo/control/cvr.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/control/figures.h"
#include "domain/valuation/breakdown.h"
#include "domain/valuation/valuation.h"
#include "repo/boq/reads.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// The items' values to date in one application, summed by bill. Summary
// rows would count their children twice.
void map_bill_values(const PeriodDetail& d, bool certified, std::unordered_map<int32_t, Decimal>& out) {
  for (const auto& item : d.items) {
    if (item.is_summary) continue;
    // The certified flag picks which of the item's two values is read. The first item of a bill
    // creates its entry in the map and later ones add to it, so a bill with no items in the
    // application has no entry at all.
    out[item.bill_id] += parse_amount_or_zero(certified ? item.certified_value : item.applied_value);
  }
}

// Answers zero for a bill the application did not value, without adding an entry. Such a bill is
// normal: it may have joined the BoQ after the application was made.
Decimal value_in(const std::unordered_map<int32_t, Decimal>& m, int32_t id) {
  auto it = m.find(id);
  return it == m.end() ? Decimal() : it->second;
}

// What one bill's non-summary items add up to.
struct BillSums {
  Decimal value, applied, cost, budget;
  // Tells a budget of zero from no budget: it is set as soon as one item carries a budget,
  // whatever the amount.
  bool has_budget = false;
};

}  // namespace

// The grouping gives one row per item and one for all expenses with no item, so no key comes
// twice. Expenses dated on the cut-off day itself are counted.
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
      // Plain assignment is enough, because SQL puts all null item ids into a single group.
      costs.no_item = amount;
    } else {
      CVZ_TRY_ASSIGN(const int32_t item, st.checked_int32(0));
      costs.by_item.emplace(item, amount);
    }
  }
  return costs;
}

// Erasing the entry is what stops a cost from counting twice. With 120.00 held for item 7, the
// first call answers 120.00 and a second answers zero, as does a call for an item with no
// expenses.
Decimal take_item_cost(ActualCosts& costs, int32_t item_id) {
  auto it = costs.by_item.find(item_id);
  if (it == costs.by_item.end()) return Decimal();
  const Decimal cost = it->second;
  costs.by_item.erase(it);
  return cost;
}

// Meaningful only once take_item_cost has run for the items of the live bills; before that it
// would answer the whole cost of the project. With 50.00 booked to no item and 30.00 left on a
// deleted item, it answers 80.00.
Decimal unallocated_cost(const ActualCosts& costs) {
  Decimal sum = costs.no_item.value_or(Decimal());
  for (const auto& [item, cost] : costs.by_item) sum += cost;
  return sum;
}

namespace {

// The certificate is the last certified or paid application up to the
// cut-off, the application the last of any status.
struct CvrPeriods {
  std::optional<int32_t> certificate, application;
};

// Each match overwrites the one before, so "last" means last in the order of the view, not the
// latest date. With January certified and February still unpaid and uncertified, a cut-off at the
// end of February gives January as the certificate and February as the application.
CvrPeriods choose_cvr_periods(const PeriodsView& periods, const Date& cutoff) {
  CvrPeriods out;
  for (const auto& p : periods.periods) {
    const auto date = Date::parse_iso(p.cutoff);
    // A period whose cut-off does not parse is passed over; one that falls on the cut-off day
    // counts.
    if (!date || *date > cutoff) continue;
    out.application = p.id;
    if (is_certified_or_paid(p.status)) out.certificate = p.id;
  }
  return out;
}

// Null when no period was chosen or the load holds no details for it. The pointer leads into the
// answers, so it must not outlive them.
const PeriodDetail* detail_of(const ValuationAnswers& answers, std::optional<int32_t> id) {
  if (!id) return nullptr;
  for (const auto& d : answers.details)
    if (d.summary.id == *id) return &d;
  return nullptr;
}

}  // namespace

std::vector<int32_t> cvr_period_ids(const PeriodsView& periods, const Date& cutoff) {
  const CvrPeriods chosen = choose_cvr_periods(periods, cutoff);
  std::vector<int32_t> ids;
  if (chosen.certificate) ids.push_back(*chosen.certificate);
  // When the latest application is itself the certificate, its id is listed once. An application
  // without any certificate is still listed.
  if (chosen.application && chosen.application != chosen.certificate) ids.push_back(*chosen.application);
  return ids;
}

// Makes the same choice as cvr_period_ids, so the view and cut-off must be those the details were
// loaded for. With another cut-off the chosen period could lack details, and its values would be
// left empty.
CvrValuations cvr_valuations_of(const ValuationAnswers& answers, const Date& cutoff) {
  const CvrPeriods chosen = choose_cvr_periods(answers.view, cutoff);
  CvrValuations out;
  if (const PeriodDetail* d = detail_of(answers, chosen.certificate)) {
    map_bill_values(*d, true, out.certified);
    out.certificate_bills = d->bills;
    out.certified_work = work_to_date(d->certified);
    for (const auto& p : answers.view.periods)
      if (p.id == *chosen.certificate) out.certificate = p;
  }
  if (const PeriodDetail* d = detail_of(answers, chosen.application)) {
    map_bill_values(*d, false, out.applied);
    out.applied_work = work_to_date(d->applied);
  }
  return out;
}

Result<CvrValuations> load_cvr_valuations(Connection& conn, const Session& s, int32_t project_id, const Date& cutoff,
                                          ValuationCache* cache) {
  // One load answers both periods.
  const auto choose = [&](const PeriodsView& periods) { return cvr_period_ids(periods, cutoff); };
  CVZ_TRY_ASSIGN(const ValuationAnswers answers, load_valuation_answers(conn, s, project_id, choose, cache));
  return cvr_valuations_of(answers, cutoff);
}

Result<CvrView> compute_cvr(Connection& conn, const Session& s, int32_t project_id,
                            const std::optional<std::string>& cutoff_text, ValuationCache* cache) {
  return compute_cvr(conn, s, project_id, cutoff_text, nullptr, nullptr, cache);
}

Result<CvrView> compute_cvr(Connection& conn, const Session& s, int32_t project_id,
                            const std::optional<std::string>& cutoff_text, const BoqView* loaded_boq,
                            const ValuationAnswers* loaded_answers, ValuationCache* cache) {
  // Access is tested before the cut-off is parsed, so a user without it learns nothing about the
  // rest of the input.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Cvr, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Date cutoff, parse_cutoff(cutoff_text));
  // Tested even when the caller hands in a BoQ view, since a view already loaded does not show
  // that this user may read it.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  std::optional<BoqView> own_boq;
  if (!loaded_boq) {
    CVZ_TRY_ASSIGN(own_boq, build_boq_view(conn, s.user_id, project_id));
  }
  const BoqView& boq = loaded_boq ? *loaded_boq : *own_boq;
  CvrValuations values;
  if (loaded_answers) {
    // The loader's own check, kept when its load is shared.
    CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Read, true, project_id));
    values = cvr_valuations_of(*loaded_answers, cutoff);
  } else {
    CVZ_TRY_ASSIGN(values, load_cvr_valuations(conn, s, project_id, cutoff, cache));
  }
  // Not const: the loop over the items takes costs out of it, and what is left becomes the
  // unallocated row.
  CVZ_TRY_ASSIGN(ActualCosts costs, actual_cost_by_item(conn, project_id, cutoff));

  std::unordered_map<int32_t, BillSums> sums;
  sums.reserve(boq.bills.size());
  // Gives each live bill an entry, even one with no items, so that a failed find below means the
  // bill is gone.
  for (const auto& bill : boq.bills) sums[bill.id];
  for (const auto& item : boq.items) {
    if (item.is_summary) continue;
    auto bill = sums.find(item.bill_id);
    // This skip and the summary one come before take_item_cost on purpose: the item's cost stays
    // in the map and reaches the unallocated row. Taking it first would lose it from the report.
    if (bill == sums.end()) continue;
    BillSums& b = bill->second;
    b.cost += take_item_cost(costs, item.id);
    if (item.budget) {
      b.budget += parse_amount_or_zero(*item.budget);
      b.has_budget = true;
    }
  }

  for (auto& [id, b] : sums) {
    // Only live bills are filled here. Values certified in a bill that has left the BoQ stay in
    // the map and get their own rows further down.
    b.value = value_in(values.certified, id);
    b.applied = value_in(values.applied, id);
  }

  CvrView view;
  view.cutoff = cutoff.to_string();
  if (values.certificate) {
    view.value_source = "IPC " + std::to_string(values.certificate->no) + ", cut-off " + values.certificate->cutoff;
  }
  std::vector<CvrFigures> figures;
  // One place more for the unallocated row; rows for bills no longer in the BoQ make the vector
  // grow.
  figures.reserve(boq.bills.size() + 1);
  Decimal applied_total;
  const BillLabels label(values.certificate_bills);
  for (const auto& bill : boq.bills) {
    const BillSums& b = sums[bill.id];
    // Rounded before it is added to the total, so that the total agrees with the rows as shown:
    // 10.005 and 20.005 show as 10.01 and 20.01 and add up to 30.02, where the unrounded sum would
    // be 30.01.
    const Decimal applied = b.applied.round_half_away(2);
    std::optional<Decimal> budget;
    if (b.has_budget) budget = b.budget.round_half_away(2);
    figures.push_back(cvr_row_figures(b.value.round_half_away(2), b.cost.round_half_away(2), budget,
                                      parse_amount_or_zero(bill.amount)));
    view.rows.push_back(build_cvr_row(bill.id, label(bill.id, bill.no, bill.name), applied, figures.back()));
    applied_total += applied;
  }
  // A bill the certificate valued that is no longer in the BoQ: what was
  // certified in it, against no cost and no final value.
  std::unordered_set<int32_t> listed;
  for (const auto& bill : boq.bills) listed.insert(bill.id);
  for (const PeriodBill& bill : values.certificate_bills) {
    if (listed.contains(bill.bill_id)) continue;
    const Decimal applied = value_in(values.applied, bill.bill_id).round_half_away(2);
    figures.push_back(cvr_row_figures(value_in(values.certified, bill.bill_id).round_half_away(2), Decimal(),
                                      std::nullopt, Decimal()));
    view.rows.push_back(build_cvr_row(bill.bill_id, bill.no + " " + bill.name, applied, figures.back()));
    applied_total += applied;
  }
  // Must come after the item loop, which has by now taken the costs that belong to live bills. A
  // zero remainder adds no row.
  const Decimal unallocated = unallocated_cost(costs);
  if (!unallocated.is_zero()) {
    // The cost stands as its own budget, against no value and no bill amount.
    figures.push_back(cvr_row_figures(Decimal(), unallocated, unallocated, Decimal()));
    view.rows.push_back(build_cvr_row(std::nullopt, kUnallocatedCostLabel, Decimal(), figures.back()));
  }
  // The application's own work to date is preferred to the sum of the rows; the sum serves only
  // when no application was found. The certified work is handed to the total in the same way.
  view.total = build_cvr_row(std::nullopt, "Total", values.applied_work.value_or(applied_total),
                             cvr_total_figures(figures, values.certified_work));
  return view;
}

}  // namespace corvane
