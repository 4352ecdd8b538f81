/*
 * Writes one register of a project to a workbook file and then logs the export, in that order, so
 * a log row is attempted only for a workbook that was written.
 */
#include "repo/registers/export.h"

#include <filesystem>

#include "export/register_workbook.h"
#include "repo/registers/view.h"
#include "util/clock.h"

namespace corvane {

Status export_register(Connection& conn, const Session& session, int32_t project_id, std::string_view register_key,
                       const std::string& path) {
  // Loading the view comes first because it carries the access check; the project query below
  // makes none of its own.
  CVZ_TRY_ASSIGN(const RegisterView view, load_register_view(conn, session, project_id, register_key));
  std::string label;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT code || ' — ' || name FROM projects WHERE id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    label = st.text(0);
  }
  CVZ_TRY_STATUS(write_register_workbook(view, label, std::filesystem::path(path)));
  // The workbook is written; a failure to record it must not report the
  // export as failed.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, ?2, ?3, ?4)", session.user_id,
                     "register:" + std::string(register_key), path, now_timestamp());
  return {};
}

}  // namespace corvane
