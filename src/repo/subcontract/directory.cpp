/*
 * Reads, saves and soft-deletes the subcontractor entries shared by the whole workspace. Each
 * public function checks module access before it touches the table, and both writers do so through
 * one helper. A writer then validates its input and makes the row change and the audit event
 * inside one with_workspace_write call. An entry with deleted_at set counts as absent throughout:
 * it is not listed, and updating or deleting it answers not found.
 */
#include "repo/subcontract/directory.h"

#include <string>

#include "app/module_keys.h"
#include "auth/audit.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

constexpr const char* kNotFound = "Subcontractor not found.";

// Passes false and 0 where the project-bound commands pass true and a project id, because a pool
// entry has no project whose membership could be asked for.
Status require_pool_write(Connection& conn, const Session& s) {
  return require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, false, 0);
}

// The directory's texts are a line each, the notes a page: bounds a person
// could have typed, so a script cannot fill the workspace through them. A
// line holds no control character.
Status check_entry_lengths(const std::string& name, const Subcontractor& e) {
  constexpr size_t kLine = 200, kNotes = 20000;
  // The rows refer to the caller's strings and copy none. A text field added to Subcontractor
  // needs a row here, or neither its length nor its characters are looked at.
  const struct {
    const std::string& text;
    size_t max;
    const char* label;
  } fields[] = {
      {name, kLine, "Subcontractor name"}, {e.trade, kLine, "Trade"},  {e.contact, kLine, "Contact"},
      {e.phone, kLine, "Phone"},           {e.email, kLine, "Email"},  {e.cr_no, kLine, "CR number"},
      {e.vat_no, kLine, "VAT number"},     {e.notes, kNotes, "Notes"},
  };
  for (const auto& f : fields) {
    if (count_scalars(f.text) > f.max)
      return CommandError::invalid(std::string(f.label) + " is too long (" + std::to_string(f.max) +
                                   " characters at most).");
    // The lines are stored as sent, white space around them included, so
    // all of each is looked at.
    if (f.max == kLine) CVZ_TRY_STATUS(check_whole_line(f.text, f.label));
  }
  return {};
}

}  // namespace

Result<std::vector<Subcontractor>> load_subcontractors(Connection& conn, const Session& s) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, false, 0));
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, name, trade, contact, phone, email, cr_no, vat_no, rating, notes "
                                          "FROM subcontractors WHERE deleted_at IS NULL ORDER BY name COLLATE NOCASE"));
  std::vector<Subcontractor> out;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    // Columns are read by position and the braces fill Subcontractor in member order, so the
    // SELECT list, these indexes and the struct have to change together.
    out.push_back({st.int32(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), st.text(7),
                   st.int32(8), st.text(9)});
  }));
  return out;
}

Result<int32_t> upsert_subcontractor(Connection& conn, const Session& s, const Subcontractor& entry) {
  CVZ_TRY_STATUS(require_pool_write(conn, s));
  // The trimmed name is what gets checked and stored, so white space alone counts as no name.
  const std::string name(trim_ws(entry.name));
  if (name.empty()) return CommandError::invalid("Subcontractor name is required.");
  if (entry.rating < 0 || entry.rating > 5) return CommandError::invalid("Rating is 0 to 5.");
  CVZ_TRY_STATUS(check_entry_lengths(name, entry));
  const std::string now = now_timestamp();
  // The entry and its audit row stand or fall together.
  return with_workspace_write(conn, [&]() -> Result<int32_t> {
    int32_t id = 0;
    const char* action = "update";
    if (entry.id) {
      CVZ_TRY_STATUS(
          conn.execute("UPDATE subcontractors SET name = ?2, trade = ?3, contact = ?4, phone = ?5, "
                       "email = ?6, cr_no = ?7, vat_no = ?8, rating = ?9, notes = ?10, updated_at = ?11 "
                       "WHERE id = ?1 AND deleted_at IS NULL",
                       *entry.id, name, entry.trade, entry.contact, entry.phone, entry.email, entry.cr_no, entry.vat_no,
                       entry.rating, entry.notes, now));
      // SQLite counts the rows the WHERE matched, even when the new values equal the old, so zero
      // means that no live entry has this id.
      if (conn.changes() == 0) return CommandError::not_found(kNotFound);
      id = *entry.id;
    } else {
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO subcontractors (uuid, name, trade, contact, phone, email, cr_no, "
                       "vat_no, rating, notes, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)",
                       new_ulid(), name, entry.trade, entry.contact, entry.phone, entry.email, entry.cr_no,
                       entry.vat_no, entry.rating, entry.notes, now));
      // Read before audit_event, whose own insert would replace the last rowid with that of the
      // audit row.
      id = static_cast<int32_t>(conn.last_insert_rowid());
      action = "create";
    }
    CVZ_TRY_STATUS(audit_event(conn, s.user_id, std::nullopt, "subcontractor", id, action, std::nullopt,
                               subcontractor_to_value(entry)));
    return id;
  });
}

Status delete_subcontractor(Connection& conn, const Session& s, int32_t id) {
  CVZ_TRY_STATUS(require_pool_write(conn, s));
  {
    // Soft-deleted subcontracts do not hold the entry back. An unknown id passes this test too and
    // is reported by the change count below.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM subcontracts WHERE subcontractor_id = ?1 "
                                            "AND deleted_at IS NULL)",
                                            id));
    CVZ_TRY_STATUS(st.expect_row());
    if (st.boolean(0))
      return CommandError::invalid(
          "This subcontractor has subcontracts. Close them instead of deleting the subcontractor.");
  }
  return with_workspace_write(conn, [&]() -> Status {
    // Only a live entry is deleted; anything else is reported, not re-stamped.
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Subcontractors, id, now_timestamp(), {.live_only = true}));
    // The count must be read before audit_event runs its own statement, which would overwrite it.
    if (conn.changes() == 0) return CommandError::not_found(kNotFound);
    return audit_event(conn, s.user_id, std::nullopt, "subcontractor", id, "delete");
  });
}

}  // namespace corvane
