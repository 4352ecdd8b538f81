// The schema migrations: the numbered SQL texts built into the program and
// the runner that brings a workspace file up to the current version in one
// transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The SQL of migrations 0001 onwards, in number order (generated at build time).
const std::vector<std::string_view>& embedded_migration_sql();

// The schema version of a file every migration has been applied to.
constexpr int64_t kSchemaVersion = 23;

struct SchemaMigration {
  std::string_view sql;
  // Runs right after `sql`, inside the same transaction.
  Status (*hook)(Connection& conn) = nullptr;
};

// Entry i (from 0) takes a file from version i to version i + 1.
const std::vector<SchemaMigration>& schema_migrations();

struct MigrationError {
  enum class Kind { Query, InvalidVersion };
  Kind kind = Kind::Query;
  std::string statement;  // the statement concerned; empty for a failure inside a hook
  std::string detail;     // the database's text, or the version read
  std::string text() const;
};

// What runs inside the migration's write transaction besides the
// migrations: `before` with the version found there, once it is known to be
// older; `after` once migrated. A text from either is the failure, and
// nothing of the run stays.
struct MigrationAround {
  std::function<std::optional<std::string>(int64_t from)> before;
  std::function<std::optional<std::string>()> after;
};

// Applies every pending migration and sets user_version, all in one write
// transaction. The version is read again once the write lock is held, so of
// several programs opening one older file at once one migrates it and the
// others wait for it and find it migrated; on failure nothing of the run
// stays.
std::optional<MigrationError> run_migrations(Connection& conn);
// The same over any list; the target version is the list's length.
std::optional<MigrationError> run_migrations(Connection& conn, std::span<const SchemaMigration> list,
                                             const MigrationAround& around = {});

}  // namespace corvane
