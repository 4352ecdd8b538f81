/*
 * Lists, saves and deletes the entries of productivity_library. Each call checks access to the
 * RateAnalysis window without a project and then runs its statement directly on the connection.
 * Outputs are stored as scaled integers in output_s and formatted back to text for the list.
 * Deleting only marks a row, and the statements here act on live rows, so a deleted entry is not
 * listed and cannot be edited or deleted again.
 */
#include "repo/pricing/productivity.h"

#include <utility>

#include "repo/common/soft_delete.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

Status require_rate_analysis(Connection& conn, const Session& session, Access access) {
  return require_module_access(conn, session, WindowKey::RateAnalysis, access, false, 0);
}

}  // namespace

Result<std::vector<Productivity>> list_productivity(Connection& conn, const Session& session) {
  CVZ_TRY_STATUS(require_rate_analysis(conn, session, Access::Read));
  auto st = conn.query(
      "SELECT id, activity, unit, resource, output_s, per, notes FROM productivity_library "
      "WHERE deleted_at IS NULL ORDER BY activity");
  if (!st.ok()) return std::move(st).error();
  std::vector<Productivity> out;
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    CVZ_TRY_ASSIGN(int32_t id, st->checked_int32(0));
    out.push_back({id, st->text(1), st->text(2), st->text(3), format_scaled(st->int64(4)), st->text(5), st->text(6)});
  }
  return out;
}

// With an id it updates the live entry, without one it inserts. Only the activity is trimmed;
// unit, resource, per and notes are stored as sent.
Result<int32_t> save_productivity(Connection& conn, const Session& session, const Productivity& e) {
  CVZ_TRY_STATUS(require_rate_analysis(conn, session, Access::Write));
  const std::string activity = trim_ws_copy(e.activity);
  if (activity.empty()) return CommandError::invalid("Describe the activity.");
  // Both steps can refuse the output, the first as a number and the second when scaling it, and
  // either does so before anything is written.
  CVZ_TRY_ASSIGN(Decimal output, parse_number_input(e.output, "Output"));
  CVZ_TRY_ASSIGN(int64_t output_s, scale_quantity_or_error(output, "Output"));
  const std::string now = now_timestamp();
  if (e.id) {
    CVZ_TRY_STATUS(conn.execute(
        "UPDATE productivity_library SET activity = ?2, unit = ?3, resource = ?4, output_s = ?5, per = ?6, "
        "notes = ?7, updated_at = ?8 WHERE id = ?1 AND deleted_at IS NULL",
        *e.id, activity, e.unit, e.resource, output_s, e.per, e.notes, now));
    // An entry deleted meanwhile, or never there, is no save.
    if (conn.changes() == 0) return CommandError::not_found("Productivity entry not found.");
    return *e.id;
  }
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO productivity_library (uuid, activity, unit, resource, output_s, per, notes, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
      new_ulid(), activity, e.unit, e.resource, output_s, e.per, e.notes, now));
  return static_cast<int32_t>(conn.last_insert_rowid());
}

Status delete_productivity(Connection& conn, const Session& session, int32_t id) {
  CVZ_TRY_STATUS(require_rate_analysis(conn, session, Access::Write));
  // Since live_only skips rows already deleted, a second delete changes nothing and is answered as
  // not found.
  CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::ProductivityLibrary, id, now_timestamp(), {.live_only = true}));
  if (conn.changes() == 0) return CommandError::not_found("Productivity entry not found.");
  return {};
}

}  // namespace corvane
