// Opening files that are not fresh: older schemas (copied aside, then
// migrated), a migration that fails half way, newer and invalid schemas, and
// files left open by a session that did not close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app/backup_files.h"
#include "support/raw_files.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"
#include "util/scratch_files.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Puts a file into a chosen state on disk, opens it through the app, then reads it back over a raw
// connection, so what reached the disk is checked and not just what the command reported. Old
// schemas come from build_file_at_version and current files from create_and_close; exec_raw then
// alters the file while the app does not hold it. The tests of old schemas close the workspace
// before their raw reads and before opening again. The fixture shares one state and one path among
// the steps of a test, while the clock is global and has to be put back. The BackupPath tests at
// the end open no workspace and check file names alone.
class OpenWorkspaceTest : public ::testing::Test {
 protected:
  // Every path handed to the state lies in the test's own temporary folder, and the default
  // workspace is a different file from the one under test.
  void SetUp() override {
    state.config_dir = dir.path / "config";
    state.default_workspace = dir.path / "Default.cvzdb";
    path = dir.path / "Site.cvzdb";
  }
  // Runs after a failed ASSERT too, so a workspace left open by a test that stopped early is still
  // closed. The test clock belongs to the process and not to the state; left set, it would freeze
  // time for the tests that follow.
  void TearDown() override {
    close_workspace_db(state);
    set_test_clock(std::nullopt);
  }

  // Goes through the command and not open_workspace_db, so a failure arrives as an Error envelope
  // whose message the tests can compare.
  Envelope open() { return call_command(state, "open_workspace", JsonIn{{"path", path.string()}}); }
  // The pointer is read under the workspace mutex, shared because nothing is changed; the lock
  // ends with the return.
  bool is_open() {
    std::shared_lock lock(state.workspace_mutex);
    return state.workspace != nullptr;
  }
  // Leaves a current, cleanly closed file with no marker. ASSERT in a helper returns from the
  // helper alone, so after a failure here the calling test still goes on.
  void create_and_close() {
    ASSERT_TRUE(open_workspace_db(state, path, NewWorkspace{"Site", "SA", "SAR"}).ok());
    close_workspace_db(state);
  }
  // Uses EXPECT because ASSERT does not compile in a function that returns a value. An envelope
  // without a message gives an empty string, which then fails the caller's comparison.
  std::string error_message(const Envelope& e) {
    EXPECT_EQ(e.kind, Envelope::Kind::Error) << e.to_json().dump();
    return e.value.value("message", "");
  }

  // Declared before the state and so destroyed after it: the folder outlasts whatever the state
  // still holds in it.
  TempDir dir;
  AppState state;
  fs::path path;
};

// Takes the parameter interface by itself, since the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class OlderSchemaTest : public OpenWorkspaceTest, public ::testing::WithParamInterface<int> {};

TEST_P(OlderSchemaTest, CopiesTheFileAsideThenMigratesIt) {
  const int version = GetParam();
  build_file_at_version(path, version);
  exec_raw(path,
           "INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
           "VALUES ('01J00000000000000000000000', 1, 'P1', 'Kept', 'x', 'x')");
  // The clock has to be fixed before the expected name is built: the stamp in that name and the
  // one used during the open must be the same second.
  set_test_clock(make_utc_time(2025, 3, 14, 9, 30, 5));
  // The stamp is in local time, so it is taken from the app's own function and holds in any time
  // zone. For version 3 the name is the stamp followed by -pre-migration-v3.cvzdb.
  const fs::path expected_copy =
      dir.path / "Backups" / "Site" /
      (local_stamp_for_file_name() + "-pre-migration-v" + std::to_string(version) + ".cvzdb");

  auto opened = open();
  ASSERT_EQ(opened.kind, Envelope::Kind::Ok) << opened.to_json().dump();
  EXPECT_EQ(opened.value["schemaVersion"], kSchemaVersion);
  EXPECT_EQ(opened.value["preMigrationBackup"], expected_copy.string());
  close_workspace_db(state);

  // The copy is the file as it was; the file itself is current and kept its rows.
  EXPECT_EQ(scalar(expected_copy, "PRAGMA user_version"), version);
  EXPECT_EQ(scalar(path, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM projects WHERE name = 'Kept'"), 1);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM roles"), 7) << "the seeding step ran again";
  {
    // The block ends the statement and the raw connection before the app opens the file again.
    Connection c = open_raw(path);
    auto st = c.prepare("SELECT path, kind, created_at FROM backups");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->text(0), expected_copy.string());
    EXPECT_EQ(st->text(1), "pre-migration");
    // The row keeps the moment in UTC, 09:30:05 as set above, while the file name carries local
    // time.
    EXPECT_EQ(st->text(2), "2025-03-14T09:30:05+00:00");
    // A second step without a row shows that one copy was recorded, not one for each migration
    // that ran.
    EXPECT_FALSE(st->step().value());
  }

  // The next open finds a current file: no copy, no new row.
  auto again = open();
  ASSERT_EQ(again.kind, Envelope::Kind::Ok);
  EXPECT_TRUE(again.value["preMigrationBackup"].is_null());
  close_workspace_db(state);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM backups"), 1);
}

// Each value runs as a test of its own. A value must stay below kSchemaVersion, because a current
// file gets neither a copy nor a row in backups.
INSTANTIATE_TEST_SUITE_P(Versions, OlderSchemaTest, ::testing::Values(3, 9, 15));

// The quantity rows are kept in their key's order from schema 19: every
// column of every row comes through, and deleting an application or an item
// still takes its rows with it.
TEST_F(OpenWorkspaceTest, QuantityRowsComeThroughTheirNewOrderWhole) {
  // 18 is the last schema before the new order, so the open has to carry these rows through step
  // 19 and the steps after it.
  build_file_at_version(path, 18);
  // The quantity rows go in against their key's order: (2,7), (2,3), (1,7). They hold a negative,
  // a zero and a NULL in each nullable column. The last INSERT names no columns and so depends on
  // the column order of schema 18.
  exec_raw(path,
           "INSERT INTO projects (id, uuid, eps_node_id, code, name, created_at, updated_at) "
           "VALUES (1, '01J00000000000000000000000', 1, 'P1', 'Kept', 'x', 'x');"
           "INSERT INTO bills (id, uuid, project_id, no, name, created_at, updated_at) VALUES (1, 'b', 1, '1', 'B', "
           "'x', 'x');"
           "INSERT INTO boq_items (id, uuid, project_id, bill_id, created_at, updated_at) VALUES "
           "(7, 'i7', 1, 1, 'x', 'x'), (3, 'i3', 1, 1, 'x', 'x');"
           "INSERT INTO periods (id, uuid, project_id, no, cutoff, created_at, updated_at) VALUES "
           "(2, 'p2', 1, 2, '2025-02-28', 'x', 'x'), (1, 'p1', 1, 1, '2025-01-31', 'x', 'x');"
           "INSERT INTO period_quantities VALUES (2, 7, 10000, 20000, 5, 10000, 333), (2, 3, -1, 0, NULL, NULL, NULL), "
           "(1, 7, 1, 2, 3, NULL, 4);");
  ASSERT_EQ(open().kind, Envelope::Kind::Ok);
  close_workspace_db(state);

  // In SQL, joining text to NULL gives NULL, and group_concat skips NULLs. Without ifnull a row
  // with an empty rate or amount would vanish from the result instead of showing as a dash.
  const std::string all =
      "SELECT group_concat(r, ' ') FROM (SELECT period_id || ',' || boq_item_id || ',' || sub_qty_s || ',' || "
      "appr_qty_s || ',' || ifnull(cert_rate_s, '-') || ',' || ifnull(amount_qty_s, '-') || ',' || "
      "ifnull(amount_c, '-') AS r FROM period_quantities ORDER BY period_id, boq_item_id)";
  Connection c = open_raw(path);
  // The aggregate returns one row even when the table is empty, with NULL in it; that becomes the
  // empty string expected after the last delete.
  auto rows = [&]() {
    auto st = c.prepare(all);
    EXPECT_TRUE(st.ok() && st->step().value());
    return st->is_null(0) ? std::string() : st->text(0);
  };
  EXPECT_EQ(rows(), "1,7,1,2,3,-,4 2,3,-1,0,-,-,- 2,7,10000,20000,5,10000,333");
  // SQLite enforces foreign keys per connection, so this one has to switch them on or the deletes
  // would leave the quantity rows behind. Period 1 takes (1,7) and item 3 takes (2,3), which
  // leaves (2,7).
  ASSERT_FALSE(
      c.exec_raw("PRAGMA foreign_keys = ON; DELETE FROM periods WHERE id = 1; DELETE FROM boq_items WHERE id = 3"));
  EXPECT_EQ(rows(), "2,7,10000,20000,5,10000,333");
  ASSERT_FALSE(c.exec_raw("PRAGMA foreign_keys = ON; DELETE FROM periods WHERE id = 2"));
  EXPECT_EQ(rows(), "");
}

// From schema 20 an issued certificate keeps its figures. The certificates
// issued before keep those they showed: a past certificate (net 90.00, VAT
// 15 % on it) and a certificate of 600.00, 200.00 of it for an item deleted
// since at its certified rate, whose retention the contract sum of 1,000.00
// caps at 50.00. The submitted application keeps none.
TEST_F(OpenWorkspaceTest, CertificatesIssuedBeforeKeepTheFiguresTheyShowed) {
  build_file_at_version(path, 19);
  // Names ending in _s hold ten-thousandths and those ending in _c hundredths: quantity 100000 is
  // 10, rate 1000000 is 100.00 and percentage 150000 is 15 %. The past certificate has a null net
  // and VAT, so both must be worked out from its other figures.
  exec_raw(path,
           "INSERT INTO projects (id, uuid, eps_node_id, code, name, created_at, updated_at) "
           "VALUES (1, '01J00000000000000000000000', 1, 'P1', 'Kept', 'x', 'x');"
           "INSERT INTO contracts (project_id, type) VALUES (1, 'remeasured');"
           "INSERT INTO project_settings (project_id, retention_pct_s, retention_limit_pct_s, advance_pct_s, "
           "recovery_pct_s, vat_pct_s) VALUES (1, 100000, 50000, 0, 0, 150000);"
           "INSERT INTO bills (id, uuid, project_id, no, name, created_at, updated_at) VALUES (1, 'b', 1, '1', 'B', "
           "'x', 'x');"
           "INSERT INTO boq_items (id, uuid, project_id, bill_id, qty_s, rate_s, created_at, updated_at, deleted_at) "
           "VALUES (7, 'i7', 1, 1, 100000, 1000000, 'x', 'x', NULL), (8, 'i8', 1, 1, 50000, 400000, 'x', 'x', 'x');"
           "INSERT INTO periods (id, uuid, project_id, no, cutoff, status, hist_only, hist, created_at, updated_at) "
           "VALUES (1, 'p1', 1, 1, '2025-01-31', 'paid', 1, '{\"wd\":\"100\",\"vo\":\"0\",\"claims\":\"0\",\"mos\":"
           "\"0\",\"gross\":\"100\",\"ret\":\"10\",\"adv\":\"0\",\"ded\":\"0\",\"net\":null,\"vat\":null}', 'x', 'x'),"
           "(2, 'p2', 1, 2, '2025-02-28', 'certified', 0, NULL, 'x', 'x'),"
           "(3, 'p3', 1, 3, '2025-03-31', 'submitted', 0, NULL, 'x', 'x');"
           "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s) VALUES "
           "(2, 7, 40000, 40000, 1000000), (2, 8, 50000, 50000, 400000), (3, 7, 60000, 60000, NULL);");
  ASSERT_EQ(open().kind, Envelope::Kind::Ok);
  close_workspace_db(state);

  // A missing path or a NULL reads as -1, so a figure that was not stored cannot pass for a zero.
  const auto line = [&](int period, const std::string& at) {
    return scalar(path, "SELECT IFNULL(json_extract(issued, '$." + at +
                            "'), -1) FROM periods WHERE id = " + std::to_string(period));
  };
  // Gross 100 less retention 10 is 90.00, or 9000 in hundredths.
  EXPECT_EQ(line(1, "certified_c.hc"), 9000);
  // 90.00 with 15 % on top is 103.50.
  EXPECT_EQ(line(1, "certified_c.j"), 10350);
  // Item 7 gives 4 x 100.00 and the deleted item 8 gives 5 x 40.00: 400.00 + 200.00 = 600.00.
  EXPECT_EQ(line(2, "applied_c.a"), 60000);
  // 10 % of 600.00 would be 60.00, but the limit is 5 % of 1,000.00, so 50.00 stands.
  EXPECT_EQ(line(2, "certified_c.e"), 5000);
  EXPECT_EQ(line(2, "certified_c.g"), 9000);
  // 600.00 less 50.00, less the 90.00 of the certificate before, is 460.00; with 15 % VAT that
  // makes 529.00.
  EXPECT_EQ(line(2, "certified_c.j"), 52900);
  // The contract sum leaves the deleted item out: 10 x 100.00 from item 7 alone.
  EXPECT_EQ(line(2, "sum_c"), 100000);
  EXPECT_EQ(line(2, "rates_s.retention_limit"), 50000);
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM periods WHERE issued IS NULL"), 1) << "the submitted one keeps none";
}

// From schema 21 an issued certificate keeps its rows. The certificates
// issued before keep those they showed: every live item of the live bills
// in BoQ order, the heading's value the sum of its children's, an item at
// the rate it was certified at, and the quantities of the application
// before; not the item or the bill deleted. The submitted one keeps none.
TEST_F(OpenWorkspaceTest, CertificatesIssuedBeforeKeepTheRowsTheyShowed) {
  build_file_at_version(path, 20);
  // Bills and items are inserted against their sort order, so the order of the result cannot come
  // from insertion. Item 7 is deleted itself, while item 8 is live in a deleted bill, which tests
  // the two exclusions apart.
  exec_raw(path,
           "INSERT INTO projects (id, uuid, eps_node_id, code, name, created_at, updated_at) "
           "VALUES (1, '01J00000000000000000000000', 1, 'P1', 'Kept', 'x', 'x');"
           "INSERT INTO contracts (project_id, type) VALUES (1, 'remeasured');"
           "INSERT INTO project_settings (project_id) VALUES (1);"
           "INSERT INTO bills (id, uuid, project_id, no, name, sort, created_at, updated_at, deleted_at) VALUES "
           "(2, 'b2', 1, '2', 'Works', 1, 'x', 'x', NULL), (1, 'b1', 1, '1', 'General', 0, 'x', 'x', NULL), "
           "(3, 'b3', 1, '3', 'Gone', 2, 'x', 'x', 'x');"
           "INSERT INTO boq_items (id, uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, rate_s, "
           "basis, sort, is_summary, created_at, updated_at, deleted_at) VALUES "
           "(5, 'i5', 1, 2, NULL, '2.00', 'Concrete', '', 0, 0, NULL, 0, 1, 'x', 'x', NULL),"
           "(6, 'i6', 1, 2, 5, '2.01', 'Blinding', 'm3', 400000, 1234500, NULL, 1, 0, 'x', 'x', NULL),"
           "(4, 'i4', 1, 1, NULL, '1.01', 'Mobilisation', 'item', 10000, 45000000, 'lumpsum', 0, 0, 'x', 'x', NULL),"
           "(7, 'i7', 1, 1, NULL, '1.02', 'Omitted', 'm', 10000, 10000, NULL, 1, 0, 'x', 'x', 'x'),"
           "(8, 'i8', 1, 3, NULL, '3.01', 'In a gone bill', 'm', 10000, 10000, NULL, 0, 0, 'x', 'x', NULL);"
           "INSERT INTO periods (id, uuid, project_id, no, cutoff, status, created_at, updated_at) VALUES "
           "(1, 'p1', 1, 1, '2025-01-31', 'paid', 'x', 'x'), (2, 'p2', 1, 2, '2025-02-28', 'certified', 'x', 'x'),"
           "(3, 'p3', 1, 3, '2025-03-31', 'submitted', 'x', 'x');"
           "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s) VALUES "
           "(1, 6, 100000, 100000, 1000000), (2, 6, 200000, 150000, 1000000), (2, 4, 12000, 12000, 45000000), "
           "(3, 6, 300000, 300000, NULL);");
  ASSERT_EQ(open().kind, Envelope::Kind::Ok);
  close_workspace_db(state);

  // Opens a fresh connection for each query and drops it on return. An aggregate over no rows
  // yields NULL, shown as "none".
  const auto text = [&](const std::string& sql) {
    Connection c = open_raw(path);
    auto st = c.prepare(sql);
    EXPECT_TRUE(st.ok() && st->step().value()) << sql;
    return st->is_null(0) ? std::string("none") : st->text(0);
  };
  // Each row prints as seq:item, bill, ref, rate, BoQ amount, previous quantity, approved
  // quantity, approved value, submitted value, percentage, flag. The last two may be NULL and need
  // ifnull, or their row would drop out of the list.
  const auto rows = [&](int period) {
    return text(
        "SELECT group_concat(r, ' ') FROM (SELECT seq || ':' || boq_item_id || ',' || bill_id || ',' || ref || ',' || "
        "rate_s || ',' || boq_amount_c || ',' || prev_appr_qty_s || ',' || appr_qty_s || ',' || appr_value_c || ',' || "
        "sub_value_c || ',' || ifnull(appr_pct_s, '-') || ',' || ifnull(flag, '-') AS r FROM issued_items "
        "WHERE period_id = " +
        std::to_string(period) + " ORDER BY seq)");
  };
  // Item 6 has two rates at work: its BoQ amount uses its own, 40 x 123.45 = 4,938.00, and its
  // value the certified one, 10 x 100.00 = 1,000.00. Heading 5 repeats that value as the sum of
  // its child. Item 4 has no quantity yet and is still listed, with zeros.
  EXPECT_EQ(rows(1),
            "0:4,1,1.01,45000000,450000,0,0,0,0,0,- 1:5,2,2.00,0,0,0,0,100000,100000,-,- "
            "2:6,2,2.01,1000000,493800,0,100000,100000,100000,-,-");
  // Item 4 is approved at 1.2 of 1, so its percentage is 120 and its flag is set; its value stops
  // at the BoQ amount of 4,500.00 instead of reaching 5,400.00. Item 6 now carries the 10 of
  // period 1 as its previous quantity, with 15 approved and 20 submitted at 100.00.
  EXPECT_EQ(rows(2),
            "0:4,1,1.01,45000000,450000,0,12000,450000,450000,1200000,Over 100 % \u2014 not payable "
            "1:5,2,2.00,0,0,0,0,150000,200000,-,- 2:6,2,2.01,1000000,493800,100000,150000,150000,200000,-,-");
  EXPECT_EQ(rows(3), "none") << "the submitted one keeps none";
  // The sequence starts again at 0 in each period, and the deleted bill 3 appears in neither.
  EXPECT_EQ(text("SELECT group_concat(period_id || ':' || seq || ':' || bill_id || ':' || no || ' ' || name, ', ') "
                 "FROM (SELECT * FROM issued_bills ORDER BY period_id, seq)"),
            "1:0:1:1 General, 1:1:2:2 Works, 2:0:1:1 General, 2:1:2:2 Works");
}

TEST_F(OpenWorkspaceTest, FailedMigrationLeavesTheFileAsItWas) {
  build_file_at_version(path, 9);
  // Migration 0011 creates this table; finding it makes that migration fail
  // after 0010 has already run inside the same transaction.
  exec_raw(path, "CREATE TABLE issues (id INTEGER PRIMARY KEY) STRICT");

  const std::string message = error_message(open());
  // rfind with position 0 can match at the start of the text alone, so a result of 0 means the
  // message begins with this prefix.
  EXPECT_EQ(message.rfind("migration error: ", 0), 0u) << message;
  EXPECT_NE(message.find("CREATE TABLE issues ("), std::string::npos) << "quotes the migration's SQL";
  EXPECT_NE(message.find("already exists"), std::string::npos) << message;

  EXPECT_FALSE(is_open());
  EXPECT_EQ(scalar(path, "PRAGMA user_version"), 9);
  // With the version still 9 and no tenders table, the work done before the failing statement has
  // been rolled back with it.
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'tenders'"), 0);
  // The copy's row is not kept, although the copy itself is.
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM backups"), 0);
  // A marker left here would make the next open take the file for one from an unclean session.
  EXPECT_FALSE(fs::exists(marker_path_for(path)));
  // The copy taken before the run stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "Backups" / "Site"), fs::directory_iterator()), 1);
}

TEST_F(OpenWorkspaceTest, RefusesAFileFromANewerSchema) {
  create_and_close();
  const std::string newer = std::to_string(kSchemaVersion + 1);
  // The file is otherwise a sound current workspace, so the version number alone causes the
  // refusal.
  exec_raw(path, "PRAGMA user_version = " + newer);

  EXPECT_EQ(error_message(open()),
            "integrity check failed: this workspace was saved by a newer version of Corvane (schema " + newer +
                "); please update the app");
  EXPECT_FALSE(is_open());
  // The version is judged before anything is written: no copy, no marker, and the number in the
  // file unchanged.
  EXPECT_FALSE(fs::exists(dir.path / "Backups"));
  EXPECT_FALSE(fs::exists(marker_path_for(path)));
  EXPECT_EQ(scalar(path, "PRAGMA user_version"), kSchemaVersion + 1);
}

TEST_F(OpenWorkspaceTest, RefusesANegativeSchemaVersionWithoutACopy) {
  exec_raw(path, "CREATE TABLE other (x INTEGER); PRAGMA user_version = -1");

  const std::string message = error_message(open());
  EXPECT_EQ(message.rfind("migration error: ", 0), 0u) << message;
  EXPECT_NE(message.find("-1"), std::string::npos) << message;
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(fs::exists(dir.path / "Backups"));
  // The one entry is the table made above; no migration added anything to the file.
  EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM sqlite_schema"), 1);
}

TEST_F(OpenWorkspaceTest, MarkerFromAnUncleanSessionIsReportedOnce) {
  create_and_close();
  EXPECT_FALSE(fs::exists(marker_path_for(path))) << "a clean close removes the marker";
  { std::ofstream(marker_path_for(path)) << "open"; }

  // The marker written by hand holds "open", which differs from the app's own text. The content
  // read below therefore proves that the open wrote it afresh.
  auto opened = open();
  ASSERT_EQ(opened.kind, Envelope::Kind::Ok) << opened.to_json().dump();
  EXPECT_EQ(opened.value["recoveredFromUncleanShutdown"], true);
  {
    std::ifstream in(marker_path_for(path), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, scratch_owner() + "\n") << "written again, by this program";
  }
  close_workspace_db(state);

  auto again = open();
  ASSERT_EQ(again.kind, Envelope::Kind::Ok);
  EXPECT_EQ(again.value["recoveredFromUncleanShutdown"], false);
}

TEST_F(OpenWorkspaceTest, TheWorkspaceItsJournalFilesAndItsBackupsAreTheOwnersOnly) {
  const mode_t old_mask = ::umask(022);  // the usual mask, under which files come out 0644
  ASSERT_TRUE(open_workspace_db(state, path, NewWorkspace{"Site", "SA", "SAR"}).ok());
  const fs::path copy = dir.path / "backups" / "Site-copy.cvzdb";
  fs::create_directories(copy.parent_path());
  {
    auto conn = workspace_connection(state);
    ASSERT_TRUE(conn.ok());
    // The write fills the log, so the -wal and -shm files exist when their permissions are read.
    // The workspace has to stay open until then, since a clean close removes the log.
    ASSERT_TRUE(conn.value()->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);").ok());
    EXPECT_FALSE(copy_database(conn.value().get(), copy).has_value());
  }
  ::umask(old_mask);
  for (const fs::path& p : {path, fs::path(path.string() + "-wal"), fs::path(path.string() + "-shm"), copy}) {
    SCOPED_TRACE(p.string());
    ASSERT_TRUE(fs::exists(p));
    // Masking with all leaves the nine permission bits, which must be exactly 0600.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(OpenWorkspaceTest, DamageFoundAfterAnUncleanSessionRefusesTheFile) {
  // The index is built on column a and holds 1, 2, 3; its definition is then rewritten to name
  // column b, which holds 10, 20, 30. Writing to sqlite_schema needs writable_schema on.
  create_and_close();
  // An index that no longer matches its table: the kind of damage the check reports.
  exec_raw(path,
           "CREATE TABLE probe (a INTEGER, b INTEGER); CREATE INDEX probe_a ON probe (a);"
           "INSERT INTO probe VALUES (1, 10), (2, 20), (3, 30);"
           "PRAGMA writable_schema = ON;"
           "UPDATE sqlite_schema SET sql = 'CREATE INDEX probe_a ON probe (b)' WHERE name = 'probe_a';");
  // After a clean close the file is not scanned, so the damage goes unseen.
  ASSERT_EQ(open().kind, Envelope::Kind::Ok);
  // The close removes the marker, so one is planted by hand: its presence is what makes the next
  // open scan the file.
  close_workspace_db(state);
  { std::ofstream(marker_path_for(path)) << "open"; }

  const std::string message = error_message(open());
  EXPECT_EQ(message.rfind("integrity check failed: ", 0), 0u) << message;
  // SQLite's check answers "ok" for a sound file; the refusal has to carry what was found instead.
  EXPECT_NE(message, "integrity check failed: ok");
  EXPECT_FALSE(is_open());
  EXPECT_TRUE(fs::exists(marker_path_for(path))) << "a failed open leaves the marker where it was";
}

// A file that is not a workspace, or is one cut short, is turned down at
// once in words, and opening writes nothing: no schema in an empty file, no
// log, no marker, no copy. Only a create makes a workspace.
TEST_F(OpenWorkspaceTest, AFileThatIsNotAWholeWorkspaceIsRefusedAndLeftAsItWas) {
  create_and_close();
  std::string whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes sure both cuts below fall well inside the file and really shorten it.
  ASSERT_GT(whole.size(), 8192u);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Both cut files keep the 100-byte SQLite header, so looking at the header text alone would not
  // be enough to turn them down.
  const Case cases[] = {
      {"empty", ""},
      {"text", "Site notes: not a workspace\n"},
      {"cut inside the first page", whole.substr(0, 1000)},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"no schema of ours", ""},  // filled below: a database of someone else's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir.path / "Damaged.cvzdb";
    // Each case starts without the file of the case before; on the first pass there is nothing to
    // remove, which is no error.
    fs::remove(file);
    // The label picks out this case, so it must match the table above word for word. The
    // std::string makes it a comparison of text and not of pointers.
    if (std::string(c.what) == "no schema of ours") {
      exec_raw(file, "CREATE TABLE notes (x TEXT)");
    } else {
      std::ofstream(file, std::ios::binary) << c.bytes;
    }
    const auto size = fs::file_size(file);
    auto e = call_command(state, "open_workspace", JsonIn{{"path", file.string()}});
    EXPECT_EQ(error_message(e), "This file is not a Corvane workspace, or it is damaged.");
    EXPECT_FALSE(is_open());
    EXPECT_EQ(fs::file_size(file), size);
    for (const char* suffix : {"-wal", "-shm", ".open"}) EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
    EXPECT_FALSE(fs::exists(dir.path / "Backups" / "Damaged"));
  }
}

TEST_F(OpenWorkspaceTest, OpeningAnotherFileClosesTheFirst) {
  create_and_close();
  const fs::path other = dir.path / "Other.cvzdb";
  ASSERT_TRUE(open_workspace_db(state, path, std::nullopt).ok());
  // Signs user 1 in to the first file. User ids belong to a workspace, so the session must not
  // carry over to the second.
  start_session(state, 1);
  ASSERT_TRUE(open_workspace_db(state, other, NewWorkspace{"Other", "", "USD"}).ok());

  EXPECT_FALSE(fs::exists(marker_path_for(path)));
  EXPECT_FALSE(fs::exists(path.string() + "-wal")) << "the write-ahead log is folded back at close";
  EXPECT_TRUE(fs::exists(marker_path_for(other)));
  EXPECT_FALSE(read_session(state).user_id);

  // A failed open after that leaves nothing open.
  auto missing = call_command(state, "open_workspace", JsonIn{{"path", (dir.path / "Gone.cvzdb").string()}});
  EXPECT_EQ(error_message(missing), (dir.path / "Gone.cvzdb").string() + " does not exist.");
  EXPECT_EQ(missing.value["kind"], "notFound");
  // The second workspace was open until this command. It is closed even though nothing could be
  // opened in its place, and its marker goes with it.
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(fs::exists(marker_path_for(other)));
}

TEST(BackupPath, FolderAndNameFollowTheWorkspace) {
  struct Case {
    const char* workspace;
    const char* folder;
  };
  // The folder is named by the file name without its last extension, so Site.v2.cvzdb keeps its
  // .v2. A leading dot starts no extension, so .hidden stays whole, and a relative path gives a
  // relative folder.
  const Case cases[] = {
      {"/data/Site.cvzdb", "/data/Backups/Site"},
      {"/data/Site.v2.cvzdb", "/data/Backups/Site.v2"},
      {"Site.cvzdb", "Backups/Site"},
      {"/data/.hidden", "/data/Backups/.hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_folder(c.workspace), fs::path(c.folder)) << c.workspace;

  set_test_clock(make_utc_time(2025, 3, 14, 9, 30, 5));
  const auto p = make_backup_path("/data/Site.cvzdb", "auto");
  EXPECT_EQ(p.filename().string(), local_stamp_for_file_name() + "-auto.cvzdb");
  set_test_clock(std::nullopt);
}

TEST(BackupPath, SecondBackupInTheSameSecondGetsItsOwnName) {
  TempDir dir;
  const fs::path workspace = dir.path / "Site.cvzdb";
  set_test_clock(make_utc_time(2025, 3, 14, 9, 30, 5));
  std::vector<fs::path> made;
  // Each file is written before the next path is asked for, so the next call finds that name
  // taken. The folder has to be made first, because ofstream creates no directories.
  for (int i = 0; i < 3; ++i) {
    made.push_back(make_backup_path(workspace, "manual"));
    fs::create_directories(made.back().parent_path());
    std::ofstream(made.back()) << i;
  }
  set_test_clock(std::nullopt);
  // The clock is already back to real time, so the stamp is cut from the first name: its first 17
  // characters, before "-manual". The first file has no number and the second starts at 2.
  const std::string stamp = made[0].stem().string().substr(0, 17);
  EXPECT_EQ(made[0].filename().string(), stamp + "-manual.cvzdb");
  EXPECT_EQ(made[1].filename().string(), stamp + "-manual-2.cvzdb");
  EXPECT_EQ(made[2].filename().string(), stamp + "-manual-3.cvzdb");
}

}  // namespace
}  // namespace corvane::testing
