// Two programs on one workspace, each a child process on the stdio driver, as
// two users of a team run them: a restore in one while the other writes,
// before, during and after it, the other's signed-out file writers raced
// against restores, and the writers of a third program that has not opened
// the workspace aimed at its files. Whatever the
// other program had acknowledged since the restore must be in the file that
// is opened next, and that file must be whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace.h"
#include "support/raw_files.h"
#include "support/stdio_program.h"
#include "support/workspace_fixture.h"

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

std::string message(const json& answer) {
  if (answer.contains("error")) return answer["error"].value("message", "");
  if (answer.contains("rejected")) return answer["rejected"].get<std::string>();
  return {};
}

class SharedWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a.start(dir.path / "home-a", std::nullopt));
    ASSERT_TRUE(b.start(dir.path / "home-b", std::nullopt));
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
  StdioProgram a, b;
};

// B's first call after A's restore is refused with the restore's words; from
// then on each node B saves and reads back is in the file after both close.
TEST_F(SharedWorkspace, WritesAfterAnotherProgramsRestoreLandInTheRestoredFile) {
  const std::string chosen = backup_now();
  expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Before"}}));
  expect_ok(a.call("restore_backup", {{"path", chosen}}));

  const json refused = b.call("add_eps_node", {{"parentId", nullptr}, {"name", "Refused"}});
  EXPECT_EQ(message(refused), kRestored);
  EXPECT_EQ(refused.value("error", json::object()).value("kind", ""), "notLoggedIn");
  EXPECT_EQ(message(b.call("get_eps_tree")), "Please log in.");
  sign_in(b);
  for (int i = 0; i < 5; ++i) expect_ok(b.call("add_eps_node", {{"parentId", nullptr}, {"name", "After"}}));
  const json listed = b.call("get_eps_tree");
  EXPECT_EQ(listed.dump().find("Before"), std::string::npos) << "B still reads the replaced state";
  EXPECT_EQ(message(a.call("get_eps_tree")), "Please log in.");  // the restoring program signed out too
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
      EXPECT_TRUE(message(answer) == kRestored || message(answer) == "Please log in.") << answer.dump();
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
      for (const fs::path& p : names) EXPECT_EQ(message(b.call(w, {{"path", p.string()}})), kRefusal) << p;
      const fs::path out = dir.path / (w + std::to_string(round) + (w == "export_diagnostics" ? ".zip" : ".xlsx"));
      const json written = b.call(w, {{"path", out.string()}});
      EXPECT_TRUE(written.contains("ok") || message(written) == kRestored) << written.dump();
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
        EXPECT_EQ(message(refused), kRefusal);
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

}  // namespace
}  // namespace corvane::testing
