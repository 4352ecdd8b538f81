// The services every write path shares: the one way a write runs (BEGIN
// IMMEDIATE, the optimistic lock on a project, the write's own SQL and its
// audit row, commit), the lock itself (a change quotes the version it saw and
// raises it by one), the three other ways a write may raise the version, and
// the look-up of the project a record belongs to.
//
//   return with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
//     CVZ_TRY_STATUS(conn.execute("UPDATE ...", ...));
//     return w.audit(session, "bill", bill_id, "update", before, after);
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "auth/audit.h"
#include "auth/session.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct IssuedChange;  // domain/valuation/records.h

// The version of a live project; "Project not found." for a missing or deleted one.
Result<int32_t> read_project_version(Connection& conn, int32_t project_id);

// Compares the version the caller saw with the stored one (either direction
// differing is a conflict that reports the stored version), then raises it by
// one and stamps updated_at. Returns the new version.
Result<int32_t> bump_project_version(Connection& conn, int32_t project_id, int32_t expected_version);

// Raising the version outside with_project_write, in the three ways some
// writes need; nothing else raises it (scripts/check-layers.sh holds it).
//
// 1. The project row's own UPDATE: `set` (columns of the row) and the raise
//    in one statement on the row `where` picks, with `args` bound to both.
//    For changes to the project row itself: its edit (the expected version
//    is in `where`), its deletion and its contract baseline. Where `where`
//    can pick no row, the caller reads conn.changes().
template <class... A>
Status update_project_row(Connection& conn, std::string_view set, std::string_view where, const A&... args);
// 2. A raise without an expected version that stamps updated_at, for a write
//    that holds the write lock and quotes no version (a schedule import).
Status raise_project_version(Connection& conn, int32_t project_id, std::string_view now);
// 3. The same raise leaving updated_at as it is, for a new baseline.
Status raise_project_version_only(Connection& conn, int32_t project_id);

// The guard of figures sent out, a step of every write transaction of a
// workspace connection (the connection's write guard, util/sqlite.h, which
// this layer installs): when the outermost transaction begins, the
// connection notes from then on which BoQ items, bills, contract types and
// terms it changes in ways that can move what an application values; before
// that transaction commits, a write that moves what a submitted, certified
// or paid application values is refused with kind `issued`, which names what
// moves, unless the command confirmed that very change by the fingerprint
// its question carried (util/write_confirmation.h). A write inside another's
// transaction leaves both steps to the outermost one. What the guard watches
// with is laid down as the connection is armed, once its schema is the
// build's own, so that a first write around the guard is refused too.
void arm_issued_figures(Connection& conn);
Status watch_issued_figures(Connection& conn);
Status check_issued_figures(Connection& conn);
// Whether the guard is installed as the connections' write guard.
bool issued_guard_installed();
// What the guard would ask before `write` commits, without committing it:
// the write runs in a transaction that always rolls back, the audit and the
// version included, and is valued as the guard values it before a commit,
// confirmed by nothing. The change it moves of the applications sent out,
// with the fingerprint its confirmed resend carries, or none when nothing
// sent out moves; a refusal of the write itself is the answer.
Result<std::optional<IssuedChange>> issued_change_unwritten(Connection& conn, const std::function<Status()>& write);

// Begins the write transaction of a change to a project (BEGIN IMMEDIATE).
// When another writer still holds the database after the busy wait, the
// answer says what that writer does (app/workspace_activity.h), or that the
// workspace is busy; the version lock that follows tells a stale copy.
Result<Transaction> begin_project_write(Connection& conn, int32_t project_id);
// Commits a write's transaction (the outermost one passes the guard of
// figures sent out); a savepoint inside another write is released.
Status commit_project_write(Connection& conn, Transaction& tx);

// What the body of a project write works with: the project, the version the
// write raised it to, and the audit trail.
struct ProjectWrite {
  Connection& conn;
  int32_t project_id = 0;
  int32_t version = 0;  // after the bump
  // Set by the body when its write turned out to change nothing (nothing to
  // add, nothing matched), before it writes its audit row: the write is
  // rolled back, so the version stays where the caller saw it.
  bool unchanged = false;

  // One audit row of this write on this project.
  Status audit(const Session& s, std::string_view entity, std::optional<int32_t> entity_id, std::string_view action,
               const std::optional<nlohmann::json>& before = std::nullopt,
               const std::optional<nlohmann::json>& after = std::nullopt);
  // Raises the version once more, for a write that counts as several changes
  // (each bill an import creates, then its rows).
  Status bump_again();
};

namespace write_detail {
// "UPDATE projects SET <set>, <the raise> WHERE <where>".
std::string project_row_update_sql(std::string_view set, std::string_view where);

template <class R>
struct Answer {
  using type = R;  // Result<T>
};
template <>
struct Answer<Status> {
  using type = Result<int32_t>;  // the new version
};
}  // namespace write_detail

// Runs one change to a project: begins the write (BEGIN IMMEDIATE, a busy
// database answered in words), checks and raises the version, runs `body`,
// commits. Any failure before the commit rolls everything back. A body that
// wrote no row, or said it changed nothing, is rolled back too: a write that
// changes nothing leaves the version as it was. The answer is the body's
// Result, or for a body that answers a Status, the new version (the one the
// caller saw when nothing changed).
template <class F>
auto with_project_write(Connection& conn, int32_t project_id, int32_t expected_version, F&& body) ->
    typename write_detail::Answer<std::invoke_result_t<F&, ProjectWrite&>>::type {
  using BodyAnswer = std::invoke_result_t<F&, ProjectWrite&>;
  CVZ_TRY_ASSIGN(Transaction tx, begin_project_write(conn, project_id));
  CVZ_TRY_ASSIGN(const int32_t version, bump_project_version(conn, project_id, expected_version));
  const int64_t changes_before = conn.total_changes();
  ProjectWrite w{conn, project_id, version};
  const auto changed = [&] { return !w.unchanged && conn.total_changes() != changes_before; };
  if constexpr (std::is_same_v<BodyAnswer, Status>) {
    CVZ_TRY_STATUS(body(w));
    if (!changed()) return expected_version;  // the transaction rolls back as it goes
    CVZ_TRY_STATUS(commit_project_write(conn, tx));
    return w.version;
  } else {
    auto answer = body(w);
    if (!answer.ok() || !changed()) return answer;
    CVZ_TRY_STATUS(commit_project_write(conn, tx));
    return answer;
  }
}

template <class... A>
Status update_project_row(Connection& conn, std::string_view set, std::string_view where, const A&... args) {
  return conn.execute(write_detail::project_row_update_sql(set, where), args...);
}

// Runs one change that belongs to no project (users, roles, the EPS, codes
// and settings of the whole workspace), or a change to a project that quotes
// no version: BEGIN IMMEDIATE, `body`, commit.
template <class F>
auto with_workspace_write(Connection& conn, F&& body) -> std::invoke_result_t<F&> {
  CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(conn));
  auto answer = body();
  if (!answer.ok()) return answer;
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return answer;
}

// The tables whose rows are looked up by id alone; each has project_id and deleted_at.
enum class RecordTable {
  Bills,
  BoqItems,
  Variations,
  PsInstructions,
  Milestones,
  EngStages,
  InspectionRequests,
  MeasurementSheets,
  Staff,
  Positions,
  Expenses,
};
inline constexpr RecordTable kRecordTables[] = {
    RecordTable::Bills,      RecordTable::BoqItems,  RecordTable::Variations,         RecordTable::PsInstructions,
    RecordTable::Milestones, RecordTable::EngStages, RecordTable::InspectionRequests, RecordTable::MeasurementSheets,
    RecordTable::Staff,      RecordTable::Positions, RecordTable::Expenses,
};
std::string_view record_table_name(RecordTable table);

// The project of a live record; "Record not found." for a missing or deleted one.
Result<int32_t> project_of_record(Connection& conn, RecordTable table, int32_t record_id);

}  // namespace corvane
