/*
 * Builds the cash-flow forecast from the planned value and the project's payment terms, and sets
 * the certified and paid amounts beside it. The planned lines and the settings feed the forecast,
 * whose lines are then formatted into rows. The actuals are series of amounts to date, looked up
 * by month for months already begun. Amounts stay Decimal until they are formatted for the view.
 */
#include "repo/schedule/cashflow.h"

#include <sqlite3.h>

#include <algorithm>

#include "app/module_keys.h"
#include "domain/schedule/cashflow.h"
#include "domain/schedule/month_keys.h"
#include "repo/schedule/distribution.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

// The query must already be grouped and sorted by month, since the sum simply follows row order.
// Monthly sums of 10000, 5000 and 2500 cents become 100, 150 and 175 to date. A month without a
// row gets no entry.
Result<MonthAmountList> load_running_totals_by_month(Connection& conn, int32_t project_id, const std::string& sql) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(sql, project_id));
  std::vector<std::pair<std::string, int64_t>> rows;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    // The types are checked before the values are read, because SQLite would convert silently: a
    // NULL month or sum would pass as empty text or zero. One bad row fails the whole load.
    if (sqlite3_column_type(st.raw(), 0) != SQLITE_TEXT || sqlite3_column_type(st.raw(), 1) != SQLITE_INTEGER)
      return CommandError::database("A monthly total could not be read.");
    rows.emplace_back(st.text(0), st.int64(1));
  }
  MonthAmountList out;
  out.reserve(rows.size());
  Decimal running;
  for (auto& [month, cents] : rows) {
    running += money_from_cents(cents);
    out.emplace_back(std::move(month), running);
  }
  return out;
}

// The periods view comes first because its access check also covers the two plain queries further
// down.
Result<MonthlyActuals> load_monthly_actuals(Connection& conn, const Session& s, int32_t project_id) {
  MonthlyActuals a;
  CVZ_TRY_ASSIGN(const PeriodsView periods, load_periods_view(conn, s, project_id));
  for (const auto& p : periods.periods) {
    // An application without a certified gross or with an unreadable cutoff date has no place in
    // the series and is skipped.
    if (!p.gross_certified) continue;
    auto cutoff = parse_ymd_loose(p.cutoff);
    if (!cutoff) continue;
    const std::string month = cutoff->month_key();
    // The certified gross is stored as it stands and not added up, unlike cost and payments: it is
    // taken as an amount to date already.
    const Decimal amount = parse_amount_or_zero(*p.gross_certified);
    auto same = std::find_if(a.certified.begin(), a.certified.end(), [&](const auto& e) { return e.first == month; });
    if (same != a.certified.end())
      same->second = amount;  // the later application of the month wins
    else
      a.certified.emplace_back(month, amount);
  }
  // Applications need not come in order of their cutoff months, while readers of the series expect
  // ascending keys.
  std::stable_sort(a.certified.begin(), a.certified.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // Expenses count once approved or paid; other statuses are left out. The first seven characters
  // of the date are its year and month.
  CVZ_TRY_ASSIGN(a.actual_cost,
                 load_running_totals_by_month(
                     conn, project_id,
                     "SELECT substr(date, 1, 7) m, SUM(actual_c) FROM expenses WHERE project_id = ?1 AND deleted_at IS "
                     "NULL AND status IN ('approved', 'paid') GROUP BY m ORDER BY m"));
  // A payment drops out when it is deleted itself or when its period is.
  CVZ_TRY_ASSIGN(a.paid,
                 load_running_totals_by_month(
                     conn, project_id,
                     "SELECT substr(pp.date, 1, 7) m, SUM(pp.amount_c) FROM period_payments pp JOIN periods p ON "
                     "p.id = pp.period_id WHERE p.project_id = ?1 AND pp.deleted_at IS NULL AND p.deleted_at IS "
                     "NULL GROUP BY m ORDER BY m"));
  return a;
}

Result<CashFlowView> build_cash_flow_view(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::CashFlow, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const DistributionLines loaded, load_distribution_rows(conn, s, project_id));
  const MonthAmountList planned = planned_value_by_month(loaded.lines);

  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT retention_pct_s, retention_limit_pct_s, advance_pct_s, recovery_pct_s, "
                            "vat_pct_s, pay_days FROM project_settings WHERE project_id = ?1",
                            project_id));
  // The terms have no defaults here: without a settings row the view fails.
  CVZ_TRY_STATUS(st.expect_row());
  CashFlowTerms terms;
  terms.contract = loaded.revised_total;
  terms.retention_pct = quantity_from_scaled(st.int64(0));
  terms.retention_limit_pct = quantity_from_scaled(st.int64(1));
  terms.advance_pct = quantity_from_scaled(st.int64(2));
  terms.recovery_pct = quantity_from_scaled(st.int64(3));
  terms.vat_pct = quantity_from_scaled(st.int64(4));
  terms.lag_months = lag_months_from_pay_days(st.int64(5));
  // Ends the read on the settings before the loaders below run their own queries on the
  // connection.
  st.reset();

  CVZ_TRY_ASSIGN(const MonthlyActuals actuals, load_monthly_actuals(conn, s, project_id));
  const std::string current = local_today().month_key();

  CashFlowView view;
  const std::vector<CashFlowLine> lines = forecast_cash_flow(planned, terms);
  view.rows.reserve(lines.size());
  for (const auto& l : lines) {
    CashFlowRow row{l.month,
                    format_money(l.gross),
                    format_money(l.retention),
                    format_money(l.recovery),
                    format_money(l.net),
                    format_money(l.vat),
                    format_money(l.advance),
                    format_money(l.receipts),
                    format_money(l.cum_gross),
                    format_money(l.cum_receipts),
                    std::nullopt,
                    std::nullopt};
    // Month keys compare as text in calendar order. Later months keep both cells empty; filling
    // them would repeat the latest amount to date as if it were a figure for the future.
    if (l.month <= current) {
      row.certified_cum = format_money(amount_at_month(actuals.certified, l.month));
      row.paid_cum = format_money(amount_at_month(actuals.paid, l.month));
    }
    view.rows.push_back(std::move(row));
  }
  view.contract = format_money(terms.contract);
  view.lag_months = static_cast<int32_t>(terms.lag_months);
  view.retention_pct = format_decimal(terms.retention_pct);
  view.advance_pct = format_decimal(terms.advance_pct);
  view.vat_pct = format_decimal(terms.vat_pct);
  // The last row's cumulative figures are the totals, so nothing is summed again from formatted
  // text. With no rows they are zero.
  view.total_gross = view.rows.empty() ? "0.00" : view.rows.back().cum_gross;
  view.total_receipts = view.rows.empty() ? "0.00" : view.rows.back().cum_receipts;
  // Planned value lying after the last forecast month is reported with its first month and amount,
  // so the reader can see what the rows leave out.
  if (!lines.empty()) {
    if (auto cut = planned_after(planned, lines.back().month)) {
      view.cut_from = cut->first_month;
      view.cut_amount = format_money(cut->left_out);
    }
  }
  return view;
}

}  // namespace corvane
