// Merging a project file into its project through the command: the outcome
// of each kind of row (updated, conflict, inserted, locked, forced), the
// table treatments, the refusals, that a file cannot reach the rows of
// another project, and that crafted files cannot move what applications sent
// out value or their state.
#include <gtest/gtest.h>

#include <functional>

#include "repo/files/cvz_loader.h"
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
    paid = add_period({.no = 2,
                       .cutoff = "2026-02-28",
                       .status = "paid",
                       .submitted_at = "2026-03-02",
                       .certified_at = "2026-03-09",
                       .paid_at = "2026-03-20"});
    set_qty(open_period, a, "1", "1");
    set_qty(paid, a, "1", "1");
    add_payment(paid, "0.01");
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
  // A row without identity that names a user, who never travels.
  insert(
      "INSERT INTO period_performance (project_id, month, pv_c, ev_c, ac_c, paid_c, spi_s, cpi_s, stored_at, "
      "stored_by) VALUES (?1, '2026-01', 1, 1, 1, 1, 10000, 10000, ?2, ?3)",
      project, now_timestamp(), admin_id);
  const auto path = save(snapshot());
  const int32_t before = version();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const Json r = merged(path);
    EXPECT_EQ(r["projectId"], project);
    EXPECT_EQ(r["inserted"], 0);
    EXPECT_EQ(r["updated"], 0);
    EXPECT_TRUE(r["conflicts"].empty());
    EXPECT_TRUE(r["warnings"].empty());
    EXPECT_GT(r["unchanged"].get<int>(), 4);
    EXPECT_EQ(r["lockedSkipped"], 3);  // the paid period, its quantity and its payment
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
  EXPECT_EQ(r["lockedSkipped"], 3);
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

// The rows a certificate was issued with here stay as issued here: a file's
// copy of them, changed or not, is never written over them nor beside them.
TEST_F(CvzMerge, ACertificateKeepsTheRowsItWasIssuedWithHere) {
  merged(save(snapshot(), "first.cvz"));  // the paid application keeps its rows
  const std::vector<std::string> issued = {"issued_items", "issued_bills"};
  const std::string here = rows_of(issued);
  ASSERT_EQ(count("SELECT COUNT(*) FROM issued_items WHERE period_id = ?1", paid), 2);
  auto snap = snapshot();
  auto& items = snap.tables.at("issued_items");
  cell(items, row_of(items, "ref", "A"), "ref") = "Tampered";
  cell(items, row_of(items, "ref", "B"), "appr_value_c") = 99999900;
  items.rows.push_back(items.rows[0]);
  cell(items, 2, "seq") = 2;
  cell(snap.tables.at("issued_bills"), 0, "name") = "Renamed";
  merged(save(snap, "tampered.cvz"));
  EXPECT_EQ(rows_of(issued), here);
  EXPECT_EQ(item_of(detail(paid), a)["ref"], "A");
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
  const auto path = save(snap);
  const std::string others_before = project_rows(other);
  // Another project's whole file too: its rows are new here once, then the same rows.
  const int32_t second = create_project("O-2");
  add_item({.bill = add_bill(Bill{.no = "Y", .project = second}), .ref = "G", .qty = "5"});
  const std::string seconds_before = project_rows(second);
  const auto others_file = save(snapshot(second), "other.cvz");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Json r = merged(path);
    EXPECT_EQ(r["updated"], 0);
    EXPECT_EQ(r["inserted"], pass == 0 ? 1 : 0);
    r = merged(others_file);
    EXPECT_EQ(r["inserted"], pass == 0 ? 2 : 0);  // the bill and its item
    EXPECT_TRUE(r["conflicts"].empty());
  }
  EXPECT_EQ(project_rows(other), others_before);
  EXPECT_EQ(project_rows(second), seconds_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1 AND ref = 'FORGED' AND uuid != ?2", project,
                  uuid_of(foreign)),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE project_id = ?1 AND ref = 'G'", project), 1);
}

// A file's link cells name rows of that file only. A text, a fraction or an id
// the file does not carry leaves the row out with a warning (or, among the
// rows under a matched parent, makes them differ), and nothing of another
// project or of the directory changes.
TEST_F(CvzMerge, LinkCellsNameRowsOfTheFileOnly) {
  add_subcontract(add_subcontractor("Steel Co"), "SC-1");
  const int32_t other = create_project("O-1");
  const int32_t other_bill = add_bill(Bill{.no = "X", .project = other});
  const int32_t other_item = add_item({.bill = other_bill, .ref = "F", .qty = "3"});
  const int32_t other_paid = insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
      "VALUES (?1, ?2, 1, '2026-01-31', 'paid', ?3, ?3)",
      new_ulid(), other, now_timestamp());
  set_qty(other_paid, other_item, "14.32", "14.32");
  const int32_t outside = add_subcontractor("Outside Co");  // a directory row the file does not carry
  const std::string left_out = " refers to data that is not in the file and was left out.";
  struct Case {
    const char* name;
    const char* table;
    const char* column;
    JsonIn value;
    bool differs_under_its_parent;  // the merge keeps the parent's rows and reports them
  };
  const Case cases[] = {
      {"an application as text", "period_quantities", "period_id", std::to_string(other_paid), false},
      {"an application as a fraction", "period_quantities", "period_id", static_cast<double>(other_paid), false},
      {"an item as text", "period_quantities", "boq_item_id", std::to_string(other_item), true},
      {"an item the file lacks", "period_quantities", "boq_item_id", 999999, true},
      {"a bill as text", "boq_items", "bill_id", std::to_string(other_bill), false},
      {"a bill as a fraction", "boq_items", "bill_id", static_cast<double>(bill), false},
      {"a parent as text", "boq_items", "parent_id", std::to_string(other_item), false},
      {"a variation as text", "boq_items", "variation_id", "1", false},
      {"a subcontractor as text", "subcontracts", "subcontractor_id", std::to_string(outside), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snap = snapshot();
    auto& t = snap.tables.at(c.table);
    t.rows.push_back(t.rows.at(0));
    const size_t added = t.rows.size() - 1;
    if (std::find(t.columns.begin(), t.columns.end(), "uuid") != t.columns.end()) {
      cell(t, added, "uuid") = new_ulid();
      cell(t, added, "id") = 900000;
    }
    if (std::string(c.table) == "period_quantities") cell(t, added, "period_id") = open_period;
    if (std::string(c.table) == "subcontracts") cell(t, added, "ref") = "SC-2";
    cell(t, added, c.column) = c.value;
    const auto path = save(snap);
    const std::string rows_count = "SELECT COUNT(*) FROM " + std::string(c.table);
    const int64_t rows_before = count(rows_count);
    const std::string others = project_rows(other), directory = directory_rows();

    auto imported = import_file(path, std::string("N-") + std::to_string(&c - cases));
    ASSERT_TRUE(is_ok(imported)) << message_of(imported);
    // The fixture's paid No. 2 follows its draft No. 1: a new project takes it as a draft.
    EXPECT_EQ(imported.value["warnings"],
              Json::array({"A row of " + std::string(c.table) + left_out,
                           "Application No. 2 is paid but follows No. 1, which is a draft. It was imported as a "
                           "draft, without its payments."}));
    EXPECT_EQ(count(rows_count), rows_before + static_cast<int64_t>(t.rows.size()) - 1);

    const Json merge = merged(path);
    if (c.differs_under_its_parent) {
      ASSERT_EQ(merge["conflicts"].size(), 1u);
      EXPECT_EQ(merge["conflicts"][0]["table"], c.table);
    } else {
      EXPECT_EQ(merge["warnings"], Json::array({"A row of " + std::string(c.table) + left_out}));
      EXPECT_TRUE(merge["conflicts"].empty());
    }
    EXPECT_EQ(merge["inserted"], 0);
    EXPECT_EQ(count(rows_count), rows_before + static_cast<int64_t>(t.rows.size()) - 1);
    EXPECT_EQ(project_rows(other), others);
    EXPECT_EQ(directory_rows(), directory);
  }
}

// The last check before the commit: every row the id maps name, and every row
// written, is the target project's or a directory's.
TEST_F(CvzMerge, TheLastCheckRefusesRowsOfAnotherProject) {
  const int32_t other = create_project("O-1");
  const int32_t other_bill = add_bill(Bill{.no = "X", .project = other});
  const int32_t shared_type = add_code_type(std::nullopt, "Zone");
  const int32_t others_type = add_code_type(other, "Trade");
  struct Case {
    const char* name;
    const char* table;
    int32_t id;
    bool written;
    const char* message;
  };
  const Case cases[] = {
      {"its own bill", "bills", bill, true, "ok"},
      {"a workspace-wide code type", "shared_code_types", shared_type, false, "ok"},
      {"another project's bill", "bills", other_bill, false, kWritesOutsideProject},
      {"another project's bill, written", "bills", other_bill, true, kWritesOutsideProject},
      {"another project's code type", "code_types", others_type, false, kWritesOutsideProject},
      {"a value of another project's code type", "code_values", add_code_value(others_type, "C"), false,
       kWritesOutsideProject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conn = db();
    CvzImportContext ctx(*conn, project, "", true);
    if (c.written)
      ctx.written[c.table].push_back(c.id);
    else
      record_id(ctx, c.table, 1, c.id);
    const auto checked = check_rows_in_project(ctx);
    EXPECT_EQ(checked.ok() ? "ok" : checked.error().message, c.message);
  }
}

// A directory row (a subcontractor, a notice template, a workspace-wide code)
// is matched by its uuid and never rewritten by a merge, with or without the
// right to write that directory: each difference is reported instead. One
// the workspace lacks is added only for someone who may write that directory.
TEST_F(CvzMerge, DirectoryRowsAreNeverRewrittenAndEachDifferenceIsReported) {
  const int32_t steel = add_subcontractor("Steel Co");
  add_subcontract(steel, "SC-1");
  const int32_t other = create_project("O-1");
  add_subcontract(steel, "SC-9", other);
  const int32_t zone = add_code_type(std::nullopt, "Zone");
  code_item(a, zone, add_code_value(zone, "N"));
  const int32_t builtin = static_cast<int32_t>(count("SELECT MIN(id) FROM notice_templates WHERE builtin = 1"));
  insert(
      "INSERT INTO notices (uuid, project_id, no, template_id, created_at, updated_at) "
      "VALUES (?1, ?2, 'N-1', ?3, ?4, ?4)",
      new_ulid(), project, builtin, now_timestamp());
  add_role("merging", {"projects"}, "write");
  add_role("keeping", {"projects", "subcontractors", "notices", "codes"}, "write");
  add_member(project, create_user("estimator", {"merging"}));
  add_member(project, create_user("keeper", {"keeping"}));

  auto snap = snapshot();
  const auto edit = [&](const char* table, const char* column, const char* text) {
    cell(snap.tables.at(table), 0, column) = text;
    cell(snap.tables.at(table), 0, "updated_at") = kLater;
  };
  edit("subcontractors", "name", "PWNED");
  edit("notice_templates", "title", "HACKED TPL");
  edit("shared_code_types", "name", "Area");
  edit("shared_code_values", "code", "S");
  const auto changed = save(snap, "changed.cvz");
  const auto kept = [](const std::string& row) {
    return "A row of " + row + " differs from this workspace's and was kept as in this workspace.";
  };
  std::vector<std::string> differences = {kept("code_types (\"Area\")"), kept("code_values (\"S\")"),
                                          kept("notice_templates (\"HACKED TPL\")"),
                                          kept("subcontractors (\"PWNED\")")};
  const auto warnings = [](const Json& r) {
    std::vector<std::string> out = r["warnings"];
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const char* user : {"estimator", "keeper"}) {
    SCOPED_TRACE(user);
    const std::string others = project_rows(other), before = directory_rows();
    sign_in(user);
    const Json r = merged(changed);
    sign_in_admin();
    EXPECT_EQ(directory_rows(), before);
    EXPECT_EQ(project_rows(other), others);
    EXPECT_EQ(r["updated"], 0);
    EXPECT_EQ(warnings(r), differences);
    EXPECT_EQ(scalar("SELECT title FROM notice_templates WHERE id = ?1", builtin).find("HACKED"), std::string::npos);
  }

  // A subcontractor new to the workspace, which the project's subcontract now names.
  auto fresh = snapshot();
  cell(fresh.tables.at("subcontractors"), 0, "uuid") = new_ulid();
  cell(fresh.tables.at("subcontractors"), 0, "name") = "New Co";
  cell(fresh.tables.at("subcontracts"), 0, "updated_at") = kLater;
  const auto added = save(fresh, "added.cvz");
  sign_in("estimator");
  const Json refused = merged(added);
  EXPECT_EQ(warnings(refused), (std::vector<std::string>{
                                   "A row of subcontractors (\"New Co\") is not in this workspace and was left out: "
                                   "adding it needs the right to change that list.",
                                   "A row of subcontracts refers to data that is not in the file and was left out."}));
  sign_in("keeper");
  const Json taken = merged(added);
  sign_in_admin();
  EXPECT_TRUE(taken["warnings"].empty()) << taken.dump();
  EXPECT_EQ(scalar("SELECT group_concat(name, '|') FROM (SELECT name FROM subcontractors ORDER BY id)"),
            "Steel Co|New Co");
  EXPECT_EQ(scalar("SELECT s.name FROM subcontracts c JOIN subcontractors s ON s.id = c.subcontractor_id "
                   "WHERE c.ref = 'SC-1'"),
            "New Co");
}

// Rows without identity of their own (an application's quantities, a
// schedule's relationships) carry no time of change: a file never replaces
// the workspace's when they differ, but reports them under their parent's
// uuid; forcing that uuid takes the file's.
TEST_F(CvzMerge, AnOlderFileNeverRevertsRowsWithoutIdentity) {
  struct Case {
    const char* name;
    const char* table;
    std::string edit, read, root;
    const char* edited;
    const char* from_file;
  };
  const Case cases[] = {
      {"an application's quantities", "period_quantities",
       "UPDATE period_quantities SET sub_qty_s = 424200 WHERE period_id = " + std::to_string(open_period),
       "SELECT group_concat(sub_qty_s) FROM period_quantities WHERE period_id = " + std::to_string(open_period),
       "SELECT uuid FROM periods WHERE id = " + std::to_string(open_period), "424200", "10000"},
      {"a schedule's relationships", "schedule_relationships",
       "INSERT INTO schedule_relationships (schedule_id, pred_ext, succ_ext) VALUES (" + std::to_string(schedule) +
           ", 'A2', 'A3')",
       "SELECT group_concat(pred_ext || succ_ext) FROM schedule_relationships",
       "SELECT uuid FROM schedules WHERE id = " + std::to_string(schedule), "A1A2,A2A3", "A1A2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = save(snapshot());
    exec(c.edit);
    const std::string root = scalar(c.root);
    Json r = merged(path);
    EXPECT_EQ(scalar(c.read), c.edited);
    ASSERT_EQ(r["conflicts"].size(), 1u);
    EXPECT_EQ(r["conflicts"][0]["table"], c.table);
    EXPECT_EQ(r["conflicts"][0]["uuid"], root);
    EXPECT_EQ(r["inserted"], 0);
    r = merged(path, {root});
    EXPECT_TRUE(r["conflicts"].empty());
    EXPECT_EQ(scalar(c.read), c.from_file);
  }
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

// No. 1 paid, No. 2 certified, No. 3 submitted, No. 4 a draft, the first
// three with figures issued by the commands; a heading 1 over 1.1, which
// they value, and 2.1 in a bill of its own, which only No. 3 values.
class CvzMergeIssued : public CvzFixture {
 protected:
  void SetUp() override {
    CvzFixture::SetUp();
    set_rates({});
    bill1 = add_bill("1");
    bill2 = add_bill(Bill{.no = "2", .sort = 1});
    heading = add_item({.bill = bill1, .ref = "1", .summary = true});
    h1 = add_item({.bill = bill1, .ref = "1.1", .qty = "10", .rate = "100", .parent = heading, .sort = 10});
    item = add_item({.bill = bill2, .ref = "2.1", .qty = "4", .rate = "50"});
    const char* cutoffs[] = {"2026-01-31", "2026-02-28", "2026-03-31", "2026-04-30"};
    for (int n = 0; n < 4; ++n) {
      auto opened = run("start_next_period", {{"projectId", project}, {"cutoff", cutoffs[n]}});
      ASSERT_TRUE(is_ok(opened)) << message_of(opened);
      periods[n] = opened.value.get<int32_t>();
      JsonIn edits = {{{"itemId", h1}, {"which", "sub"}, {"qty", std::to_string(2 * (n + 1))}}};
      if (n == 2) edits.push_back({{"itemId", item}, {"which", "sub"}, {"qty", "1"}});
      ok(run("set_period_quantities", {{"periodId", periods[n]}, {"edits", edits}}));
      if (n < 3) ok(run("transition_period", {{"periodId", periods[n]}, {"action", "submit"}, {"on", cutoffs[n]}}));
      if (n < 2) ok(run("transition_period", {{"periodId", periods[n]}, {"action", "certify"}, {"on", cutoffs[n]}}));
    }
    ok(run("add_payment", {{"periodId", periods[0]}, {"date", "2026-02-20"}, {"amount", "200"}, {"reference", ""}}));
  }
  Envelope run(const std::string& name, JsonIn args) {
    args["version"] = version();
    return call(name, args);
  }
  void ok(const Envelope& e) { ASSERT_TRUE(is_ok(e)) << e.to_json().dump(); }
  // The file's row of a table whose `column` holds `value`.
  static size_t row_where(const TableData& t, const std::string& column, const JsonIn& value) {
    const size_t at = std::find(t.columns.begin(), t.columns.end(), column) - t.columns.begin();
    for (size_t i = 0; i < t.rows.size(); ++i)
      if (t.rows[i][at] == value) return i;
    ADD_FAILURE() << "no row with " << column << " = " << value.dump();
    return 0;
  }
  // Sets cells of the row with that id, dated later than this workspace's.
  static void edit(CvzSnapshot& snap, const std::string& table, int32_t id, const JsonIn& cells) {
    TableData& t = snap.tables.at(table);
    const size_t r = row_where(t, "id", id);
    for (const auto& [column, value] : cells.items()) cell(t, r, column) = value;
    cell(t, r, "updated_at") = kLater;
  }
  Envelope merge(const CvzSnapshot& snap, bool confirm = false) {
    JsonIn args = {{"path", save(snap).string()}, {"projectId", project}, {"force", JsonIn::array()}};
    if (confirm) args["confirmIssued"] = true;
    return run("merge_cvz", args);
  }
  // Each application's number, status and stored issued figures.
  std::string applications() {
    return scalar(
        "SELECT group_concat(no || ' ' || status || ' ' || IFNULL(json_extract(issued, '$.certified_c.j'), '-'), ', ') "
        "FROM (SELECT * FROM periods WHERE project_id = ?1 ORDER BY no)",
        project);
  }
  std::string boq() {
    return scalar(
        "SELECT group_concat(ref || ':' || bill_id || ':' || IFNULL(parent_id, '-') || ':' || is_summary || ':' || "
        "(deleted_at IS NULL) || ':' || rate_s, ' ') FROM (SELECT * FROM boq_items WHERE project_id = ?1 ORDER BY id)",
        project);
  }
  static std::vector<std::string> sorted(const Json& warnings) {
    std::vector<std::string> out = warnings;
    std::sort(out.begin(), out.end());
    return out;
  }
  int32_t bill1 = 0, bill2 = 0, heading = 0, h1 = 0, item = 0;
  int32_t periods[4] = {};
};

// A crafted file certifies the submitted No. 3 and pays the draft No. 4,
// both with a made-up certificate of 1,000,000.00: No. 3 is kept as it is
// here; No. 4 moves only as far as its life cycle lets the merging user.
TEST_F(CvzMergeIssued, AnApplicationSentOutKeepsItsStateAndADraftMovesOnlyByItsLifeCycle) {
  std::string made_up = scalar("SELECT issued FROM periods WHERE id = ?1", periods[1]);
  for (size_t at = made_up.find("\"j\":20000"); at != std::string::npos; at = made_up.find("\"j\":20000"))
    made_up.replace(at, 9, "\"j\":100000000");
  auto snap = snapshot();
  edit(snap, "periods", periods[2], {{"status", "certified"}, {"certified_at", "2026-04-05"}, {"issued", made_up}});
  edit(snap, "periods", periods[3],
       {{"status", "paid"},
        {"submitted_at", "2026-05-02"},
        {"certified_at", "2026-05-03"},
        {"paid_at", "2026-05-04"},
        {"paid_amount_c", 100000000},
        {"issued", made_up}});
  auto& q = snap.tables.at("period_quantities");
  for (size_t r = 0; r < q.rows.size(); ++r)
    if (cell(q, r, "period_id") == periods[2]) cell(q, r, "appr_qty_s") = 990000;
  add_role("merging", {"projects"}, "write");
  add_member(project, create_user("estimator", {"merging"}));
  const std::string before = applications();
  ASSERT_EQ(before, "1 paid 20000, 2 certified 20000, 3 submitted -, 4 draft -");
  struct Case {
    const char* user;
    std::string after;
    std::string refused;  // why No. 4 stopped where it did; or the merge's refusal
    bool merges = true;
  };
  const std::vector<Case> cases = {
      // The file writes the draft's row: only a writer of applications may merge it.
      {"estimator", before,
       "The project file would change records you may not write: Payment applications. Merging it needs write "
       "access to each of them.",
       false},
      {"admin", "1 paid 20000, 2 certified 20000, 3 submitted -, 4 submitted -",
       "submitted here: Certify application 3 first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    // The draft's row as before any merge, whose change the file's is newer than.
    exec("UPDATE periods SET updated_at = '2026-01-01T00:00:00+00:00' WHERE id = " + std::to_string(periods[3]));
    sign_in_as_user(c.user);
    const Envelope r = merge(snap);
    if (!c.merges) {
      EXPECT_EQ(kind_of(r), "forbidden");
      EXPECT_EQ(message_of(r), c.refused);
      sign_in_admin();
      EXPECT_EQ(applications(), c.after);
      continue;
    }
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    sign_in_admin();
    EXPECT_EQ(applications(), c.after);
    EXPECT_EQ(sorted(r.value["warnings"]),
              (std::vector<std::string>{"Application No. 3 is submitted in this workspace and was kept as in this "
                                        "workspace.",
                                        "Application No. 4 is paid in the file and " + c.refused}));
    EXPECT_EQ(scalar("SELECT group_concat(appr_qty_s) FROM period_quantities WHERE period_id = ?1", periods[2]),
              "60000,10000");
  }
  // Moved on, No. 4 was submitted on the file's date with its certified
  // quantities taken from its applied ones, as submitting does.
  EXPECT_EQ(scalar("SELECT submitted_at || ' ' || IFNULL(paid_at, '-') FROM periods WHERE id = ?1", periods[3]),
            "2026-05-02 -");
}

// What an application sent out values keeps its place and stays live: the
// file deletes 2.1 and its bill, deletes the heading, and moves 1.1 to the
// top of bill 2; each is kept and reported.
TEST_F(CvzMergeIssued, WhatAnApplicationSentOutValuesKeepsItsPlace) {
  auto snap = snapshot();
  edit(snap, "boq_items", item, {{"deleted_at", kLater}});
  edit(snap, "bills", bill2, {{"deleted_at", kLater}});
  edit(snap, "boq_items", heading, {{"deleted_at", kLater}, {"is_summary", 0}});
  edit(snap, "boq_items", h1, {{"parent_id", nullptr}, {"bill_id", bill2}, {"description", "Moved"}});
  const std::string before = boq();
  const Envelope r = merge(snap);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(boq(), before);
  // The rest of a row's change is taken.
  EXPECT_EQ(scalar("SELECT description FROM boq_items WHERE id = ?1", h1), "Moved");
  const auto kept = [](const std::string& what, const char* how) {
    return what + " " + how + " an application sent out and was kept as in this workspace.";
  };
  EXPECT_EQ(sorted(r.value["warnings"]),
            (std::vector<std::string>{kept("Bill 2", "holds items valued in"), kept("Item 1", "holds items valued in"),
                                      kept("Item 1.1", "is valued in"), kept("Item 2.1", "is valued in")}));
}

// A file that reprices a valued item goes through the question like any
// other write: refused unconfirmed with nothing written, then taken and
// listed once confirmed.
TEST_F(CvzMergeIssued, RepricingAValuedItemIsRefusedUntilConfirmed) {
  auto snap = snapshot();
  edit(snap, "boq_items", item, {{"rate_s", 1850000}});
  const std::string rows = workspace_rows();
  const int32_t v = version();
  const Envelope refused = merge(snap);
  ASSERT_EQ(kind_of(refused), "issued") << refused.to_json().dump();
  EXPECT_EQ(refused.value["issued"]["items"][0]["ref"], "2.1");
  EXPECT_EQ(refused.value["issued"]["applications"],
            Json::parse(R"([{"periodId":)" + std::to_string(periods[2]) +
                        R"(,"no":3,"status":"submitted","ipcRef":"","amount":"250.00","newAmount":"385.00",)"
                        R"("change":"135.00","certifiedAmount":"250.00","newCertifiedAmount":"385.00",)"
                        R"("values":[{"itemId":)" +
                        std::to_string(item) +
                        R"(,"ref":"2.1","description":"Item 2.1","isSummary":false,"which":"sub",)"
                        R"("amount":"50.00","newAmount":"185.00"}],"lines":[],"bills":[]}])"));
  EXPECT_EQ(version(), v);
  EXPECT_EQ(workspace_rows(), rows);
  const Envelope taken = merge(snap, true);
  ASSERT_TRUE(is_ok(taken)) << message_of(taken);
  EXPECT_EQ(scalar("SELECT rate_s FROM boq_items WHERE id = ?1", item), "1850000");
  EXPECT_EQ(taken.value["warnings"], Json::array({"Item 2.1 is valued in an application sent out; its quantity, "
                                                  "rate or basis were changed as the file has them."}));
}

// Whatever a file rewrites that the submitted No. 3 is valued from goes
// through the question, even where the merge writes a row afresh rather than
// changing it: the contract type (1.1 is applied past its BoQ quantity, so a
// lump sum caps it), the retention, and the link that makes V.1 a
// variation's item, whose value moves from variations to work done and no
// amount due moves, which the question says. Refused, nothing is written;
// confirmed, it is taken.
TEST_F(CvzMergeIssued, AFileThatMovesWhatASubmittedApplicationShowsIsRefusedUntilConfirmed) {
  const int32_t vo = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
      "VALUES (?1, ?2, 'VO-1', 'Extra', '2026-02-01', 'approved', ?3, ?3)",
      new_ulid(), project, now_timestamp());
  const int32_t extra = add_item({.bill = bill2, .ref = "V.1", .qty = "2", .rate = "30", .variation = vo, .sort = 5});
  set_qty(periods[2], extra, "1", "1");
  exec("UPDATE boq_items SET qty_s = 50000 WHERE id = " + std::to_string(h1));
  const auto newer = [](CvzSnapshot& snap) { cell(snap.project, 0, "updated_at") = kLater; };
  struct Case {
    const char* name;
    std::function<void(CvzSnapshot&)> craft;
    std::vector<std::string> items;
    std::string applications;
  };
  const std::vector<Case> cases = {
      {"the contract type, its row written again",
       [&](CvzSnapshot& snap) {
         newer(snap);
         cell(snap.tables.at("contracts"), 0, "type") = "lumpsum";
       },
       {"1.1"},
       R"([{"no":3,"amount":"280.00","newAmount":"180.00","values":[["1","500.00"],["1.1","500.00"]],"lines":[]}])"},
      {"the retention, its row written again",
       [&](CvzSnapshot& snap) {
         newer(snap);
         TableData& terms = snap.tables.at("project_settings");
         cell(terms, 0, "retention_pct_s") = 200000;
         cell(terms, 0, "retention_limit_pct_s") = 1000000;
       },
       {},
       R"([{"no":3,"amount":"280.00","newAmount":"144.00","values":[],"lines":[["e","0.00","136.00"]]}])"},
      {"a variation's item made a contract item",
       [&](CvzSnapshot& snap) {
         edit(snap, "boq_items", extra, {{"variation_id", nullptr}});
       },
       {"V.1"},
       R"([{"no":3,"amount":"280.00","newAmount":"280.00","values":[],"lines":[["a","650.00","680.00"],["b","30.00","0.00"]]}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snap = snapshot();
    c.craft(snap);
    const std::string rows = workspace_rows();
    const int32_t v = version();
    const Envelope refused = merge(snap);
    ASSERT_EQ(kind_of(refused), "issued") << refused.to_json().dump();
    std::vector<std::string> refs;
    for (const auto& i : refused.value["issued"]["items"]) refs.push_back(i["ref"]);
    EXPECT_EQ(refs, c.items);
    Json shown = Json::array();
    for (const auto& a : refused.value["issued"]["applications"]) {
      Json values = Json::array();
      for (const auto& x : a["values"]) values.push_back({x["ref"], x["newAmount"]});
      Json lines = Json::array();
      for (const auto& x : a["lines"]) lines.push_back({x["line"], x["amount"], x["newAmount"]});
      shown.push_back({{"no", a["no"]},
                       {"amount", a["amount"]},
                       {"newAmount", a["newAmount"]},
                       {"values", values},
                       {"lines", lines}});
    }
    EXPECT_EQ(shown, Json::parse(c.applications));
    EXPECT_EQ(version(), v);
    EXPECT_EQ(workspace_rows(), rows);
  }
  auto snap = snapshot();
  cases[1].craft(snap);
  const Envelope taken = merge(snap, true);
  ASSERT_TRUE(is_ok(taken)) << message_of(taken);
  EXPECT_EQ(scalar("SELECT retention_pct_s FROM project_settings WHERE project_id = ?1", project), "200000");
}

// What feeds a submitted application's figures besides the items is met by
// the question too: the contract baseline's rows forced in from a file (its
// sum caps the retention), the project's currency (its figures' label) and
// a certificate reopened (what it counts as certified before it). Each asks,
// changing nothing, and goes through once confirmed.
TEST_F(CvzMergeIssued, TheBaselineRowsTheCurrencyAndAReopenedCertificateAsk) {
  set_rates({.retention = "10", .limit = "1"});
  ASSERT_TRUE(is_ok(call("create_baseline", {{"projectId", project}, {"name", "Contract"}})));
  const std::string baseline = scalar("SELECT uuid FROM baselines WHERE project_id = ?1", project);
  const std::string code = scalar("SELECT code FROM projects WHERE id = ?1", project);
  const auto contract_sum = [&] {
    return scalar(
        "SELECT SUM(i.amount_c) FROM baseline_items i JOIN baselines b ON b.id = i.baseline_id "
        "WHERE b.project_id = ?1 AND b.is_contract = 1 AND i.is_summary = 0",
        project);
  };
  ASSERT_EQ(contract_sum(), "120000");
  using Write = std::function<Envelope(bool confirm)>;
  struct Case {
    const char* name;
    Write write;
    std::function<std::string()> done;  // what the write, gone through, shows
    std::string done_shows;
  };
  const auto confirmed = [](JsonIn args, bool confirm) {
    if (confirm) args["confirmIssued"] = true;
    return args;
  };
  const std::vector<Case> cases = {
      {"the contract baseline's rows forced in from a file",
       [&](bool confirm) {
         auto snap = snapshot();
         TableData& rows = snap.tables.at("baseline_items");
         for (size_t r = 0; r < rows.rows.size(); ++r) {
           cell(rows, r, "rate_s") = cell(rows, r, "rate_s").get<int64_t>() * 2;
           cell(rows, r, "amount_c") = cell(rows, r, "amount_c").get<int64_t>() * 2;
         }
         TableData& head = snap.tables.at("baselines");
         cell(head, 0, "total_c") = cell(head, 0, "total_c").get<int64_t>() * 2;
         cell(snap.tables.at("baselines"), 0, "updated_at") = kLater;
         return run("merge_cvz",
                    confirmed({{"path", save(snap).string()}, {"projectId", project}, {"force", {baseline}}}, confirm));
       },
       contract_sum, "240000"},
      {"the project's currency",
       [&](bool confirm) {
         JsonIn input = project_input(code);
         input["currency"] = "USD";
         return run("update_project", confirmed({{"id", project}, {"input", input}}, confirm));
       },
       [&] { return scalar("SELECT currency FROM projects WHERE id = ?1", project); }, "USD"},
      {"the certified No. 2 reopened",
       [&](bool confirm) {
         return run("transition_period",
                    confirmed({{"periodId", periods[1]}, {"action", "reopen"}, {"on", "2026-05-01"}}, confirm));
       },
       [&] { return scalar("SELECT status FROM periods WHERE id = ?1", periods[1]); }, "submitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rows = workspace_rows();
    const int32_t v = version();
    const Envelope refused = c.write(false);
    ASSERT_EQ(kind_of(refused), "issued") << refused.to_json().dump();
    std::vector<int> named;
    for (const auto& a : refused.value["issued"]["applications"]) named.push_back(a["no"].get<int>());
    EXPECT_EQ(named, std::vector<int>{3}) << refused.to_json().dump();
    EXPECT_EQ(version(), v);
    EXPECT_EQ(workspace_rows(), rows);
    const Envelope taken = c.write(true);
    ASSERT_TRUE(is_ok(taken)) << taken.to_json().dump();
    EXPECT_EQ(c.done(), c.done_shows);
  }
}

// What a merge leaves as this workspace has it, it says: a sub-item the
// file puts under 1.1, which certificates value, stands under the heading
// instead and 1.1 stays an item; a payment of the certified No. 2 is not
// taken; and issued rows planted with a new draft are dropped.
TEST_F(CvzMergeIssued, AMergeKeepsWhatACertificateHoldsAndSaysSo) {
  struct Case {
    const char* name;
    std::function<void(CvzSnapshot&)> craft;
    std::vector<std::string> warnings;
    std::function<void()> then;
  };
  const std::vector<Case> cases = {
      {"a sub-item under a certified item",
       [&](CvzSnapshot& snap) {
         TableData& t = snap.tables.at("boq_items");
         t.rows.push_back(t.rows[row_where(t, "id", item)]);
         const size_t n = t.rows.size() - 1;
         cell(t, n, "id") = 990001;
         cell(t, n, "uuid") = new_ulid();
         cell(t, n, "ref") = "1.1.1";
         cell(t, n, "bill_id") = bill1;
         cell(t, n, "parent_id") = h1;
         cell(t, n, "updated_at") = kLater;
       },
       {"Item 1.1 is valued in an application sent out and was kept as in this workspace."},
       [&] {
         EXPECT_EQ(scalar("SELECT is_summary FROM boq_items WHERE id = ?1", h1), "0");
         EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE parent_id = ?1 AND deleted_at IS NULL", h1), 0);
         EXPECT_EQ(scalar("SELECT parent_id FROM boq_items WHERE ref = '1.1.1' AND project_id = ?1", project),
                   std::to_string(heading));
       }},
      {"a payment of a certified application",
       [&](CvzSnapshot& snap) {
         TableData& t = snap.tables.at("period_payments");
         t.rows.push_back(t.rows[0]);
         const size_t n = t.rows.size() - 1;
         cell(t, n, "id") = 990002;
         cell(t, n, "uuid") = new_ulid();
         cell(t, n, "period_id") = periods[1];
       },
       {"Application No. 2 is certified in this workspace; its payments were kept as in this workspace."},
       [&] { EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments WHERE period_id = ?1", periods[1]), 0); }},
      {"issued rows planted with a new draft",
       [&](CvzSnapshot& snap) {
         TableData& p = snap.tables.at("periods");
         p.rows.push_back(p.rows[row_where(p, "id", periods[3])]);
         const size_t n = p.rows.size() - 1;
         cell(p, n, "id") = 990003;
         cell(p, n, "uuid") = new_ulid();
         cell(p, n, "no") = 5;
         cell(p, n, "cutoff") = "2026-05-31";
         cell(p, n, "issued") = scalar("SELECT issued FROM periods WHERE id = ?1", periods[1]);
         for (const char* table : {"issued_items", "issued_bills"}) {
           TableData& t = snap.tables.at(table);
           t.rows.push_back(t.rows[row_where(t, "period_id", periods[1])]);
           cell(t, t.rows.size() - 1, "period_id") = 990003;
         }
       },
       {},
       [&] {
         const std::string fifth =
             scalar("SELECT id FROM periods WHERE project_id = ?1 AND no = 5 AND status = 'draft'", project);
         ASSERT_NE(fifth, "");
         EXPECT_EQ(scalar("SELECT IFNULL(issued, '-') FROM periods WHERE id = " + fifth), "-");
         EXPECT_EQ(count("SELECT COUNT(*) FROM issued_items WHERE period_id = " + fifth) +
                       count("SELECT COUNT(*) FROM issued_bills WHERE period_id = " + fifth),
                   0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snap = snapshot();
    c.craft(snap);
    const Envelope r = merge(snap);
    ASSERT_TRUE(is_ok(r)) << r.to_json().dump();
    EXPECT_EQ(sorted(r.value["warnings"]), c.warnings);
    c.then();
  }
}

// A directory row a file brings is never built-in, whatever the file says;
// and an import, like a merge, says when the file's copy of a directory row
// differs from this workspace's.
TEST_F(CvzMergeIssued, AFileNeverMakesABuiltInRowAndAnImportReportsDifferingDirectoryRows) {
  const int32_t builtin = static_cast<int32_t>(count("SELECT MIN(id) FROM notice_templates WHERE builtin = 1"));
  insert(
      "INSERT INTO notices (uuid, project_id, no, template_id, created_at, updated_at) "
      "VALUES (?1, ?2, 'N-1', ?3, ?4, ?4)",
      new_ulid(), project, builtin, now_timestamp());
  auto snap = snapshot();
  TableData& templates = snap.tables.at("notice_templates");
  templates.rows.push_back(templates.rows[0]);
  cell(templates, 1, "id") = 999999;
  cell(templates, 1, "uuid") = new_ulid();
  cell(templates, 1, "title") = "Planted";
  cell(templates, 1, "builtin") = 1;
  TableData& notices = snap.tables.at("notices");
  cell(notices, 0, "template_id") = 999999;
  cell(notices, 0, "updated_at") = kLater;
  const Envelope r = merge(snap);
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(scalar("SELECT builtin FROM notice_templates WHERE title = 'Planted'"), "0");

  auto changed = snapshot();
  cell(changed.tables.at("notice_templates"), 0, "title") = "Renamed";
  const Envelope imported = import_file(save(changed, "import.cvz"), "NEW-1");
  ASSERT_TRUE(is_ok(imported)) << message_of(imported);
  EXPECT_EQ(imported.value["warnings"],
            Json::array({"A row of notice_templates (\"Renamed\") differs from this workspace's and was kept as in "
                         "this workspace."}));
}

}  // namespace
}  // namespace corvane::testing
