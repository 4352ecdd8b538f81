// The backup commands as the front end calls them: who may do what, the
// restore's refusals (which leave every file as it was, the workspace open
// and the user signed in), a restore with the copies it leaves, a backup that
// cannot be brought up to date leaving the workspace as it was, opening and
// restoring while a restore runs, a restore killed at each of its steps
// leaving a workspace that the next start opens, and a start in the middle of
// a backup leaving the copy being written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

#include "app/backup_files.h"
#include "app/backup_restore.h"
#include "app/migrations.h"
#include "platform/startup.h"
#include "support/auth_fixture.h"
#include "support/raw_files.h"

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
  // A real backup changed by `sql`, under another backup's name.
  fs::path put_changed_copy(const std::string& backup, const std::string& name, const std::string& sql) {
    const fs::path p = folder() / name;
    fs::copy_file(backup, p);
    exec_raw(p, sql);
    return p;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const auto& b : list_workspace_backups(workspace_path)) out.push_back(b.kind);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every file of the test's folder with its content, the workspace and its
  // backups among them; the shared-memory file changes with every read.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
      if (e.path().string().ends_with("-shm")) continue;
      std::ostringstream content;
      if (e.is_regular_file()) content << std::ifstream(e.path(), std::ios::binary).rdbuf();
      out[fs::relative(e.path(), dir.path).string()] = content.str();
    }
    return out;
  }
  // What a killed run may leave: the restore's copies beside the workspace,
  // unfinished backups in the backup folder.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
      const std::string name = e.path().filename().string();
      if (name.find(".restoring") != std::string::npos || name.find(".replaced") != std::string::npos ||
          name.find(".partial") != std::string::npos)
        out.push_back(name);
    }
    return out;
  }
  int64_t count_in(const fs::path& file, const std::string& code) {
    return corvane::testing::scalar(file, "SELECT count(*) FROM projects WHERE code = '" + code + "'");
  }
  // An administrator signed in, a project "P-1" and a manual backup holding it.
  std::string signed_in_admin_with_backup() {
    admin_id = add_admin();
    sign_in_as(admin_id);
    add_project("P-1");
    auto made = call("backup_workspace_now");
    EXPECT_TRUE(is_ok(made)) << message_of(made);
    return is_ok(made) ? made.value.get<std::string>() : std::string();
  }
  bool signs_in() { return is_ok(call("login", {{"username", "admin"}, {"password", kPassword}})); }
  Envelope restore(const std::string& path) { return call("restore_backup", {{"path", path}}); }
  int32_t admin_id = 0;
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
  const std::string good = signed_in_admin_with_backup();
  const int32_t admin = admin_id;
  const fs::path garbage = folder() / "2025-01-01_100000-manual.cvzdb";
  std::ofstream(garbage) << std::string(5000, 'g');
  const fs::path empty = put_database("2025-01-01_110000-manual.cvzdb", "CREATE TABLE t (x);");
  const fs::path newer =
      put_database("2025-01-01_120000-manual.cvzdb",
                   "CREATE TABLE t (x); PRAGMA user_version = " + std::to_string(kSchemaVersion + 1) + ";");
  const fs::path foreign =
      put_database("2025-01-01_140000-auto.cvzdb",
                   "CREATE TABLE foo (x); PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
  const fs::path no_users = put_changed_copy(good, "2025-01-01_150000-close.cvzdb", "DROP TABLE users");
  const fs::path no_admin =
      put_changed_copy(good, "2025-01-01_160000-manual.cvzdb",
                       "DELETE FROM user_roles WHERE role_id = (SELECT id FROM roles WHERE key = 'admin')");
  const fs::path pipe = folder() / "2025-01-01_170000-auto.cvzdb";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path elsewhere = dir.path / "2025-01-01_130000-manual.cvzdb";
  fs::copy_file(good, elsewhere);
  // A copy cut short, as a full disk or an interrupted copy leaves it.
  const fs::path cut_short = folder() / "2025-01-01_180000-manual.cvzdb";
  fs::copy_file(good, cut_short);
  fs::resize_file(cut_short, fs::file_size(cut_short) / 2);
  const std::string damaged = "This backup is damaged and cannot be restored.";
  const std::string not_ours = "This backup is not an Corvane workspace this version can open.";
  const std::string choose = "Choose one of this workspace's backups.";
  const std::string gone =
      "This backup is no longer there: another program removed it when it kept the newest backups. Choose another "
      "one.";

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
      {"a pipe named like a backup", admin, pipe.string(), "invalid", choose},
      {"a backup removed since it was listed", admin, (folder() / "2025-01-01_190000-auto.cvzdb").string(), "invalid",
       gone},
      {"not a database", admin, garbage.string(), "invalid", damaged},
      {"cut short", admin, cut_short.string(), "invalid", damaged},
      {"no schema", admin, empty.string(), "invalid", not_ours},
      {"a newer schema", admin, newer.string(), "invalid", not_ours},
      {"a database of another program", admin, foreign.string(), "invalid", not_ours},
      {"a backup without users", admin, no_users.string(), "invalid", not_ours},
      {"a backup without an administrator", admin, no_admin.string(), "invalid",
       "This backup has no active administrator, so it cannot be restored."},
  };
  const auto before = files();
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
    EXPECT_EQ(files(), before);  // the workspace, its backups, no copy left beside them
  }
  EXPECT_TRUE(signs_in());
}

// The restore writes into the open workspace: no closing backup, and the
// chosen file stays.
TEST_F(BackupCommandsTest, RestoringTheDaysCloseBackupBringsItBackAndSignsEveryoneOut) {
  const int32_t admin = add_admin();
  add_project("P-1");
  close_workspace_db(state);
  ASSERT_TRUE(open_workspace_db(state, workspace_path, std::nullopt).ok());
  sign_in_as(admin);
  add_project("P-2");  // after the backup: the restore takes it away
  ASSERT_EQ(kinds(), std::vector<std::string>{"close"});
  const fs::path chosen(list_workspace_backups(workspace_path)[0].path);

  // A doubled separator still names the listed file.
  auto e = restore(chosen.parent_path().string() + "//" + chosen.filename().string());
  ASSERT_TRUE(is_ok(e)) << message_of(e);

  EXPECT_TRUE(is_open());
  EXPECT_EQ(message_of(call("list_backups")), "Please log in.");
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code IN ('P-1', 'P-2')"), 1);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"before-restore", "close"}));
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_EQ(entry.path().extension(), ".cvzdb") << "left behind: " << entry.path();
  for (const auto& b : list_workspace_backups(workspace_path)) {
    if (b.kind == "before-restore") {
      EXPECT_EQ(count_in(b.path, "P-2"), 1);  // the state the restore replaced
    }
  }
  EXPECT_TRUE(signs_in());
}

// The accounts a restore brings back as they were: active in the backup but
// deactivated or removed since, with another password now, or administrators
// then who are no longer (an administrator deactivated since is named once,
// as brought back). The question
// before the restore names them, and so does its answer; an administrator
// alone may ask.
TEST_F(BackupCommandsTest, TheRestoreQuestionAndItsAnswerNameTheAccountsItBringsBack) {
  const int32_t admin = add_admin();
  const int32_t clerk = add_user({"clerk", {"viewer"}, "full", true, "Cleo Clerk"});
  const int32_t pat = add_user({"pat", {"payment"}, "full", true, "Pat Lee"});
  const int32_t sam = add_user({"sam", {"payment"}});
  const int32_t kim = add_user({"kim", {"cost"}});
  add_user({"lee", {"cost"}, "full", false});
  const int32_t ada = add_user({"ada", {"admin"}});
  const int32_t bo = add_user({"bo", {"admin"}});
  sign_in_as(admin);
  auto made = call("backup_workspace_now");
  ASSERT_TRUE(is_ok(made)) << message_of(made);
  const std::string chosen = made.value.get<std::string>();
  exec("UPDATE users SET active = 0 WHERE id = " + std::to_string(pat));
  exec("UPDATE users SET deleted_at = 'x' WHERE id = " + std::to_string(kim));
  exec("UPDATE users SET password_hash = 'another' WHERE id = " + std::to_string(sam));
  exec("DELETE FROM user_roles WHERE user_id = " + std::to_string(ada));
  exec("INSERT INTO user_roles (user_id, role_id) SELECT " + std::to_string(ada) +
       ", id FROM roles WHERE key = 'cost'");
  exec("UPDATE users SET active = 0 WHERE id = " + std::to_string(bo));
  exec("DELETE FROM user_roles WHERE user_id = " + std::to_string(bo));
  add_user({"new", {"cost"}});

  const Json expected = {{"reactivated", {"Pat Lee (pat)", "bo (bo)", "kim (kim)"}},
                         {"oldPasswords", {"sam (sam)"}},
                         {"adminAgain", {"ada (ada)"}}};
  sign_in_as(clerk);
  EXPECT_EQ(message_of(call("preview_restore", {{"path", chosen}})), "Only an administrator can restore a backup.");
  sign_in_as(admin);
  EXPECT_EQ(message_of(call("preview_restore", {{"path", (dir.path / "elsewhere.cvzdb").string()}})),
            "Choose one of this workspace's backups.");
  auto asked = call("preview_restore", {{"path", chosen}});
  ASSERT_TRUE(is_ok(asked)) << message_of(asked);
  EXPECT_EQ(asked.value, expected);
  auto restored = restore(chosen);
  ASSERT_TRUE(is_ok(restored)) << message_of(restored);
  EXPECT_EQ(restored.value, expected);
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE active = 1 AND deleted_at IS NULL AND username IN ('pat', 'kim')"),
            2);
}

// Who restores is asked again once the restore holds the write lock: a
// restorer demoted or deactivated while the chosen backup was copied and
// checked is refused, and the workspace and the accounts stay as they were.
fs::path g_workspace;
std::string g_change;
TEST_F(BackupCommandsTest, ARestorerWhoLostTheRightWhileTheCopyWasMadeIsRefused) {
  const std::string chosen = signed_in_admin_with_backup();
  add_project("P-2");
  const struct {
    const char* what;
    std::string change;
    std::string refusal;
  } cases[] = {
      {"demoted", "UPDATE user_roles SET role_id = (SELECT id FROM roles WHERE key = 'cost') WHERE user_id = ",
       "Only an administrator can restore a backup."},
      {"deactivated", "UPDATE users SET active = 0 WHERE id = ", "Please log in."},
  };
  g_workspace = workspace_path;
  crash_point_hook = [](const char* step) {
    if (std::string_view(step) == "ready") exec_raw(g_workspace, g_change);
  };
  struct Unhook {
    ~Unhook() { crash_point_hook = nullptr; }
  } unhook;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t restorer = add_admin(std::string("restorer-") + c.what);
    sign_in_as(restorer);
    g_change = c.change + std::to_string(restorer);
    const Envelope e = restore(chosen);
    EXPECT_EQ(message_of(e), c.refusal);
    EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'P-2'"), 1);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"manual"})) << "no before-restore copy";
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE active = 0"), 1);
}

TEST_F(BackupCommandsTest, ABackupThatCannotBeMigratedLeavesTheWorkspaceAsItWas) {
  const std::string made = signed_in_admin_with_backup();
  // Sound to look at, but it claims the first schema: the second step's
  // tables are already there, so migrating it fails.
  const fs::path broken = put_changed_copy(made, "2025-01-01_100000-manual.cvzdb", "PRAGMA user_version = 1");
  add_project("P-2");
  auto e = restore(broken.string());
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(message_of(e).rfind("migration error: ", 0), 0u) << message_of(e);

  ASSERT_TRUE(is_open());
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code IN ('P-1', 'P-2')"), 2);
  EXPECT_TRUE(is_ok(call("list_backups")));  // still signed in
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Another program's restore is known by the lock on its copy beside the
// workspace: opening the workspace and a second restore wait for it, and the
// next start leaves the copy alone. A copy nobody holds is a killed run's.
TEST_F(BackupCommandsTest, WhileARestoreRunsOpeningAndRestoringAreRefused) {
  const std::string chosen = signed_in_admin_with_backup();
  fs::path copy = workspace_path;
  copy += ".restoring";
  const int held = ::open(copy.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string running = "A backup is being restored. Try again when it has finished.";

  EXPECT_EQ(message_of(restore(chosen)), running);
  EXPECT_EQ(message_of(call("open_workspace", {{"path", workspace_path.string()}})), running);
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(is_ok(call("list_backups")));  // nothing was closed, nobody signed out
  recover_interrupted_restore(workspace_path);
  EXPECT_TRUE(fs::exists(copy));

  ::close(held);
  recover_interrupted_restore(workspace_path);
  EXPECT_FALSE(fs::exists(copy));
  auto e = restore(chosen);
  EXPECT_TRUE(is_ok(e)) << message_of(e);
}

// A run killed at a step of the restore; the test's own process is the next
// start. Before the copy's pages are committed into the workspace it holds
// every acknowledged write; after, it is the chosen backup and the
// before-restore copy holds them.
const char* g_kill_at = "";

TEST_F(BackupCommandsTest, AKillAtAnyStepLeavesAWorkspaceWithEveryAcknowledgedWrite) {
  const std::string chosen = signed_in_admin_with_backup();
  const struct {
    const char* step;
    bool swapped;
  } steps[] = {{"backup-copied", false}, {"ready", false}, {"restored", true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    const std::string acknowledged = std::string("ACK-") + s.step;
    close_workspace_db(state);  // the killed run opens the workspace itself
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(60);  // a run that hangs ends as no kill at the step would
      g_kill_at = s.step;
      crash_point_hook = [](const char* step) {
        if (std::string_view(step) == g_kill_at) ::kill(::getpid(), SIGKILL);
      };
      if (!open_workspace_db(state, workspace_path, std::nullopt).ok()) _exit(2);
      sign_in_as(admin_id);
      add_project(acknowledged);
      (void)restore(chosen);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    open_initial_workspace(state);
    ASSERT_TRUE(is_open());
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'P-1'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = ?1", acknowledged), s.swapped ? 0 : 1);
    if (s.swapped) {
      int64_t kept = 0;
      for (const auto& b : list_workspace_backups(workspace_path))
        if (b.kind == "before-restore") kept += count_in(b.path, acknowledged);
      EXPECT_EQ(kept, 1);
    }
    EXPECT_TRUE(signs_in());
  }
}

// Another program's start in the middle of a backup, or of a restore's
// before-restore copy (its clean-up run where the copy is written and not yet
// renamed): the copy being written is locked and stays, so the backup is
// made; a copy nobody holds is a killed run's and goes.
fs::path g_cleaned;
int g_cleanups = 0;

TEST_F(BackupCommandsTest, AStartInTheMiddleOfABackupLeavesTheCopyBeingWritten) {
  const std::string chosen = signed_in_admin_with_backup();
  g_cleaned = workspace_path;
  crash_point_hook = [](const char* step) {
    if (std::string_view(step) != "backup-copied") return;
    remove_partial_backups(g_cleaned);
    ++g_cleanups;
  };
  struct Unhook {
    ~Unhook() { crash_point_hook = nullptr; }
  } unhook;
  const struct {
    const char* kind;
    std::function<Envelope()> run;
  } cases[] = {
      {"manual", [&] { return call("backup_workspace_now"); }},
      {"before-restore", [&] { return restore(chosen); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path stale = folder() / "2025-01-01_100000-auto.cvzdb.partial";
    std::ofstream(stale) << "x";
    const auto made = [&] {
      const std::vector<std::string> k = kinds();
      return std::count(k.begin(), k.end(), c.kind);
    };
    const auto before = made();
    const int cleanups = g_cleanups;
    const Envelope e = c.run();
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(g_cleanups, cleanups + 1);
    EXPECT_EQ(made(), before + 1);
    EXPECT_FALSE(fs::exists(stale));
  }
}

// What an earlier build left when killed between moving the workspace aside
// and renaming the copy, with unfinished backups: the next start puts the
// workspace back and removes those files, and only those.
TEST_F(BackupCommandsTest, TheNextStartRecoversWhatAKilledRunLeftAndNothingElse) {
  sign_in_as(add_admin());
  add_project("P-1");
  close_workspace_db(state);
  auto beside = [&](const char* suffix) {
    fs::path p = workspace_path;
    p += suffix;
    return p;
  };
  fs::rename(workspace_path, beside(".replaced"));
  std::ofstream(beside(".restoring")) << std::string(4096, 'r');
  fs::create_directories(folder());
  const char* ours[] = {"2025-01-01_100000-before-restore.cvzdb.partial", "2025-01-01_100000-auto-2.cvzdb.partial",
                        "2025-01-01_100000-auto.cvzdb.partial-journal"};
  const char* others[] = {"2025-01-01_100000-auto.cvzdb", "notes.partial", "2025-01-01_100000-auto.cvzdb.partial.old",
                          "2025-01-01_100000-auto.CVZDB.partial"};
  for (const char* name : ours) std::ofstream(folder() / name) << "x";
  for (const char* name : others) std::ofstream(folder() / name) << "x";
  fs::create_directories(folder() / "2025-01-02_100000-auto.cvzdb.partial");  // a folder: not ours
  std::ofstream(dir.path / "Other.cvzdb.restoring") << "x";

  open_initial_workspace(state);
  ASSERT_TRUE(is_open());
  EXPECT_EQ(count("SELECT count(*) FROM projects WHERE code = 'P-1'"), 1);
  EXPECT_TRUE(signs_in());
  EXPECT_FALSE(fs::exists(beside(".replaced")));
  EXPECT_FALSE(fs::exists(beside(".restoring")));
  for (const char* name : ours) EXPECT_FALSE(fs::exists(folder() / name)) << name;
  for (const char* name : others) EXPECT_TRUE(fs::exists(folder() / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder() / "2025-01-02_100000-auto.cvzdb.partial"));
  EXPECT_TRUE(fs::exists(dir.path / "Other.cvzdb.restoring"));
}

}  // namespace
}  // namespace corvane::testing
