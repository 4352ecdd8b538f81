/*
 * Works out monthly earned value figures from the planned value of the distribution and the loaded
 * actuals, formats them for display, and stores one month's figures on request. The view and the
 * store both call build_earned_value_rows afresh, so a stored row holds the figures at the moment
 * of storing, not those a window showed earlier. The view does not read stored figures back; it
 * only marks which months have them.
 */
#include "repo/schedule/earned_value.h"

#include <unordered_set>

#include "app/module_keys.h"
#include "repo/project_write.h"
#include "repo/schedule/cashflow.h"
#include "repo/schedule/distribution.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {

// The distribution is loaded first, so a session refused there never gets to the actuals. Planned
// value comes from the lines, while the budget is the revised BoQ total, so the two differ when
// percentages do not add up to 100.
Result<EvFigures> build_earned_value_rows(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_ASSIGN(const DistributionLines loaded, load_distribution_rows(conn, s, project_id));
  const MonthAmountList planned = planned_value_by_month(loaded.lines);
  CVZ_TRY_ASSIGN(const MonthlyActuals actuals, load_monthly_actuals(conn, s, project_id));
  return EvFigures{earned_value_months(planned, actuals.certified, actuals.actual_cost, actuals.paid),
                   loaded.revised_total};
}

Result<EvView> build_earned_value_view(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Curves, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const EvFigures figures, build_earned_value_rows(conn, s, project_id));

  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT month FROM period_performance WHERE project_id = ?1", project_id));
  std::unordered_set<std::string> stored;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    stored.insert(st.text(0));
  }

  EvView view;
  view.rows.reserve(figures.months.size());
  for (const auto& m : figures.months) {
    view.rows.push_back(EvRowView{m.month, format_money(m.pv), format_money(m.ev), format_money(m.ac),
                                  format_money(m.paid), format_decimal(m.spi), format_decimal(m.cpi),
                                  stored.contains(m.month)});
  }
  // Points into figures.months, or is null when no month applies. The forecast is then made from
  // the budget alone, and at_month, spi and cpi keep their defaults.
  const EvMonthFigures* at = earned_value_at_month(figures.months, local_today().month_key());
  const EvForecast f = earned_value_forecast(figures.bac, at);
  view.bac = format_money(f.bac);
  view.eac = format_money(f.eac);
  view.tcpi = format_decimal(f.tcpi);
  view.vac = format_money(f.vac);
  if (at) {
    view.at_month = at->month;
    view.spi = format_decimal(at->spi);
    view.cpi = format_decimal(at->cpi);
  }
  return view;
}

Status store_period_performance(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                const std::string& month) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Curves, Access::Write, true, project_id));
  // The figures are computed before the transaction; a month without them is
  // refused before the version is compared.
  CVZ_TRY_ASSIGN(const EvFigures figures, build_earned_value_rows(conn, s, project_id));
  const EvMonthFigures* row = nullptr;
  // The month must match the key's text exactly; it is not put in canonical form here. The pointer
  // stays valid in the callback because figures outlives it.
  for (const auto& m : figures.months) {
    if (m.month == month) row = &m;
  }
  if (!row) return CommandError::invalid("There are no figures for that month.");

  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // All six figures are scaled before the insert, so one that does not fit ends the write with
    // its name in the error and no row touched.
    CVZ_TRY_ASSIGN(const int64_t pv, scale_money_or_error(row->pv, "Planned value"));
    CVZ_TRY_ASSIGN(const int64_t ev, scale_money_or_error(row->ev, "Earned value"));
    CVZ_TRY_ASSIGN(const int64_t ac, scale_money_or_error(row->ac, "Actual cost"));
    CVZ_TRY_ASSIGN(const int64_t paid, scale_money_or_error(row->paid, "Paid"));
    CVZ_TRY_ASSIGN(const int64_t spi, scale_quantity_or_error(row->spi, "SPI"));
    CVZ_TRY_ASSIGN(const int64_t cpi, scale_quantity_or_error(row->cpi, "CPI"));
    // Storing a month again replaces its figures, time and user in the same row.
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO period_performance (project_id, month, pv_c, ev_c, ac_c, paid_c, spi_s, cpi_s, stored_at, "
        "stored_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (project_id, month) DO UPDATE SET "
        "pv_c = excluded.pv_c, ev_c = excluded.ev_c, ac_c = excluded.ac_c, paid_c = excluded.paid_c, "
        "spi_s = excluded.spi_s, cpi_s = excluded.cpi_s, stored_at = excluded.stored_at, "
        "stored_by = excluded.stored_by",
        project_id, month, pv, ev, ac, paid, spi, cpi, now_timestamp(), s.user_id));
    // The audit event belongs to the same write, and its error becomes the result of the store.
    return w.audit(s, "period_performance", std::nullopt, "store", std::nullopt, nlohmann::json{{"month", month}});
  });
  CVZ_TRY_STATUS(written);
  return {};
}

}  // namespace corvane
