// The rows of import_reports: inserted by the runs that leave a report and
// read back newest first. Nothing here updates or deletes a row.
#include <utility>

#include "repo/common/rows.h"
#include "repo/documents/reads.h"
#include "util/clock.h"
#include "util/json_text.h"

namespace corvane {

// A failed insert comes back as this function's status. The kind is stored as given, with no check
// here against the known kinds.
Status save_import_report(Connection& conn, const Session& session, int32_t project_id, std::string_view kind,
                          const JsonIn& report) {
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw instead.
  const std::string text = dump_json(report, -1, ' ', false, JsonIn::error_handler_t::replace);
  return conn.execute(
      "INSERT INTO import_reports (project_id, kind, report, created_at, created_by) VALUES (?1, ?2, ?3, ?4, ?5)",
      project_id, std::string(kind), text, now_timestamp(), session.user_id);
}

Result<std::optional<StoredReport>> latest_import_report(Connection& conn, const Session& session, int32_t project_id,
                                                         const std::optional<std::string>& kind) {
  // Asked before the query, so a refused session does not learn whether a report exists.
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Projects, Access::Read, true, project_id));
  // Without a kind, ?2 is NULL and its condition holds for every row, so one statement serves both
  // questions.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT kind, created_at, report FROM import_reports WHERE project_id = ?1 "
                                          "AND (?2 IS NULL OR kind = ?2) ORDER BY id DESC LIMIT 1",
                                          project_id, kind));
  std::optional<StoredReport> out;
  // LIMIT 1 means this runs at most once; with no row, `out` stays nullopt.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out = StoredReport{st.text(0), st.text(1), st.text(2)}; }));
  return out;
}

}  // namespace corvane
