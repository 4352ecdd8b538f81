// A transaction begun inside another is a savepoint of it: the outer one
// decides what is kept, and an inner rollback undoes only the inner work.
#include <gtest/gtest.h>

#include <filesystem>

#include "util/sqlite.h"
#include "util/ulid.h"

namespace corvane::testing {
namespace {

TEST(Transaction, NestedOnesAreSavepointsOfTheOuter) {
  const struct {
    const char* name;
    bool inner_commits;
    bool outer_commits;
    const char* rows;  // what is left afterwards
  } cases[] = {
      {"both commit", true, true, "outer,inner"},
      {"outer rolls back", true, false, ""},
      {"inner rolls back", false, true, "outer"},
  };
  const auto path = std::filesystem::temp_directory_path() / ("corvane-tx-" + new_ulid() + ".db");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    Connection conn;
    ASSERT_FALSE(Connection::open(path.string(), true, conn));
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x TEXT)").ok());
    {
      auto outer = Transaction::immediate(conn);
      ASSERT_TRUE(outer.ok());
      ASSERT_TRUE(conn.exec("INSERT INTO t VALUES ('outer')").ok());
      {
        auto inner = Transaction::immediate(conn);
        ASSERT_TRUE(inner.ok()) << inner.error().message;
        ASSERT_TRUE(conn.exec("INSERT INTO t VALUES ('inner')").ok());
        if (c.inner_commits) {
          ASSERT_TRUE(inner->commit().ok());
        }
      }
      EXPECT_TRUE(conn.in_transaction());  // the inner end leaves the outer open
      if (c.outer_commits) {
        ASSERT_TRUE(outer->commit().ok());
      }
    }
    EXPECT_FALSE(conn.in_transaction());
    auto st = conn.query("SELECT IFNULL(group_concat(x, ','), '') FROM (SELECT x FROM t ORDER BY rowid)");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().ok());
    EXPECT_EQ(st->text(0), c.rows);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace corvane::testing
