// The automatic backups: when the periodic and the closing run copy the
// workspace, what they leave of earlier automatic files, and that a failed
// copy moves nothing so the next tick tries again.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/auto_backup.h"
#include "app/backup_files.h"
#include "support/auth_fixture.h"
#include "support/raw_files.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

class AutoBackupTest : public AuthFixture {
 protected:
  AutoBackupState& mark() { return state.workspace->auto_backup; }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& b : list_workspace_backups(workspace_path)) out.push_back(b.file);
    return out;
  }
};

TEST_F(AutoBackupTest, RunsOnlyAfterAChangeAndPeriodicallyOnlyWhenDue) {
  const struct {
    const char* name;
    bool on_close;
    bool changed;
    int elapsed_s;
    const char* kind;  // nullptr: no backup
  } cases[] = {
      {"periodic, unchanged", false, false, 4000, nullptr},
      {"periodic, changed, not yet due", false, true, 1799, nullptr},
      {"periodic, changed, due", false, true, 1800, "auto"},
      {"periodic, clock behind the mark", false, true, -1, nullptr},
      {"closing, changed a moment ago", true, true, 0, "close"},
      {"closing, unchanged", true, false, 0, nullptr},
  };
  int projects = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : files()) fs::remove(backup_folder(workspace_path) / f);
    if (c.changed) add_project("P-" + std::to_string(++projects));
    const auto taken_at = mark().last_backup_at;
    const auto now = taken_at + seconds(c.elapsed_s);
    run_auto_backup(state, c.on_close, now);
    const auto made = files();
    if (!c.kind) {
      EXPECT_TRUE(made.empty());
      EXPECT_EQ(mark().last_backup_at, taken_at);
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].ends_with(std::string("-") + c.kind + ".cvzdb")) << made[0];
    EXPECT_EQ(mark().last_backup_at, now);
    // The mark moved: the same state is not copied twice.
    run_auto_backup(state, c.on_close, now + seconds(4000));
    EXPECT_EQ(files().size(), 1u);
  }
}

TEST_F(AutoBackupTest, AFailedCopyKeepsTheMarkForTheNextTick) {
  add_project("P-1");
  const auto taken_at = mark().last_backup_at;
  const auto fingerprint = mark().last_fingerprint;
  fs::create_directories(backup_folder(workspace_path).parent_path());
  std::ofstream(backup_folder(workspace_path)) << "in the way";
  run_auto_backup(state, false, taken_at + seconds(1800));
  EXPECT_EQ(mark().last_backup_at, taken_at);
  EXPECT_EQ(mark().last_fingerprint, fingerprint);

  fs::remove(backup_folder(workspace_path));
  run_auto_backup(state, false, taken_at + seconds(1860));
  EXPECT_EQ(files().size(), 1u);
}

// Another program's restore, as this program finds it in the file: a new stamp.
fs::path g_restored_file;
void stamp_as_restored(int32_t stamp) { exec_raw(g_restored_file, "PRAGMA application_id = " + std::to_string(stamp)); }

// A run that finds the workspace restored by another program since this one
// last looked copies nothing and takes its mark from the restored state; one
// overtaken by such a restore while it copies keeps neither its copy nor a
// row in the restored state.
TEST_F(AutoBackupTest, ARunOvertakenByAnotherProgramsRestoreKeepsNothing) {
  g_restored_file = workspace_path;
  add_project("P-1");
  stamp_as_restored(11);
  run_auto_backup(state, /*on_close=*/true, Clock::now());
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(state.workspace->restore_stamp.load(), 11);
  {
    auto conn = db();
    EXPECT_EQ(mark().last_fingerprint, read_change_fingerprint(conn.get()));
  }

  add_project("P-2");
  crash_point_hook = [](const char* step) {
    if (std::string_view(step) == "backup-copied") stamp_as_restored(12);
  };
  run_auto_backup(state, /*on_close=*/true, Clock::now());
  crash_point_hook = nullptr;
  EXPECT_TRUE(fs::is_empty(backup_folder(workspace_path)));
  EXPECT_EQ(count("SELECT count(*) FROM backups"), 0);
}

TEST_F(AutoBackupTest, ClosingTheWorkspaceBacksUpOnlyWhatChanged) {
  close_workspace_db(state);
  EXPECT_TRUE(files().empty());  // opened and closed unchanged

  ASSERT_TRUE(open_workspace_db(state, workspace_path, std::nullopt).ok());
  add_project("P-1");
  close_workspace_db(state);
  const auto made = files();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].ends_with("-close.cvzdb"));
  ASSERT_TRUE(open_workspace_db(state, workspace_path, std::nullopt).ok());
}

// Files named in the test for every day of the first quarter; the pass after
// the backup on 31 March thins them as the retention rule says.
TEST_F(AutoBackupTest, RetentionAfterARunThinsTheAutomaticFiles) {
  const fs::path folder = backup_folder(workspace_path);
  fs::create_directories(folder);
  auto put = [&](const std::string& name) { std::ofstream(folder / name) << "x"; };
  for (Date d{2025, 1, 1}; d <= Date{2025, 3, 30}; d = d.add_days(1)) {
    const std::string day = d.to_string();
    put(day + (d.weekday() == 4 ? "_1200-close.cvzdb" : "_120000-auto.cvzdb"));
    put(day + "_080000-auto-2.cvzdb");  // an earlier one the same day
  }
  const char* untouched[] = {"2025-01-03_090000-manual.cvzdb", "2025-01-04_090000-before-restore.cvzdb",
                             "2025-01-05_090000-pre-migration-v3.cvzdb", "2025-01-06_090000-other.cvzdb", "notes.txt"};
  for (const char* name : untouched) put(name);

  set_test_clock(make_utc_time(2025, 3, 31, 12, 0, 0));
  add_project("P-1");
  run_auto_backup(state, false, mark().last_backup_at + seconds(1800));

  std::set<std::string> days;
  std::set<std::string> others;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    auto info = parse_backup_file_name(e.path(), 0);
    if (info && (info->kind == "auto" || info->kind == "close")) {
      EXPECT_TRUE(days.insert(info->created.substr(0, 10)).second) << "two kept on one day: " << name;
      EXPECT_NE(info->created.substr(11), "08:00:00") << "the newest of its day is kept: " << name;
    } else
      others.insert(name);
  }
  std::set<std::string> expected;
  for (int day = 18; day <= 31; ++day) expected.insert(Date{2025, 3, day}.to_string());
  for (const char* sunday :
       {"2025-03-16", "2025-03-09", "2025-03-02", "2025-02-23", "2025-02-16", "2025-02-09", "2025-02-02", "2025-01-26"})
    expected.insert(sunday);
  EXPECT_EQ(days, expected);
  EXPECT_EQ(others, std::set<std::string>(std::begin(untouched), std::end(untouched)));
}

}  // namespace
}  // namespace corvane::testing
