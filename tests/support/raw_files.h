// Workspace files arranged by hand, on a plain connection outside the pool:
// files left at an older schema, damaged files, and read-backs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/migrations.h"
#include "app/seed.h"
#include "util/sqlite.h"

namespace corvane::testing {

inline Connection open_raw(const std::filesystem::path& path) {
  Connection c;
  auto e = Connection::open(path.string(), true, c);
  EXPECT_FALSE(e) << (e ? e->message : "");
  return c;
}

inline void exec_raw(const std::filesystem::path& path, const std::string& sql) {
  Connection c = open_raw(path);
  auto e = c.exec_raw(sql);
  EXPECT_FALSE(e) << sql << ": " << (e ? e->message : "");
}

// The first column of the first row, as text; the error's message when the
// query fails, which a check of a damaged file compares.
inline std::string text_of(const std::filesystem::path& path, const std::string& sql) {
  Connection c = open_raw(path);
  auto st = c.prepare(sql);
  if (!st.ok()) return st.error().message;
  bool row = false;
  if (auto e = st->step_raw(row)) return e->message;
  return row ? st->text(0) : std::string();
}

inline int64_t scalar(const std::filesystem::path& path, const std::string& sql) {
  Connection c = open_raw(path);
  auto st = c.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql;
  if (!st.ok()) return -1;
  auto row = st->step();
  EXPECT_TRUE(row.ok() && row.value()) << sql;
  return st->int64(0);
}

// A file as an older build left it: migrations 1..version applied (with the
// seeding step of the second) and user_version set to match.
inline void build_file_at_version(const std::filesystem::path& path, int version) {
  Connection c = open_raw(path);
  const auto& sql = embedded_migration_sql();
  ASSERT_LE(version, static_cast<int>(sql.size()));
  // One transaction keeps the arrangement from syncing the disk per statement.
  ASSERT_FALSE(c.exec_raw("BEGIN"));
  for (int i = 0; i < version; ++i) {
    auto e = c.exec_raw(sql[static_cast<size_t>(i)]);
    ASSERT_FALSE(e) << "migration " << i + 1 << ": " << e->message;
    if (i == 1) {
      ASSERT_TRUE(seed_workspace(c, "2025-01-01T00:00:00+00:00").ok());
    }
  }
  ASSERT_FALSE(c.exec_raw("PRAGMA user_version = " + std::to_string(version)));
  ASSERT_FALSE(c.exec_raw("COMMIT"));
}

}  // namespace corvane::testing
