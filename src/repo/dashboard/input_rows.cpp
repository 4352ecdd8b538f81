/*
 * Reads and writes the manual inputs' rows with SQL assembled from each InputType: its table, its
 * fields' columns and their kinds. The order of the type's fields ties the parts together, since
 * the select list, the placeholders, the normalised values and the reading of a result row all
 * follow it. Stored values leave as texts, and texts are normalised to StoredValue before they are
 * bound. The commands check access first, and those that write resolve the type and then work
 * inside with_project_write. upsert_input_row does none of this itself and relies on its caller
 * for it.
 */
#include "repo/dashboard/input_rows.h"

#include <string>
#include <unordered_set>
#include <variant>

#include <nlohmann/json.hpp>

#include "domain/dashboard/input_values.h"
#include "export/dashboard_inputs_workbook.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

// The fields' columns in field order, joined by ", ".
std::string column_list(const InputType& type) {
  std::string out;
  for (const InputField& f : type.fields) {
    if (!out.empty()) out += ", ";
    out += f.column;
  }
  return out;
}

// Table and column names cannot be bound as parameters, so they are joined into the text from the
// InputType. `where` is joined in as it stands too: pass fixed text and bind its values through
// ?1, ?2. The id comes first, which read_input_row counts on.
std::string select_sql(const InputType& type, std::string_view where) {
  return "SELECT id, " + column_list(type) + " FROM " + std::string(type.table) + " WHERE " + std::string(where);
}

// Turns a stored column into the text a user would see. Money is held as whole cents and
// percentages as scaled integers, so both need formatting, while the kinds that leave the switch
// are stored as text already. NULL becomes an empty text.
std::string field_text(const Statement& st, int col, Kind kind) {
  if (st.is_null(col)) return {};
  switch (kind) {
    case Kind::Money: return format_money(money_from_cents(st.int64(col)));
    case Kind::Pct: return format_scaled(st.int64(col));
    case Kind::Int: return std::to_string(st.int64(col));
    case Kind::Text:
    case Kind::Long:
    case Kind::Date:
    case Kind::Select: break;
  }
  return st.text(col);
}

// An empty value is bound as SQL NULL, which field_text reads back as an empty text, so a cleared
// field survives the round trip.
void bind_stored(Statement& st, int index, const StoredValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          st.bind(index, nullptr);
        else
          st.bind(index, x);
      },
      v);
}

// From the count of the type's rows plus one, the first number whose
// reference no row of the project holds (compared as an upload compares), so
// a delete never leads to a second row under a reference already in use.
Result<std::string> next_free_ref(Connection& conn, int32_t project_id, const InputType& type) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT ref FROM " + std::string(type.table) + " WHERE project_id = ?1", project_id));
  std::unordered_set<std::string> used;
  int64_t count = 0;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    ++count;
    used.insert(to_lower_full(trim_ws(st.text_view(0))));
  }));
  // With three rows numbered 1 to 3 and row 2 deleted, the count is 2 and the search starts at 3;
  // that is taken, so the answer is 4. The gap at 2 is not filled. Rows with a blank reference
  // count as well.
  int64_t number = count + 1;
  while (used.contains(to_lower_full(format_input_ref(type.ref_prefix, number)))) ++number;
  return format_input_ref(type.ref_prefix, number);
}

bool has_ref_field(const InputType& type) {
  for (const InputField& f : type.fields) {
    if (f.key == "ref") return true;
  }
  return false;
}

// `values` must hold one entry per field, in field order, as values[i] is bound to the column of
// fields[i].
Result<int32_t> insert_row(Connection& conn, int32_t project_id, const InputType& type,
                           const std::vector<StoredValue>& values, const std::string& now) {
  const size_t n = type.fields.size();
  std::string placeholders;
  // Two more than the fields, for updated_at and project_id. With three fields this gives ?1 to
  // ?5, where ?4 is the time and ?5 the project.
  for (size_t i = 1; i <= n + 2; ++i) placeholders += (i > 1 ? ", ?" : "?") + std::to_string(i);
  CVZ_TRY_ASSIGN(Statement st, conn.cached("INSERT INTO " + std::string(type.table) + " (" + column_list(type) +
                                           ", updated_at, project_id) VALUES (" + placeholders + ")"));
  for (size_t i = 0; i < n; ++i) bind_stored(st, static_cast<int>(i + 1), values[i]);
  st.bind(static_cast<int>(n + 1), now).bind(static_cast<int>(n + 2), project_id);
  CVZ_TRY_STATUS(st.run());
  // Must be read before any other insert on this connection, such as the audit event's, or it
  // would name that row instead.
  return static_cast<int32_t>(conn.last_insert_rowid());
}

// Rewrites every field of the row. A row that is not there is no error here: the statement
// succeeds and changes nothing, so the caller has to look at the change count.
Status update_row(Connection& conn, int32_t project_id, const InputType& type, int64_t id,
                  const std::vector<StoredValue>& values, const std::string& now) {
  const size_t n = type.fields.size();
  std::string assignments;
  for (size_t i = 0; i < n; ++i) {
    assignments += (i > 0 ? ", " : "") + std::string(type.fields[i].column) + " = ?" + std::to_string(i + 1);
  }
  // The numbers after the fields must match the binds below: with three fields, ?4 is the time, ?5
  // the id and ?6 the project. The project condition keeps an id of another project from being
  // changed.
  CVZ_TRY_ASSIGN(Statement st, conn.cached("UPDATE " + std::string(type.table) + " SET " + assignments +
                                           ", updated_at = ?" + std::to_string(n + 1) + " WHERE id = ?" +
                                           std::to_string(n + 2) + " AND project_id = ?" + std::to_string(n + 3)));
  for (size_t i = 0; i < n; ++i) bind_stored(st, static_cast<int>(i + 1), values[i]);
  st.bind(static_cast<int>(n + 1), now).bind(static_cast<int>(n + 2), id).bind(static_cast<int>(n + 3), project_id);
  return st.run();
}

CommandError row_not_found() { return CommandError::not_found("Row not found."); }

}  // namespace

InputRow read_input_row(const Statement& st, const InputType& type) {
  InputRow row;
  // Column 0 is the id, so the fields start at 1. The statement must already stand on a row.
  int col = 1;
  for (const InputField& f : type.fields) row.values.emplace(std::string(f.key), field_text(st, col++, f.kind));
  row.id = st.int64(0);
  return row;
}

Result<std::vector<InputRow>> load_input_rows(Connection& conn, int32_t project_id, const InputType& type) {
  // The upload relies on this order: it keeps the first row it meets for a matching key, which is
  // thereby the one of lowest id.
  CVZ_TRY_ASSIGN(Statement st, conn.query(select_sql(type, "project_id = ?1 ORDER BY id"), project_id));
  std::vector<InputRow> rows;
  CVZ_TRY_STATUS(for_each_row(st, [&] { rows.push_back(read_input_row(st, type)); }));
  return rows;
}

Result<std::optional<InputRow>> find_input_row(Connection& conn, int32_t project_id, const InputType& type,
                                               int64_t id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query(select_sql(type, "id = ?1 AND project_id = ?2"), id, project_id));
  CVZ_TRY_ASSIGN(const bool found, st.step());
  // A missing row is a successful empty answer, which lets callers tell it from a failed query.
  if (!found) return std::optional<InputRow>();
  return std::optional<InputRow>(read_input_row(st, type));
}

Result<int32_t> upsert_input_row(Connection& conn, int32_t project_id, const InputType& type, std::optional<int64_t> id,
                                 const InputValues& values) {
  const std::string now = now_timestamp();
  if (id) {
    // Read first for two reasons: an id that is not in the project is turned away, and normalising
    // takes the row's present texts.
    CVZ_TRY_ASSIGN(const std::optional<InputRow> stored, find_input_row(conn, project_id, type, *id));
    if (!stored) return row_not_found();
    CVZ_TRY_ASSIGN(const std::vector<StoredValue> normalised, normalise_input_values(type, values, &stored->values));
    CVZ_TRY_STATUS(update_row(conn, project_id, type, *id, normalised, now));
    // Refers to the latest statement that changed rows, so nothing else may be written between the
    // update and this test.
    if (conn.changes() == 0) return row_not_found();
    return static_cast<int32_t>(*id);
  }
  InputValues numbered = values;
  // A reference of spaces alone counts as blank. Numbering comes before normalising, so a
  // generated reference passes through the same step as a typed one. Updates are never numbered.
  if (!type.ref_prefix.empty() && has_ref_field(type)) {
    auto ref = numbered.find("ref");
    if (ref == numbered.end() || trim_ws(ref->second).empty()) {
      CVZ_TRY_ASSIGN(numbered["ref"], next_free_ref(conn, project_id, type));
    }
  }
  CVZ_TRY_ASSIGN(const std::vector<StoredValue> normalised, normalise_input_values(type, numbered));
  return insert_row(conn, project_id, type, normalised, now);
}

Result<InputsView> list_dashboard_inputs(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Dashboard, Access::Read, true, project_id));
  InputsView view;
  // A type without rows still gets its entry, holding an empty list, so each listed type has its
  // key in `rows`.
  for (const InputType& type : input_types()) {
    CVZ_TRY_ASSIGN(std::vector<InputRow> rows, load_input_rows(conn, project_id, type));
    view.types.push_back(type);
    view.rows.emplace(std::string(type.key), std::move(rows));
  }
  return view;
}

Result<int32_t> save_input_row(Connection& conn, const Session& session, int32_t project_id, int32_t version,
                               std::string_view kind, std::optional<int32_t> id, const InputValues& values) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Dashboard, Access::Write, true, project_id));
  // Resolved before the project write begins, so an unknown kind never reaches the version check.
  CVZ_TRY_ASSIGN(const InputType* type, parse_input_type(kind));
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    // Widened to the id type upsert_input_row takes. No id stays empty and means a new row.
    std::optional<int64_t> row_id;
    if (id) row_id = *id;
    // Comes before the audit because the id of a new row is known only once it is written.
    CVZ_TRY_ASSIGN(const int32_t written, upsert_input_row(conn, project_id, *type, row_id, values));
    // The values as the caller sent them, before numbering or normalising.
    CVZ_TRY_STATUS(w.audit(session, type->table, written, "save", std::nullopt, nlohmann::json(values)));
    return written;
  });
}

Status delete_input_row(Connection& conn, const Session& session, int32_t project_id, int32_t version,
                        std::string_view kind, int32_t id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Dashboard, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const InputType* type, parse_input_type(kind));
  // The project condition makes an id of another project count as not found, the same as an id
  // that does not exist.
  auto written = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(
        conn.execute("DELETE FROM " + std::string(type->table) + " WHERE id = ?1 AND project_id = ?2", id, project_id));
    // Nothing deleted is nothing done: no version raised, no deletion audited.
    if (conn.changes() == 0) return row_not_found();
    return w.audit(session, type->table, id, "delete");
  });
  // Only the error is handed on, since the caller gets a plain Status.
  if (!written.ok()) return std::move(written).error();
  return {};
}

Status download_dashboard_inputs(Connection& conn, const Session& session, int32_t project_id,
                                 const std::string& path) {
  // Carries the access check, so a caller without access is refused before the project is looked
  // up and before a file is written.
  CVZ_TRY_ASSIGN(const InputsView view, list_dashboard_inputs(conn, session, project_id));
  // An administrator passes the access check for any id; no file for a project that is not there.
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  return write_dashboard_inputs_workbook(view, path);
}

}  // namespace corvane
