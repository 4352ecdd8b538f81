// Merging a project file into the project with the same identity. Each table
// gets one treatment: row by row (tables with a uuid, shared rows), replaced
// when the file's project is newer (settings keyed by the project), rows
// added when missing (project tables without identity), or a parent's
// children compared with the file's (child tables without identity).
#include <algorithm>
#include <set>

#include "auth/audit.h"
#include "repo/common/stored_texts.h"
#include "repo/files/cvz_import.h"
#include "repo/files/cvz_issued.h"
#include "repo/files/cvz_loader.h"
#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_tables.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"

namespace corvane {

namespace {

enum class Treatment { RowByRow, ReplaceWhenNewer, AddMissing, ReplaceChildren };

Treatment treatment_of(const std::string& name, const TableData& data, const std::vector<ColumnInfo>& cols) {
  if (std::find(data.columns.begin(), data.columns.end(), "uuid") != data.columns.end()) return Treatment::RowByRow;
  if (is_project_table(name)) {
    const bool keyed_by_project =
        std::any_of(cols.begin(), cols.end(), [](const ColumnInfo& c) { return c.name == "project_id" && c.pk; });
    return keyed_by_project ? Treatment::ReplaceWhenNewer : Treatment::AddMissing;
  }
  if (is_shared_table(name)) return Treatment::RowByRow;
  if (find_child_table(name) != nullptr) return Treatment::ReplaceChildren;
  return Treatment::RowByRow;
}

// Keeps the rows the target project does not already hold with the same
// values (every column but id, project_id, updated_at and the links to users,
// which never travel), then adds them.
Status add_missing(CvzImportContext& ctx, const std::string& name, const TableData& data,
                   const std::vector<ColumnInfo>& cols) {
  const std::string table(workspace_table_of(name));
  CVZ_TRY_ASSIGN(const auto keys, foreign_keys_of(ctx.conn, table));
  struct CompareColumn {
    size_t file_pos;
    std::string name;
    std::string ref;  // referenced table, for a foreign key
  };
  std::vector<CompareColumn> compare;
  std::set<std::string> seen;
  for (size_t i = 0; i < data.columns.size(); ++i) {
    const auto info =
        std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& c) { return c.name == data.columns[i]; });
    if (info == cols.end() || info->name == "id" || info->name == "project_id" || info->name == "updated_at") continue;
    if (!seen.insert(info->name).second) continue;
    const auto key =
        std::find_if(keys.begin(), keys.end(), [&](const ForeignKey& k) { return k.column == info->name; });
    if (key != keys.end() && !is_known_cvz_table(key->table)) continue;
    compare.push_back({i, info->name, key == keys.end() ? std::string() : key->table});
  }
  std::string sql = "SELECT EXISTS(SELECT 1 FROM " + table + " WHERE project_id = ?1";
  for (size_t k = 0; k < compare.size(); ++k) sql += " AND " + compare[k].name + " IS ?" + std::to_string(k + 2);
  sql += ")";

  std::vector<size_t> kept;
  for (size_t r = 0; r < data.rows.size(); ++r) {
    const auto& row = data.rows[r];
    CVZ_TRY_ASSIGN(Statement st, ctx.conn.cached(sql));
    st.bind(1, ctx.project_id);
    for (size_t k = 0; k < compare.size(); ++k) {
      const auto& c = compare[k];
      SqlParam v = c.file_pos < row.size() ? json_cell_to_sql(row[c.file_pos]) : SqlParam(nullptr);
      // A text is compared as the loader would store it.
      if (auto* text = std::get_if<std::string>(&v)) {
        const StoredText* declared = stored_text(table, c.name);
        if (declared && text_refusal(*text, declared->rule, declared->key))
          *text = mend_text(*text, declared->rule).text;
      }
      if (const auto* id = std::get_if<int64_t>(&v); id && !c.ref.empty()) {
        const auto found = lookup_new_id(ctx, c.ref, *id);
        v = found ? SqlParam(*found) : SqlParam(nullptr);
      }
      CVZ_TRY_STATUS(bind_sql_param(st, static_cast<int>(k + 2), v));
    }
    CVZ_TRY_ASSIGN(const bool has_row, st.step());
    if (has_row && st.boolean(0)) {
      ++ctx.report.unchanged;
    } else {
      kept.push_back(r);
    }
  }
  return import_table_rows(ctx, name, data, kept);
}

// The project's rows of a table keyed by the project, every column but the
// id and the time of change, as one text: whether replacing them changed them.
Result<std::string> settings_text(Connection& conn, int32_t project_id, const std::string& table,
                                  const std::vector<ColumnInfo>& cols) {
  std::string row;
  for (const ColumnInfo& c : cols) {
    if (c.name == "id" || c.name == "updated_at") continue;
    row += (row.empty() ? "quote(\"" : " || ',' || quote(\"") + c.name + "\")";
  }
  if (row.empty()) row = "''";
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT group_concat(r, char(10)) FROM (SELECT " + row + " AS r FROM " +
                                              table + " WHERE project_id = ?1 ORDER BY r)",
                                          project_id));
  CVZ_TRY_STATUS(st.expect_row());
  return st.is_null(0) ? std::string() : st.text(0);
}

// The directories a merge may add rows to: those the user may write.
Status directories_writable(Connection& conn, const Session& s, CvzImportContext& ctx) {
  for (const std::string_view name : SHARED_TABLES) {
    const std::string_view table = workspace_table_of(name);
    const WindowKey window = table == "subcontractors"     ? WindowKey::Subcontractors
                             : table == "notice_templates" ? WindowKey::Notices
                                                           : WindowKey::Codes;
    const auto refused = check_module_access(conn, s, window, Access::Write, false, 0);
    if (!refused)
      ctx.writable_shared.emplace(table);
    else if (refused->kind == AuthError::Kind::Database)
      return command_error_from_auth(*refused);
  }
  return {};
}

}  // namespace

Result<MergeReport> merge_cvz_into_project(Connection& conn, const Session& s, const CvzSnapshot& snap,
                                           int32_t project_id, int32_t expected_version,
                                           const std::vector<std::string>& force) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(Transaction tx, begin_project_write(conn, project_id));
  std::string local_stamp, project_uuid;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT updated_at, uuid FROM projects WHERE id = ?1", project_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row && !st.is_null(0)) local_stamp = st.text(0);
    if (row) project_uuid = st.text(1);
  }
  CVZ_TRY_STATUS(bump_project_version(conn, project_id, expected_version));
  CVZ_TRY_STATUS(conn.exec("PRAGMA defer_foreign_keys = ON;"));

  CvzImportContext ctx(conn, project_id, project_uuid, true);
  ctx.force_uuids.insert(force.begin(), force.end());
  CVZ_TRY_STATUS(directories_writable(conn, s, ctx));
  {
    CVZ_TRY_ASSIGN(
        Statement st,
        conn.query("SELECT id FROM periods WHERE project_id = ?1 AND status IN ('submitted', 'certified', 'paid')",
                   project_id));
    for (;;) {
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (!row) break;
      ctx.locked_periods.insert(st.int64(0));
    }
  }
  CVZ_TRY_ASSIGN(const HeldRows held, read_held_rows(conn, project_id));
  const std::string incoming_stamp = project_cell_text(snap.project, "updated_at");
  const bool newer = incoming_stamp > local_stamp;

  CVZ_TRY_ASSIGN(const auto order, table_loading_order(conn, known_cvz_tables(snap.tables)));
  for (const auto& name : order) {
    const TableData& data = snap.tables.at(name);
    CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, workspace_table_of(name)));
    switch (treatment_of(name, data, cols)) {
      case Treatment::RowByRow: CVZ_TRY_STATUS(import_table_rows(ctx, name, data)); break;
      case Treatment::ReplaceWhenNewer:
        if (newer) {
          const std::string table(workspace_table_of(name));
          CVZ_TRY_ASSIGN(const std::string before, settings_text(conn, project_id, table, cols));
          CVZ_TRY_STATUS(conn.execute("DELETE FROM " + table + " WHERE project_id = ?1", project_id));
          ctx.tables_written.erase(name);
          CVZ_TRY_STATUS(import_table_rows(ctx, name, data));
          CVZ_TRY_ASSIGN(const std::string after, settings_text(conn, project_id, table, cols));
          if (after != before)
            ctx.tables_written.insert(name);
          else
            ctx.tables_written.erase(name);
        }
        break;
      case Treatment::AddMissing: CVZ_TRY_STATUS(add_missing(ctx, name, data, cols)); break;
      case Treatment::ReplaceChildren: CVZ_TRY_STATUS(merge_child_rows(ctx, name, data)); break;
    }
  }
  CVZ_TRY_STATUS(relink_undeclared(ctx));
  // Refused here, the transaction takes back all the load wrote.
  CVZ_TRY_STATUS(require_cvz_tables_writable(s, CvzRoad::Merge, ctx.tables_written));
  CVZ_TRY_STATUS(keep_held_rows(conn, held, ctx.report));
  CVZ_TRY_STATUS(drop_unissued_figures(conn, project_id));
  CVZ_TRY_STATUS(move_held_applications(ctx, s));
  // Applications the file certified without their figures keep what they show now.
  CVZ_TRY_STATUS(keep_issued_certificates(conn, project_id));
  CVZ_TRY_STATUS(check_rows_in_project(ctx));

  // A conflict names a record as it stands here: only one its reader may read.
  std::erase_if(ctx.report.conflicts, [&](const Conflict& c) { return !may_read_cvz_table(s, c.table); });
  const JsonIn after = {
      {"inserted", ctx.report.inserted}, {"updated", ctx.report.updated}, {"conflicts", ctx.report.conflicts.size()}};
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "project", project_id, "merge_cvz", std::nullopt, after));
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return std::move(ctx.report);
}

}  // namespace corvane
