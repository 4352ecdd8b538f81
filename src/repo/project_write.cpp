#include "repo/project_write.h"

#include <sqlite3.h>

#include <string>

#include "app/workspace_activity.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"

namespace corvane {

Result<int32_t> read_project_version(Connection& conn, int32_t project_id) {
  auto st = conn.query("SELECT version FROM projects WHERE id = ?1 AND deleted_at IS NULL", project_id);
  if (!st.ok()) return std::move(st).error();
  auto row = st->step();
  if (!row.ok()) return std::move(row).error();
  if (!row.value()) return CommandError::not_found("Project not found.");
  return st->int32(0);
}

Result<int32_t> bump_project_version(Connection& conn, int32_t project_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(const int32_t current, read_project_version(conn, project_id));
  if (current != expected_version) return CommandError::conflict(current);
  CVZ_TRY_STATUS(conn.execute("UPDATE projects SET version = version + 1, updated_at = ?2 WHERE id = ?1", project_id,
                              now_timestamp()));
  return expected_version + 1;
}

std::string write_detail::project_row_update_sql(std::string_view set, std::string_view where) {
  return "UPDATE projects SET " + std::string(set) + ", version = version + 1 WHERE " + std::string(where);
}

Status raise_project_version(Connection& conn, int32_t project_id, std::string_view now) {
  return conn.execute("UPDATE projects SET version = version + 1, updated_at = ?2 WHERE id = ?1", project_id, now);
}

Status raise_project_version_only(Connection& conn, int32_t project_id) {
  return conn.execute("UPDATE projects SET version = version + 1 WHERE id = ?1", project_id);
}

namespace {

// The guard of figures sent out is a step of every write transaction of a
// workspace connection, whoever begins it: with_project_write, a bare
// transaction around several of them, a statement's own write.
void issued_write_ended(bool committed) {
  // What the guard worked out of the state now committed serves the next write.
  if (committed)
    keep_valuations_of_write();
  else
    forget_valuations_of_write();
}

const bool kIssuedGuardInstalled = [] {
  install_write_guard({&arm_issued_figures, &watch_issued_figures, &check_issued_figures, &issued_write_ended});
  return true;
}();

}  // namespace

bool issued_guard_installed() { return kIssuedGuardInstalled; }

Result<Transaction> begin_project_write(Connection& conn, int32_t project_id) {
  auto tx = Transaction::immediate(conn);
  if (tx.ok() || conn.last_error().code != SQLITE_BUSY) return tx;
  // Another program's long work (a restore, an import) says itself.
  if (auto words = busy_words(conn.file_path(), project_id)) return *words;
  // Not a conflict: nothing says the caller's copy is stale, only that
  // another writer held on past the wait.
  return tx;
}

Status commit_project_write(Connection&, Transaction& tx) { return tx.commit(); }

Status ProjectWrite::audit(const Session& s, std::string_view entity, std::optional<int32_t> entity_id,
                           std::string_view action, const std::optional<nlohmann::json>& before,
                           const std::optional<nlohmann::json>& after) {
  return audit_event(conn, s.user_id, project_id, entity, entity_id, action, before, after);
}

Status ProjectWrite::bump_again() {
  CVZ_TRY_ASSIGN(version, bump_project_version(conn, project_id, version));
  return {};
}

std::string_view record_table_name(RecordTable table) {
  switch (table) {
    case RecordTable::Bills: return "bills";
    case RecordTable::BoqItems: return "boq_items";
    case RecordTable::Variations: return "variations";
    case RecordTable::PsInstructions: return "ps_instructions";
    case RecordTable::Milestones: return "milestones";
    case RecordTable::EngStages: return "eng_stages";
    case RecordTable::InspectionRequests: return "inspection_requests";
    case RecordTable::MeasurementSheets: return "measurement_sheets";
    case RecordTable::Staff: return "staff";
    case RecordTable::Positions: return "positions";
    case RecordTable::Expenses: return "expenses";
  }
  return "bills";
}

Result<int32_t> project_of_record(Connection& conn, RecordTable table, int32_t record_id) {
  // The table name comes from the enum above, never from a caller's text.
  const std::string sql =
      "SELECT project_id FROM " + std::string(record_table_name(table)) + " WHERE id = ?1 AND deleted_at IS NULL";
  auto st = conn.query(sql, record_id);
  if (!st.ok()) return std::move(st).error();
  auto row = st->step();
  if (!row.ok()) return std::move(row).error();
  if (!row.value()) return CommandError::not_found("Record not found.");
  return st->int32(0);
}

}  // namespace corvane
