// Several programs on one workspace, each a child process on the stdio
// driver, meeting over one workspace-like file: one opens it while another
// removes it (a closing backup's retention pass, the clean-up at a start),
// two open it together after a crash, two restore at once, and a folder
// whose locks fail. Whatever a program was told it wrote must be in the file
// afterwards, and a removed file is never opened or made again. Each race is
// held at named points (PausePoint) in the order the case names, never timed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/migrations.h"
#include "support/raw_files.h"
#include "support/stdio_program.h"
#include "support/workspace_fixture.h"

// A namespace of its own: a unity build compiles this file with the other
// multi-program tests, whose helpers have the same names.
namespace corvane::testing::held_files {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPass = "correct horse battery";

void expect_ok(const json& answer) { EXPECT_TRUE(answer.contains("ok")) << answer.dump(); }

void sign_in(StdioProgram& p) { expect_ok(p.call("login", {{"username", "admin"}, {"password", kPass}})); }

int64_t nodes_named(const fs::path& file, const std::string& name) {
  return scalar(file, "SELECT count(*) FROM eps_nodes WHERE name = '" + name + "'");
}

// Adds `n` nodes named `name` and answers how many it was told are saved.
int add_nodes(StdioProgram& p, const std::string& name, int n) {
  int saved = 0;
  for (int i = 0; i < n; ++i) saved += p.call("add_eps_node", {{"parentId", nullptr}, {"name", name}}).contains("ok");
  return saved;
}

// The names of a folder's entries, sorted.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Whether `file` or any of its companions is there.
bool any_of_its_files(const fs::path& file) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".open"})
    if (path_exists(file.string() + suffix)) return true;
  return false;
}

// A (its pause points under pause_a) created the workspace with an
// administrator, made a manual backup and closed.
class HeldFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    StdioProgram a;
    ASSERT_TRUE(a.start(home("a"), std::nullopt));
    expect_ok(
        a.call("create_workspace", {{"path", ws.string()}, {"name", "Shared"}, {"country", ""}, {"currency", "SAR"}}));
    expect_ok(a.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
    backup = answer_ok(a.call("backup_workspace_now")).get<std::string>();
    ASSERT_EQ(a.finish(), 0);
  }
  fs::path home(const std::string& who) { return dir.path / ("home-" + who); }
  fs::path pauses(const std::string& who) { return dir.path / ("pause-" + who); }
  // A program whose pause points are held under pauses(who). Its home is
  // `who`'s, whose last workspace its start opens, or with `fresh` one of its
  // own, where the start opens nothing.
  bool start(StdioProgram& p, const std::string& who, std::map<std::string, std::string> env = {}, bool fresh = false) {
    env["CORVANE_PAUSE_DIR"] = pauses(who).string();
    return p.start(fresh ? home(who + std::to_string(++homes)) : home(who), std::nullopt, env);
  }
  void open_and_sign_in(StdioProgram& p, const fs::path& file = {}) {
    expect_ok(p.call("open_workspace", {{"path", (file.empty() ? ws : file).string()}}));
    sign_in(p);
  }

  TempDir dir;
  fs::path ws = dir.path / "Shared.cvzdb";
  fs::path folder = dir.path / "Backups" / "Shared";
  std::string backup;
  int homes = 0;
};

// C opens an old backup, of this schema or an older one that it migrates,
// while A's closing backup runs the retention pass that would remove it.
// Held before the pass, or holding it while the pass runs, C keeps the
// file and every write it was told of; held by the pass first, C waits and
// is told the file is gone, and nothing is made under its name. Each round
// the pass removes another old backup nobody holds.
TEST_F(HeldFiles, AnOpenRacedAgainstRetentionKeepsItsFileOrFindsItGone) {
  enum class Order { OpenBefore, OpenHeldDuringPass, PassHoldsFirst };
  const struct {
    const char* what;
    Order order;
  } orders[] = {
      {"opened before the pass", Order::OpenBefore},
      {"held at the open while the pass runs", Order::OpenHeldDuringPass},
      {"the pass holds it while the open comes", Order::PassHoldsFirst},
  };
  StdioProgram a, c;
  ASSERT_TRUE(start(a, "a"));
  ASSERT_TRUE(start(c, "c"));
  int round = 0, written_by_a = 0;
  for (const bool older : {false, true}) {
    for (const auto& o : orders) {
      SCOPED_TRACE(std::string(older ? "older schema, " : "this schema, ") + o.what);
      ++round;
      // The day of 2020-01-01 keeps its newest file; the two before it go.
      for (const std::string& name : entries(folder))
        if (fs::is_regular_file(folder / name) && folder / name != backup) fs::remove(folder / name);
      const fs::path target = folder / "2020-01-01_080000-close.cvzdb";
      fs::copy_file(backup, folder / "2020-01-01_090000-close.cvzdb");
      fs::copy_file(backup, folder / "2020-01-01_070000-close.cvzdb");
      if (older)
        build_file_at_version(target, 9);
      else
        fs::copy_file(backup, target);
      const auto c_signs_in = [&] {
        if (older) {
          expect_ok(c.call("setup_first_admin", {{"name", "Admin"}, {"username", "admin"}, {"password", kPass}}));
        } else {
          sign_in(c);
        }
      };
      const std::string mine = "C" + std::to_string(round);
      int written_by_c = 0;

      open_and_sign_in(a);
      written_by_a += add_nodes(a, "A", 1);
      if (o.order == Order::OpenBefore) {
        expect_ok(c.call("open_workspace", {{"path", target.string()}}));
        c_signs_in();
        written_by_c += add_nodes(c, mine, 3);
        expect_ok(a.call("close_workspace"));
      } else if (o.order == Order::OpenHeldDuringPass) {
        PausePoint held(pauses("c"), "open-held");
        const int open = c.send("open_workspace", {{"path", target.string()}});
        ASSERT_TRUE(held.reached());
        expect_ok(a.call("close_workspace"));
        held.release();
        const json opened = answer_ok(c.answer(open));
        EXPECT_EQ(opened.value("preMigrationBackup", json()).is_string(), older);
        c_signs_in();
      } else {
        PausePoint removing(pauses("a"), "held-alone");
        const int close = a.send("close_workspace");
        ASSERT_TRUE(removing.reached());
        PausePoint opening(pauses("c"), "open-hold");
        const int open = c.send("open_workspace", {{"path", target.string()}});
        ASSERT_TRUE(opening.reached());
        opening.release();  // on to the marker, which the pass holds
        removing.release();
        expect_ok(a.answer(close));
        const json gone = c.answer(open);
        EXPECT_EQ(answer_kind(gone), "notFound") << gone.dump();
        EXPECT_EQ(answer_message(gone), target.string() + " does not exist.");
        EXPECT_FALSE(any_of_its_files(target)) << "nothing made under the removed name";
        EXPECT_TRUE(answer_ok(c.call("workspace_status"))["open"].is_null());
      }
      if (o.order != Order::PassHoldsFirst) {
        written_by_c += add_nodes(c, mine, 3);
        expect_ok(c.call("close_workspace"));
        EXPECT_EQ(nodes_named(target, mine), written_by_c);
        EXPECT_EQ(written_by_c, o.order == Order::OpenBefore ? 6 : 3);
        EXPECT_EQ(scalar(target, "PRAGMA user_version"), kSchemaVersion);
      }
      EXPECT_FALSE(fs::exists(folder / "2020-01-01_070000-close.cvzdb")) << "the pass ran";
      EXPECT_TRUE(fs::exists(folder / "2020-01-01_090000-close.cvzdb"));
    }
  }
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(c.finish(), 0);
  EXPECT_EQ(nodes_named(ws, "A"), written_by_a);
}

// A and B were killed with the workspace open. C and D open it together:
// the first to hold the marker is told of the unclean shut-down and checks
// the file; the other opens it as another program's open, whether C is
// still telling whether it is alone (D waits for that), holds the marker,
// or is checking the file.
TEST_F(HeldFiles, OfTwoProgramsOpeningAfterACrashOnlyTheFirstChecksTheFile) {
  const struct {
    const char* what;
    const char* point;  // where C is held while D opens
  } cases[] = {
      {"C tells whether it is alone", "open-deciding"},
      {"C holds the marker", "open-held"},
      {"C is checking the file", "integrity-check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      StdioProgram a, b;
      ASSERT_TRUE(start(a, "a"));
      ASSERT_TRUE(start(b, "b"));
      open_and_sign_in(a);
      open_and_sign_in(b);
      add_nodes(a, "Before", 1);
      a.kill9();
      b.kill9();
    }
    StdioProgram first, second;
    ASSERT_TRUE(start(first, "c", {}, true));
    ASSERT_TRUE(start(second, "d", {}, true));
    PausePoint held(pauses("c"), c.point);
    const int open = first.send("open_workspace", {{"path", ws.string()}});
    ASSERT_TRUE(held.reached());
    json clean;
    if (std::string(c.point) == "open-deciding") {
      PausePoint taking(pauses("d"), "open-hold");
      const int other = second.send("open_workspace", {{"path", ws.string()}});
      ASSERT_TRUE(taking.reached());
      taking.release();  // on to the marker, where C decides alone
      held.release();
      clean = answer_ok(second.answer(other));
    } else {
      clean = answer_ok(second.call("open_workspace", {{"path", ws.string()}}));
      held.release();
    }
    EXPECT_EQ(clean["recoveredFromUncleanShutdown"], false) << clean.dump();
    const json checked = answer_ok(first.answer(open));
    EXPECT_EQ(checked["recoveredFromUncleanShutdown"], true) << checked.dump();
    sign_in(second);
    EXPECT_EQ(add_nodes(second, "After", 1), 1);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
  }
  EXPECT_EQ(nodes_named(ws, "After"), 3);
  EXPECT_EQ(nodes_named(ws, "Before"), 3);
}

// Copies a killed restore left beside the workspace, which C has opened
// through a link as its workspace: D's start leaves them and C's writes. A
// copy nobody holds goes, and an open that D's clean-up holds off finds it
// gone and makes nothing.
TEST_F(HeldFiles, TheCleanUpAtAStartLeavesAFileAProgramHasOpenAndRemovesTheRest) {
  const struct {
    const char* suffix;
    bool open;  // C has it open; else C's open comes while D removes it
  } cases[] = {{".replaced", true}, {".restoring", true}, {".replaced", false}, {".restoring", false}};
  int round = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.suffix) + (k.open ? ", open" : ", opened while it goes"));
    const fs::path left = ws.string() + k.suffix;
    const fs::path link = dir.path / ("Left" + std::to_string(++round) + ".cvzdb");
    fs::copy_file(backup, left);
    fs::create_symlink(left, link);
    StdioProgram c, d;
    ASSERT_TRUE(start(c, "c", {}, true));
    if (k.open) {
      open_and_sign_in(c, link);
      EXPECT_EQ(add_nodes(c, "Kept", 2), 2);
      ASSERT_TRUE(start(d, "a"));     // A's home: the workspace is its last
      expect_ok(d.call("app_info"));  // answered once the start is done
      EXPECT_TRUE(fs::exists(left));
      EXPECT_EQ(add_nodes(c, "Kept", 1), 1);
      expect_ok(c.call("close_workspace"));
      EXPECT_EQ(nodes_named(left, "Kept"), 3);
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(left.string() + suffix);
    } else {
      PausePoint removing(pauses("a"), "held-alone");
      ASSERT_TRUE(start(d, "a"));
      ASSERT_TRUE(removing.reached());
      PausePoint opening(pauses("c"), "open-hold");
      const int open = c.send("open_workspace", {{"path", link.string()}});
      ASSERT_TRUE(opening.reached());
      opening.release();
      removing.release();
      EXPECT_EQ(answer_message(c.answer(open)), link.string() + " does not exist.");
      expect_ok(d.call("app_info"));
      EXPECT_FALSE(any_of_its_files(left));
    }
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(d.finish(), 0);
    fs::remove(link);
  }
}

// The file is taken away, or another put in its place, after C looked for
// it and before C holds it: gone, C says so and makes nothing; replaced, C
// opens the file that is there.
TEST_F(HeldFiles, AFileRemovedOrReplacedBeforeTheOpenHoldsItIsLookedForAgain) {
  const fs::path path = dir.path / "Copy.cvzdb";
  StdioProgram c;
  ASSERT_TRUE(start(c, "c"));
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    fs::copy_file(backup, path);
    PausePoint opening(pauses("c"), "open-hold");
    const int open = c.send("open_workspace", {{"path", path.string()}});
    ASSERT_TRUE(opening.reached());
    fs::remove(path);
    if (replaced) fs::copy_file(backup, path);
    opening.release();
    const json answer = c.answer(open);
    if (!replaced) {
      EXPECT_EQ(answer_message(answer), path.string() + " does not exist.");
      EXPECT_FALSE(any_of_its_files(path));
      continue;
    }
    expect_ok(answer);
    sign_in(c);
    EXPECT_EQ(add_nodes(c, "InTheNewFile", 1), 1);
  }
  EXPECT_EQ(c.finish(), 0);
  EXPECT_EQ(nodes_named(path, "InTheNewFile"), 1);
}

// Two programs restore at once. B has made the restore's copy but not yet
// locked it when A's restore begins: A's clean-up holds it and B is told a
// restore runs, or A's restore finishes first and B, finding its copy gone,
// makes another, and is told at its write that the workspace it asked
// about was restored. One restore runs, never none, and neither writes the
// other's copy.
TEST_F(HeldFiles, OfTwoRestoresAtOnceOneRunsAndNeitherUsesTheOthersCopy) {
  const std::string running = "A backup is being restored. Try again when it has finished.";
  const struct {
    const char* what;
    bool a_held;  // A is held while its clean-up holds B's copy
  } cases[] = {{"A's clean-up holds B's new copy", true}, {"A restores while B waits to lock", false}};
  StdioProgram a, b;
  ASSERT_TRUE(start(a, "a"));
  ASSERT_TRUE(start(b, "b"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_and_sign_in(a);
    open_and_sign_in(b);
    EXPECT_EQ(add_nodes(a, "Replaced", 1), 1);
    PausePoint made(pauses("b"), "restore-guard-made");
    const int by_b = b.send("restore_backup", {{"path", backup}});
    ASSERT_TRUE(made.reached());
    json answer_b;
    if (c.a_held) {
      PausePoint removing(pauses("a"), "held-alone");
      const int by_a = a.send("restore_backup", {{"path", backup}});
      ASSERT_TRUE(removing.reached());
      made.release();
      answer_b = b.answer(by_b);
      EXPECT_EQ(answer_message(answer_b), running) << answer_b.dump();
      removing.release();
      expect_ok(a.answer(by_a));
    } else {
      expect_ok(a.call("restore_backup", {{"path", backup}}));
      made.release();
      // Its own copy at last, and the workspace it asked about replaced.
      EXPECT_EQ(answer_message(b.answer(by_b)), "The workspace was restored from a backup. Please sign in again.");
    }
    EXPECT_FALSE(path_exists(ws.string() + ".restoring"));
    EXPECT_EQ(nodes_named(ws, "Replaced"), 0) << "restored";
    EXPECT_EQ(text_of(ws, "PRAGMA quick_check"), "ok");
  }
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}

// A share on which nothing can be locked, not even the database (every
// lock of the program's own and SQLite's fails there): a create, an open and
// the open of an older file, which would migrate it, are refused in words
// that name the folder and leave the folder as it was. Where only the
// backups folder is such a share, a backup and a restore go on: the copy
// being written is this program's alone and needs no lock.
TEST_F(HeldFiles, WhereLocksFailCreateOpenAndMigrationNameTheFolderAndBackupsGoOn) {
  const fs::path share = fs::canonical(dir.path) / "Share";
  fs::create_directories(share);
  fs::copy_file(backup, share / "Copy.cvzdb");
  build_file_at_version(share / "Older.cvzdb", 9);
  const std::vector<std::string> before = entries(share);
  const std::string words = "The folder " + share.string() + " does not support file locks.";
  StdioProgram l;
  ASSERT_TRUE(start(l, "l",
                    {{"LD_PRELOAD", CORVANE_NO_LOCKS_SHIM},
                     {"CORVANE_NO_LOCKS_IN", share.string()},
                     {"CORVANE_NO_RECORD_LOCKS", "1"}}));
  const json created =
      l.call("create_workspace",
             {{"path", (share / "New.cvzdb").string()}, {"name", "N"}, {"country", ""}, {"currency", "SAR"}});
  EXPECT_EQ(answer_message(created), words) << created.dump();
  for (const char* name : {"Copy.cvzdb", "Older.cvzdb"}) {
    SCOPED_TRACE(name);
    const json opened = l.call("open_workspace", {{"path", (share / name).string()}});
    EXPECT_EQ(answer_message(opened), words) << opened.dump();
  }
  EXPECT_EQ(entries(share), before);
  EXPECT_EQ(scalar(share / "Older.cvzdb", "PRAGMA user_version"), 9) << "not migrated";
  EXPECT_EQ(l.finish(), 0);

  const fs::path backups = fs::canonical(dir.path) / "Backups";
  StdioProgram m;
  ASSERT_TRUE(start(m, "m",
                    {{"LD_PRELOAD", CORVANE_NO_LOCKS_SHIM},
                     {"CORVANE_NO_LOCKS_IN", backups.string()},
                     {"CORVANE_NO_RECORD_LOCKS", "1"}}));
  open_and_sign_in(m);
  const json made = answer_ok(m.call("backup_workspace_now"));
  const std::string manual = made.is_string() ? made.get<std::string>() : std::string();
  ASSERT_TRUE(fs::exists(manual)) << made.dump();
  EXPECT_EQ(add_nodes(m, "AfterTheBackup", 1), 1);
  expect_ok(m.call("restore_backup", {{"path", manual}}));
  sign_in(m);
  EXPECT_EQ(add_nodes(m, "AfterTheRestore", 1), 1);
  // An older file beside the workspace: its copy before the migration goes
  // into such a backups folder too.
  const fs::path older = dir.path / "Older.cvzdb";
  build_file_at_version(older, 9);
  const json migrated = answer_ok(m.call("open_workspace", {{"path", older.string()}}));
  EXPECT_TRUE(migrated["preMigrationBackup"].is_string()) << migrated.dump();
  EXPECT_EQ(m.finish(), 0);
  EXPECT_EQ(scalar(older, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(nodes_named(ws, "AfterTheBackup"), 0) << "restored";
  EXPECT_EQ(nodes_named(ws, "AfterTheRestore"), 1);
  for (const std::string& name : entries(folder)) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

}  // namespace
}  // namespace corvane::testing::held_files
