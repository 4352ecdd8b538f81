// Collecting a project for a project file: the project row, its tables read
// by project id, child tables by their parents' ids (at most 500 to one IN
// list) and the workspace-wide rows wanted by the collected links.
#include "repo/files/cvz_snapshot.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <iterator>
#include <set>

#include "app/app_info.h"
#include "app/workspace.h"
#include "repo/common/read_snapshot.h"
#include "repo/common/rows.h"
#include "repo/files/cvz_tables.h"
#include "util/clock.h"

namespace corvane {

namespace {

// Copies one project out of the database as JSON cells, or tells which tables such a copy would
// hold without building it. The collector reads the project row, then the project tables, then the
// child tables through the ids just gathered, and last the shared rows, so a later step depends on
// ids and columns from the earlier ones. The probe puts the same selection into nested SQL
// conditions instead. Both must pick the same rows, so a change to one path needs the matching
// change in the other.
constexpr size_t kIdsPerStatement = 500;

// Goes by the type of the stored value, not the column's declared type, since SQLite can hold
// different types in one column. NULL takes the default branch.
JsonIn stored_cell(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(st, col);
      return std::isfinite(d) ? JsonIn(d) : JsonIn(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col)));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
      const int n = sqlite3_column_bytes(st, col);
      // The two bytes 0x01 0xFF become {"blob": [1, 255]}; the object sets a blob apart from the
      // other cells, which are plain values.
      JsonIn bytes = JsonIn::array();
      for (int i = 0; i < n; ++i) bytes.push_back(p[i]);
      return JsonIn{{"blob", std::move(bytes)}};
    }
    default: return nullptr;
  }
}

}  // namespace

// Tests the alternatives of the variant in turn and leaves the byte vector for the last branch. An
// alternative added to SqlParam needs its own branch above that one, or std::get throws.
Status bind_sql_param(Statement& st, int idx, const SqlParam& p) {
  sqlite3_stmt* raw = st.raw();
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(p)) {
    rc = sqlite3_bind_null(raw, idx);
  } else if (const auto* i = std::get_if<int64_t>(&p)) {
    rc = sqlite3_bind_int64(raw, idx, *i);
  } else if (const auto* d = std::get_if<double>(&p)) {
    rc = sqlite3_bind_double(raw, idx, *d);
  } else if (const auto* t = std::get_if<std::string>(&p)) {
    // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the caller's value may
    // go away before the statement is stepped.
    rc = sqlite3_bind_text(raw, idx, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
  } else {
    const auto& b = std::get<std::vector<uint8_t>>(p);
    rc = sqlite3_bind_blob(raw, idx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) return command_error_from_sql(sql_error_from(sqlite3_db_handle(raw), rc));
  return {};
}

namespace {

std::vector<std::string> column_names_of(const std::vector<ColumnInfo>& cols) {
  std::vector<std::string> out;
  out.reserve(cols.size());
  for (const auto& c : cols) out.push_back(c.name);
  return out;
}

// The rows of `table` whose `column` holds one of `ids`, read in chunks.
Status dump_by_ids(Connection& conn, std::string_view table, const std::vector<std::string>& columns,
                   std::string_view column, const std::vector<int64_t>& ids, TableData& out) {
  // With 1,200 ids this runs three statements, of 500, 500 and 200 ids; with no ids it runs none
  // and adds nothing to `out`. An id repeated in two chunks would bring its rows twice, so the
  // list should hold distinct ids.
  for (size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
    const size_t n = std::min(kIdsPerStatement, ids.size() - start);
    std::string cond = std::string(column) + " IN (";
    std::vector<SqlParam> params;
    params.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      if (i != 0) cond += ',';
      cond += '?' + std::to_string(i + 1);
      params.emplace_back(ids[start + i]);
    }
    cond += ')';
    CVZ_TRY_ASSIGN(auto rows, dump_rows(conn, table, columns, cond, params));
    for (auto& r : rows) out.rows.push_back(std::move(r));
  }
  return {};
}

std::vector<int64_t> row_ids_of(const TableData& t) {
  const auto it = std::find(t.columns.begin(), t.columns.end(), "id");
  if (it == t.columns.end()) return {};
  const size_t at = static_cast<size_t>(it - t.columns.begin());
  std::vector<int64_t> ids;
  ids.reserve(t.rows.size());
  for (const auto& r : t.rows)
    if (at < r.size() && r[at].is_number_integer()) ids.push_back(r[at].get<int64_t>());
  return ids;
}

}  // namespace

Result<std::vector<ColumnInfo>> table_columns(Connection& conn, std::string_view table) {
  std::vector<ColumnInfo> out;
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("PRAGMA table_info(" + std::string(table) + ")"));
  // Columns: cid, name, type, notnull, dflt_value, pk.
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back({st.text(1), st.int64(3) == 1, st.int64(5) > 0}); }));
  return out;
}

Result<std::vector<std::vector<JsonIn>>> dump_rows(Connection& conn, std::string_view table,
                                                   const std::vector<std::string>& columns, std::string_view condition,
                                                   const std::vector<SqlParam>& params) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i != 0) sql += ", ";
    sql += columns[i];
  }
  sql += " FROM ";
  sql += table;
  sql += " WHERE ";
  sql += condition;
  CVZ_TRY_ASSIGN(Statement st, conn.prepare(sql));
  // The bind count is the highest parameter number, so a condition that repeats ?1 still expects
  // one value. SQLite reads an unbound parameter as NULL, so without this check a missing value
  // would change the result instead of failing.
  if (sqlite3_bind_parameter_count(st.raw()) != static_cast<int>(params.size()))
    return CommandError::database("Expected " + std::to_string(sqlite3_bind_parameter_count(st.raw())) +
                                  " parameters, got " + std::to_string(params.size()));
  for (size_t i = 0; i < params.size(); ++i) CVZ_TRY_STATUS(bind_sql_param(st, static_cast<int>(i + 1), params[i]));
  std::vector<std::vector<JsonIn>> rows;
  const int n = static_cast<int>(columns.size());
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    std::vector<JsonIn> row;
    row.reserve(columns.size());
    for (int c = 0; c < n; ++c) row.push_back(stored_cell(st.raw(), c));
    rows.push_back(std::move(row));
  }));
  return rows;
}

// A NULL link is skipped and a repeated value is kept, so cells 7, NULL, 7 give 7, 7; the
// collector removes repeats with a set. A table or column that was not collected gives an empty
// list.
std::vector<int64_t> column_values(const std::map<std::string, TableData>& tables, std::string_view table,
                                   std::string_view column) {
  const auto t = tables.find(std::string(table));
  if (t == tables.end()) return {};
  const auto& cols = t->second.columns;
  const auto it = std::find(cols.begin(), cols.end(), column);
  if (it == cols.end()) return {};
  const size_t at = static_cast<size_t>(it - cols.begin());
  std::vector<int64_t> out;
  for (const auto& r : t->second.rows)
    if (at < r.size() && r[at].is_number_integer()) out.push_back(r[at].get<int64_t>());
  return out;
}

namespace {

// A column of a collected table that links to a shared table's rows.
struct SharedLink {
  std::string_view table;
  std::string_view column;
};

// The rows of each shared table (in the order of SHARED_TABLES) a snapshot
// carries: those its collected links want, less those of `own`, the
// project's own table that already carries them.
struct SharedRows {
  std::array<SharedLink, 2> links;  // an empty table ends the list
  std::string_view own;
};
// Matched to SHARED_TABLES by index, so a new shared table needs its entry at the same position.
// The assertion below compares the lengths and would not notice a swapped order.
constexpr SharedRows kSharedRows[] = {
    {{{{"subcontracts", "subcontractor_id"}, {"quote_suppliers", "subcontractor_id"}}}, ""},
    {{{{"notices", "template_id"}, {}}}, ""},
    {{{{"boq_item_codes", "type_id"}, {}}}, "code_types"},
    {{{{"boq_item_codes", "value_id"}, {}}}, "code_values"},
};
static_assert(std::size(kSharedRows) == SHARED_TABLES.size());

// The condition that selects the rows of a project or child table the
// collector gathers, with the project's id as ?1: a project table's by its
// project, a child table's by its parent's rows, as far up as it goes.
std::string collected_rows(std::string_view table) {
  const ChildTable* child = find_child_table(table);
  if (!child) return "project_id = ?1";
  // For sc_certificate_quantities this gives cert_id IN (SELECT id FROM sc_certificates WHERE
  // subcontract_id IN (SELECT id FROM subcontracts WHERE project_id = ?1)). The recursion ends
  // because a parent is a project table or stands earlier in CHILD_TABLES.
  return std::string(child->parent_column) + " IN (SELECT id FROM " + std::string(child->parent_table) + " WHERE " +
         collected_rows(child->parent_table) + ")";
}

}  // namespace

Result<std::vector<std::string_view>> cvz_tables_with_rows(Connection& conn, const Session& s, int32_t project_id) {
  // The collector's own checks, in its order.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  ReadSnapshot one_state(conn);
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1)", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!st.boolean(0)) return CommandError::not_found("Project not found.");
  }
  std::vector<std::string_view> out;
  // `table` is the name reported and `source` the table read. They differ for the shared code
  // tables: shared_code_types is looked for in code_types but returned under its file name, by
  // which the module check finds its window.
  const auto ask = [&](std::string_view table, std::string_view source, const std::string& rows) -> Status {
    CVZ_TRY_ASSIGN(
        Statement st,
        conn.query("SELECT EXISTS(SELECT 1 FROM " + std::string(source) + " WHERE " + rows + ")", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (st.boolean(0)) out.push_back(table);
    return {};
  };
  for (const auto table : PROJECT_TABLES) CVZ_TRY_STATUS(ask(table, table, collected_rows(table)));
  for (const auto& child : CHILD_TABLES) CVZ_TRY_STATUS(ask(child.table, child.table, collected_rows(child.table)));
  for (size_t i = 0; i < SHARED_TABLES.size(); ++i) {
    const SharedRows& shared = kSharedRows[i];
    std::string wanted;
    for (const SharedLink& link : shared.links) {
      if (link.table.empty()) break;
      if (!wanted.empty()) wanted += " OR ";
      wanted += "id IN (SELECT " + std::string(link.column) + " FROM " + std::string(link.table) + " WHERE " +
                collected_rows(link.table) + ")";
    }
    // AND binds tighter than OR, so without the brackets the exclusion below would apply to the
    // last link alone.
    std::string rows = "(" + wanted + ")";
    if (!shared.own.empty())
      rows +=
          " AND id NOT IN (SELECT id FROM " + std::string(shared.own) + " WHERE " + collected_rows(shared.own) + ")";
    CVZ_TRY_STATUS(ask(SHARED_TABLES[i], workspace_table_of(SHARED_TABLES[i]), rows));
  }
  return out;
}

Result<CvzSnapshot> collect_cvz_snapshot(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
  ReadSnapshot one_state(conn);
  const int64_t pid = project_id;

  CvzSnapshot snap;
  CVZ_TRY_ASSIGN(const auto project_cols, table_columns(conn, "projects"));
  snap.project.columns = column_names_of(project_cols);
  CVZ_TRY_ASSIGN(snap.project.rows, dump_rows(conn, "projects", snap.project.columns, "id = ?1", {pid}));
  if (snap.project.rows.empty()) return CommandError::not_found("Project not found.");

  // Filled as the tables are read, so a child that is itself a parent, such as sc_certificates,
  // has its ids ready for sc_certificate_quantities. This relies on the order of CHILD_TABLES.
  std::map<std::string, std::vector<int64_t>, std::less<>> ids_by_table;
  for (const auto table : PROJECT_TABLES) {
    CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, table));
    TableData t{column_names_of(cols), {}};
    CVZ_TRY_ASSIGN(t.rows, dump_rows(conn, table, t.columns, "project_id = ?1", {pid}));
    // The ids must be taken before the next line moves the table away.
    ids_by_table[std::string(table)] = row_ids_of(t);
    snap.tables[std::string(table)] = std::move(t);
  }
  for (const auto& child : CHILD_TABLES) {
    CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, child.table));
    TableData t{column_names_of(cols), {}};
    const auto parent = ids_by_table.find(child.parent_table);
    if (parent != ids_by_table.end())
      CVZ_TRY_STATUS(dump_by_ids(conn, child.table, t.columns, child.parent_column, parent->second, t));
    ids_by_table[std::string(child.table)] = row_ids_of(t);
    // Stored even when it has no rows, so the snapshot still carries the table's columns; the
    // readability check passes over such tables.
    snap.tables[std::string(child.table)] = std::move(t);
  }

  // The shared rows wanted by the collected links, each id once.
  for (size_t i = 0; i < SHARED_TABLES.size(); ++i) {
    const SharedRows& shared = kSharedRows[i];
    // Item codes that use types 3, 7 and 7 give the set {3, 7}; if type 3 belongs to the project
    // it is erased below, and shared_code_types carries type 7 alone.
    std::set<int64_t> ids;
    for (const SharedLink& link : shared.links) {
      if (link.table.empty()) break;
      for (const int64_t id : column_values(snap.tables, link.table, link.column)) ids.insert(id);
    }
    if (!shared.own.empty())
      for (const int64_t own : ids_by_table[std::string(shared.own)]) ids.erase(own);
    const std::string_view source = workspace_table_of(SHARED_TABLES[i]);
    CVZ_TRY_ASSIGN(const auto cols, table_columns(conn, source));
    TableData t{column_names_of(cols), {}};
    CVZ_TRY_STATUS(dump_by_ids(conn, source, t.columns, "id", std::vector<int64_t>(ids.begin(), ids.end()), t));
    // Stored under the file name, not `source`: under code_types these rows would replace the
    // project's own ones collected above.
    snap.tables[std::string(SHARED_TABLES[i])] = std::move(t);
  }

  int64_t schema = 0;
  if (auto e = read_schema_version(conn, schema)) return command_error_from_sql(*e);
  snap.manifest = JsonIn::object();
  snap.manifest["format"] = "cvz";
  snap.manifest["version"] = 1;
  snap.manifest["schema"] = schema;
  snap.manifest["app_version"] = app_version();
  snap.manifest["exported_at"] = now_timestamp();
  snap.manifest["exported_by"] = s.name;
  return snap;
}

}  // namespace corvane
