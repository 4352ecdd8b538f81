// Importing a project file as a new project. Foreign keys are checked at the
// commit, so rows may be written before the rows they refer to, and a file
// naming a missing EPS node fails there with nothing left behind.
#include "repo/files/cvz_import.h"

#include "auth/audit.h"
#include "repo/common/stored_texts.h"
#include "repo/files/cvz_issued.h"
#include "repo/files/cvz_loader.h"
#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_snapshot.h"
#include "repo/files/cvz_tables.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

std::string text_or(const TableData& project, std::string_view column, std::string fallback) {
  const JsonIn* cell = project_cell(project, column);
  return cell != nullptr && cell->is_string() ? cell->get<std::string>() : std::move(fallback);
}

// A text of the file's project row held to its column's rule as a command
// holds it: mended, with a warning naming the field.
std::string project_text(const TableData& project, std::string_view column, std::string fallback, bool mend,
                         std::vector<std::string>& warnings) {
  std::string text = text_or(project, column, std::move(fallback));
  const StoredText* declared = stored_text("projects", column);
  if (!mend || declared == nullptr || !text_refusal(text, declared->rule, declared->key)) return text;
  const TextRule* rule = &declared->rule;
  MendedText mended = mend_text(text, *rule);
  const std::string field = declared->label();
  if (mended.removed) warnings.push_back(field + " of the project held control characters, which were taken out.");
  if (mended.cut)
    warnings.push_back(field + " of the project was cut to " + std::to_string(rule->max) + " characters.");
  return std::move(mended.text);
}

Result<bool> uuid_taken(Connection& conn, const std::string& uuid) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM projects WHERE uuid = ?1)", uuid));
  CVZ_TRY_STATUS(st.expect_row());
  return st.boolean(0);
}

}  // namespace

Result<MergeReport> import_cvz_as_project(Connection& conn, const Session& s, const CvzSnapshot& snap,
                                          int32_t eps_node_id, const std::string& code_in, const std::string& name_in,
                                          SnapshotSource source) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0));
  const std::string code = trim_ws_copy(code_in);
  const std::string name = trim_ws_copy(name_in);
  if (code.empty() || name.empty()) return CommandError::invalid("Give the project a code and a name.");
  // The bounds a project created in the window keeps, so a copy or an import
  // cannot carry a code or name no other path would store.
  if (count_scalars(code) > 40) return CommandError::invalid("Project code is too long (40 characters at most).");
  if (count_scalars(name) > 200) return CommandError::invalid("Project name is too long (200 characters at most).");

  // The code is checked under the write lock, so the same file imported by two
  // programs at once gives one project and one refusal.
  return with_workspace_write(conn, [&]() -> Result<MergeReport> {
    {
      CVZ_TRY_ASSIGN(Statement st,
                     conn.query("SELECT EXISTS(SELECT 1 FROM projects WHERE code = ?1 AND deleted_at IS NULL)", code));
      CVZ_TRY_STATUS(st.expect_row());
      if (st.boolean(0)) return CommandError::invalid("That project code is already used.");
    }
    CVZ_TRY_STATUS(conn.exec("PRAGMA defer_foreign_keys = ON;"));
    if (snap.project.rows.empty()) return CommandError::invalid("The file has no project.");
    const TableData& p = snap.project;

    std::string uuid = text_or(p, "uuid", new_ulid());
    CVZ_TRY_ASSIGN(const bool taken, uuid_taken(conn, uuid));
    if (taken) uuid = new_ulid();
    const std::string now = now_timestamp();
    const JsonIn* data_date = project_cell(p, "data_date");
    const bool mend = source != SnapshotSource::Workspace;
    std::vector<std::string> warnings;
    const std::string client = project_text(p, "client", "", mend, warnings);
    const std::string consultant = project_text(p, "consultant", "", mend, warnings);
    const std::string contractor = project_text(p, "contractor", "", mend, warnings);
    const std::string currency = project_text(p, "currency", "SAR", mend, warnings);
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO projects (uuid, eps_node_id, code, name, client, consultant, contractor, currency, status, "
        "data_date, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
        uuid, eps_node_id, code, name, client, consultant, contractor, currency, text_or(p, "status", "active"),
        data_date != nullptr && data_date->is_string() ? std::optional<std::string>(data_date->get<std::string>())
                                                       : std::nullopt,
        now));
    const int64_t project_id = conn.last_insert_rowid();

    CvzImportContext ctx(conn, project_id, uuid, false);
    ctx.keep_texts_whole = source == SnapshotSource::Workspace;
    ctx.report.warnings = std::move(warnings);
    CVZ_TRY_STATUS(load_all_tables(ctx, snap.tables));
    // Refused here, the transaction takes back the project and all its rows.
    CVZ_TRY_STATUS(require_cvz_tables_writable(s, source == SnapshotSource::Workspace ? CvzRoad::Copy : CvzRoad::Import,
                                               ctx.tables_written));

    const JsonIn* baseline = project_cell(p, "baseline_id");
    if (const auto old_id = baseline ? json_int64(*baseline) : std::nullopt) {
      if (const auto id = lookup_new_id(ctx, "baselines", *old_id))
        CVZ_TRY_STATUS(conn.execute("UPDATE projects SET baseline_id = ?2 WHERE id = ?1", project_id, *id));
    }
    // A certificate whose own records contradict it is no document: never
    // stored as issued, nor anything after it. Asked before the figures are
    // kept, so none is made up for a certificate the file stripped of its rows.
    CVZ_TRY_STATUS(demote_contradicting_certificates(conn, project_id, ctx.report));
    // A file from before certificates kept their figures brings its
    // certified applications without them: they keep what they show now,
    // and are asked again once they hold them.
    CVZ_TRY_STATUS(keep_issued_certificates(conn, static_cast<int32_t>(project_id)));
    CVZ_TRY_STATUS(demote_contradicting_certificates(conn, project_id, ctx.report));
    // What the file kept as issued for an application it did not issue is no record.
    CVZ_TRY_STATUS(drop_unissued_figures(conn, project_id));
    CVZ_TRY_STATUS(check_rows_in_project(ctx));
    CVZ_TRY_STATUS(
        conn.execute("INSERT OR IGNORE INTO project_members (project_id, user_id, role) VALUES (?1, ?2, 'owner')",
                     project_id, s.user_id));
    const JsonIn after = {{"inserted", ctx.report.inserted}, {"from", snap.manifest}};
    CVZ_TRY_STATUS(audit_event(conn, s.user_id, ctx.report.project_id, "project", ctx.report.project_id, "import_cvz",
                               std::nullopt, after));
    return std::move(ctx.report);
  });
}

Status export_cvz_file(Connection& conn, const Session& s, int32_t project_id, const std::string& path) {
  CVZ_TRY_ASSIGN(const CvzSnapshot snap, collect_cvz_snapshot(conn, s, project_id));
  CVZ_TRY_STATUS(require_cvz_readable(s, snap));
  CVZ_TRY_STATUS(write_cvz(snap, path));
  return audit_event(conn, s.user_id, project_id, "project", project_id, "export_cvz", std::nullopt,
                     JsonIn{{"file", path}});
}

// Asked whenever the export dialog's project changes: which tables hold rows
// is enough, the file's rows are not gathered.
Status check_cvz_export(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_ASSIGN(const std::vector<std::string_view> with_rows, cvz_tables_with_rows(conn, s, project_id));
  return require_cvz_tables_readable(s, with_rows);
}

Result<CvzInfo> read_cvz_info_of(Connection& conn, const std::string& path) {
  CVZ_TRY_ASSIGN(const CvzSnapshot snap, read_cvz_file(path));
  CvzInfo info;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id FROM projects WHERE uuid = ?1 AND deleted_at IS NULL",
                                            project_cell_text(snap.project, "uuid")));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row) info.matching_project = st.int32(0);
  }
  // A file's texts are shown as a command would have stored them.
  const auto shown = [&](const char* column) {
    const std::string text = project_cell_text(snap.project, column);
    const StoredText* declared = stored_text("projects", column);
    return declared ? mend_text(text, declared->rule).text : text;
  };
  info.code = shown("code");
  info.name = shown("name");
  const auto manifest_text = [&](const char* key) {
    const auto it = snap.manifest.find(key);
    return it != snap.manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  info.exported_at = mend_text(manifest_text("exported_at"), text_rules::Id).text;
  info.exported_by = mend_text(manifest_text("exported_by"), text_rules::Name).text;
  info.app_version = mend_text(manifest_text("app_version"), text_rules::Id).text;
  const auto rows = [&](const char* table) {
    const auto it = snap.tables.find(table);
    return it == snap.tables.end() ? 0 : static_cast<int32_t>(it->second.rows.size());
  };
  info.items = rows("boq_items");
  info.periods = rows("periods");
  return info;
}

}  // namespace corvane
