// Several programs on one workspace, each a child process on the stdio
// driver, as the users of a team run them: a restore in one while another
// writes, before, during and after it, signed-out file writers raced against
// restores, and the writers of a program that has not opened the workspace
// aimed at its files. Whatever a program had acknowledged since the restore
// must be in the file that is opened next, and that file must be whole. Then
// what one program holds in memory or decides alone against what another has
// just replaced: sessions and rights across a restore, prepared valuations,
// two creates of one file, backups another program has open, the words a
// writer gets while another program works, and a file system without locks.
// Races are held at named points (PausePoint), never timed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace.h"
#include "support/raw_files.h"
#include "support/stdio_program.h"
#include "support/workspace_fixture.h"
#include "util/protected_paths.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPass = "correct horse battery";
constexpr const char* kRestored = "The workspace was restored from a backup. Please sign in again.";
constexpr const char* kRefusal = "Choose another file: this one is the open workspace.";
constexpr const char* kSignedOutWriters[] = {"download_takeover_template", "export_diagnostics"};

// Which file each name leads to, or none.
std::vector<std::optional<ino_t>> nodes_of(const std::vector<fs::path>& names) {
  std::vector<std::optional<ino_t>> out;
  for (const fs::path& p : names) {
    struct stat st {};
    out.push_back(::stat(p.c_str(), &st) == 0 ? std::optional<ino_t>(st.st_ino) : std::nullopt);
  }
  return out;
}

json user_input(const std::string& username, const std::string& role) {
  return {{"name", username},  {"username", username}, {"email", nullptr},
          {"edition", "full"}, {"active", true},       {"roles", {role}}};
}

int create_project(StdioProgram& p, const std::string& code) {
  return answer_ok(p.call("create_project", {{"input",
                                              {{"epsNodeId", 1},
                                               {"code", code},
                                               {"name", "Tower"},
                                               {"client", ""},
                                               {"consultant", ""},
                                               {"contractor", ""},
                                               {"currency", "SAR"},
                                               {"status", "active"},
                                               {"contractType", "remeasured"}}}}))["id"]
      .get<int>();
}

json bill_args(int project, int version, const std::string& no) {
  return {{"projectId", project},
          {"version", version},
          {"bill", {{"no", no}, {"name", "Works"}, {"kind", "measured"}, {"methodOfMeasurement", ""}, {"notes", ""}}}};
}

int version_of(StdioProgram& p, int project) {
  return answer_ok(p.call("project_version_of", {{"projectId", project}})).get<int>();
}

// The names of the files in `folder` that end with `suffix`.
std::vector<std::string> files_ending(const fs::path& folder, const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(suffix)) out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class SharedWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a.start(dir.path / "home-a", std::nullopt, {{"CORVANE_PAUSE_DIR", pause_a.string()}}));
    std::map<std::string, std::string> env_b = {{"CORVANE_PAUSE_DIR", pause_b.string()}};
    env_b.insert(b_environment.begin(), b_environment.end());
    ASSERT_TRUE(b.start(dir.path / "home-b", std::nullopt, env_b));
    expect_ok(
        a.call("create_workspace", {{"path", ws.string()}, {"name", "Shared"}, {"country", ""}, {"currency", "SAR"}}));
    expect_ok(a.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
    expect_ok(b.call("open_workspace", {{"path", ws.string()}}));
    sign_in(b);
  }
  static void expect_ok(const json& answer) { EXPECT_TRUE(answer.contains("ok")) << answer.dump(); }
  static void sign_in(StdioProgram& p) { expect_ok(p.call("login", {{"username", "admin"}, {"password", kPass}})); }
  std::string backup_now() {
    const json made = a.call("backup_workspace_now");
    EXPECT_TRUE(made.contains("ok")) << made.dump();
    return made.value("ok", "");
  }
  // Both programs end as a user closes them; then the file is looked at.
  void close_both() {
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
  }
  // What no writer of a user's file may write over: the workspace, its
  // companions (some not there), a backup and a new name among the backups.
  std::vector<fs::path> guarded(const std::string& backup) {
    std::vector<fs::path> out;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".open", ".restoring", ".replaced"})
      out.push_back(ws.string() + suffix);
    out.push_back(backup);
    out.push_back(fs::path(backup).parent_path() / "new.xlsx");
    return out;
  }
  int64_t nodes_named(const std::string& name) {
    return scalar(ws, "SELECT count(*) FROM eps_nodes WHERE name = '" + name + "'");
  }
  // A third program opens the workspace as the next start would.
  void opens_whole() {
    StdioProgram c;
    ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
    expect_ok(c.call("open_workspace", {{"path", ws.string()}}));
    sign_in(c);
    EXPECT_EQ(c.finish(), 0);
    Connection conn;
    ASSERT_FALSE(Connection::open(ws.string(), false, conn));
    auto st = conn.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(st.ok());
    bool row = false;
    ASSERT_FALSE(st->step_raw(row));
    EXPECT_EQ(st->text(0), "ok");
  }

  TempDir dir;
  fs::path ws = dir.path / "Shared.cvzdb";
  fs::path pause_a = dir.path / "pause-a";
  fs::path pause_b = dir.path / "pause-b";
  std::map<std::string, std::string> b_environment;  // set before SetUp
  StdioProgram a, b;
};

// What a program is told once its wait for another's lock has run out: the
// waiting programs give up after half a second rather than five, as it is
// the words that are tested, not how long the wait is.
const std::map<std::string, std::string> kShortBusyWait = {{"CORVANE_BUSY_WAIT_MS", "500"}};

class SharedWorkspaceWaits : public SharedWorkspace {
 protected:
  SharedWorkspaceWaits() { b_environment = kShortBusyWait; }
};

// B's first call after A's restore is refused with the restore's words; from
// then on each node B saves and reads back is in the file after both close.
TEST_F(SharedWorkspace, WritesAfterAnotherProgramsRestoreLandInTheRestoredFile) {
  const std::string chosen = backup_now();
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Before"}}));
  expect_ok(a.call("restore_backup", {{"path", chosen}}));

  const json refused = b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Refused"}});
  EXPECT_EQ(answer_message(refused), kRestored);
  EXPECT_EQ(refused.value("error", json::object()).value("kind", ""), "notLoggedIn");
  EXPECT_EQ(answer_message(b.call("get_eps_tree")), "Please log in.");
  sign_in(b);
  for (int i = 0; i < 5; ++i) expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "After"}}));
  const json listed = b.call("get_eps_tree");
  EXPECT_EQ(listed.dump().find("Before"), std::string::npos) << "B still reads the replaced state";
  EXPECT_EQ(answer_message(a.call("get_eps_tree")), "Please log in.");  // the restoring program signed out too
  close_both();

  EXPECT_EQ(nodes_named("After"), 5);
  EXPECT_EQ(nodes_named("Before"), 0);
  EXPECT_EQ(nodes_named("Refused"), 0);
  opens_whole();
}

// B keeps saving while A restores. A node B was told is saved is in the
// restored file when it came after the restore, or in the before-restore
// copy when it came before; never in neither.
TEST_F(SharedWorkspace, WritesRacedAgainstARestoreAreKeptOnOneSide) {
  const std::string chosen = backup_now();
  const int restore = a.send("restore_backup", {{"path", chosen}});
  std::vector<std::string> saved;
  json restored;
  int after = 0;  // saved once A had answered
  for (int i = 0; i < 400 && after < 3; ++i) {
    if (restored.empty()) restored = a.answer(restore, std::chrono::milliseconds(5));
    const std::string name = "W" + std::to_string(i);
    const json answer = b.call("add_eps_node", {{"parentId", nullptr}, {"name", name}});
    if (answer.contains("ok")) {
      saved.push_back(name);
      after += restored.empty() ? 0 : 1;
    } else {
      EXPECT_TRUE(answer_message(answer) == kRestored || answer_message(answer) == "Please log in.") << answer.dump();
      sign_in(b);
    }
  }
  if (restored.empty()) restored = a.answer(restore);
  expect_ok(restored);
  EXPECT_EQ(after, 3);
  close_both();

  std::vector<fs::path> before;
  for (const auto& e : fs::directory_iterator(dir.path / "Backups" / "Shared"))
    if (e.path().filename().string().find("before-restore") != std::string::npos) before.push_back(e.path());
  ASSERT_EQ(before.size(), 1u);
  for (const std::string& name : saved) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nodes_named(name) + scalar(before[0], "SELECT count(*) FROM eps_nodes WHERE name = '" + name + "'"), 1);
  }
  opens_whole();
}

// The writers that need no sign-in, sent by B while A's restore runs, aimed
// at the workspace's files and at a file of the user's: the first are refused
// in words, the other answers; the workspace keeps its marker and its name,
// and what B writes after the last restore is kept.
TEST_F(SharedWorkspace, SignedOutWritersRacedAgainstARestoreLeaveAWholeWorkspace) {
  const std::string chosen = backup_now();
  const std::vector<fs::path> names = guarded(chosen);
  expect_ok(b.call("logout"));
  for (int round = 0; round < 4; ++round) {
    for (const std::string w : kSignedOutWriters) {
      SCOPED_TRACE(w + " round " + std::to_string(round));
      const int restore = a.send("restore_backup", {{"path", chosen}});
      for (const fs::path& p : names) EXPECT_EQ(answer_message(b.call(w, {{"path", p.string()}})), kRefusal) << p;
      const fs::path out = dir.path / (w + std::to_string(round) + (w == "export_diagnostics" ? ".zip" : ".xlsx"));
      const json written = b.call(w, {{"path", out.string()}});
      EXPECT_TRUE(written.contains("ok") || answer_message(written) == kRestored) << written.dump();
      expect_ok(a.answer(restore));
      sign_in(a);
      EXPECT_TRUE(fs::exists(marker_path_for(ws)));
    }
  }
  // Signed out, B had no one to tell of the restores: its sign-in goes ahead.
  expect_ok(b.call("login", {{"username", "admin"}, {"password", kPass}}));
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Kept"}}));
  close_both();
  EXPECT_EQ(nodes_named("Kept"), 1);
  opens_whole();
}

// C, a program with no workspace open and then with another one, is refused
// writing over the workspace and its companions while any program has it
// open, also once A has closed it and B alone holds it. The sign is the lock
// each program holds on the marker, which goes with the process: once B is
// killed, the marker it left holds none and C may write there again.
TEST_F(SharedWorkspace, AProgramWithoutTheWorkspaceIsRefusedItsFiles) {
  const std::vector<fs::path> names = guarded(backup_now());
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Kept"}}));
  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
  const struct {
    const char* what;
    std::function<void()> first;
  } rounds[] = {
      {"A and B have it, C none", [] {}},
      {"B alone has it, C another",
       [&] {
         EXPECT_EQ(a.finish(), 0);
         expect_ok(c.call(
             "create_workspace",
             {{"path", (dir.path / "Other.cvzdb").string()}, {"name", "Other"}, {"country", ""}, {"currency", "SAR"}}));
       }},
  };
  for (const auto& r : rounds) {
    r.first();
    const auto before = nodes_of(names);
    for (const std::string w : kSignedOutWriters) {
      for (const fs::path& p : names) {
        SCOPED_TRACE(std::string(r.what) + ": " + w + " to " + p.filename().string());
        const json refused = c.call(w, {{"path", p.string()}});
        EXPECT_EQ(refused.value("error", json::object()).value("kind", ""), "invalid") << refused.dump();
        EXPECT_EQ(answer_message(refused), kRefusal);
      }
    }
    EXPECT_EQ(nodes_of(names), before) << r.what;
  }
  b.kill9();
  ASSERT_TRUE(fs::exists(marker_path_for(ws)));
  expect_ok(c.call("download_takeover_template", {{"path", marker_path_for(ws).string()}}));
  EXPECT_EQ(c.finish(), 0);
  EXPECT_EQ(nodes_named("Kept"), 1);
  opens_whole();
}

// A command that passed its checks just before the workspace changed under
// it is held at the start of its write while another program restores the
// workspace (or takes a right away). When it goes on, its write is refused
// inside the write transaction and leaves nothing: no account planted, no
// row in the name of whoever now has its user's id.
TEST_F(SharedWorkspace, AWriteOvertakenByARestoreOrALostRightIsRefusedAndLeavesNothing) {
  const struct {
    const char* what;
    bool in_backup;  // the user is in the backup, without the administrator's role
    bool restore;
    bool reuse_id;  // after the restore another account takes the user's id
    const char* refusal;
  } cases[] = {
      {"promoted since the backup", true, true, false, kRestored},
      {"absent from the backup", false, true, false, kRestored},
      {"absent, its id given to another", false, true, true, kRestored},
      {"demoted while the command waits", true, false, false, "You do not have permission to do this."},
  };
  sign_in(a);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string pat = "pat" + std::to_string(i), planted = "planted" + std::to_string(i);
    int pat_id = 0;
    if (c.in_backup)
      pat_id =
          answer_ok(a.call("create_user", {{"input", user_input(pat, "payment")}, {"tempPassword", kPass}})).get<int>();
    const std::string chosen = backup_now();
    if (c.in_backup)
      expect_ok(a.call("update_user", {{"id", pat_id}, {"input", user_input(pat, "admin")}}));
    else
      pat_id =
          answer_ok(a.call("create_user", {{"input", user_input(pat, "admin")}, {"tempPassword", kPass}})).get<int>();
    expect_ok(b.call("login", {{"username", pat}, {"password", kPass}}));

    PausePoint held(pause_b, "write-begin");
    const int create = b.send("create_user", {{"input", user_input(planted, "admin")}, {"tempPassword", kPass}});
    ASSERT_TRUE(held.reached());
    if (c.restore) {
      expect_ok(a.call("restore_backup", {{"path", chosen}}));
      sign_in(a);
      if (c.reuse_id) {
        const int zed = answer_ok(a.call("create_user", {{"input", user_input("zed" + std::to_string(i), "payment")},
                                                         {"tempPassword", kPass}}))
                            .get<int>();
        EXPECT_EQ(zed, pat_id) << "the id is given again";
      }
    } else {
      expect_ok(a.call("update_user", {{"id", pat_id}, {"input", user_input(pat, "payment")}}));
    }
    held.release();
    const json refused = b.answer(create);
    EXPECT_EQ(answer_message(refused), c.refusal) << refused.dump();
    EXPECT_EQ(scalar(ws, "SELECT count(*) FROM users WHERE username = '" + planted + "'"), 0);
    EXPECT_EQ(scalar(ws, "SELECT count(*) FROM audit_events WHERE user_id = " + std::to_string(pat_id) +
                             " AND action <> 'login'"),
              0);
    if (c.restore) {
      EXPECT_EQ(answer_message(b.call("get_eps_tree")), "Please log in.");
    }
  }
  close_both();
  opens_whole();
}

// A sign-in checks the password outside any transaction. Held just before
// its write while another program changes the account under it (a restore
// gives its id to another account, or the password is reset), it is judged
// again on the account as it is then: refused, nobody signed in, and nothing
// counted against the account that now has the id. So is an unlock.
TEST_F(SharedWorkspace, ASignInOvertakenByAChangeToItsAccountIsRefused) {
  const struct {
    const char* what;
    const char* command;  // an unlock is of a locked session of the account
    bool restore;         // else the password is reset
    const char* refusal;
  } cases[] = {
      {"login, its id given to another by a restore", "login", true, "Incorrect username or password."},
      {"login, its password reset", "login", false, "Incorrect username or password."},
      {"unlock, its id given to another by a restore", "unlock_session", true, kRestored},
      {"unlock, its password reset", "unlock_session", false, "Incorrect username or password."},
  };
  sign_in(a);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string pat = "pat" + std::to_string(i);
    const std::string chosen = backup_now();
    const int pat_id =
        answer_ok(a.call("create_user", {{"input", user_input(pat, "payment")}, {"tempPassword", kPass}})).get<int>();
    const json args = {{"username", pat}, {"password", kPass}};
    if (std::string(c.command) == "unlock_session") {
      expect_ok(b.call("login", args));
      expect_ok(b.call("lock_session"));
    } else {
      expect_ok(b.call("logout"));
    }
    PausePoint held(pause_b, "write-begin");
    const int signing = b.send(c.command, std::string(c.command) == "login" ? args : json{{"password", kPass}});
    ASSERT_TRUE(held.reached());
    if (c.restore) {
      expect_ok(a.call("restore_backup", {{"path", chosen}}));
      sign_in(a);
      const int zed = answer_ok(a.call("create_user", {{"input", user_input("zed" + std::to_string(i), "admin")},
                                                       {"tempPassword", kPass}}))
                          .get<int>();
      ASSERT_EQ(zed, pat_id) << "the id is given again";
    } else {
      expect_ok(a.call("reset_user_password", {{"id", pat_id}, {"tempPassword", "brand new password"}}));
    }
    held.release();
    EXPECT_EQ(answer_message(b.answer(signing)), c.refusal);
    EXPECT_TRUE(answer_ok(b.call("current_session")).is_null());
    if (c.restore) {
      EXPECT_EQ(scalar(ws, "SELECT failed_attempts FROM users WHERE id = " + std::to_string(pat_id)), 0);
      EXPECT_EQ(scalar(ws, "SELECT count(*) FROM audit_events WHERE user_id = " + std::to_string(pat_id)), 0);
    }
    sign_in(b);
  }
  close_both();
}

// A restore checks who asks again once it holds the write lock: an
// administrator demoted or deactivated by another program while the backup
// was copied and checked is refused, and the workspace stays as it was.
TEST_F(SharedWorkspace, ARestoreByAnAdministratorDemotedMeanwhileIsRefused) {
  const struct {
    const char* what;
    const char* role;
    bool active;
    const char* refusal;
  } cases[] = {
      {"demoted", "payment", true, "Only an administrator can restore a backup."},
      {"deactivated", "admin", false, "Please log in."},
  };
  sign_in(a);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string bob = "bob" + std::to_string(i), after = "After" + std::to_string(i);
    const int bob_id =
        answer_ok(a.call("create_user", {{"input", user_input(bob, "admin")}, {"tempPassword", kPass}})).get<int>();
    const std::string chosen = backup_now();
    expect_ok(a.call("add_eps_node", {{"parentId", nullptr}, {"name", after}}));
    expect_ok(b.call("login", {{"username", bob}, {"password", kPass}}));

    PausePoint held(pause_b, "restore-ready");
    const int restore = b.send("restore_backup", {{"path", chosen}});
    ASSERT_TRUE(held.reached());
    json changed = user_input(bob, c.role);
    changed["active"] = c.active;
    expect_ok(a.call("update_user", {{"id", bob_id}, {"input", changed}}));
    held.release();
    EXPECT_EQ(answer_message(b.answer(restore)), c.refusal);
    EXPECT_EQ(nodes_named(after), 1);
    EXPECT_EQ(scalar(ws, "SELECT active FROM users WHERE id = " + std::to_string(bob_id)), c.active ? 1 : 0);
    sign_in(b);
  }
  close_both();
  opens_whole();
}

// B values an application, keeps its prepared valuation and edits it; A
// restores the state before the edit and saves once, which brings back the
// version B's kept valuation was made at. An edit B had in flight is refused,
// and B, signed in again, is shown the restored quantity, never its own.
TEST_F(SharedWorkspace, ValuationsKeptBeforeARestoreAreNotShownAfterIt) {
  sign_in(a);
  const int project = create_project(a, "P1");
  const json bills = answer_ok(a.call(
      "create_bill",
      {{"projectId", project},
       {"version", version_of(a, project)},
       {"bill", {{"no", "1"}, {"name", "Works"}, {"kind", "measured"}, {"methodOfMeasurement", ""}, {"notes", ""}}}}));
  const json items = answer_ok(a.call("add_boq_item", {{"projectId", project},
                                                       {"version", version_of(a, project)},
                                                       {"item",
                                                        {{"billId", bills["bills"][0]["id"]},
                                                         {"ref", "A1"},
                                                         {"description", "Concrete"},
                                                         {"unit", "m3"},
                                                         {"qty", "500"},
                                                         {"rate", "100"},
                                                         {"isSummary", false}}}}));
  const int item = items["items"][0]["id"].get<int>();
  const int period =
      answer_ok(a.call("start_next_period", {{"projectId", project}, {"version", version_of(a, project)}})).get<int>();
  auto set_qty = [&](StdioProgram& p, const std::string& qty, int version) {
    return p.send(
        "set_period_quantities",
        {{"periodId", period}, {"version", version}, {"edits", {{{"itemId", item}, {"which", "sub"}, {"qty", qty}}}}});
  };
  auto sub_of = [&](StdioProgram& p) {
    const json detail = answer_ok(p.call("get_period", {{"periodId", period}}));
    return detail["items"][0].value("sub", "");
  };
  expect_ok(a.answer(set_qty(a, "222.71", version_of(a, project))));
  const std::string chosen = backup_now();
  const int restored_version = version_of(a, project);

  EXPECT_EQ(sub_of(b), "222.71");
  expect_ok(b.answer(set_qty(b, "300.023", restored_version)));
  EXPECT_EQ(sub_of(b), "300.023");
  PausePoint held(pause_b, "write-begin");
  const int in_flight = set_qty(b, "400", restored_version + 1);
  ASSERT_TRUE(held.reached());
  expect_ok(a.call("restore_backup", {{"path", chosen}}));
  sign_in(a);
  expect_ok(a.answer(set_qty(a, "222.71", restored_version)));
  ASSERT_EQ(version_of(a, project), restored_version + 1) << "the version B's valuation was kept at";
  held.release();
  EXPECT_EQ(answer_message(b.answer(in_flight)), kRestored);

  sign_in(b);
  EXPECT_EQ(sub_of(b), "222.71");
  EXPECT_EQ(answer_ok(b.call("get_period", {{"periodId", period}}))["applied"],
            answer_ok(a.call("get_period", {{"periodId", period}}))["applied"]);
  close_both();
}

// Two programs create one new file: the one that made it first has it, the
// other is told so, removes nothing and keeps the workspace it had open;
// whether it sees the other's create under way, or finds the name taken only
// when its own file is built. So is a create over a file another program has
// open. A file nobody has open is only "already there".
TEST_F(SharedWorkspace, OfTwoCreatesOfOneFileOneMakesItAndTheOtherTouchesNothing) {
  const fs::path path = dir.path / "New.cvzdb";
  const json create_args = {{"path", path.string()}, {"name", "New"}, {"country", ""}, {"currency", "SAR"}};
  const auto keeps_its_workspace = [&](StdioProgram& p) {
    EXPECT_EQ(answer_ok(p.call("workspace_status"))["open"].value("path", ""), ws.string());
  };
  {
    PausePoint held(pause_a, "create-claimed");
    const int made = a.send("create_workspace", create_args);
    ASSERT_TRUE(held.reached());
    const json loser = b.call("create_workspace", create_args);
    EXPECT_EQ(answer_kind(loser), "invalid") << loser.dump();
    EXPECT_EQ(answer_message(loser), kWorkspaceCreatedElsewhere);
    keeps_its_workspace(b);
    held.release();
    expect_ok(a.answer(made));
  }
  expect_ok(a.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
  expect_ok(a.call("add_eps_node", {{"parentId", nullptr}, {"name", "Kept"}}));

  EXPECT_EQ(answer_message(b.call("create_workspace", create_args)), kWorkspaceIsOpen) << "another program has it open";
  expect_ok(b.call("open_workspace", {{"path", path.string()}}));
  sign_in(b);
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Kept"}}));
  close_both();
  EXPECT_EQ(scalar(path, "SELECT count(*) FROM eps_nodes WHERE name = 'Kept'"), 2);
  EXPECT_EQ(text_of(path, "PRAGMA quick_check"), "ok");

  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
  EXPECT_EQ(answer_message(c.call("create_workspace", create_args)),
            "file error: a file with this name already exists");
  EXPECT_EQ(c.finish(), 0);
  EXPECT_TRUE(fs::exists(path));

  // C looked before D began, and builds its file while D makes the same one.
  const fs::path second = dir.path / "Second.cvzdb";
  const json second_args = {{"path", second.string()}, {"name", "Second"}, {"country", ""}, {"currency", "SAR"}};
  StdioProgram d;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt, {{"CORVANE_PAUSE_DIR", pause_a.string()}}));
  ASSERT_TRUE(d.start(dir.path / "home-d", std::nullopt));
  expect_ok(c.call("open_workspace", {{"path", ws.string()}}));
  PausePoint checked(pause_a, "create-checked");
  const int late = c.send("create_workspace", second_args);
  ASSERT_TRUE(checked.reached());
  expect_ok(d.call("create_workspace", second_args));
  checked.release();
  const json loser = c.answer(late);
  EXPECT_EQ(answer_message(loser), kWorkspaceCreatedElsewhere) << loser.dump();
  keeps_its_workspace(c);
  expect_ok(d.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
  EXPECT_EQ(c.finish(), 0);
  EXPECT_EQ(d.finish(), 0);
  EXPECT_EQ(scalar(second, "SELECT count(*) FROM users"), 1);
  EXPECT_TRUE(files_ending(dir.path, ".creating").empty());
}

// A create killed while it builds its file leaves nothing under the name:
// the path is not there to open, and the next start of a program that knows
// the folder takes away the killed one's unfinished file and its marker. A
// create killed once the file has its name leaves a whole workspace, which
// the next create of the name is told is there, and which opens.
TEST_F(SharedWorkspace, ACreateKilledHalfWayLeavesNothingUnderTheName) {
  const fs::path path = dir.path / "Killed.cvzdb";
  const json create_args = {{"path", path.string()}, {"name", "K"}, {"country", ""}, {"currency", "SAR"}};
  const auto killed_at = [&](const char* point) {
    PausePoint held(pause_a, point);
    (void)a.send("create_workspace", create_args);
    ASSERT_TRUE(held.reached());
    a.kill9();
    held.killed();
  };
  killed_at("create-claimed");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(files_ending(dir.path, ".creating").size(), 1u);
  EXPECT_TRUE(fs::exists(marker_path_for(path)));
  EXPECT_EQ(answer_message(b.call("open_workspace", {{"path", path.string()}})), path.string() + " does not exist.");
  // A's next start: the workspace it had open lies in that folder.
  ASSERT_TRUE(a.start(dir.path / "home-a", std::nullopt, {{"CORVANE_PAUSE_DIR", pause_a.string()}}));
  expect_ok(a.call("app_info"));  // answered once the start is done
  EXPECT_TRUE(files_ending(dir.path, ".creating").empty());
  EXPECT_FALSE(fs::exists(marker_path_for(path)));
  EXPECT_FALSE(fs::exists(path));

  killed_at("create-named");
  EXPECT_TRUE(files_ending(dir.path, ".creating").empty());
  EXPECT_EQ(answer_message(b.call("create_workspace", create_args)),
            "file error: a file with this name already exists");
  expect_ok(b.call("open_workspace", {{"path", path.string()}}));
  expect_ok(b.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
  EXPECT_EQ(b.finish(), 0);
  EXPECT_EQ(text_of(path, "PRAGMA quick_check"), "ok");
  EXPECT_EQ(text_of(path, "SELECT name FROM workspace"), "K");
}

// C works in a close backup of A's workspace, opened as its own, and D in
// another, opened through a link to it. A's retention pass, which would
// delete them, leaves both; the others of their day go. Neither can be
// restored while it is open: the writes in its log would be lost.
TEST_F(SharedWorkspace, RetentionAndRestoreLeaveABackupAnotherProgramHasOpen) {
  const std::string made = backup_now();
  const fs::path folder = fs::path(made).parent_path();
  std::vector<fs::path> old;
  for (const char* time : {"080000", "090000", "100000", "110000"}) {
    old.push_back(folder / (std::string("2020-01-01_") + time + "-close.cvzdb"));
    fs::copy_file(made, old.back());
  }
  const fs::path link = dir.path / "Mine.cvzdb";
  fs::create_symlink(old[0], link);
  StdioProgram c, d;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
  ASSERT_TRUE(d.start(dir.path / "home-d", std::nullopt));
  expect_ok(c.call("open_workspace", {{"path", old[2].string()}}));
  expect_ok(d.call("open_workspace", {{"path", link.string()}}));
  for (StdioProgram* p : {&c, &d}) {
    sign_in(*p);
    expect_ok(p->call("add_eps_node", {{"parentId", nullptr}, {"name", "InTheBackup"}}));
  }
  sign_in(a);
  for (const fs::path& held : {old[2], old[0]}) {
    SCOPED_TRACE(held.filename().string());
    const std::string refused = "This backup is open in another program. Close it there, then restore it.";
    EXPECT_EQ(answer_message(a.call("preview_restore", {{"path", held.string()}})), refused);
    EXPECT_EQ(answer_message(a.call("restore_backup", {{"path", held.string()}})), refused);
  }
  expect_ok(a.call("add_eps_node", {{"parentId", nullptr}, {"name", "Changed"}}));
  close_both();  // each a closing backup, then its retention pass

  EXPECT_FALSE(fs::exists(old[1])) << "the pass ran";
  for (StdioProgram* p : {&c, &d}) {
    expect_ok(p->call("add_eps_node", {{"parentId", nullptr}, {"name", "InTheBackup"}}));
    EXPECT_EQ(p->finish(), 0);
  }
  for (const fs::path& kept : {old[0], old[2]})
    EXPECT_EQ(scalar(kept, "SELECT count(*) FROM eps_nodes WHERE name = 'InTheBackup'"), 2) << kept;
}

// Opening a workspace another program has open is a clean open; one whose
// program was killed was not closed properly.
TEST_F(SharedWorkspace, OnlyAMarkerNobodyHoldsTellsOfAnUncleanShutdown) {
  const struct {
    const char* what;
    std::function<void()> first;
    bool unclean;
  } cases[] = {
      {"A and B have it open", [] {}, false},
      {"both were killed",
       [&] {
         a.kill9();
         b.kill9();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.first();
    StdioProgram d;
    // A home of its own, with no last workspace to open at its start.
    ASSERT_TRUE(d.start(dir.path / (std::string("home-") + (c.unclean ? "e" : "d")), std::nullopt));
    const json opened = answer_ok(d.call("open_workspace", {{"path", ws.string()}}));
    EXPECT_EQ(opened.value("recoveredFromUncleanShutdown", !c.unclean), c.unclean);
    EXPECT_EQ(d.finish(), 0);
  }
}

// Without locks (some network shares) the marker names the program that
// wrote it last: a marker whose program still runs here is a clean open, one
// whose program is gone, or that cannot tell (another host's, an earlier
// version's "open"), was not closed properly. Each case leaves the marker
// as another program would, then a third program opens the workspace.
TEST_F(SharedWorkspace, WithoutLocksOnlyAMarkerWhoseProgramIsGoneTellsOfAnUncleanShutdown) {
  close_both();
  const std::map<std::string, std::string> lockless = {{"LD_PRELOAD", CORVANE_NO_LOCKS_SHIM}};
  const fs::path marker = ws.string() + ".open";
  StdioProgram owner;
  int run = 0;
  const auto opened_by_a_program = [&] {
    ASSERT_TRUE(owner.start(dir.path / ("home-o" + std::to_string(run)), std::nullopt, lockless));
    expect_ok(owner.call("open_workspace", {{"path", ws.string()}}));
  };
  const struct {
    const char* what;
    std::function<void()> leave;
    bool unclean;
  } cases[] = {
      {"its program runs", opened_by_a_program, false},
      {"its program was killed",
       [&] {
         opened_by_a_program();
         owner.kill9();
       },
       true},
      {"written by an earlier version", [&] { std::ofstream(marker) << "open"; }, true},
      {"written on another host", [&] { std::ofstream(marker) << "elsewhere.example-" << ::getpid() << "\n"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    ASSERT_TRUE(fs::exists(marker));
    StdioProgram d;
    ASSERT_TRUE(d.start(dir.path / ("home-l" + std::to_string(run++)), std::nullopt, lockless));
    const json opened = answer_ok(d.call("open_workspace", {{"path", ws.string()}}));
    EXPECT_EQ(opened.value("recoveredFromUncleanShutdown", !c.unclean), c.unclean);
    EXPECT_EQ(d.finish(), 0);
    owner.kill9();
  }
}

// Without locks the marker's program tells retention too: a closing pass
// leaves a backup another program still writes into, and prunes the others.
TEST_F(SharedWorkspace, WithoutLocksRetentionLeavesABackupWhoseProgramRuns) {
  const std::string made = backup_now();
  close_both();
  const fs::path folder = fs::path(made).parent_path();
  std::vector<fs::path> old;
  for (const char* time : {"080000", "090000", "100000", "110000"}) {
    old.push_back(folder / (std::string("2020-01-01_") + time + "-close.cvzdb"));
    fs::copy_file(made, old.back());
  }
  const std::map<std::string, std::string> lockless = {{"LD_PRELOAD", CORVANE_NO_LOCKS_SHIM}};
  StdioProgram in_backup, closing;
  ASSERT_TRUE(in_backup.start(dir.path / "home-kept", std::nullopt, lockless));
  expect_ok(in_backup.call("open_workspace", {{"path", old[2].string()}}));
  sign_in(in_backup);
  ASSERT_TRUE(closing.start(dir.path / "home-closing", std::nullopt, lockless));
  expect_ok(closing.call("open_workspace", {{"path", ws.string()}}));
  sign_in(closing);
  expect_ok(closing.call("add_eps_node", {{"parentId", nullptr}, {"name", "Changed"}}));
  EXPECT_EQ(closing.finish(), 0);  // a closing backup, then its retention pass

  EXPECT_FALSE(fs::exists(old[1])) << "the pass ran";
  ASSERT_TRUE(fs::exists(old[2]));
  expect_ok(in_backup.call("add_eps_node", {{"parentId", nullptr}, {"name", "InTheBackup"}}));
  EXPECT_EQ(in_backup.finish(), 0);
  EXPECT_EQ(scalar(old[2], "SELECT count(*) FROM eps_nodes WHERE name = 'InTheBackup'"), 1);
}

// A second name of the workspace file (a hard link) would give the programs
// that open it by each name a log of their own in one file, each losing the
// other's writes: while it lasts, an open by either name and a restore into
// the file are refused, and who asked keeps the workspace it had open.
TEST_F(SharedWorkspace, AWorkspaceFileWithASecondNameIsNeitherOpenedNorRestoredInto) {
  constexpr const char* kTwoNames = "This workspace file also has another name. Open it by one name only.";
  const std::string chosen = backup_now();
  const fs::path other = dir.path / "Other.cvzdb";
  fs::create_hard_link(ws, other);
  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
  for (const fs::path& name : {other, ws}) {
    SCOPED_TRACE(name.filename().string());
    EXPECT_EQ(answer_message(c.call("open_workspace", {{"path", name.string()}})), kTwoNames);
    EXPECT_EQ(answer_message(b.call("open_workspace", {{"path", name.string()}})), kTwoNames);
  }
  sign_in(a);
  EXPECT_EQ(answer_message(a.call("restore_backup", {{"path", chosen}})), kTwoNames);
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Kept"}}));
  EXPECT_EQ(nodes_named("Kept"), 1);

  fs::remove(other);
  expect_ok(c.call("open_workspace", {{"path", ws.string()}}));
  expect_ok(a.call("restore_backup", {{"path", chosen}}));
  EXPECT_EQ(c.finish(), 0);
  close_both();
  EXPECT_EQ(nodes_named("Kept"), 0) << "restored";
  EXPECT_EQ(text_of(ws, "PRAGMA integrity_check"), "ok");
}

// A writer that waits on another program's long work past the busy time-out
// is told what that program is doing, never a conflict over the version it
// sent: importing into its project (or into another, for a restore, which
// writes the whole workspace), copying a project, or restoring a backup. A
// third program waits beside B, so the waits overlap.
TEST_F(SharedWorkspaceWaits, AWriterWaitingOnAnotherProgramIsToldWhatItDoes) {
  sign_in(a);
  const int project = create_project(a, "P1");
  const int other = create_project(b, "P2");
  const fs::path workbook = dir.path / "takeover.xlsx";
  expect_ok(a.call("download_takeover_template", {{"path", workbook.string()}}));
  const std::string chosen = backup_now();
  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt, kShortBusyWait));
  expect_ok(c.call("open_workspace", {{"path", ws.string()}}));
  sign_in(c);
  {
    PausePoint held(pause_a, "takeover-import");
    const int import = a.send("import_takeover", {{"projectId", project}, {"path", workbook.string()}});
    ASSERT_TRUE(held.reached());
    const int restore = c.send("restore_backup", {{"path", chosen}});
    const json waited = b.call("create_bill", bill_args(project, version_of(b, project), "1"));
    EXPECT_EQ(answer_message(waited), "Another program is importing into this project. Try again in a moment.")
        << waited.dump();
    const json restore_waited = c.answer(restore);
    EXPECT_EQ(answer_message(restore_waited), "Another program is importing into a project. Try again in a moment.")
        << restore_waited.dump();
    held.release();
    expect_ok(a.answer(import));
  }
  {
    PausePoint held(pause_a, "long-write");
    const int copy = a.send("copy_project", {{"id", project}, {"code", "P1-copy"}, {"name", "Copy"}});
    ASSERT_TRUE(held.reached());
    const int node = c.send("add_eps_node", {{"parentId", nullptr}, {"name", "Waited"}});
    const int version = version_of(b, other);
    const json waited = b.call("create_bill", bill_args(other, version, "1"));
    EXPECT_EQ(answer_message(waited), "Another program is copying a project. Try again in a moment.") << waited.dump();
    EXPECT_EQ(answer_message(c.answer(node)), "Another program is copying a project. Try again in a moment.");
    held.release();
    expect_ok(a.answer(copy));
    expect_ok(b.call("create_bill", bill_args(other, version, "1")));  // the version it sent was the project's
  }
  {
    PausePoint held(pause_a, "restore-locked");
    const int restore = a.send("restore_backup", {{"path", chosen}});
    ASSERT_TRUE(held.reached());
    const json waited = b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Waited"}});
    EXPECT_EQ(answer_message(waited), "A backup is being restored. Try again when it has finished.") << waited.dump();
    held.release();
    expect_ok(a.answer(restore));
  }
  EXPECT_EQ(c.finish(), 0);
  close_both();
  EXPECT_EQ(nodes_named("Waited"), 0);
}

// B is signed in (or locked) when A restores: B's next sign-in says so and
// goes ahead in the restored workspace, as the same person.
TEST_F(SharedWorkspace, TheFirstSignInAfterAnotherProgramsRestoreSaysSoAndSignsIn) {
  const std::string chosen = backup_now();
  for (const std::string command : {"login", "unlock_session"}) {
    SCOPED_TRACE(command);
    if (command == "unlock_session") expect_ok(b.call("lock_session"));
    expect_ok(a.call("restore_backup", {{"path", chosen}}));
    sign_in(a);
    const json args = command == "login" ? json{{"username", "admin"}, {"password", kPass}} : json{{"password", kPass}};
    const json signed_in = answer_ok(b.call(command, args));
    EXPECT_EQ(signed_in.value("notice", json()), kRestored);
    EXPECT_EQ(signed_in.value("username", ""), "admin");
    expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", command}}));
    EXPECT_EQ(nodes_named(command), 1);
    EXPECT_TRUE(
        answer_ok(b.call("login", {{"username", "admin"}, {"password", kPass}})).value("notice", json()).is_null())
        << "said once";
  }
  close_both();
}

// The copy a killed restore left beside a workspace goes at the next start of
// any program that knows the workspace, its last one or not; a copy some
// program holds stays.
TEST_F(SharedWorkspace, AnyStartRemovesTheCopyOfAKilledRestoreThatNobodyHolds) {
  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt));
  expect_ok(c.call("open_workspace", {{"path", ws.string()}}));
  expect_ok(
      c.call("create_workspace",
             {{"path", (dir.path / "Other.cvzdb").string()}, {"name", "Other"}, {"country", ""}, {"currency", "SAR"}}));
  EXPECT_EQ(c.finish(), 0);
  const fs::path left = ws.string() + ".restoring";
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "nobody holds it");
    std::ofstream(left) << "a copy";
    const int fd = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (held) {
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    StdioProgram d;
    ASSERT_TRUE(d.start(dir.path / "home-c", std::nullopt));
    expect_ok(d.call("app_info"));  // answered once the start is done
    EXPECT_EQ(fs::exists(left), held);
    EXPECT_EQ(d.finish(), 0);
    ::close(fd);
  }
}

// On a file system without locks (no flock, no open-file-description locks
// for the program's own files) backups and migrations go on and leave no
// partial copy; a restore, which other programs could not see, is refused in
// words that name the folder and leaves nothing. A backup killed half way
// leaves its partial copy, which the next start removes: its name tells that
// its writer is gone.
TEST_F(SharedWorkspace, WithoutLocksBackupsAndMigrationsGoOnAndARestoreIsRefusedInWords) {
  close_both();
  const fs::path home = dir.path / "lockless";
  const fs::path path = home / "Lockless.cvzdb";
  StdioProgram l;
  const std::map<std::string, std::string> lockless = {{"LD_PRELOAD", CORVANE_NO_LOCKS_SHIM},
                                                       {"CORVANE_PAUSE_DIR", pause_a.string()}};
  ASSERT_TRUE(l.start(dir.path / "home-l", std::nullopt, lockless));
  const json created = answer_ok(
      l.call("create_workspace", {{"path", path.string()}, {"name", "L"}, {"country", ""}, {"currency", "SAR"}}));
  EXPECT_EQ(created["recoveredFromUncleanShutdown"], false) << "its own create's marker is no crash";
  EXPECT_FALSE(held_open(path)) << "the marker is a plain file here";
  expect_ok(l.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
  const json made = l.call("backup_workspace_now");
  const std::string backup = answer_ok(made).get<std::string>();
  EXPECT_TRUE(fs::exists(backup));
  const auto before = files_ending(home, "");
  const json refused = l.call("restore_backup", {{"path", backup}});
  EXPECT_EQ(answer_message(refused), "The folder " + home.string() + " does not support file locks.");
  EXPECT_EQ(files_ending(home, ""), before);
  {
    PausePoint held(pause_a, "backup-copying");
    (void)l.send("backup_workspace_now");
    ASSERT_TRUE(held.reached());
    l.kill9();
    held.killed();
  }
  EXPECT_EQ(files_ending(home / "Backups" / "Lockless", ".partial").size(), 1u);
  ASSERT_TRUE(l.start(dir.path / "home-l", std::nullopt, lockless));
  expect_ok(l.call("app_info"));  // answered once the start is done

  const fs::path older = home / "Older.cvzdb";
  build_file_at_version(older, 9);
  const json migrated = answer_ok(l.call("open_workspace", {{"path", older.string()}}));
  EXPECT_TRUE(migrated["preMigrationBackup"].is_string()) << migrated.dump();
  EXPECT_EQ(l.finish(), 0);
  EXPECT_EQ(files_ending(home / "Backups" / "Older", "-pre-migration-v9.cvzdb").size(), 1u);
  for (const fs::path& folder : {home / "Backups" / "Lockless", home / "Backups" / "Older"})
    EXPECT_TRUE(files_ending(folder, ".partial").empty()) << folder;
  EXPECT_EQ(scalar(older, "PRAGMA user_version"), kSchemaVersion);
}

// Three programs opening one older file at the same moment: the one that
// takes the migration's write lock first migrates it and copies it aside;
// the others, which read the old version before it did, wait for the lock
// and open the migrated file. One migration, one copy, one record of it.
TEST_F(SharedWorkspace, ProgramsOpeningAnOlderFileAtOnceMigrateItOnce) {
  const fs::path older = dir.path / "Older.cvzdb";
  build_file_at_version(older, 15);
  const json args = {{"path", older.string()}};
  const fs::path pause_c = dir.path / "pause-c";
  StdioProgram c;
  ASSERT_TRUE(c.start(dir.path / "home-c", std::nullopt, {{"CORVANE_PAUSE_DIR", pause_c.string()}}));

  PausePoint migrating(pause_a, "migration-locked");
  const int opened_a = a.send("open_workspace", args);
  ASSERT_TRUE(migrating.reached());
  std::vector<int> waiting;
  for (auto [p, pause] : {std::pair{&b, pause_b}, std::pair{&c, pause_c}}) {
    // Past its own read of the version, which still finds the old schema.
    PausePoint locking(pause, "migration-lock");
    waiting.push_back(p->send("open_workspace", args));
    ASSERT_TRUE(locking.reached());
  }
  migrating.release();

  const json first = answer_ok(a.answer(opened_a));
  EXPECT_TRUE(first["preMigrationBackup"].is_string()) << first.dump();
  for (auto [p, id] : {std::pair{&b, waiting[0]}, std::pair{&c, waiting[1]}}) {
    const json then = answer_ok(p->answer(id));
    EXPECT_EQ(then["schemaVersion"], kSchemaVersion) << then.dump();
    EXPECT_TRUE(then["preMigrationBackup"].is_null()) << then.dump();
  }
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
  EXPECT_EQ(c.finish(), 0);
  EXPECT_EQ(files_ending(dir.path / "Backups" / "Older", "-pre-migration-v15.cvzdb").size(), 1u);
  EXPECT_EQ(scalar(older, "SELECT count(*) FROM backups WHERE kind = 'pre-migration'"), 1);
  EXPECT_EQ(scalar(older, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(text_of(older, "PRAGMA quick_check"), "ok");
}

// A file another program removes while it is being opened is said to be
// gone, and the open leaves no log or index beside its name.
TEST_F(SharedWorkspace, AnOpenWhoseFileIsRemovedMeanwhileSaysItIsGoneAndLeavesNothing) {
  const fs::path gone = dir.path / "Gone.cvzdb";
  build_file_at_version(gone, static_cast<int>(kSchemaVersion));
  PausePoint held(pause_a, "open-schema");
  const int opened = a.send("open_workspace", {{"path", gone.string()}});
  ASSERT_TRUE(held.reached());
  ASSERT_TRUE(fs::remove(gone));
  held.release();
  const json answer = a.answer(opened);
  EXPECT_EQ(answer_message(answer), gone.string() + " does not exist.") << answer.dump();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    EXPECT_FALSE(fs::exists(gone.string() + suffix)) << suffix;
}

}  // namespace
}  // namespace corvane::testing
