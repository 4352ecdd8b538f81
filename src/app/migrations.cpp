#include "app/migrations.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "app/issued_figures_step.h"
#include "app/seed.h"
#include "util/clock.h"
#include "util/pause_point.h"

namespace corvane {
namespace {

Status seed_hook(Connection& conn) { return seed_workspace(conn, now_timestamp()); }

MigrationError query_failure(std::string_view statement, const std::string& detail) {
  return {MigrationError::Kind::Query, std::string(statement), detail};
}

// SQLite ends the transaction by itself on some errors, and a ROLLBACK would then fail, hence the
// test. The result of the ROLLBACK is dropped so that the caller gets the error that came first.
std::optional<MigrationError> rolled_back(Connection& conn, MigrationError e) {
  if (conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
  return e;
}

}  // namespace

std::string MigrationError::text() const {
  if (kind == Kind::InvalidVersion) return "invalid schema version " + detail + " read from the file";
  // Hook and `around` failures carry no statement, so only their detail is shown.
  if (statement.empty()) return "query failed: " + detail;
  return "query failed: " + detail + "; statement: " + statement;
}

const std::vector<SchemaMigration>& schema_migrations() {
  static const std::vector<SchemaMigration> list = [] {
    std::vector<SchemaMigration> out;
    for (std::string_view sql : embedded_migration_sql()) out.push_back({sql, nullptr});
    // The second migration creates the tables its seeding step fills.
    if (out.size() >= 2) out[1].hook = &seed_hook;
    // The twentieth keeps the figures of the certificates already issued.
    if (out.size() >= 20) out[19].hook = &keep_figures_issued_before_schema_20;
    // The twenty-first keeps their rows.
    if (out.size() >= 21) out[20].hook = &keep_rows_issued_before_schema_21;
    return out;
  }();
  return list;
}

std::optional<MigrationError> run_migrations(Connection& conn) { return run_migrations(conn, schema_migrations()); }

std::optional<MigrationError> run_migrations(Connection& conn, std::span<const SchemaMigration> list,
                                             const MigrationAround& around) {
  const int64_t target = static_cast<int64_t>(list.size());
  constexpr std::string_view kReadVersion = "PRAGMA user_version;";
  const auto read_version = [&](int64_t& current) -> std::optional<MigrationError> {
    auto st = conn.prepare(kReadVersion);
    if (!st.ok()) return query_failure(kReadVersion, st.error().message);
    bool row = false;
    if (auto e = st->step_raw(row)) return query_failure(kReadVersion, e->message);
    if (!row) return query_failure(kReadVersion, SqlError::no_rows().message);
    current = st->int64(0);
    return std::nullopt;
  };
  int64_t current = 0;
  if (auto e = read_version(current)) return e;
  // The version later indexes the list, where a negative one would turn into a huge size_t.
  if (current < 0) return MigrationError{MigrationError::Kind::InvalidVersion, "", std::to_string(current)};
  // A file already at the target, or beyond it, counts as success and never takes the write lock.
  if (current >= target) return std::nullopt;

  // Another program may be migrating the same file: its write lock is waited
  // for (each try waits the connection's busy time), then the version read
  // again under this one's.
  constexpr int kLockTries = 60;
  pause_point("migration-lock");
  for (int tries = 1;; ++tries) {
    // IMMEDIATE takes the write lock at once, so the version read next cannot be changed by
    // another program before the commit.
    auto e = conn.exec_raw("BEGIN IMMEDIATE");
    if (!e) break;
    if (e->code != SQLITE_BUSY || tries == kLockTries) return query_failure("BEGIN IMMEDIATE", e->message);
  }
  if (auto e = read_version(current)) return rolled_back(conn, *e);
  if (current >= target) {
    if (auto e = conn.exec_raw("COMMIT")) return rolled_back(conn, query_failure("COMMIT", e->message));
    return std::nullopt;
  }
  pause_point("migration-locked");
  if (around.before)
    if (auto failed = around.before(current)) return rolled_back(conn, query_failure("", *failed));
  // With a list of 23, a file at version 21 runs entries 21 and 22, which are migrations 22 and
  // 23.
  for (int64_t i = current; i < target; ++i) {
    const SchemaMigration& m = list[static_cast<size_t>(i)];
    if (auto e = conn.exec_raw(m.sql)) return rolled_back(conn, query_failure(m.sql, e->message));
    if (m.hook) {
      auto st = m.hook(conn);
      if (!st.ok()) return rolled_back(conn, query_failure("", st.error().message));
    }
  }
  // Written once, in the same transaction as the schema changes, so no reader sees one without the
  // other.
  const std::string set_version = "PRAGMA user_version = " + std::to_string(target);
  if (auto e = conn.exec_raw(set_version)) return rolled_back(conn, query_failure(set_version, e->message));
  if (around.after)
    if (auto failed = around.after()) return rolled_back(conn, query_failure("", *failed));
  if (auto e = conn.exec_raw("COMMIT")) return rolled_back(conn, query_failure("COMMIT", e->message));
  spdlog::info("Database migrated to version {}", target);
  return std::nullopt;
}

}  // namespace corvane
