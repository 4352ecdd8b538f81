#include "repo/valuation/periods.h"

#include <unordered_map>

#include "domain/valuation/due_dates.h"
#include "domain/valuation/item_values.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

namespace {

constexpr const char* kPaidQuery =
    "SELECT COALESCE(SUM(amount_c), 0) FROM period_payments WHERE period_id = ?1 AND deleted_at IS NULL";
constexpr const char* kBillsQuery =
    "SELECT id, no, name FROM bills WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY sort, id";

std::optional<std::string> text_of(const std::optional<Date>& d) {
  if (!d) return std::nullopt;
  return d->to_string();
}

Result<Decimal> paid_to_date(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kPaidQuery, period_id));
  CVZ_TRY_STATUS(st.expect_row());
  return money_from_cents(st.int64(0));
}

Result<PeriodSummary> summarize_one(const ValuationInputs& in, Connection& conn, const std::vector<LineItem>& items,
                                    const Rates& rates, const Date& today, size_t k) {
  const PeriodRow& row = in.rows[k];
  const LineAmounts applied = certificate_lines(items, in.periods, k, Which::Applied, rates, in.original_sum);
  const LineAmounts certified = certificate_lines(items, in.periods, k, Which::Certified, rates, in.original_sum);
  CVZ_TRY_ASSIGN(const Decimal paid, paid_to_date(conn, row.id));

  const DueDates due = due_dates(row, in.terms, today);
  const bool was_submitted = row.status != ApplicationStatus::Draft;
  const Decimal outstanding = is_certified_or_paid(row.status) ? round2(certified.amount_due - paid) : Decimal();

  PeriodSummary s;
  s.id = row.id;
  s.no = row.no;
  s.cutoff = row.cutoff;
  s.status = row.status;
  s.hist_only = row.hist.has_value();
  s.ipc_ref = row.ipc_ref;
  s.ipa_due = due.ipa_due.to_string();
  s.submitted_at = row.submitted_at;
  s.ipc_due = text_of(due.ipc_due);
  s.certified_at = row.certified_at;
  s.pay_due = text_of(due.pay_due);
  s.paid_at = row.paid_at;
  s.applied = format_money_rounded(applied.amount_due);
  if (was_submitted) s.certified = format_money_rounded(certified.amount_due);
  s.gross_applied = format_money_rounded(applied.gross_value);
  if (was_submitted) s.gross_certified = format_money_rounded(certified.gross_value);
  s.paid = format_money_rounded(paid);
  s.outstanding = format_money_rounded(outstanding);
  s.overdue = overdue_of(row, due, outstanding, today);
  s.days_to_pay = days_to_pay(row);
  return s;
}

struct BillTotals {
  Decimal boq, applied, certified;
};

PeriodItem item_row(const ValuationItem& i, const ValuationPeriod& current, const ValuationPeriod* previous,
                    const ItemValue& value) {
  static const ValuationPeriod kNone;
  const ValuationPeriod& before = previous ? *previous : kNone;
  const Decimal applied = quantity_on(current, i.id, Which::Applied);
  const Decimal certified = quantity_on(current, i.id, Which::Certified);
  PeriodItem r;
  r.item_id = i.id;
  r.bill_id = i.bill_id;
  r.parent_id = i.parent_id;
  r.reference = i.reference;
  r.description = i.description;
  r.unit = i.unit;
  r.is_summary = i.is_summary;
  r.is_vo = i.is_vo;
  r.basis = i.basis;
  r.boq_qty = quantity_text(i.qty);
  r.rate = quantity_text(i.rate);
  r.boq_amount = format_money_rounded(round2(i.qty * i.rate));
  r.previous_applied = quantity_text(quantity_on(before, i.id, Which::Applied));
  r.applied = quantity_text(applied);
  r.applied_value = format_money_rounded(value.applied);
  r.previous_certified = quantity_text(quantity_on(before, i.id, Which::Certified));
  r.certified = quantity_text(certified);
  r.certified_value = format_money_rounded(value.certified);
  if (i.basis == enum_text(ValuationBasis::LumpSum)) {
    r.applied_percent = percent_of_boq(applied, i.qty);
    r.certified_percent = percent_of_boq(certified, i.qty);
  }
  r.flag = item_flag(i.basis, i.qty, applied > certified ? applied : certified);
  return r;
}

Result<std::vector<PeriodBill>> bill_rows(Connection& conn, int32_t project_id,
                                          const std::unordered_map<int32_t, BillTotals>& totals) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(kBillsQuery, project_id));
  std::vector<PeriodBill> bills;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    PeriodBill b;
    b.bill_id = st.int32(0);
    b.no = st.text(1);
    b.name = st.text(2);
    BillTotals sum;
    if (auto it = totals.find(b.bill_id); it != totals.end()) sum = it->second;
    b.boq = format_money_rounded(round2(sum.boq));
    b.applied = format_money_rounded(round2(sum.applied));
    b.certified = format_money_rounded(round2(sum.certified));
    bills.push_back(std::move(b));
  }));
  return bills;
}

}  // namespace

Result<std::vector<PeriodSummary>> summarize_period(const ValuationInputs& inputs, Connection& conn) {
  const std::vector<LineItem> items = line_items(inputs.items);
  const Rates rates = terms_rates(inputs.terms);
  // One today for the whole list, so every row is judged against the same date.
  const Date today = local_today();
  std::vector<PeriodSummary> out;
  out.reserve(inputs.rows.size());
  for (size_t k = 0; k < inputs.rows.size(); ++k) {
    CVZ_TRY_ASSIGN(PeriodSummary s, summarize_one(inputs, conn, items, rates, today, k));
    out.push_back(std::move(s));
  }
  return out;
}

Result<PeriodsView> legacy_load_periods_view(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Read, true, project_id));
  PeriodsView v;
  // The version is read before the figures: a change saved while they are
  // read then makes the caller's next write a conflict instead of passing
  // over a change it never saw.
  CVZ_TRY_ASSIGN(v.version, read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(ValuationInputs inputs, load_valuation_inputs(conn, s, project_id));
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT currency FROM projects WHERE id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    v.currency = st.text(0);
  }
  v.project_id = project_id;
  v.original_sum = format_money_rounded(inputs.original_sum);
  v.next_cutoff = next_cutoff_date(inputs, local_today()).to_string();
  CVZ_TRY_ASSIGN(v.periods, summarize_period(inputs, conn));
  v.terms = std::move(inputs.terms);
  return v;
}

Result<PeriodDetail> legacy_load_period_detail(Connection& conn, const Session& s, int32_t period_id) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Read, true, project_id));
  // Read first, as for the list above.
  CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, project_id));
  CVZ_TRY_ASSIGN(ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  size_t pos = 0;
  while (pos < in.rows.size() && in.rows[pos].id != period_id) ++pos;
  if (pos == in.rows.size()) return CommandError::not_found("Payment application not found.");
  CVZ_TRY_ASSIGN(std::vector<PeriodSummary> summaries, summarize_period(in, conn));
  const std::vector<LineItem> lines = line_items(in.items);
  const Rates rates = terms_rates(in.terms);

  const ValuationPeriod& current = in.periods[pos];
  const ValuationPeriod* previous = pos > 0 ? &in.periods[pos - 1] : nullptr;
  const std::vector<ItemValue> values = item_values(in.items, current);
  std::unordered_map<int32_t, BillTotals> totals;
  PeriodDetail d;
  d.items.reserve(in.items.size());
  for (size_t n = 0; n < in.items.size(); ++n) {
    const ValuationItem& item = in.items[n];
    d.items.push_back(item_row(item, current, previous, values[n]));
    // Summary items would count their children twice.
    if (item.is_summary) continue;
    BillTotals& bill = totals[item.bill_id];
    bill.boq += round2(item.qty * item.rate);
    bill.applied += values[n].applied;
    bill.certified += values[n].certified;
  }
  CVZ_TRY_ASSIGN(d.bills, bill_rows(conn, project_id, totals));
  d.version = version;

  const PeriodRow& row = in.rows[pos];
  d.summary = std::move(summaries[pos]);
  if (pos > 0) d.previous_id = in.rows[pos - 1].id;
  d.applied = lines_text(certificate_lines(lines, in.periods, pos, Which::Applied, rates, in.original_sum));
  d.certified = lines_text(certificate_lines(lines, in.periods, pos, Which::Certified, rates, in.original_sum));
  d.materials_on_site = format_money(row.materials_on_site);
  if (row.materials_on_site_certified) d.materials_on_site_certified = format_money(*row.materials_on_site_certified);
  if (row.other_deductions) d.other_deductions = format_money(*row.other_deductions);
  d.notes = row.notes;
  d.hist = row.hist;
  d.original_sum = format_money(in.original_sum);
  d.terms = std::move(in.terms);
  return d;
}

Result<int32_t> period_project_id(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT project_id FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.int32(0);
}

}  // namespace corvane
