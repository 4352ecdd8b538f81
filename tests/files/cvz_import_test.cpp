// Exporting, inspecting, importing and copying projects through the
// commands: a file reads back as the project it came from, an import gives
// every row a new id with its links translated, and a copy is an import of
// the source's snapshot with the source's members.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "repo/files/cvz_reader.h"
#include "repo/files/cvz_tables.h"
#include "support/cvz_fixture.h"

namespace corvane::testing {

namespace {

class CvzImport : public CvzFixture {
 protected:
  void SetUp() override {
    CvzFixture::SetUp();
    bill = add_bill("1");
    variation = insert(
        "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
        "VALUES (?1, ?2, 'VO-1', 'Extra', '2026-01-01', ?3, ?3)",
        new_ulid(), project, now_timestamp());
    parent = add_item({.bill = bill, .ref = "A", .summary = true});
    item = add_item({.bill = bill, .ref = "A.1", .qty = "2", .rate = "10", .parent = parent, .variation = variation});
    baseline = insert(
        "INSERT INTO baselines (uuid, project_id, name, is_contract, created_by, created_at, updated_at) "
        "VALUES (?1, ?2, 'Contract', 1, ?3, ?4, ?4)",
        new_ulid(), project, admin_id, now_timestamp());
    exec("UPDATE projects SET baseline_id = " + std::to_string(baseline) + " WHERE id = " + std::to_string(project));
    period = add_period({});
    set_qty(period, item, "1.5", "1");
    add_subcontract(add_subcontractor("Steel Co"), "SC-1");
  }
  // ref|qty|parent ref|variation ref|deleted of each item of a project.
  std::string items_of(int32_t p) {
    return scalar(
        "SELECT group_concat(line, ';') FROM (SELECT i.ref || '|' || i.qty_s || '|' || IFNULL(pa.ref, '-') || '|' || "
        "IFNULL(v.ref, '-') || '|' || IIF(i.deleted_at IS NULL, 'live', 'deleted') AS line FROM boq_items i "
        "LEFT JOIN boq_items pa ON pa.id = i.parent_id LEFT JOIN variations v ON v.id = i.variation_id "
        "WHERE i.project_id = ?1 ORDER BY i.ref)",
        p);
  }
  int32_t project_by_code(const std::string& code) {
    return std::stoi(scalar("SELECT id FROM projects WHERE code = ?1 AND deleted_at IS NULL", code));
  }
  int32_t bill = 0, variation = 0, parent = 0, item = 0, baseline = 0, period = 0;
};

TEST_F(CvzImport, AnExportedFileReadsBackAsTheProject) {
  exec(
      "UPDATE boq_items SET description = 'q\"b\\s' || char(10) || 'عربي', qty_s = 9223372036854775807, "
      "rate_s = -9223372036854775808 WHERE ref = 'A.1'");
  const auto path = dir.path / "P";  // no extension: written as named
  for (int i = 0; i < 2; ++i) {
    auto r = call("export_cvz", {{"projectId", project}, {"path", path.string()}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
  }
  auto read = read_cvz_file(path);
  ASSERT_TRUE(read.ok()) << read.error().message;
  const CvzSnapshot here = snapshot();
  EXPECT_EQ(read.value().tables.size(), 75u);
  for (const auto& [name, table] : here.tables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read.value().tables.at(name).columns, table.columns);
    EXPECT_EQ(read.value().tables.at(name).rows, table.rows);
  }
  EXPECT_EQ(read.value().project.rows, here.project.rows);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action = 'export_cvz' AND after = ?1",
                  JsonIn{{"file", path.string()}}.dump()),
            2);

  // A project with nothing but its row still carries every table, empty.
  const int32_t empty = create_project("E-1");
  auto blank = call("export_cvz", {{"projectId", empty}, {"path", (dir.path / "e.cvz").string()}});
  ASSERT_TRUE(is_ok(blank)) << message_of(blank);
  auto read_blank = read_cvz_file(dir.path / "e.cvz");
  ASSERT_TRUE(read_blank.ok());
  EXPECT_EQ(read_blank.value().tables.size(), 75u);
  EXPECT_TRUE(read_blank.value().tables.at("boq_items").rows.empty());
}

TEST_F(CvzImport, ExportRefusesOutsidersAndWritesNothing) {
  create_user("outsider", {"payment"});
  sign_in("outsider");
  const auto path = dir.path / "x.cvz";
  auto r = call("export_cvz", {{"projectId", project}, {"path", path.string()}});
  EXPECT_EQ(message_of(r), "You are not a member of this project.");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A project file holds the whole project: each built-in role may write one
// only when it may read every window whose rows the file would carry, and a
// refusal names the windows it may not read. A copy is that file read into a
// project of the copier's, so a role that may copy projects is refused the
// copy for the same windows, in the copy's words, and nothing is created. A project with no rows
// beyond its own terms is no secret to any member.
TEST_F(CvzImport, ExportAndCopyNeedReadOnEveryWindowTheFileCarriesRowsOf) {
  const int32_t empty = create_project("E-1");
  // Rows only down the links: a quotation's supplier that is a subcontractor
  // of the workspace, and an item coded from a code list of no project.
  const int32_t linked = create_project("L-1");
  const std::string now = now_timestamp();
  const int32_t package = insert(
      "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
      new_ulid(), linked, now);
  insert("INSERT INTO quote_suppliers (package_id, name, subcontractor_id) VALUES (?1, 'Steel Co', ?2)", package,
         add_subcontractor("Rebar Co"));
  const int32_t shared_type = add_code_type(std::nullopt, "Trade");
  code_item(add_item({.bill = add_bill({.no = "1", .project = linked}), .ref = "1.1"}), shared_type,
            add_code_value(shared_type, "ST"));
  struct Case {
    std::string role;
    const char* refusal;  // nullptr: written
    bool copies = false;  // writes projects: may copy one it may read whole
  };
  const char* const reads_little =
      "The project file would hold records you may not read: Codes, resources & baselines, BOQ workspace, Payment "
      "applications, Subcontractors, Variations. Writing it needs read access to each of them.";
  const std::vector<Case> cases = {
      {"admin", nullptr, true},
      {"commercial", nullptr, true},
      {"estimator",
       "The project file would hold records you may not read: Payment applications, Subcontractors, Variations. "
       "Writing it needs read access to each of them.",
       true},
      {"payment",
       "The project file would hold records you may not read: Codes, resources & baselines. Writing it "
       "needs read access to each of them."},
      {"subcon",
       "The project file would hold records you may not read: Codes, resources & baselines, BOQ workspace, Variations. "
       "Writing it needs read access to each of them."},
      {"cost",
       "The project file would hold records you may not read: Codes, resources & baselines, Subcontractors, "
       "Variations. Writing it needs read access to each of them."},
      {"site", reads_little},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    if (c.role != "admin") {
      const int32_t user = create_user("u_" + c.role, {c.role});
      add_member(project, user);
      add_member(empty, user);
      add_member(linked, user);
    }
    sign_in_as_user(c.role == "admin" ? "admin" : "u_" + c.role);
    // The window asks first, before any path is chosen, and hears what the
    // export answers, of every project.
    auto asked = call("check_cvz_export", {{"projectId", project}});
    EXPECT_EQ(message_of(asked), c.refusal ? c.refusal : "ok");
    for (const int32_t p : {empty, linked}) {
      SCOPED_TRACE(p);
      const auto file = dir.path / (c.role + "-" + std::to_string(p) + ".cvz");
      auto written = call("export_cvz", {{"projectId", p}, {"path", file.string()}});
      auto check = call("check_cvz_export", {{"projectId", p}});
      EXPECT_EQ(kind_of(check), kind_of(written));
      EXPECT_EQ(message_of(check), message_of(written));
    }
    const auto path = dir.path / (c.role + ".cvz");
    auto r = call("export_cvz", {{"projectId", project}, {"path", path.string()}});
    if (c.refusal) {
      EXPECT_EQ(kind_of(r), "forbidden");
      EXPECT_EQ(message_of(r), c.refusal);
    } else {
      EXPECT_TRUE(is_ok(r)) << message_of(r);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.refusal == nullptr);
    auto bare = call("export_cvz", {{"projectId", empty}, {"path", (dir.path / (c.role + "-e.cvz")).string()}});
    EXPECT_TRUE(is_ok(bare)) << message_of(bare);

    const int32_t projects = count("SELECT COUNT(*) FROM projects");
    // The copy is refused in its own words, and the dialog hears them before
    // a code and a name are typed.
    std::string copy_refusal = c.refusal ? c.refusal : "";
    for (const auto& [file_words, copy_words] : {std::pair{"The project file would hold", "The copy would hold"},
                                                 std::pair{"Writing it needs", "Copying the project needs"}})
      if (const size_t at = copy_refusal.find(file_words); at != std::string::npos)
        copy_refusal.replace(at, std::string(file_words).size(), copy_words);
    auto copy_asked = call("check_copy_project", {{"id", project}});
    auto copy = call("copy_project", {{"id", project}, {"code", "C-" + c.role}, {"name", "Copy"}});
    if (!c.copies) {
      EXPECT_EQ(message_of(copy), "You do not have permission to do this.");
      EXPECT_EQ(message_of(copy_asked), "You do not have permission to do this.");
    } else if (c.refusal) {
      EXPECT_EQ(kind_of(copy), "forbidden");
      EXPECT_EQ(message_of(copy), copy_refusal);
      EXPECT_EQ(message_of(copy_asked), copy_refusal);
    } else {
      EXPECT_TRUE(is_ok(copy_asked)) << message_of(copy_asked);
      EXPECT_TRUE(is_ok(copy)) << message_of(copy);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), projects + (c.copies && !c.refusal ? 1 : 0));
    if (c.copies) {
      auto copy_bare = call("copy_project", {{"id", empty}, {"code", "CE-" + c.role}, {"name", "Copy"}});
      EXPECT_TRUE(is_ok(copy_bare)) << message_of(copy_bare);
    }
  }
}

// A project file writes records of the windows it carries: each role may
// bring one in, as a new project or merged into its own, only when it may
// write every window whose records the road would write, and a refusal names
// the windows and leaves the workspace as it was. Each file below writes the
// records of one window (a merge: one row changed in it; an import: the
// project's own settings and that window's tables alone). A conflict a merge
// reports names a record here: a reader who may not read it is not shown it.
TEST_F(CvzImport, ImportAndMergeNeedWriteOnEveryWindowTheyWrite) {
  constexpr const char* kLater = "2099-01-01T00:00:00+00:00";
  struct Window {
    const char* title;
    const char* table;
    const char* column;
    const char* text;
  };
  const Window windows[] = {
      {"BOQ workspace", "boq_items", "description", "Edited item"},
      {"Payment applications", "periods", "notes", "Edited application"},
      {"Subcontractors", "subcontracts", "package", "Edited package"},
      {"Variations", "variations", "title", "Edited variation"},
  };
  const CvzSnapshot whole = snapshot();
  std::vector<std::filesystem::path> merged_files, imported_files;
  for (const Window& w : windows) {
    CvzSnapshot changed = whole;
    cell(changed.tables.at(w.table), 0, w.column) = w.text;
    cell(changed.tables.at(w.table), 0, "updated_at") = kLater;
    merged_files.push_back(save(changed, std::string("merge-") + w.table + ".cvz"));
    CvzSnapshot alone = whole;
    const auto own = cvz_table_window(w.table);
    for (auto& [name, table] : alone.tables) {
      const auto window = cvz_table_window(name);
      if (window != own && window != WindowKey::Projects) table.rows.clear();
    }
    imported_files.push_back(save(alone, std::string("import-") + w.table + ".cvz"));
  }
  struct Case {
    std::string role;
    std::vector<bool> writes;  // by window above
    const char* no_projects = nullptr;
  };
  const std::vector<Case> cases = {
      {"admin", {true, true, true, true}},
      {"commercial", {true, true, true, true}},
      {"estimator", {true, false, false, false}},
      {"payment", {}, "You do not have permission to do this."},
  };
  for (const Case& c : cases) {
    if (c.role != "admin") add_member(project, create_user("u_" + c.role, {c.role}));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    for (size_t w = 0; w < std::size(windows); ++w) {
      SCOPED_TRACE(windows[w].title);
      sign_in_as_user(c.role == "admin" ? "admin" : "u_" + c.role);
      const std::string before = workspace_rows();
      const int32_t at = version();
      auto merged = merge_file(merged_files[w], {}, at);
      auto imported = import_file(imported_files[w], "I-" + c.role + "-" + std::to_string(w));
      const bool writes = !c.no_projects && c.writes[w];
      if (writes) {
        EXPECT_TRUE(is_ok(merged)) << message_of(merged);
        EXPECT_TRUE(is_ok(imported)) << message_of(imported);
        sign_in_admin();
        EXPECT_EQ(scalar(std::string("SELECT ") + windows[w].column + " FROM " + windows[w].table +
                             " WHERE project_id = ?1 AND " + windows[w].column + " = ?2",
                         project, windows[w].text),
                  windows[w].text);
        // Put back, for the next role.
        exec("UPDATE " + std::string(windows[w].table) + " SET " + windows[w].column + " = 'was', updated_at = '" +
             now_timestamp() + "' WHERE " + windows[w].column + " = '" + windows[w].text + "'");
        exec("UPDATE projects SET deleted_at = '" + now_timestamp() + "' WHERE code LIKE 'I-%'");
        continue;
      }
      const std::string merge_words = c.no_projects
                                          ? c.no_projects
                                          : std::string("The project file would change records you may not write: ") +
                                                windows[w].title + ". Merging it needs write access to each of them.";
      const std::string import_words =
          c.no_projects ? c.no_projects
                        : std::string("The project file holds records you may not write: ") + windows[w].title +
                              ". Importing it needs write access to each of them.";
      EXPECT_EQ(kind_of(merged), "forbidden");
      EXPECT_EQ(message_of(merged), merge_words);
      EXPECT_EQ(kind_of(imported), "forbidden");
      EXPECT_EQ(message_of(imported), import_words);
      EXPECT_EQ(version(), at);
      EXPECT_EQ(workspace_rows(), before);
    }
  }

  // A variation changed here since the file was written is a conflict of
  // the merge, which only a reader of variations is told of.
  exec("UPDATE variations SET title = 'Changed here', updated_at = '2099-06-01T00:00:00+00:00'");
  // (The application and the subcontract put back above are newer here too.)
  for (const auto& [role, tables] :
       {std::pair{std::string("u_estimator"), std::vector<std::string>{}},
        std::pair{std::string("admin"), std::vector<std::string>{"periods", "subcontracts", "variations"}}}) {
    SCOPED_TRACE(role);
    sign_in_as_user(role);
    auto r = merge_file(merged_files[0]);
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    std::vector<std::string> shown;
    for (const auto& conflict : r.value["conflicts"]) shown.push_back(conflict["table"]);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, tables) << r.value.dump();
  }
}

TEST_F(CvzImport, InfoNamesTheFileAndItsMatchHere) {
  const auto path = save(snapshot());
  auto info = call("read_cvz_info", {{"path", path.string()}});
  ASSERT_TRUE(is_ok(info)) << message_of(info);
  EXPECT_EQ(info.value["code"], "V-1");
  EXPECT_EQ(info.value["items"], 2);
  EXPECT_EQ(info.value["periods"], 1);
  EXPECT_EQ(info.value["exportedBy"], "Admin");
  EXPECT_EQ(info.value["appVersion"], "0.5.0");
  EXPECT_EQ(info.value["matchingProject"], project);
  // A user with no window at all may look.
  add_role("none", {});
  create_user("nobody", {"none"});
  sign_in("nobody");
  EXPECT_TRUE(is_ok(call("read_cvz_info", {{"path", path.string()}})));
  sign_in_admin();
  ASSERT_TRUE(is_ok(call("delete_project", {{"id", project}, {"confirm", "V-1"}})));
  EXPECT_TRUE(call("read_cvz_info", {{"path", path.string()}}).value["matchingProject"].is_null());
}

TEST_F(CvzImport, ImportGivesNewIdsAndTranslatesEveryLink) {
  exec("UPDATE boq_items SET deleted_at = '2026-01-01T00:00:00+00:00' WHERE ref = 'A'");
  auto snap = snapshot();
  const std::string file_uuid = project_cell_text(snap.project, "uuid");
  const auto path = save(snap);
  auto r = import_file(path, "  V-2 ");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t copy = r.value["projectId"];
  EXPECT_EQ(project_by_code("V-2"), copy);
  EXPECT_GT(r.value["inserted"].get<int>(), 6);
  EXPECT_TRUE(r.value["warnings"].empty());
  EXPECT_NE(scalar("SELECT uuid FROM projects WHERE id = ?1", copy), file_uuid);  // taken here: renewed
  EXPECT_EQ(items_of(copy), "A|0|-|-|deleted;A.1|20000|A|VO-1|live");
  EXPECT_EQ(scalar("SELECT b.name || '|' || IFNULL(b.created_by, 'none') FROM projects p JOIN baselines b "
                   "ON b.id = p.baseline_id WHERE p.id = ?1 AND b.project_id = p.id",
                   copy),
            "Contract|none");
  EXPECT_EQ(count("SELECT COUNT(*) FROM period_quantities q JOIN periods p ON p.id = q.period_id "
                  "JOIN boq_items i ON i.id = q.boq_item_id WHERE p.project_id = ?1 AND i.project_id = ?1",
                  copy),
            1);
  // The subcontractor is shared, not duplicated.
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontractors"), 1);
  EXPECT_EQ(scalar("SELECT role FROM project_members WHERE project_id = ?1 AND user_id = ?2", copy, admin_id), "owner");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE project_id = ?1 AND action = 'import_cvz' AND "
                  "json_extract(after, '$.from.exported_by') = 'Admin'",
                  copy),
            1);

  // From another workspace the project keeps its uuid and becomes the file's match.
  exec("UPDATE projects SET uuid = 'GONE' WHERE id = " + std::to_string(project));
  auto again = import_file(path, "V-3");
  ASSERT_TRUE(is_ok(again)) << message_of(again);
  EXPECT_EQ(scalar("SELECT uuid FROM projects WHERE id = ?1", again.value["projectId"].get<int32_t>()), file_uuid);
  EXPECT_EQ(call("read_cvz_info", {{"path", path.string()}}).value["matchingProject"], again.value["projectId"]);
}

// An issued certificate travels with its figures and its rows, its links
// translated to the new project's items; a file from before they were kept
// brings its certificate without them, and the import values it once, as
// it stood in the file.
TEST_F(CvzImport, CertificatesKeepTheirFiguresThroughAFileOldOrNew) {
  set_rates({.vat = "15"});
  for (const char* action : {"submit", "certify"})
    ASSERT_TRUE(is_ok(call("transition_period", {{"periodId", period}, {"version", version()}, {"action", action}})));
  const std::string issued = scalar("SELECT issued FROM periods WHERE id = ?1", period);
  ASSERT_NE(issued.find(R"("j":1725)"), std::string::npos) << issued;  // 15.00 of variations, 2.25 VAT
  exec("UPDATE boq_items SET ref = 'A.9' WHERE id = " + std::to_string(item));

  CvzSnapshot snap = snapshot();
  const auto current = import_file(save(snap, "now.cvz"), "V-2");
  TableData& periods = snap.tables.at("periods");
  const auto column = std::find(periods.columns.begin(), periods.columns.end(), "issued");
  ASSERT_NE(column, periods.columns.end());
  const auto at = column - periods.columns.begin();
  periods.columns.erase(column);
  for (auto& row : periods.rows) row.erase(row.begin() + at);
  snap.tables.erase("issued_items");
  snap.tables.erase("issued_bills");
  const auto older = import_file(save(snap, "old.cvz"), "V-3");
  for (const auto& [r, ref] : {std::pair{current, "A.1"}, std::pair{older, "A.9"}}) {
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    const int32_t imported = r.value["projectId"].get<int32_t>();
    EXPECT_EQ(scalar("SELECT issued FROM periods WHERE project_id = ?1", imported), issued);
    const Json d = detail(std::stoi(scalar("SELECT id FROM periods WHERE project_id = ?1", imported)));
    ASSERT_EQ(d["items"].size(), 2u);
    const Json& row = d["items"][1];
    EXPECT_EQ(row["ref"], ref);
    EXPECT_EQ(row["apprValue"], "15.00");
    EXPECT_EQ(row["itemId"].get<int32_t>(),
              std::stoi(scalar("SELECT id FROM boq_items WHERE project_id = ?1 AND is_summary = 0", imported)));
    EXPECT_EQ(row["parentId"], d["items"][0]["itemId"]);
    EXPECT_EQ(d["bills"][0]["billId"].get<int32_t>(),
              std::stoi(scalar("SELECT id FROM bills WHERE project_id = ?1", imported)));
    EXPECT_EQ(d["bills"][0]["certified"], "15.00");
  }
}

// A stage keeps the amount its fee schedule gave it through a project file;
// a file written before stages kept amounts brings them without one.
TEST_F(CvzImport, StagesKeepTheirScheduleAmountsThroughAFileOldOrNew) {
  const std::string now = now_timestamp();
  insert(
      "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, amount_c, sort, created_at, updated_at) "
      "VALUES (?1, ?2, 'Concept', 99999, 1000000, 0, ?3, ?3), (?4, ?2, 'Design', 900001, NULL, 1, ?3, ?3)",
      new_ulid(), project, now, new_ulid());
  CvzSnapshot snap = snapshot();
  const auto current = import_file(save(snap, "now.cvz"), "E-2");
  TableData& stages = snap.tables.at("eng_stages");
  const auto column = std::find(stages.columns.begin(), stages.columns.end(), "amount_c");
  ASSERT_NE(column, stages.columns.end());
  const auto at = column - stages.columns.begin();
  stages.columns.erase(column);
  for (auto& row : stages.rows) row.erase(row.begin() + at);
  const auto older = import_file(save(snap, "old.cvz"), "E-3");
  for (const auto& [r, want] : {std::pair{current, "Concept=99999/1000000,Design=900001/-"},
                                std::pair{older, "Concept=99999/-,Design=900001/-"}}) {
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(scalar("SELECT group_concat(name || '=' || share_pct_s || '/' || IFNULL(amount_c, '-')) FROM "
                     "(SELECT * FROM eng_stages WHERE project_id = ?1 ORDER BY sort)",
                     r.value["projectId"].get<int32_t>()),
              want);
  }
}

// A certificate whose own records contradict it is no document, and an
// application stands on every one before it. No. 1 is paid (15.00, its
// amount due), No. 2 submitted. An application the file marks paid without
// a payment or short of its amount due, one it marks certified that was
// never certified, a certificate whose rows were edited away from its lines
// or taken out of the file, each comes in as a draft, said so by name; and
// so does every application after one that comes in as a draft, the file's
// own drafts included, so that a submitted one never shows figures the file
// did not give it. The rest of the file comes in as it was.
TEST_F(CvzImport, ApplicationsThatContradictTheFileComeInAsDraftsSaidSo) {
  set_rates({});
  for (const char* action : {"submit", "certify"})
    ASSERT_TRUE(is_ok(call("transition_period", {{"periodId", period}, {"version", version()}, {"action", action}})));
  const std::string issued = scalar("SELECT issued FROM periods WHERE id = ?1", period);
  ASSERT_NE(issued.find(R"("j":1500)"), std::string::npos) << issued;
  const auto paid = call(
      "add_payment",
      {{"periodId", period}, {"version", version()}, {"date", "2026-03-10"}, {"amount", "15.00"}, {"reference", ""}});
  ASSERT_TRUE(is_ok(paid)) << message_of(paid);
  ASSERT_EQ(scalar("SELECT status FROM periods WHERE id = ?1", period), "paid");
  const auto second = call("start_next_period", {{"projectId", project}, {"version", version()}});
  ASSERT_TRUE(is_ok(second)) << message_of(second);
  const int32_t next = second.value.get<int32_t>();
  ASSERT_TRUE(is_ok(call("transition_period", {{"periodId", next}, {"version", version()}, {"action", "submit"}})));
  struct Case {
    const char* name;
    std::function<void(CvzSnapshot&)> edit;
    std::vector<std::string> warnings;
    const char* states;  // no, status and whether it keeps figures, of each application
  };
  const auto row_of = [](TableData& t, const std::string& column, int32_t id) {
    const size_t at = std::find(t.columns.begin(), t.columns.end(), column) - t.columns.begin();
    for (size_t r = 0; r < t.rows.size(); ++r)
      if (t.rows[r][at] == id) return r;
    return t.rows.size();
  };
  const auto of_next = [&](CvzSnapshot& f, const char* column) -> JsonIn& {
    return cell(f.tables.at("periods"), row_of(f.tables.at("periods"), "id", next), column);
  };
  const std::string no2_follows =
      "Application No. 2 is submitted but follows No. 1, which is a draft. It was "
      "imported as a draft.";
  const auto no1 = [](const std::string& why) {
    return "Application No. 1 is no certificate: " + why + ". It was imported as a draft, without its payments.";
  };
  const std::vector<Case> cases = {
      {"as it was", [](CvzSnapshot&) {}, {}, "1 paid 1, 2 submitted 0"},
      {"marked paid without a payment",
       [&](CvzSnapshot& f) { of_next(f, "status") = "paid"; },
       {"Application No. 2 is no certificate: it is marked paid but has no payment. It was imported as a draft."},
       "1 paid 1, 2 draft 0"},
      {"marked certified, never certified",
       [&](CvzSnapshot& f) { of_next(f, "status") = "certified"; },
       {"Application No. 2 is no certificate: it is marked certified but has no date of certification. It was "
        "imported as a draft."},
       "1 paid 1, 2 draft 0"},
      {"its item row edited away from its lines",
       [&](CvzSnapshot& f) {
         TableData& rows = f.tables.at("issued_items");
         const size_t r = row_of(rows, "boq_item_id", item);
         cell(rows, r, "appr_qty_s") = 999 * 10000;
         cell(rows, r, "rate_s") = int64_t{9999999} * 10000;
         cell(rows, r, "appr_value_c") = int64_t{999} * 999999900;
       },
       {no1("its items come to 9,989,999,001.00 on the certified side against 15.00 of work done and variations "
            "(lines A and B)"),
        no2_follows},
       "1 draft 0, 2 draft 0"},
      {"its stored rows taken out",
       [&](CvzSnapshot& f) { f.tables.at("issued_items").rows.clear(); },
       {no1("the rows it was issued with are not in the file"), no2_follows},
       "1 draft 0, 2 draft 0"},
      {"its stored bills taken out",
       [&](CvzSnapshot& f) { f.tables.at("issued_bills").rows.clear(); },
       {no1("the bills it was issued with are not in the file"), no2_follows},
       "1 draft 0, 2 draft 0"},
      {"paid short of its amount due",
       [&](CvzSnapshot& f) { cell(f.tables.at("period_payments"), 0, "amount_c") = 100; },
       {no1("it is marked paid but its payments come to 1.00 of its amount due 15.00"), no2_follows},
       "1 draft 0, 2 draft 0"},
      {"a draft before a submitted one",
       [&](CvzSnapshot& f) {
         TableData& periods = f.tables.at("periods");
         const size_t r = row_of(periods, "id", period);
         cell(periods, r, "status") = "draft";
         f.tables.at("period_payments").rows.clear();
       },
       {no2_follows},
       "1 draft 0, 2 draft 0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CvzSnapshot snap = snapshot();
    c.edit(snap);
    const auto r = import_file(save(snap, "edited.cvz"), "E-" + std::to_string(++n));
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    const int32_t imported = r.value["projectId"].get<int32_t>();
    EXPECT_EQ(r.value["warnings"], Json(c.warnings));
    EXPECT_EQ(scalar("SELECT group_concat(no || ' ' || status || ' ' || (issued IS NOT NULL), ', ') FROM "
                     "(SELECT * FROM periods WHERE project_id = ?1 ORDER BY no)",
                     imported),
              c.states);
    EXPECT_EQ(count("SELECT COUNT(*) FROM issued_items i JOIN periods p ON p.id = i.period_id "
                    "WHERE p.project_id = ?1 AND p.status = 'draft'",
                    imported),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM period_payments pp JOIN periods p ON p.id = pp.period_id "
                    "WHERE p.project_id = ?1 AND p.status = 'draft' AND pp.deleted_at IS NULL",
                    imported),
              0);
    if (std::string(c.states).starts_with("1 paid")) {
      EXPECT_EQ(scalar("SELECT issued FROM periods WHERE project_id = ?1 AND no = 1", imported), issued);
    }
  }
}

// A file whose project has certificates but no terms rows imports: the
// views cannot value such a project, so its certificates keep nothing.
TEST_F(CvzImport, CertificatesOfAProjectWithoutTermsImportWithoutFigures) {
  exec("UPDATE periods SET status = 'certified' WHERE id = " + std::to_string(period));
  CvzSnapshot snap = snapshot();
  snap.tables.at("contracts").rows.clear();
  const auto r = import_file(save(snap, "no-terms.cvz"), "V-2");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t imported = r.value["projectId"].get<int32_t>();
  EXPECT_EQ(scalar("SELECT IFNULL(issued, 'none') FROM periods WHERE project_id = ?1", imported), "none");
  EXPECT_EQ(count("SELECT COUNT(*) FROM issued_items i JOIN periods p ON p.id = i.period_id WHERE p.project_id = ?1",
                  imported),
            0);
}

TEST_F(CvzImport, LinksWithoutAForeignKeyFollowTheCopiedRows) {
  const int32_t package = insert(
      "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
      new_ulid(), project, now_timestamp());
  insert("INSERT INTO quote_suppliers (package_id, name) VALUES (?1, 'First')", package);
  const int32_t chosen = insert("INSERT INTO quote_suppliers (package_id, name) VALUES (?1, 'Chosen')", package);
  exec("UPDATE quote_packages SET recommended = " + std::to_string(chosen));
  auto r = call("copy_project", {{"id", project}, {"code", "C-1"}, {"name", "Copy"}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t copy = r.value["id"];
  EXPECT_EQ(scalar("SELECT s.name || '|' || (s.package_id = p.id) FROM quote_packages p JOIN quote_suppliers s "
                   "ON s.id = p.recommended WHERE p.project_id = ?1",
                   copy),
            "Chosen|1");
  EXPECT_EQ(scalar("SELECT v.project_id FROM boq_items i JOIN variations v ON v.id = i.variation_id "
                   "WHERE i.project_id = ?1",
                   copy),
            std::to_string(copy));
}

TEST_F(CvzImport, RowsWithoutTheirRequiredDataAreLeftOutWithAWarning) {
  auto snap = snapshot();
  // Two quantities of an item the file does not carry.
  auto& q = snap.tables.at("period_quantities");
  q.rows.push_back(q.rows.at(0));
  q.rows.push_back(q.rows.at(0));
  cell(q, 1, "boq_item_id") = 999999;
  cell(q, 2, "boq_item_id") = 999998;
  // Cells beyond the columns are ignored.
  snap.tables.at("bills").rows.at(0).push_back("extra");
  auto r = import_file(save(snap), "V-2");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const std::string warning = "A row of period_quantities refers to data that is not in the file and was left out.";
  EXPECT_EQ(r.value["warnings"], (Json{warning, warning}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills WHERE project_id = ?1", r.value["projectId"].get<int32_t>()), 1);
}

// Texts a file brings keep the limits that editing keeps: a longer one is
// cut to the limit, in characters, and the warnings say which.
TEST_F(CvzImport, TextsLongerThanEditingAllowsAreCut) {
  auto snap = snapshot();
  auto& items = snap.tables.at("boq_items");
  const size_t summary = cell(items, 0, "ref") == "A" ? 0 : 1, measured = 1 - summary;
  std::string arabic;
  for (int i = 0; i < 20001; ++i) arabic += "ع";
  cell(items, measured, "description") = std::string(933 << 10, 'x');
  cell(items, measured, "remarks") = arabic;
  cell(items, summary, "description") = std::string(20000, 'y');  // at the limit: kept whole
  cell(items, summary, "unit") = "cubic metres, placed.";         // 20 characters at most
  auto r = import_file(save(snap), "V-2");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  EXPECT_EQ(r.value["warnings"], (Json{"Unit of boq_items A was cut to 20 characters.",
                                       "Description of boq_items A.1 was cut to 20000 characters.",
                                       "Remarks of boq_items A.1 was cut to 20000 characters."}));
  const int32_t copy = r.value["projectId"];
  EXPECT_EQ(scalar("SELECT length(description) || '|' || length(remarks) FROM boq_items WHERE project_id = ?1 "
                   "AND ref = 'A.1'",
                   copy),
            "20000|20000");
  EXPECT_EQ(
      scalar("SELECT length(description) || '|' || unit FROM boq_items WHERE project_id = ?1 AND ref = 'A'", copy),
      "20000|cubic metres, placed");

  // A copy within the workspace keeps every text whole, as the texts it has.
  exec("UPDATE boq_items SET description = printf('%.25000c', 'z') WHERE ref = 'A.1'");
  auto copied = call("copy_project", {{"id", project}, {"code", "C-1"}, {"name", "Copy"}});
  ASSERT_TRUE(is_ok(copied)) << message_of(copied);
  EXPECT_EQ(scalar("SELECT length(description) FROM boq_items WHERE project_id = ?1 AND ref = 'A.1'",
                   copied.value["id"].get<int32_t>()),
            "25000");
}

TEST_F(CvzImport, RefusalsLeaveNothingBehind) {
  const auto path = save(snapshot());
  auto no_project = snapshot();
  no_project.project.rows.clear();
  const auto empty_path = save(no_project, "none.cvz");
  create_user("viewer", {"commercial"}, "viewer");
  create_user("reader", {"payment"});
  struct Case {
    const char* name;
    const char* user;
    std::filesystem::path path;
    std::string code;
    int32_t node;
    std::string message;
  };
  const Case cases[] = {
      {"blank code", "admin", path, "   ", 0, "Give the project a code and a name."},
      {"code in use", "admin", path, "V-1", 0, "That project code is already used."},
      {"no project row", "admin", empty_path, "N-1", 0, "The file has no project."},
      {"missing EPS node fails at the commit", "admin", path, "N-2", 987654, "FOREIGN KEY constraint failed"},
      {"read-only edition", "viewer", path, "N-3", 0, "This edition is read-only."},
      {"no write access", "reader", path, "N-4", 0, "You do not have permission to do this."},
      {"a damaged file before access", "reader", dir.path / "none", "N-5", 0,
       "Cannot open the file: The file " + (dir.path / "none").string() + " does not exist."},
  };
  const int64_t projects = count("SELECT COUNT(*) FROM projects");
  const int64_t items = count("SELECT COUNT(*) FROM boq_items");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in_as_user(c.user);
    auto r = import_file(c.path, c.code, c.node == 0 ? root_node : c.node);
    EXPECT_EQ(message_of(r), c.message);
    EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), projects);
    EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items"), items);
  }
}

TEST_F(CvzImport, CopyIsAFullCopyWithTheSourcesMembers) {
  const int32_t member = create_user("member", {"commercial"});
  const int32_t other = create_user("other", {"commercial"});
  add_member(project, member);
  exec("UPDATE projects SET status = 'closed' WHERE id = " + std::to_string(project));
  sign_in("member");
  auto r = call("copy_project", {{"id", project}, {"code", " C-1 "}, {"name", " Copy "}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t copy = r.value["id"];
  EXPECT_EQ(r.value["code"], "C-1");
  EXPECT_EQ(r.value["name"], "Copy");
  EXPECT_EQ(r.value["status"], "closed");
  EXPECT_EQ(r.value["version"], 1);
  EXPECT_EQ(scalar("SELECT eps_node_id FROM projects WHERE id = ?1", copy),
            scalar("SELECT eps_node_id FROM projects WHERE id = ?1", project));
  EXPECT_EQ(items_of(copy), items_of(project));
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items a JOIN boq_items b ON a.uuid = b.uuid "
                  "WHERE a.project_id = ?1 AND b.project_id = ?2",
                  project, copy),
            0);
  EXPECT_EQ(scalar("SELECT group_concat(user_id || ':' || role, ',') FROM (SELECT * FROM project_members "
                   "WHERE project_id = ?1 ORDER BY user_id)",
                   copy),
            std::to_string(admin_id) + ":owner," + std::to_string(member) + ":owner");
  EXPECT_EQ(count("SELECT COUNT(*) FROM project_members WHERE project_id = ?1 AND user_id = ?2", copy, other), 0);
  EXPECT_EQ(scalar("SELECT group_concat(action, ',') FROM (SELECT action FROM audit_events WHERE project_id = ?1 "
                   "ORDER BY id)",
                   copy),
            "import_cvz,copy");
  EXPECT_EQ(scalar("SELECT before FROM audit_events WHERE project_id = ?1 AND action = 'copy'", copy),
            "{\"fromProjectId\":" + std::to_string(project) + "}");

  sign_in("other");
  EXPECT_EQ(message_of(call("copy_project", {{"id", project}, {"code", "C-2"}, {"name", "X"}})),
            "You are not a member of this project.");
}

}  // namespace
}  // namespace corvane::testing
