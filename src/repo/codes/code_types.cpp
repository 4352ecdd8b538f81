// Code types and their values. Listing needs read access to the BoQ of the
// project asked for; changes need write access to the codes window and, for
// a project's type, membership of that project. Deleting a type or a value
// drops its item assignments in the same transaction, so no item is left
// pointing at a deleted classification.
#include "repo/codes/code_types.h"

#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {

namespace {

constexpr size_t kMaxNameLength = 120;

// The type of a value, deleted or not; "Not found." when the id names no row.
Result<int32_t> type_of_value(Connection& conn, int32_t value_id) {
  auto st = conn.query("SELECT type_id FROM code_values WHERE id = ?1", value_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int32(0);
}

// Finds the value's type and its project, then tests write access on it in
// an order that tells a non-member nothing of the ids of other projects.
Status require_value_write(Connection& conn, const Session& s, int32_t value_id) {
  auto project = [&]() -> Result<std::optional<int32_t>> {
    CVZ_TRY_ASSIGN(const int32_t type_id, type_of_value(conn, value_id));
    return code_type_project(conn, type_id);
  }();
  // A non-member hears what an id no value has gets.
  const std::string missing = command_error_from_sql(SqlError::no_rows()).message;
  CVZ_TRY_ASSIGN(const auto project_id,
                 record_project_for(conn, s, WindowKey::Codes, Access::Write, std::move(project), missing));
  return require_codes_write(conn, s, project_id);
}

Result<std::vector<CodeValue>> values_of_type(Connection& conn, int32_t type_id) {
  auto st = conn.query(
      "SELECT id, type_id, parent_id, code, description FROM code_values WHERE type_id = ?1 AND deleted_at IS NULL "
      "ORDER BY sort, code",
      type_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<CodeValue> values;
  CVZ_TRY_STATUS(for_each_row(*st, [&] {
    values.push_back({st->int32(0), st->int32(1), st->opt_int32(2), st->text(3), st->text(4)});
  }));
  return values;
}

}  // namespace

Result<std::string> require_name(std::string_view text, std::string_view label) {
  const std::string_view trimmed = trim_ws(text);
  if (trimmed.empty() || count_scalars(trimmed) > kMaxNameLength)
    return CommandError::invalid(std::string(label) + " is required (120 characters at most).");
  return std::string(trimmed);
}

Result<std::optional<int32_t>> code_type_project(Connection& conn, int32_t type_id) {
  auto st = conn.query("SELECT project_id FROM code_types WHERE id = ?1 AND deleted_at IS NULL", type_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(const bool row, st->step());
  if (!row) return CommandError::not_found("Code type not found.");
  return st->opt_int32(0);
}

Status require_codes_write(Connection& conn, const Session& s, std::optional<int32_t> project_id) {
  CVZ_TRY_STATUS(
      require_module_access(conn, s, WindowKey::Codes, Access::Write, project_id.has_value(), project_id.value_or(0)));
  if (project_id) CVZ_TRY_STATUS(check_project_exists(conn, *project_id));
  return {};
}

Result<std::vector<CodeType>> list_code_types(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Boq, Access::Read, true, project_id));
  std::vector<CodeType> types;
  {
    auto st = conn.query(
        "SELECT id, project_id, name FROM code_types WHERE deleted_at IS NULL AND (project_id IS NULL OR "
        "project_id = ?1) ORDER BY project_id IS NOT NULL, sort, name",
        project_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(for_each_row(*st, [&] { types.push_back({st->int32(0), st->opt_int32(1), st->text(2), {}}); }));
  }
  for (auto& type : types) {
    CVZ_TRY_ASSIGN(type.values, values_of_type(conn, type.id));
  }
  return types;
}

Result<int32_t> add_code_type(Connection& conn, const Session& s, std::optional<int32_t> project_id,
                              std::string_view name) {
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(name, "Code type name"));
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)", new_ulid(),
      project_id, trimmed, now_timestamp()));
  const auto id = static_cast<int32_t>(conn.last_insert_rowid());
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "code_type", id, "create", std::nullopt,
                             nlohmann::json{{"name", trimmed}}));
  return id;
}

Status rename_code_type(Connection& conn, const Session& s, int32_t type_id, std::string_view name) {
  CVZ_TRY_ASSIGN(const auto project_id, code_type_project(conn, type_id));
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(name, "Name"));
  return conn.execute("UPDATE code_types SET name = ?2, updated_at = ?3 WHERE id = ?1", type_id, trimmed,
                      now_timestamp());
}

Status delete_code_type(Connection& conn, const Session& s, int32_t type_id) {
  CVZ_TRY_ASSIGN(const auto project_id, record_project_for(conn, s, WindowKey::Codes, Access::Write,
                                                           code_type_project(conn, type_id), "Code type not found."));
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  // The type, its item assignments and the audit row go together or not at all.
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::CodeTypes, type_id, now_timestamp()));
    CVZ_TRY_STATUS(conn.execute("DELETE FROM boq_item_codes WHERE type_id = ?1", type_id));
    return audit_event(conn, s.user_id, project_id, "code_type", type_id, "delete");
  });
}

Result<int32_t> add_code_value(Connection& conn, const Session& s, int32_t type_id, std::optional<int32_t> parent_id,
                               std::string_view code, std::string_view description) {
  CVZ_TRY_ASSIGN(const auto project_id, code_type_project(conn, type_id));
  CVZ_TRY_STATUS(require_codes_write(conn, s, project_id));
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(code, "Code"));
  {
    // upper() folds ASCII letters only, which is the comparison wanted here.
    auto st = conn.query(
        "SELECT EXISTS(SELECT 1 FROM code_values WHERE type_id = ?1 AND upper(code) = upper(?2) AND deleted_at IS "
        "NULL)",
        type_id, trimmed);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    if (st->boolean(0)) return CommandError::invalid("This code already exists in the code type.");
  }
  // Any stored value is a parent, of any type, deleted or not.
  if (parent_id) CVZ_TRY_STATUS(check_referenced_row(conn, ReferencedRow::CodeValue, *parent_id));
  CVZ_TRY_STATUS(
      conn.execute("INSERT INTO code_values (uuid, type_id, parent_id, code, description, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                   new_ulid(), type_id, parent_id, trimmed, trim_ws_copy(description), now_timestamp()));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status update_code_value(Connection& conn, const Session& s, int32_t value_id, std::string_view code,
                         std::string_view description) {
  CVZ_TRY_STATUS(require_value_write(conn, s, value_id));
  CVZ_TRY_ASSIGN(const std::string trimmed, require_name(code, "Code"));
  return conn.execute("UPDATE code_values SET code = ?2, description = ?3, updated_at = ?4 WHERE id = ?1", value_id,
                      trimmed, trim_ws_copy(description), now_timestamp());
}

Status delete_code_value(Connection& conn, const Session& s, int32_t value_id) {
  CVZ_TRY_STATUS(require_value_write(conn, s, value_id));
  // The value and its item assignments go together or not at all.
  return with_workspace_write(conn, [&]() -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::CodeValues, value_id, now_timestamp()));
    return conn.execute("DELETE FROM boq_item_codes WHERE value_id = ?1", value_id);
  });
}

}  // namespace corvane
