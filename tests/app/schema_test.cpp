// The schema of a new workspace read back from the file: version, table
// shapes that hold across every migration, and the rows a new file starts with.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/migrations.h"
#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

// Questions the fixture's new workspace in SQL, over the app's own connection, about its tables
// and the rows it starts with. Whole-schema rules run through count, with kTables as the shared
// list of ordinary tables placed inside larger queries. The seeded rows are stepped through in
// order, with one step more to show that nothing follows them. Table totals are exact, so a
// migration that adds a table has to change them here.
class SchemaTest : public WorkspaceFixture {
 protected:
  // Reads the first column of the first row, so it suits queries that return a single number. The
  // SQL is added to each failure, since one test makes many calls.
  int64_t count(const std::string& sql) {
    auto conn = db();
    auto st = conn->prepare(sql);
    EXPECT_TRUE(st.ok()) << sql << ": " << st.error().message;
    auto row = st->step();
    EXPECT_TRUE(row.ok() && row.value()) << sql;
    return st->int64(0);
  }
};

// Has no closing semicolon because it is placed in parentheses as a subquery. The type filter
// leaves out virtual tables and the shadow tables that SQLite keeps behind a full-text index.
constexpr const char* kTables =
    "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name NOT LIKE 'sqlite_%'";

TEST_F(SchemaTest, TablesFollowTheRulesOfTheSchema) {
  EXPECT_EQ(count("PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM (") + kTables + ")"), 96);
  // Strict tables refuse a value that does not fit the column's type; a table created without
  // STRICT would be counted here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                  "AND name NOT LIKE 'sqlite_%' AND strict = 0"),
            0);
  // The full-text table is virtual and so missing from kTables; it needs a check of its own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'virtual' "
                  "AND name = 'boq_items_fts'"),
            1);
  EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM (") + kTables +
                  ") AS t WHERE EXISTS (SELECT 1 FROM pragma_table_info(t.name) WHERE name = 'uuid')"),
            46);
  EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM (") + kTables +
                  ") AS t WHERE EXISTS (SELECT 1 FROM pragma_table_info(t.name) WHERE name = 'deleted_at')"),
            38);
  // Only INTEGER and TEXT columns.
  EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM (") + kTables +
                  ") AS t, pragma_table_info(t.name) AS c WHERE c.type NOT IN ('INTEGER', 'TEXT')"),
            0);
  // The check returns one row for each broken reference, so zero means that the seeded rows refer
  // to rows that exist.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(SchemaTest, SeedsSystemRolesWithTheirAccess) {
  auto conn = db();
  // The left join keeps a role that has no modules, and COUNT(m.module) would give it 0 because it
  // skips NULLs. A comparison is 1 or 0 in SQLite, so each SUM counts the rows where it holds.
  auto st = conn->prepare(
      "SELECT r.key, r.name, r.sort, r.is_system, COUNT(m.module), "
      "SUM(m.access = 'write'), SUM(m.access = 'read') "
      "FROM roles r LEFT JOIN role_modules m ON m.role_id = r.id GROUP BY r.id ORDER BY r.id");
  ASSERT_TRUE(st.ok());
  struct Role {
    std::string key, name;
    int64_t modules, write, read;
  };
  // Listed in id order, as the query returns them. In each row write and read add up to the
  // modules, as 12 + 2 = 14 for the estimator, so no module has a third kind of access.
  const Role expected[] = {
      {"admin", "Administrator (all modules)", 41, 41, 0},
      {"estimator", "Estimator (pre-contract)", 14, 12, 2},
      {"commercial", "Commercial / contracts manager", 40, 40, 0},
      {"payment", "Payment QS (interim payments)", 20, 17, 3},
      {"subcon", "Subcontract QS", 7, 3, 4},
      {"cost", "Cost controller", 11, 7, 4},
      {"site", "Site engineer (progress only)", 6, 3, 3},
  };
  // The sort value starts at 0 and rises by one with each role, so sort order and id order must
  // agree.
  for (int64_t sort = 0; const Role& role : expected) {
    auto row = st->step();
    ASSERT_TRUE(row.ok() && row.value()) << role.key;
    EXPECT_EQ(st->text(0), role.key);
    EXPECT_EQ(st->text(1), role.name);
    EXPECT_EQ(st->int64(2), sort++);
    EXPECT_EQ(st->int64(3), 1);
    EXPECT_EQ(st->int64(4), role.modules) << role.key;
    EXPECT_EQ(st->int64(5), role.write) << role.key;
    EXPECT_EQ(st->int64(6), role.read) << role.key;
  }
  auto end = st->step();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end.value()) << "more than seven roles";
}

TEST_F(SchemaTest, SeedsTheWorkspaceRowAndTheEpsRoot) {
  auto conn = db();
  // The workspace row may be updated after seeding, so created_at may be earlier than updated_at;
  // the EPS node below must have the two equal.
  auto ws = conn->prepare("SELECT id, length(uuid), created_at <= updated_at FROM workspace");
  ASSERT_TRUE(ws.ok());
  ASSERT_TRUE(ws->step().value());
  EXPECT_EQ(ws->int64(0), 1);
  EXPECT_EQ(ws->int64(1), 26);
  EXPECT_EQ(ws->int64(2), 1);
  EXPECT_FALSE(ws->step().value()) << "one workspace row only";

  // The root is the node without a parent; IS NULL turns that into a 1 that can be compared.
  auto eps =
      conn->prepare("SELECT name, parent_id IS NULL, sort, created_at = updated_at, length(uuid) FROM eps_nodes");
  ASSERT_TRUE(eps.ok());
  ASSERT_TRUE(eps->step().value());
  EXPECT_EQ(eps->text(0), "Enterprise");
  EXPECT_EQ(eps->int64(1), 1);
  EXPECT_EQ(eps->int64(2), 0);
  EXPECT_EQ(eps->int64(3), 1);
  EXPECT_EQ(eps->int64(4), 26);
  EXPECT_FALSE(eps->step().value()) << "one EPS node only";

  // The seeding step stamps every row with one reading of the clock.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM (SELECT created_at FROM eps_nodes "
                  "UNION ALL SELECT created_at FROM workspace)"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 0);
}

TEST_F(SchemaTest, NewWorkspaceRowCarriesTheCreationDetails) {
  auto conn = db();
  // The expected values are the details the fixture gives when it creates the workspace; change
  // them there and they must change here.
  auto st = conn->prepare("SELECT name, country, default_currency FROM workspace WHERE id = 1");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->text(0), "Test");
  EXPECT_EQ(st->text(1), "SA");
  EXPECT_EQ(st->text(2), "SAR");
  // The single row cannot be doubled.
  EXPECT_FALSE(conn->exec("INSERT INTO workspace (id, uuid, name, created_at, updated_at) "
                          "VALUES (2, 'x', 'x', 'x', 'x')")
                   .ok());
}

}  // namespace
}  // namespace corvane::testing
