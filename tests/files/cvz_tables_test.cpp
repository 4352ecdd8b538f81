// The table vocabulary of project files against the workspace schema, the
// window each table's rows belong to, and the order in which a file's tables
// are loaded.
#include <gtest/gtest.h>

#include <set>

#include "repo/files/cvz_snapshot.h"
#include "repo/files/cvz_tables.h"
#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

// The lists of table names kept in code are checked against a real workspace database, so a
// renamed table or link column fails here and not during an export or import. The tests read
// columns and foreign keys from that schema, then check the filter for names found in a file and
// the loading order that follows from the foreign keys.
class CvzTables : public WorkspaceFixture {};

// An empty list gives false. That matters because table_columns succeeds with no columns for a
// table that does not exist, so it is this check, not ok(), that catches a wrong table name.
bool has_column(const std::vector<ColumnInfo>& cols, std::string_view name) {
  for (const auto& c : cols)
    if (c.name == name) return true;
  return false;
}

TEST_F(CvzTables, EveryListedTableIsInTheSchemaWithItsLinkColumns) {
  auto conn = db();
  // A set drops duplicates, so a name listed twice, even in two different lists, makes the count
  // of 75 below fall short.
  std::set<std::string_view> names;
  for (const auto t : PROJECT_TABLES) {
    names.insert(t);
    auto cols = table_columns(*conn, t);
    ASSERT_TRUE(cols.ok());
    EXPECT_TRUE(has_column(cols.value(), "project_id")) << t;
  }
  // Starts with the project tables and grows by one child at a time, which tests the order of
  // CHILD_TABLES and not just its content.
  std::set<std::string_view> parents(PROJECT_TABLES.begin(), PROJECT_TABLES.end());
  for (const auto& c : CHILD_TABLES) {
    names.insert(c.table);
    auto cols = table_columns(*conn, c.table);
    ASSERT_TRUE(cols.ok());
    EXPECT_TRUE(has_column(cols.value(), c.parent_column)) << c.table;
    EXPECT_TRUE(parents.count(c.parent_table)) << c.table << " is read before its parent " << c.parent_table;
    // Added only after its own check, so a child table can be the parent of later entries but not
    // of earlier ones or of itself.
    parents.insert(c.table);
  }
  for (const auto t : SHARED_TABLES) {
    names.insert(t);
    // A shared name in a file need not be the name of a table in the workspace, so it is
    // translated before its columns are looked up.
    auto cols = table_columns(*conn, workspace_table_of(t));
    ASSERT_TRUE(cols.ok());
    EXPECT_TRUE(has_column(cols.value(), "uuid")) << t;
  }
  EXPECT_EQ(names.size(), 75u);
  // Every table a file carries is shown by a window, whose read access its
  // export needs; a child table goes with its parent.
  for (const auto name : names) EXPECT_TRUE(cvz_table_window(name).has_value()) << name;
  EXPECT_EQ(cvz_table_window("quote_prices"), WindowKey::Quotations);
  EXPECT_EQ(cvz_table_window("period_quantities"), WindowKey::PaymentApplications);
  EXPECT_FALSE(cvz_table_window("users").has_value());
  auto none = table_columns(*conn, "no_such_table");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
}

TEST_F(CvzTables, KnownTablesKeepOnlyTheFormatsNamesInByteOrder) {
  // Only the keys matter; the zeros are filler. users, audit_events and projects must be dropped,
  // although projects is a real workspace table: the project's own row is kept apart from the
  // other tables in a snapshot.
  const std::map<std::string, int> file = {{"users", 0},    {"shared_code_types", 0}, {"audit_events", 0},
                                           {"projects", 0}, {"boq_items", 0},         {"qs_task_done", 0}};
  EXPECT_EQ(known_cvz_tables(file), (std::vector<std::string>{"boq_items", "qs_task_done", "shared_code_types"}));
  EXPECT_TRUE(known_cvz_tables(std::map<std::string, int>{{"users", 0}}).empty());
}

TEST_F(CvzTables, ProjectsCarryTheirBaselineAsAForeignKey) {
  auto conn = db();
  auto keys = foreign_keys_of(*conn, "projects");
  ASSERT_TRUE(keys.ok());
  // back() on an empty vector is undefined, so the test has to stop here if no keys are found.
  ASSERT_FALSE(keys.value().empty());
  // Looks only at the last key returned, so the order in which foreign_keys_of lists them matters
  // here.
  EXPECT_EQ(keys.value().back().column, "baseline_id");
  EXPECT_EQ(keys.value().back().table, "baselines");
  auto none = foreign_keys_of(*conn, "no_such_table");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
}

TEST_F(CvzTables, LoadingOrderPutsEveryTableAfterTheTablesItRefersTo) {
  // Two tables that refer to each other, for the cycle.
  exec("CREATE TABLE cyc_a (id INTEGER PRIMARY KEY, b_id INTEGER REFERENCES cyc_b (id))");
  // cyc_a already refers to this table before it exists, which the database accepts. With both in
  // place, no order can put each table after the one it refers to.
  exec("CREATE TABLE cyc_b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES cyc_a (id))");
  struct Case {
    const char* name;
    std::vector<std::string> in, out;
  };
  // Tables that can load keep their given order, and the others wait. In the second case
  // boq_item_codes comes second but moves to the end, behind the items, types and values it refers
  // to. In the cycle case periods and period_quantities come out first, and the two tables of the
  // cycle then follow instead of causing an error. A parent absent from the list holds nothing
  // back.
  const Case cases[] = {
      {"empty", {}, {}},
      {"parents first, a self-reference never waits",
       {"bills", "boq_item_codes", "boq_items", "code_types", "code_values"},
       {"bills", "boq_items", "code_types", "code_values", "boq_item_codes"}},
      {"shared code tables stand for the code tables",
       {"boq_item_codes", "boq_items", "shared_code_types", "shared_code_values"},
       {"boq_items", "shared_code_types", "shared_code_values", "boq_item_codes"}},
      {"both code tables load",
       {"code_types", "code_values", "shared_code_types", "shared_code_values"},
       {"code_types", "code_values", "shared_code_types", "shared_code_values"}},
      {"a cycle follows in its given order",
       {"cyc_a", "cyc_b", "period_quantities", "periods"},
       {"periods", "period_quantities", "cyc_a", "cyc_b"}},
      {"a missing parent never delays", {"period_quantities"}, {"period_quantities"}},
  };
  auto conn = db();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto order = table_loading_order(*conn, c.in);
    ASSERT_TRUE(order.ok()) << order.error().message;
    // The whole sequence is compared, so a different order fails even if it would also respect the
    // foreign keys.
    EXPECT_EQ(order.value(), c.out);
  }
}

}  // namespace
}  // namespace corvane::testing
