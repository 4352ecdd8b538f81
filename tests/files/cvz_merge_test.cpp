// Merging a project file into its project through the command: the outcome
// of each kind of row (updated, conflict, inserted, locked, forced), the
// table treatments, the refusals, and that a file cannot reach the rows of
// another project.
#include <gtest/gtest.h>

#include "support/cvz_fixture.h"

namespace corvane::testing {
namespace {

constexpr const char* kLater = "2099-01-01T00:00:00+00:00";

class CvzMerge : public CvzFixture {
 protected:
  void SetUp() override {
    CvzFixture::SetUp();
    bill = add_bill("1");
    a = add_item({.bill = bill, .ref = "A", .qty = "1"});
    b = add_item({.bill = bill, .ref = "B", .qty = "1"});
    open_period = add_period({.no = 1, .status = "draft"});
    paid = add_period({.no = 2, .cutoff = "2026-02-28", .status = "paid"});
    set_qty(open_period, a, "1", "1");
    set_qty(paid, a, "1", "1");
    schedule = insert(
        "INSERT INTO schedules (uuid, project_id, source_file, imported_at) "
        "VALUES (?1, ?2, 'p.xer', ?3)",
        new_ulid(), project, now_timestamp());
    insert("INSERT INTO schedule_relationships (schedule_id, pred_ext, succ_ext) VALUES (?1, 'A1', 'A2')", schedule);
    insert("INSERT INTO dash_remarks (project_id, category, text, updated_at) VALUES (?1, 'Payment', 'Late', ?2)",
           project, now_timestamp());
  }
  size_t row_of(const TableData& t, const std::string& column, const JsonIn& value) {
    const size_t at = std::find(t.columns.begin(), t.columns.end(), column) - t.columns.begin();
    for (size_t i = 0; i < t.rows.size(); ++i)
      if (t.rows[i][at] == value) return i;
    ADD_FAILURE() << "no row with " << column << " = " << value.dump();
    return 0;
  }
  Json merged(const std::filesystem::path& path, const std::vector<std::string>& force = {}) {
    auto r = merge_file(path, force);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  std::string uuid_of(int32_t item) { return scalar("SELECT uuid FROM boq_items WHERE id = ?1", item); }
  int32_t bill = 0, a = 0, b = 0, open_period = 0, paid = 0, schedule = 0;
};

TEST_F(CvzMerge, AnUnchangedFileChangesNothingButTheVersion) {
  const auto path = save(snapshot());
  const int32_t before = version();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const Json r = merged(path);
    EXPECT_EQ(r["projectId"], project);
    EXPECT_EQ(r["updated"], 0);
    EXPECT_TRUE(r["conflicts"].empty());
    EXPECT_GT(r["unchanged"].get<int>(), 4);
    EXPECT_EQ(r["lockedSkipped"], 2);  // the paid period and its quantity
  }
  EXPECT_EQ(version(), before + 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1", project), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_quantities"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM schedule_relationships"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM dash_remarks"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action = 'merge_cvz' AND project_id = ?1", project), 2);
}

TEST_F(CvzMerge, EachRowFollowsItsRuleAndForceTakesTheFilesCopy) {
  auto snap = snapshot();
  auto& items = snap.tables.at("boq_items");
  const size_t ra = row_of(items, "ref", "A"), rb = row_of(items, "ref", "B");
  cell(items, ra, "qty_s") = 50000;
  cell(items, ra, "updated_at") = kLater;
  cell(items, rb, "qty_s") = 70000;
  // A new item: a new uuid and an id the workspace does not know.
  items.rows.push_back(items.rows[ra]);
  cell(items, 2, "uuid") = new_ulid();
  cell(items, 2, "id") = 777777;
  cell(items, 2, "ref") = "C";
  // The paid period's quantity, changed in the file.
  auto& q = snap.tables.at("period_quantities");
  cell(q, row_of(q, "period_id", paid), "appr_qty_s") = 90000;
  const auto path = save(snap);
  exec(std::string("UPDATE boq_items SET updated_at = '") + kLater + "Z' WHERE ref = 'B'");  // changed here later

  Json r = merged(path);
  EXPECT_EQ(r["updated"], 1);
  EXPECT_GE(r["inserted"].get<int>(), 1);
  EXPECT_EQ(r["lockedSkipped"], 2);
  ASSERT_EQ(r["conflicts"].size(), 1u);
  EXPECT_EQ(r["conflicts"][0]["table"], "boq_items");
  EXPECT_EQ(r["conflicts"][0]["label"], "B");
  EXPECT_EQ(r["conflicts"][0]["uuid"], uuid_of(b));
  EXPECT_EQ(r["conflicts"][0]["localUpdated"], std::string(kLater) + "Z");
  EXPECT_EQ(scalar("SELECT group_concat(ref || '=' || qty_s, ',') FROM (SELECT * FROM boq_items WHERE project_id = ?1 "
                   "ORDER BY ref)",
                   project),
            "A=50000,B=10000,C=50000");
  EXPECT_EQ(scalar("SELECT appr_qty_s FROM period_quantities WHERE period_id = ?1", paid), "10000");
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'merge_cvz' ORDER BY id DESC LIMIT 1"),
            "{\"conflicts\":1,\"inserted\":" + r["inserted"].dump() + ",\"updated\":1}");

  // Again without force: the same conflict, the first merge's rows unchanged.
  r = merged(path);
  EXPECT_EQ(r["updated"], 0);
  EXPECT_EQ(r["conflicts"].size(), 1u);
  // Forced (twice, and with a uuid the file lacks): the file's copy wins; the paid period still stays.
  r = merged(path, {uuid_of(b), uuid_of(b), "01NOTINFILE"});
  EXPECT_EQ(r["updated"], 1);
  EXPECT_TRUE(r["conflicts"].empty());
  EXPECT_EQ(scalar("SELECT qty_s FROM boq_items WHERE id = ?1", b), "70000");
  r = merged(path, {scalar("SELECT uuid FROM periods WHERE id = ?1", paid)});
  EXPECT_EQ(scalar("SELECT appr_qty_s FROM period_quantities WHERE period_id = ?1", paid), "10000");
}

TEST_F(CvzMerge, AFileCannotReachAnotherProjectsRows) {
  const int32_t other = create_project("O-1");
  const int32_t other_bill = add_bill(Bill{.no = "X", .project = other});
  const int32_t foreign = add_item({.bill = other_bill, .ref = "F", .qty = "3"});
  auto snap = snapshot();
  auto& items = snap.tables.at("boq_items");
  // A forged row: another project's item by its uuid, claiming to be newer.
  items.rows.push_back(items.rows[row_of(items, "ref", "A")]);
  cell(items, 2, "uuid") = uuid_of(foreign);
  cell(items, 2, "id") = 888888;
  cell(items, 2, "ref") = "FORGED";
  cell(items, 2, "updated_at") = kLater;
  const Json r = merged(save(snap));
  EXPECT_EQ(r["updated"], 0);
  EXPECT_EQ(scalar("SELECT ref || '|' || qty_s || '|' || project_id FROM boq_items WHERE id = ?1", foreign),
            "F|30000|" + std::to_string(other));
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1 AND ref = 'FORGED' AND uuid != ?2", project,
                  uuid_of(foreign)),
            1);
}

TEST_F(CvzMerge, SettingsAreReplacedOnlyByANewerProject) {
  auto snap = snapshot();
  auto& settings = snap.tables.at("project_settings");
  cell(settings, 0, "ipa_days") = 3;
  const auto older = save(snap, "older.cvz");
  snap.project.rows[0][std::find(snap.project.columns.begin(), snap.project.columns.end(), "updated_at") -
                       snap.project.columns.begin()] = kLater;
  const auto newer = save(snap, "newer.cvz");
  merged(older);
  EXPECT_EQ(scalar("SELECT ipa_days FROM project_settings WHERE project_id = ?1", project), "7");
  merged(newer);
  EXPECT_EQ(scalar("SELECT ipa_days FROM project_settings WHERE project_id = ?1", project), "3");
}

TEST_F(CvzMerge, RefusalsLeaveTheProjectAsItWas) {
  auto snap = snapshot();
  cell(snap.tables.at("boq_items"), 0, "updated_at") = kLater;
  cell(snap.tables.at("boq_items"), 0, "qty_s") = 123;
  const auto path = save(snap);
  create_user("outsider", {"commercial"});
  struct Case {
    const char* name;
    const char* user;
    int32_t version_delta;
    const char* message;
  };
  const Case cases[] = {
      {"stale version", "admin", -1, "Someone saved a newer copy of this project."},
      {"not a member", "outsider", 0, "You are not a member of this project."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in_as_user(c.user);
    const int32_t before = version();
    auto r = merge_file(path, {}, before + c.version_delta);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(version(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE qty_s = 123"), 0);
  }
}

}  // namespace
}  // namespace corvane::testing
