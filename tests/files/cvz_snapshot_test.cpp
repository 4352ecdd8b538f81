// Collecting a project for a project file: what each kind of table takes
// (the project's rows, children by their parents, shared rows by the links
// that use them), the refusals, and the manifest.
#include <gtest/gtest.h>

#include "app/migrations.h"
#include "repo/files/cvz_snapshot.h"
#include "support/cvz_fixture.h"

namespace corvane::testing {
namespace {

// Each test fills a workspace through the fixture's helpers, collects one project as a given user
// and then looks at the collected tables by name. Rows that must stay behind are planted beside
// those that must travel, so taking too much fails just as taking too little does. Columns are
// compared as sorted texts, which keeps the tests independent of row order.
class CvzSnapshotTest : public CvzFixture {
 protected:
  // The user is a parameter because the outcome depends on who asks, not just on the project. The
  // local connection ends with this call, while the tests go on reading the snapshot afterwards.
  Result<CvzSnapshot> collect(int32_t user, int32_t project_id) {
    auto conn = db();
    return collect_cvz_snapshot(*conn, session_of(user), project_id);
  }
  // The texts of one column of a collected table, sorted.
  static std::vector<std::string> texts(const CvzSnapshot& s, const std::string& table, const std::string& column) {
    std::vector<std::string> out;
    const auto& t = s.tables.at(table);
    // If the column is missing, this index equals the number of columns, and the checked r.at
    // below throws instead of reading a wrong cell. A table without rows gives an empty list
    // either way.
    const size_t at = std::find(t.columns.begin(), t.columns.end(), column) - t.columns.begin();
    // Strings are taken without their JSON quotes; other values are dumped, so 5 becomes "5" and
    // null becomes "null".
    for (const auto& r : t.rows) out.push_back(r.at(at).is_string() ? r.at(at).get<std::string>() : r.at(at).dump());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CvzSnapshotTest, TakesTheProjectsRowsTheirChildrenAndTheSharedRowsTheyUse) {
  // The second project owns a bill and a subcontract of its own; finding either of them in the
  // snapshot would mean that rows leak between projects.
  const int32_t other = create_project("O-1");
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "2"});
  const int32_t b = add_item({.bill = bill, .ref = "B"});
  // Marks item B as deleted while its row stays in the table. It is given a code further down, so
  // the link of a deleted item is covered too.
  exec("UPDATE boq_items SET deleted_at = '2025-01-01T00:00:00+00:00' WHERE ref = 'B'");
  add_bill(Bill{.no = "X", .project = other});
  const int32_t period = add_period({});
  set_qty(period, a, "1", "1");

  // Of three subcontractors only this one is used by the project. Its two subcontracts must still
  // give a single row, while the unused one and the one linked only from the other project stay
  // out.
  const int32_t shared_sc = add_subcontractor("Shared");
  add_subcontractor("Unused");
  add_subcontract(shared_sc, "SC-1");
  add_subcontract(shared_sc, "SC-2");
  add_subcontract(add_subcontractor("Elsewhere"), "SC-9", other);

  const int32_t own_type = add_code_type(project, "Zone");
  const int32_t own_value = add_code_value(own_type, "Z1");
  // A type without a project belongs to the whole workspace. Only its value T1 is linked, by two
  // items, so T1 must travel once and T2 not at all.
  const int32_t wide_type = add_code_type(std::nullopt, "Trade");
  const int32_t wide_used = add_code_value(wide_type, "T1");
  add_code_value(wide_type, "T2");
  code_item(a, own_type, own_value);
  code_item(a, wide_type, wide_used);
  code_item(b, wide_type, wide_used);

  auto snap = collect(admin_id, project);
  // ASSERT stops the test here, because the lines below read the value of the result.
  ASSERT_TRUE(snap.ok()) << snap.error().message;
  const auto& s = snap.value();
  // The count covers tables without rows as well: notice_templates is present below with its
  // columns and no rows.
  EXPECT_EQ(s.tables.size(), 75u);
  ASSERT_EQ(s.project.rows.size(), 1u);
  EXPECT_EQ(texts(s, "bills", "no"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(texts(s, "boq_items", "ref"), (std::vector<std::string>{"A", "B"}));  // deleted rows travel
  EXPECT_EQ(s.tables.at("period_quantities").rows.size(), 1u);
  EXPECT_EQ(texts(s, "subcontracts", "ref"), (std::vector<std::string>{"SC-1", "SC-2"}));
  EXPECT_EQ(texts(s, "subcontractors", "name"), (std::vector<std::string>{"Shared"}));
  // Zone and Trade are both created as code types, but the snapshot separates them: the project's
  // own go under code_types, and those of the workspace under shared_code_types.
  EXPECT_EQ(texts(s, "code_types", "name"), (std::vector<std::string>{"Zone"}));
  EXPECT_EQ(texts(s, "code_values", "code"), (std::vector<std::string>{"Z1"}));
  EXPECT_EQ(texts(s, "shared_code_types", "name"), (std::vector<std::string>{"Trade"}));
  EXPECT_EQ(texts(s, "shared_code_values", "code"), (std::vector<std::string>{"T1"}));
  // Two links come from item A and one from the deleted item B.
  EXPECT_EQ(s.tables.at("boq_item_codes").rows.size(), 3u);
  EXPECT_TRUE(s.tables.at("notice_templates").rows.empty());
  EXPECT_FALSE(s.tables.at("notice_templates").columns.empty());

  EXPECT_EQ(s.manifest["format"], "cvz");
  EXPECT_EQ(s.manifest["version"], 1);
  EXPECT_EQ(s.manifest["schema"], kSchemaVersion);
  EXPECT_EQ(s.manifest["exported_by"], "Admin");
  // Four members are checked by value; the total makes any added or dropped member fail the test.
  EXPECT_EQ(s.manifest.size(), 6u);
}

TEST_F(CvzSnapshotTest, ReadsChildrenOfManyParentsInChunks) {
  // 501 applications: their payments are read in two statements.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
      "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
      "SELECT 'P' || i, " +
      std::to_string(project) + ", i, '2026-01-31', 'draft', 'x', 'x' FROM n");
  // Payments go to the first, the 500th and the 501st application only. Skipping the second
  // statement would lose the last of them and leave two rows instead of three.
  exec(
      "INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) "
      "SELECT 'PAY' || id, id, '2026-02-01', 100, 'x' FROM periods WHERE no IN (1, 500, 501)");
  auto snap = collect(admin_id, project);
  ASSERT_TRUE(snap.ok()) << snap.error().message;
  EXPECT_EQ(snap.value().tables.at("periods").rows.size(), 501u);
  EXPECT_EQ(snap.value().tables.at("period_payments").rows.size(), 3u);
}

TEST_F(CvzSnapshotTest, RefusesOutsidersAndUnknownProjects) {
  // This user has a permission but no membership of the project, so the refusal shows that the
  // permission alone is not enough.
  const int32_t outsider = create_user("outsider", {"payment"});
  struct Case {
    const char* name;
    int32_t user;
    int32_t project_id;
    const char* message;
  };
  // For an unknown project the answer depends on who asks: an administrator learns that it does
  // not exist, while another user gets the same message as for a project they do not belong to,
  // and so cannot tell the two apart.
  const Case cases[] = {
      {"not a member", outsider, project, "You are not a member of this project."},
      {"unknown project, administrator", admin_id, 999, "Project not found."},
      {"unknown project, other user", outsider, 999, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snap = collect(c.user, c.project_id);
    // error() is read next, so an unexpected success has to end the test here.
    ASSERT_FALSE(snap.ok());
    EXPECT_EQ(snap.error().message, c.message);
  }
}

}  // namespace
}  // namespace corvane::testing
