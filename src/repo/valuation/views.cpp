/*
 * Turns one prepared load of a project's valuation into the list, detail and patch answers. The
 * load functions hold a read snapshot, check access, confirm the project is there, obtain the
 * prepared valuation and only then build views over it. Rows, periods and lines are parallel, so
 * one index k picks the same application in each. An issued certificate is laid over today's
 * values in steps: its rows, then its sum and rates, then its remaining terms, and the last step
 * relies on the rates already being in place.
 */
#include "repo/valuation/views.h"

#include <unordered_map>

#include "domain/valuation/due_dates.h"
#include "repo/common/read_snapshot.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/issued_figures.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

namespace {

std::optional<std::string> date_text(const std::optional<Date>& d) {
  if (!d) return std::nullopt;
  return d->to_string();
}

}  // namespace

ValuationViews::ValuationViews(const PreparedValuation& v) : in_(v.in), today_(local_today()), lines_(v.lines) {}

// A linear scan by id. The position it answers is what summary, detail and patch take as `k`, and
// they index with it unchecked.
std::optional<size_t> ValuationViews::position_of(int32_t period_id) const {
  for (size_t k = 0; k < in_.rows.size(); ++k)
    if (in_.rows[k].id == period_id) return k;
  return std::nullopt;
}

PeriodSummary ValuationViews::summary(size_t k) const {
  const PeriodRow& row = in_.rows[k];
  const LineAmounts& applied = lines_[k].applied;
  const LineAmounts& certified = lines_[k].certified;
  const DueDates due = due_dates(row, in_.terms, today_);
  // Only a certificate makes a figure certified: a submitted application's
  // certified side is still being worked on, and no window or report shows it as such.
  const bool certified_yet = is_certified_or_paid(row.status);
  // 1,000.00 certified with 400.00 paid leaves 600.00, and a payment above the certified amount
  // leaves a negative figure. Before certification it is zero, not the paid amount turned
  // negative. The unrounded-to-text value is kept because the overdue test below needs it.
  const Decimal outstanding = is_certified_or_paid(row.status) ? round2(certified.amount_due - row.paid) : Decimal();

  PeriodSummary s;
  s.id = row.id;
  s.no = row.no;
  s.cutoff = row.cutoff;
  s.status = row.status;
  s.hist_only = row.hist.has_value();
  s.ipc_ref = row.ipc_ref;
  s.ipa_due = due.ipa_due.to_string();
  s.submitted_at = row.submitted_at;
  s.ipc_due = date_text(due.ipc_due);
  s.certified_at = row.certified_at;
  s.pay_due = date_text(due.pay_due);
  s.paid_at = row.paid_at;
  s.applied = format_money_rounded(applied.amount_due);
  // Left unset until there is a certificate, so a reader can tell "not certified" from a certified
  // zero.
  if (certified_yet) s.certified = format_money_rounded(certified.amount_due);
  s.gross_applied = format_money_rounded(applied.gross_value);
  if (certified_yet) s.gross_certified = format_money_rounded(certified.gross_value);
  s.paid = format_money_rounded(row.paid);
  s.outstanding = format_money_rounded(outstanding);
  s.overdue = overdue_of(row, due, outstanding, today_);
  s.days_to_pay = days_to_pay(row);
  s.currency = application_currency(row, in_.currency);
  return s;
}

PeriodsView ValuationViews::periods_view() const {
  PeriodsView v;
  v.project_id = in_.project_id;
  v.version = in_.version;
  v.currency = in_.currency;
  v.terms = in_.terms;
  v.original_sum = format_money_rounded(in_.original_sum);
  v.periods.reserve(in_.rows.size());
  for (size_t k = 0; k < in_.rows.size(); ++k) v.periods.push_back(summary(k));
  v.next_cutoff = next_cutoff_date(in_, today_).to_string();
  return v;
}

// Two sources decide how an issued application looks: the caller passes its rows in `issued`,
// while its sum and rates come from the period itself further down. Passing no rows therefore
// still shows the issued sum and rates.
PeriodDetail ValuationViews::detail(size_t k, const PeriodBreakdown* issued) const {
  const PeriodRow& row = in_.rows[k];
  const ValuationPeriod& current = in_.periods[k];
  // The first application has no predecessor; a null pointer says so to the breakdown.
  const ValuationPeriod* previous = k > 0 ? &in_.periods[k - 1] : nullptr;
  PeriodDetail d;
  if (issued) {
    // Copied, not moved: the breakdown is const and may be shared with other readers of the same
    // load.
    d.items = issued->items;
    d.bills = issued->bills;
  } else {
    PeriodBreakdown today = period_breakdown(in_.items, in_.bills, current, previous);
    d.items = std::move(today.items);
    d.bills = std::move(today.bills);
  }
  d.version = in_.version;
  d.summary = summary(k);
  if (k > 0) d.previous_id = in_.rows[k - 1].id;
  d.applied = lines_text(lines_[k].applied);
  d.certified = lines_text(lines_[k].certified);
  d.materials_on_site = format_money(row.materials_on_site);
  if (row.materials_on_site_certified) d.materials_on_site_certified = format_money(*row.materials_on_site_certified);
  if (row.other_deductions) d.other_deductions = format_money(*row.other_deductions);
  d.notes = row.notes;
  d.hist = row.hist;
  d.original_sum = format_money(in_.original_sum);
  d.terms = in_.terms;
  // An issued certificate shows the sum and the rates it was valued with.
  if (const IssuedCertificate* issued = issued_figures(current)) {
    // In this block `issued` means the certificate's figures, hiding the parameter of that name
    // that carries its rows. Only the sum and these five rates change here; the other terms stay
    // as the project has them now.
    d.original_sum = format_money(issued->original_sum);
    d.terms.retention_pct = format_decimal(issued->rates.retention);
    d.terms.retention_limit_pct = format_decimal(issued->rates.retention_limit);
    d.terms.advance_pct = format_decimal(issued->rates.advance);
    d.terms.recovery_pct = format_decimal(issued->rates.recovery);
    d.terms.vat_pct = format_decimal(issued->rates.vat);
  }
  return d;
}

PeriodPatch ValuationViews::patch(size_t k, const std::vector<int32_t>& edited) const {
  const PeriodRow& row = in_.rows[k];
  const ValuationPeriod& current = in_.periods[k];
  const ValuationPeriod* previous = k > 0 ? &in_.periods[k - 1] : nullptr;
  PeriodPatch p;
  p.version = in_.version;
  p.summary = summary(k);
  p.applied = lines_text(lines_[k].applied);
  p.certified = lines_text(lines_[k].certified);
  p.materials_on_site = format_money(row.materials_on_site);
  if (row.materials_on_site_certified) p.materials_on_site_certified = format_money(*row.materials_on_site_certified);
  if (row.other_deductions) p.other_deductions = format_money(*row.other_deductions);
  p.notes = row.notes;
  p.next_cutoff = next_cutoff_date(in_, today_).to_string();
  // A header edit ends here with the items and bills left empty, which saves valuing the BoQ
  // again.
  if (edited.empty()) return p;

  // The edited items and every summary above them, whose totals move with them.
  std::unordered_map<int32_t, size_t> at;
  at.reserve(in_.items.size());
  for (size_t n = 0; n < in_.items.size(); ++n) at.emplace(in_.items[n].id, n);
  std::unordered_set<int32_t> changed, bills;
  for (int32_t id : edited) {
    // The bound stops the climb even if the parent links run deeper than expected.
    for (int steps = 0; steps <= kMaxSummaryDepth + 1; ++steps) {
      auto it = at.find(id);
      // An unknown id is passed over. A summary met before ends the climb, as the earlier climb
      // went on from it: with items 7 and 8 under 3 and 3 under 1, editing both adds 7, 3 and 1,
      // then only 8.
      if (it == at.end() || !changed.insert(id).second) break;
      const ValuationItem& item = in_.items[it->second];
      // Recorded for summaries as well as for the edited item, so a parent kept in another bill
      // brings that bill in too.
      bills.insert(item.bill_id);
      if (!item.parent_id) break;
      id = *item.parent_id;
    }
  }
  const std::vector<ItemValue> values = values_in_bills(current, bills);
  // Walking the full list gives the changed items in BoQ order, whatever the order of `edited`,
  // and `n` serves both the items and their values.
  for (size_t n = 0; n < in_.items.size(); ++n) {
    const ValuationItem& item = in_.items[n];
    if (changed.contains(item.id))
      p.items.push_back(period_item(item, current, previous, values[n].applied, values[n].certified));
  }
  // The bill set goes along because the values of other bills may be mere zeros here, not their
  // real amounts.
  p.bills = bill_totals(in_.items, in_.bills, values, &bills);
  return p;
}

std::vector<ItemValue> ValuationViews::values_in_bills(const ValuationPeriod& current,
                                                       const std::unordered_set<int32_t>& bills) const {
  // Holds the place of each chosen item in the full list, so that the values of the shortened list
  // can be put back where they belong.
  std::vector<size_t> inside;
  std::unordered_set<int32_t> inside_ids;
  for (size_t n = 0; n < in_.items.size(); ++n) {
    if (!bills.contains(in_.items[n].bill_id)) continue;
    inside.push_back(n);
    inside_ids.insert(in_.items[n].id);
  }
  // A summary with a child in another bill is valued with the whole BoQ.
  for (const ValuationItem& item : in_.items)
    if (item.parent_id && !bills.contains(item.bill_id) && inside_ids.contains(*item.parent_id))
      return item_values(in_.items, current);
  std::vector<ValuationItem> items;
  items.reserve(inside.size());
  for (size_t n : inside) items.push_back(in_.items[n]);
  const std::vector<ItemValue> some = item_values(ItemList(std::move(items)), current);
  std::vector<ItemValue> values(in_.items.size());
  // If the chosen items sit at 2 and 5, some[0] goes to values[2] and some[1] to values[5]; the
  // rest keep their default value.
  for (size_t k = 0; k < inside.size(); ++k) values[inside[k]] = some[k];
  return values;
}

Result<PeriodsView> load_periods_view(Connection& conn, const Session& s, int32_t project_id, ValuationCache* cache) {
  // No ids are asked for, so no application detail is built.
  CVZ_TRY_ASSIGN(ValuationAnswers answers, load_valuation_answers(conn, s, project_id, std::vector<int32_t>{}, cache));
  return std::move(answers.view);
}

Result<PeriodDetail> load_period_detail(Connection& conn, const Session& s, int32_t period_id, ValuationCache* cache) {
  // Opened before the project is looked up, so that the lookup and the load that follows read the
  // same state of the database.
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_ASSIGN(ValuationAnswers answers,
                 load_valuation_answers(conn, s, project_id, std::vector<int32_t>{period_id}, cache));
  // One id was asked for, so a successful answer holds exactly one detail and front() has
  // something to take.
  return std::move(answers.details.front());
}

Result<ValuationAnswers> load_valuation_answers(Connection& conn, const Session& s, int32_t project_id,
                                                const std::vector<int32_t>& period_ids, ValuationCache* cache) {
  // The chooser borrows `period_ids`, which is sound because it is called before the other
  // overload returns.
  return load_valuation_answers(
      conn, s, project_id, [&](const PeriodsView&) { return period_ids; }, cache);
}

// The chooser sees the finished list and picks from it. Details come back in the order of the ids
// chosen, a repeated id is answered again, and one id outside the load fails the whole request.
Result<ValuationAnswers> load_valuation_answers(Connection& conn, const Session& s, int32_t project_id,
                                                const ChoosePeriods& choose, ValuationCache* cache) {
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Read, true, project_id));
  // A project that is gone says so before its terms are looked for.
  CVZ_TRY_STATUS(read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_prepared_valuation(conn, s, project_id, cache));
  // The views refer into the prepared valuation, which the shared pointer above keeps alive until
  // the function ends.
  const ValuationViews views(*prepared);
  ValuationAnswers out;
  out.view = views.periods_view();
  const std::vector<int32_t> period_ids = choose(out.view);
  out.details.reserve(period_ids.size());
  for (const int32_t id : period_ids) {
    const std::optional<size_t> k = views.position_of(id);
    if (!k) return CommandError::not_found("Payment application not found.");
    // An issued certificate shows the rows it was issued with, whatever the BoQ says now.
    std::shared_ptr<const PeriodBreakdown> issued;
    if (issued_figures(prepared->in.periods[*k])) {
      // Stored rows are looked for in the load first and read from the database only on a miss;
      // what is read is then kept for later requests on the same load.
      issued = prepared->issued_rows.find(id);
      if (!issued) {
        CVZ_TRY_ASSIGN(std::optional<PeriodBreakdown> read, read_issued_breakdown(conn, id));
        // Without stored rows `issued` stays null, and detail falls back to today's BoQ for the
        // items and bills.
        if (read) {
          issued = std::make_shared<const PeriodBreakdown>(std::move(*read));
          prepared->issued_rows.keep(id, issued);
        }
      }
    }
    out.details.push_back(views.detail(*k, issued.get()));
    // And the terms it was issued under, its rates as its figures keep them.
    if (issued_figures(prepared->in.periods[*k])) {
      CVZ_TRY_ASSIGN(std::optional<Terms> kept, read_issued_terms(conn, id));
      // With no terms kept, the detail shows the project's terms with the certificate's rates
      // already written in.
      if (kept) {
        Terms& shown = out.details.back().terms;
        // The rates must be carried over before `shown` is replaced, or the certificate's own
        // rates would be lost with it.
        kept->retention_pct = shown.retention_pct;
        kept->retention_limit_pct = shown.retention_limit_pct;
        kept->advance_pct = shown.advance_pct;
        kept->recovery_pct = shown.recovery_pct;
        kept->vat_pct = shown.vat_pct;
        shown = std::move(*kept);
      }
    }
  }
  return out;
}

}  // namespace corvane
