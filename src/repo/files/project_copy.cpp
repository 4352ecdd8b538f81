// A copy is what an exported file opened as a new project would give: new
// ids and uuids throughout, shared rows (subcontractors, templates,
// workspace-wide codes) referred to rather than duplicated.
#include "auth/audit.h"
#include "repo/admin/reads.h"
#include "repo/files/cvz_snapshot.h"
#include "repo/files/cvz_tables.h"
#include "repo/files/reads.h"

namespace corvane {

Status check_copy_project(Connection& conn, const Session& s, int32_t source_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, source_id));
  CVZ_TRY_ASSIGN(const std::vector<std::string_view> with_rows, cvz_tables_with_rows(conn, s, source_id));
  CVZ_TRY_STATUS(require_copy_readable(s, with_rows));
  // Within the workspace every directory row a copy refers to is here
  // already: it writes the project's own tables alone.
  std::set<std::string, std::less<>> written;
  for (const std::string_view table : with_rows)
    if (!is_shared_table(table)) written.emplace(table);
  return require_cvz_tables_writable(s, CvzRoad::Copy, written);
}

Result<ProjectSummary> copy_project(Connection& conn, const Session& s, int32_t source_id, const std::string& code,
                                    const std::string& name) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, source_id));
  CVZ_TRY_ASSIGN(const ProjectSummary source, load_project_summary(conn, s, source_id));
  CVZ_TRY_ASSIGN(const MergeReport report, [&]() -> Result<MergeReport> {
    CVZ_TRY_ASSIGN(const CvzSnapshot snap, collect_cvz_snapshot(conn, s, source_id));
    // The copy is the project file's snapshot, read into a project its maker
    // owns: it needs the export's right to read every window it carries, and
    // the import's right to write them.
    std::vector<std::string_view> with_rows;
    for (const auto& [table, data] : snap.tables)
      if (!data.rows.empty()) with_rows.push_back(table);
    CVZ_TRY_STATUS(require_copy_readable(s, with_rows));
    return import_cvz_as_project(conn, s, snap, source.eps_node_id, code, name, SnapshotSource::Workspace);
  }());
  const int32_t copy_id = report.project_id;
  CVZ_TRY_STATUS(
      conn.execute("INSERT OR IGNORE INTO project_members (project_id, user_id, role) "
                   "SELECT ?2, user_id, role FROM project_members WHERE project_id = ?1",
                   source_id, copy_id));
  CVZ_TRY_ASSIGN(const auto copy, read_project_summary(conn, copy_id));
  if (!copy) return CommandError::not_found("Project not found.");
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, copy_id, "project", copy_id, "copy",
                             nlohmann::json{{"fromProjectId", source_id}}, project_summary_json(*copy)));
  return *copy;
}

}  // namespace corvane
