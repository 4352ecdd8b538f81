/*
 * Loads a valuation view under the caller's session and writes it out as an Excel workbook at the
 * path given. Each export loads its view first, so a refused or failed load returns before the
 * workbook writer is called, and then fetches the project's label for it.
 */
#include "repo/valuation/exports.h"

#include "export/calendar_workbook.h"
#include "export/ipc_workbook.h"
#include "repo/valuation/periods.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"

namespace corvane {

Result<std::pair<std::string, std::string>> project_label_currency(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT code || ' \u2014 ' || name, currency FROM projects WHERE id = ?1", project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return std::pair{st.text(0), st.text(1)};
}

Status export_ipc_excel(Connection& conn, const Session& s, int32_t period_id, const std::filesystem::path& path,
                        ValuationCache* cache) {
  CVZ_TRY_ASSIGN(const PeriodDetail detail, load_period_detail(conn, s, period_id, cache));
  CVZ_TRY_ASSIGN(const int32_t project_id, period_project_id(conn, period_id));
  CVZ_TRY_ASSIGN(const auto label, project_label_currency(conn, project_id));
  // Taken from the application rather than from label.second, which is the project's currency
  // today: an issued certificate can hold a currency of its own.
  CVZ_TRY_ASSIGN(const std::string currency, certificate_currency(conn, period_id));
  CVZ_TRY_STATUS(write_ipc_workbook(detail, label.first, currency, path));
  // The workbook is written; failing to record it does not undo that.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'ipc', ?2, ?3)", s.user_id,
                     path.string(), now_timestamp());
  return {};
}

// Only label.first is used, and no row goes into exports, unlike the certificate export.
Status export_calendar_excel(Connection& conn, const Session& s, int32_t project_id,
                             const std::filesystem::path& path) {
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(conn, s, project_id));
  CVZ_TRY_ASSIGN(const auto label, project_label_currency(conn, project_id));
  return write_calendar_workbook(view, label.first, path);
}

}  // namespace corvane
