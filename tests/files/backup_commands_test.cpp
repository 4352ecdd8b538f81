// The backup commands as the front end calls them: who may do what, the
// restore's refusals (which leave the workspace open and the user signed in),
// a restore with the copies it leaves, and a restored file that cannot be
// opened giving the old workspace back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/backup_files.h"
#include "app/migrations.h"
#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class BackupCommandsTest : public AuthFixture {
 protected:
  fs::path folder() { return backup_folder(workspace_path); }
  bool is_open() {
    std::shared_lock lock(state.workspace_mutex);
    return state.workspace != nullptr;
  }
  // A database file in the backup folder, named as a backup of this workspace.
  fs::path put_database(const std::string& name, const std::string& sql) {
    fs::create_directories(folder());
    const fs::path p = folder() / name;
    Connection c;
    EXPECT_FALSE(Connection::open(p.string(), true, c));
    EXPECT_FALSE(c.exec_raw(sql));
    return p;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const auto& b : list_workspace_backups(workspace_path)) out.push_back(b.kind);
    std::sort(out.begin(), out.end());
    return out;
  }
  Envelope restore(const std::string& path) { return call("restore_backup", {{"path", path}}); }
};

TEST_F(BackupCommandsTest, ManualBackupAnswersNoWorkspaceBeforeAskingWhoIsSignedIn) {
  EXPECT_EQ(message_of(call("backup_workspace_now")), "Please log in.");
  EXPECT_EQ(message_of(call("list_backups")), "Please log in.");
  const int32_t clerk = add_user({"clerk", {"viewer"}});
  close_workspace_db(state);
  EXPECT_EQ(message_of(call("backup_workspace_now")), "No workspace is open.");
  EXPECT_EQ(kind_of(call("backup_workspace_now")), "noWorkspace");
  ASSERT_TRUE(open_workspace_db(state, workspace_path, std::nullopt).ok());

  sign_in_as(clerk);  // any signed-in user may back up and list
  auto made = call("backup_workspace_now");
  ASSERT_TRUE(is_ok(made)) << message_of(made);
  auto listed = call("list_backups");
  ASSERT_TRUE(is_ok(listed)) << message_of(listed);
  ASSERT_FALSE(listed.value.empty());
  EXPECT_EQ(listed.value[0]["path"], made.value);
  EXPECT_EQ(listed.value[0]["kind"], "manual");
  EXPECT_EQ(scalar("SELECT kind FROM backups WHERE path = ?1", made.value.get<std::string>()), "manual");
  EXPECT_EQ(message_of(restore(made.value)), "Only an administrator can restore a backup.");
}

TEST_F(BackupCommandsTest, RefusalsComeInOrderAndChangeNothing) {
  const int32_t admin = add_admin();
  sign_in_as(admin);
  auto made = call("backup_workspace_now");
  ASSERT_TRUE(is_ok(made));
  const std::string good = made.value;
  const fs::path garbage = folder() / "2025-01-01_100000-manual.cvzdb";
  std::ofstream(garbage) << std::string(5000, 'g');
  const fs::path empty = put_database("2025-01-01_110000-manual.cvzdb", "CREATE TABLE t (x);");
  const fs::path newer =
      put_database("2025-01-01_120000-manual.cvzdb",
                   "CREATE TABLE t (x); PRAGMA user_version = " + std::to_string(kSchemaVersion + 1) + ";");
  const fs::path elsewhere = dir.path / "2025-01-01_130000-manual.cvzdb";
  fs::copy_file(good, elsewhere);
  const std::string not_ours = "This backup is not an Corvane workspace this version can open.";
  const std::string choose = "Choose one of this workspace's backups.";

  const struct {
    const char* name;
    std::optional<int32_t> user;
    std::string path;
    std::string kind, message;
  } cases[] = {
      {"nobody signed in", std::nullopt, good, "notLoggedIn", "Please log in."},
      {"another workspace's file", admin, elsewhere.string(), "invalid", choose},
      {"through a parent folder", admin, (folder() / ".." / folder().filename() / fs::path(good).filename()).string(),
       "invalid", choose},
      {"other letter case", admin, (folder().parent_path() / "test" / fs::path(good).filename()).string(), "invalid",
       choose},
      {"not a database", admin, garbage.string(), "invalid", "file is not a database"},
      {"no schema", admin, empty.string(), "invalid", not_ours},
      {"a newer schema", admin, newer.string(), "invalid", not_ours},
  };
  const auto before = kinds();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.user)
      sign_in_as(*c.user);
    else
      clear_session(state);
    auto e = restore(c.path);
    EXPECT_EQ(kind_of(e), c.kind);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_TRUE(is_open());
    EXPECT_EQ(read_session(state).user_id, c.user);
    EXPECT_EQ(kinds(), before);  // no before-restore copy
  }
}

TEST_F(BackupCommandsTest, RestoreBringsTheBackupBackAndSignsEveryoneOut) {
  sign_in_as(add_admin());
  add_project("P-1");
  auto made = call("backup_workspace_now");
  ASSERT_TRUE(is_ok(made));
  add_project("P-2");  // after the backup: the restore takes it away

  // A doubled separator still names the listed file.
  const fs::path chosen(made.value.get<std::string>());
  auto e = restore(chosen.parent_path().string() + "//" + chosen.filename().string());
  ASSERT_TRUE(is_ok(e)) << message_of(e);

  EXPECT_TRUE(is_open());
  EXPECT_EQ(message_of(call("list_backups")), "Please log in.");
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code IN ('P-1', 'P-2')"), 1);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"before-restore", "close", "manual"}));
  // The before-restore copy holds the state the restore replaced.
  const auto listed = list_workspace_backups(workspace_path);
  const auto it = std::find_if(listed.begin(), listed.end(), [](auto& b) { return b.kind == "before-restore"; });
  Connection copy;
  ASSERT_FALSE(Connection::open(it->path, false, copy));
  auto st = copy.prepare("SELECT count(*) FROM projects WHERE code = 'P-2'");
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->int64(0), 1);
  for (const char* left : {".restoring", ".replaced", ".replaced-wal"}) {
    fs::path p = workspace_path;
    p += left;
    EXPECT_FALSE(fs::exists(p)) << p;
  }
}

TEST_F(BackupCommandsTest, ARestoredFileThatCannotOpenGivesTheOldWorkspaceBack) {
  const int32_t admin = add_admin();
  sign_in_as(admin);
  add_project("P-1");
  // Sound to look at, but its migration to this build's schema fails.
  const fs::path broken =
      put_database("2025-01-01_100000-manual.cvzdb",
                   "CREATE TABLE t (x); PRAGMA user_version = " + std::to_string(kSchemaVersion - 1) + ";");
  auto e = restore(broken.string());
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_FALSE(is_ok(e));

  ASSERT_TRUE(is_open());
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'P-1'"), 1);
  sign_in_as(admin);
  EXPECT_TRUE(is_ok(call("list_backups")));
  for (const char* left : {".restoring", ".replaced"}) {
    fs::path p = workspace_path;
    p += left;
    EXPECT_FALSE(fs::exists(p)) << p;
  }
}

}  // namespace
}  // namespace corvane::testing
