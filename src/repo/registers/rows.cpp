/*
 * Proposes references for register rows, saves the rows and soft-deletes them. A save runs its
 * checks first (access, register key, values, status) and only then enters with_project_write with
 * the caller's expected version, where the row statement is followed by its audit entry.
 * register_row_owner ties a row id to its project and register: the save uses it to turn away an
 * id from elsewhere, the delete to learn which project's access and version apply.
 */
#include "repo/registers/rows.h"

#include <nlohmann/json.hpp>

#include "domain/registers/defs.h"
#include "domain/registers/row_input.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_registers_write(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Registers, Access::Write, true, project_id);
}

// The stored `data`: compact JSON of the normalised values, "{}" should the
// writing fail.
std::string values_json(const RegisterValues& values) {
  try {
    return dump_json(nlohmann::json(values));
  } catch (const nlohmann::json::exception&) {
    return "{}";
  }
}

}  // namespace

Result<RegisterRowOwner> register_row_owner(Connection& conn, int32_t row_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT project_id, register FROM register_rows WHERE id = ?1 AND deleted_at IS NULL", row_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found("Row not found.");
  CVZ_TRY_ASSIGN(const int32_t project_id, st.checked_int32(0));
  return RegisterRowOwner{project_id, st.text(1)};
}

Result<std::string> next_register_ref(Connection& conn, int32_t project_id, const RegisterDef& def) {
  // Counts rows and does not read their refs: three live rows and one deleted give 4, so 5 goes to
  // format_register_ref. COUNT without GROUP BY yields one row even for an empty register, which
  // then starts at 1.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*) FROM register_rows WHERE project_id = ?1 AND register = ?2",
                                          project_id, enum_text(def.key)));
  CVZ_TRY_STATUS(st.expect_row());
  return format_register_ref(def.ref_prefix, st.int64(0) + 1);
}

// Reserves nothing and takes no version, so the answer is a suggestion until a row is saved; two
// calls with no save between them get the same reference.
Result<std::string> propose_register_ref(Connection& conn, const Session& session, int32_t project_id,
                                         std::string_view register_key) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Registers, Access::Read, true, project_id));
  const RegisterDef* def = find_register_def(register_key);
  if (!def) return unknown_register_error();
  return next_register_ref(conn, project_id, *def);
}

Result<int32_t> upsert_register_row(Connection& conn, const Session& session, int32_t project_id,
                                    int32_t expected_version, std::string_view register_key,
                                    const RegisterRowInput& row) {
  CVZ_TRY_STATUS(require_registers_write(conn, session, project_id));
  const RegisterDef* def = find_register_def(register_key);
  if (!def) return unknown_register_error();
  CVZ_TRY_ASSIGN(const RegisterValues values, normalise_register_values(*def, row.values));
  CVZ_TRY_STATUS(check_register_status(*def, row.status));
  std::string reference = trim_ws_copy(row.reference);
  // A reference of spaces only is blank after the trim and gets the next proposed one.
  if (reference.empty()) {
    CVZ_TRY_ASSIGN(reference, next_register_ref(conn, project_id, *def));
  }
  // Taken from the normalised values, not the raw input, so the date column and the stored JSON
  // come from the same data.
  const std::optional<std::string> date = register_key_date(*def, values);
  const std::string data = values_json(values);

  return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    int32_t id = 0;
    if (row.id) {
      // Access was checked for project_id alone, so the row must be shown to belong to it. An id
      // from another project, or from another register of this one, gets the same answer as a
      // missing row.
      CVZ_TRY_ASSIGN(const RegisterRowOwner owner, register_row_owner(conn, *row.id));
      if (owner.project_id != project_id || owner.register_key != enum_text(def->key)) {
        return CommandError::not_found("Row not found.");
      }
      id = *row.id;
      // Register, sort and created_at are left alone, so an edited row keeps its place in the
      // list.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE register_rows SET ref = ?2, status = ?3, data = ?4, date = ?5, updated_at = ?6 WHERE id = ?1", id,
          reference, row.status, data, date, now));
    } else {
      // New rows go last. Deleted rows still count towards the maximum: with sorts 1, 2 and a
      // deleted 3, the new row gets 4. An empty register gives 0 + 1 = 1.
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(MAX(sort), 0) + 1 FROM register_rows WHERE "
                                              "project_id = ?1 AND register = ?2",
                                              project_id, enum_text(def->key)));
      CVZ_TRY_STATUS(st.expect_row());
      const int64_t sort = st.int64(0);
      CVZ_TRY_STATUS(conn.execute(
          "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, date, sort, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), project_id, enum_text(def->key), reference, data, row.status, date, sort, now));
      // Must be read before another insert on this connection, since SQLite's last rowid moves
      // with each one.
      id = static_cast<int32_t>(conn.last_insert_rowid());
    }
    const nlohmann::json after = {{"register", enum_text(def->key)}, {"ref", reference}};
    CVZ_TRY_STATUS(w.audit(session, "register_row", id, row.id ? "update" : "create", std::nullopt, after));
    return id;
  });
}

Status delete_register_row(Connection& conn, const Session& session, int32_t row_id, int32_t expected_version) {
  // The id is all the caller gives, so the project comes from the row itself. A failed lookup is
  // handed on as an error, not returned here, so record_project_for decides the answer.
  Result<RegisterRowOwner> found = register_row_owner(conn, row_id);
  CVZ_TRY_STATUS(record_project_for(conn, session, WindowKey::Registers, Access::Write,
                                    found.ok() ? Result<int32_t>(found->project_id) : Result<int32_t>(found.error()),
                                    "Row not found."));
  // Reading the value relies on record_project_for having returned an error for a failed lookup.
  const RegisterRowOwner owner = *found;
  auto written = with_project_write(conn, owner.project_id, expected_version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::RegisterRows, row_id, now_timestamp()));
    return w.audit(session, "register_row", row_id, "delete", std::nullopt,
                   nlohmann::json{{"register", owner.register_key}});
  });
  if (!written.ok()) return std::move(written).error();
  return {};
}

}  // namespace corvane
