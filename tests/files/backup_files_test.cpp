// Backup files: where they go, how their names read back, the listing, the
// copy with its `backups` row, and which automatic files a retention pass
// removes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <tuple>

#include "app/backup_files.h"
#include "domain/files/retention.h"
#include "support/auth_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Only the last extension comes off, so Site.v2.cvzdb keeps Site.v2. A leading dot starts no
// extension, so .hidden stays whole. A path with no file name falls back to Workspace, and a
// relative workspace gives a relative folder.
TEST(BackupFolder, SitsBesideTheWorkspaceUnderItsStem) {
  const struct {
    const char* workspace;
    const char* folder;
  } cases[] = {
      {"/data/Site.cvzdb", "/data/Backups/Site"},
      {"/data/Site.v2.cvzdb", "/data/Backups/Site.v2"},
      {"Site.cvzdb", "Backups/Site"},
      {"/data/.hidden", "/data/Backups/.hidden"},
      {"/data/", "/data/Backups/Workspace"},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_folder(c.workspace), fs::path(c.folder)) << c.workspace;
}

// The time may leave out its seconds, so 1715 reads as 17:15:00, but five digits are refused, as
// are month 13 and hour 25. A missing kind reads as auto. A trailing number is dropped from the
// kind, while the v3 of a migration stays because it is not a bare number.
TEST(BackupFileName, ReadsTimeKindAndSize) {
  const struct {
    const char* name;
    uint64_t bytes;
    // An empty created marks a name that must be refused. Each row sets both fields or neither,
    // which lets the loop read kind after checking created alone.
    std::optional<std::string> created, kind;
    // Whole kilobytes, rounded down: 2048 bytes give 2 and 1023 give 0.
    int64_t kb;
  } cases[] = {
      {"2025-03-14_093005-auto.cvzdb", 2048, "2025-03-14 09:30:05", "auto", 2},
      {"2024-11-02_1715-auto.cvzdb", 1023, "2024-11-02 17:15:00", "auto", 0},
      {"2024-11-02_171500.cvzdb", 0, "2024-11-02 17:15:00", "auto", 0},
      {"2024-11-02_171500-close.cvzdb", 0, "2024-11-02 17:15:00", "close", 0},
      {"2024-11-02_171500-before-restore.cvzdb", 0, "2024-11-02 17:15:00", "before-restore", 0},
      {"2024-11-02_171500-pre-migration-v3.cvzdb", 0, "2024-11-02 17:15:00", "pre-migration-v3", 0},
      // A second file of one kind in one second is no kind of its own.
      {"2024-11-02_171500-auto-2.cvzdb", 0, "2024-11-02 17:15:00", "auto", 0},
      {"2024-11-02_171500-manual-13.cvzdb", 0, "2024-11-02 17:15:00", "manual", 0},
      {"2024-11-02_171500-auto.CVZDB", 0, std::nullopt, std::nullopt, 0},
      {"2024-11-02-171500-auto.cvzdb", 0, std::nullopt, std::nullopt, 0},
      {"2024-13-02_171500-auto.cvzdb", 0, std::nullopt, std::nullopt, 0},
      {"2024-11-02_2515-auto.cvzdb", 0, std::nullopt, std::nullopt, 0},
      {"2024-11-02_17150-auto.cvzdb", 0, std::nullopt, std::nullopt, 0},
      {"2024-11-02_171500-auto.cvzdb.partial", 0, std::nullopt, std::nullopt, 0},
      {"notes.txt", 0, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = parse_backup_file_name(fs::path("/b") / c.name, c.bytes);
    // ASSERT rather than EXPECT, because the lines below read through both optionals. A mismatch
    // ends the whole test, not just this case.
    ASSERT_EQ(info.has_value(), c.created.has_value());
    if (!info) continue;
    EXPECT_EQ(info->path, std::string("/b/") + c.name);
    EXPECT_EQ(info->file, c.name);
    EXPECT_EQ(info->created, *c.created);
    EXPECT_EQ(info->kind, *c.kind);
    EXPECT_EQ(info->size_kb, c.kb);
  }
}

// One automatic backup at noon on every day from 1 January to 31 March 2025,
// with the files that never take part mixed in.
std::vector<BackupInfo> first_quarter() {
  std::vector<BackupInfo> out;
  for (Date d = Date{2025, 3, 31}; d >= Date{2025, 1, 1}; d = d.add_days(-1)) {
    const std::string day = d.to_string();
    // On one weekday the kind is close, yet the path still ends in -auto. The expected names can
    // then be built from dates alone, while close files are held to the same retention as auto
    // ones.
    out.push_back({day + "-auto", "", day + " 12:00:00", d.weekday() == 2 ? "close" : "auto", 0});
    if (d.day == 10) out.push_back({day + "-manual", "", day + " 13:00:00", "manual", 0});
  }
  // This and the next entry are older than every automatic file that survives, so only their kind
  // can keep them.
  out.push_back({"old-pre", "", "2025-01-01 08:00:00", "pre-migration-v3", 0});
  out.push_back({"old-restore", "", "2025-01-02 08:00:00", "before-restore", 0});
  // Shares its day with the noon backup of 31 March and is the earlier of the two, so it must go
  // even though it falls within the fourteen days.
  out.push_back({"earlier-same-day", "", "2025-03-31 06:00:00", "auto", 0});
  return out;
}

TEST(BackupRetention, KeepsFourteenDaysThenEightWeeks) {
  const auto listed = first_quarter();
  std::set<std::string> removed;
  // The pass returns indexes into the list it was given, not paths. The sets compare by path, so
  // every path in the fixture has to be unique.
  for (size_t i : backups_past_retention(listed)) removed.insert(listed[i].path);
  std::set<std::string> kept;
  for (const auto& b : listed)
    if (!removed.count(b.path)) kept.insert(b.path);

  std::set<std::string> expected;
  // 18 to 31 March is fourteen days, counting the newest backup's own day.
  for (int day = 18; day <= 31; ++day) expected.insert(Date{2025, 3, day}.to_string() + "-auto");
  // Each older week keeps its last day, Sunday, for eight weeks back from 16 March to 26 January.
  // Monday 17 March goes: it is past the fourteen days, and its week ends on the 23rd, a day
  // already kept.
  for (const char* sunday :
       {"2025-03-16", "2025-03-09", "2025-03-02", "2025-02-23", "2025-02-16", "2025-02-09", "2025-02-02", "2025-01-26"})
    expected.insert(std::string(sunday) + "-auto");
  for (const char* other : {"2025-01-10-manual", "2025-02-10-manual", "2025-03-10-manual", "old-pre", "old-restore"})
    expected.insert(other);
  EXPECT_EQ(kept, expected);
}

class BackupFilesTest : public AuthFixture {
 protected:
  fs::path folder() { return backup_folder(workspace_path); }
  void put_file(const std::string& name, size_t bytes) {
    fs::create_directories(folder());
    // The stream is a temporary, so the file is closed and at its full size before the next
    // statement. The bytes are no database; a listing needs just the name and the size.
    std::ofstream(folder() / name, std::ios::binary) << std::string(bytes, 'x');
  }
};

TEST_F(BackupFilesTest, ListsNewestFirstAndPassesOtherFilesOver) {
  sign_in_as(add_admin());
  auto none = call("list_backups");
  ASSERT_TRUE(is_ok(none)) << message_of(none);
  EXPECT_EQ(none.value, Json::array());  // no folder yet

  // Files are made out of date order, so the expected order has to come from sorting. Sizes round
  // down: 3000 bytes list as 2.
  put_file("2024-11-02_1715-auto.cvzdb", 2048);
  put_file("2025-01-05_080000-manual.cvzdb", 3000);
  put_file("2024-12-01_000000.cvzdb", 1023);
  put_file("notes.txt", 10);
  put_file("2025-01-05_080000-auto.CVZDB", 10);
  fs::create_directories(folder() / "archive");
  // Named like backups, but no regular files: never listed, never read.
  fs::create_directories(folder() / "2025-01-06_080000-auto.cvzdb");
  // Opening a pipe to read waits for a writer, and there is none here, so a listing that opened
  // its entries would hang.
  ASSERT_EQ(mkfifo((folder() / "2025-01-07_080000-auto.cvzdb").c_str(), 0600), 0);
  // The link leads to a regular file, so a type check that followed links would list it.
  fs::create_symlink(folder() / "2025-01-05_080000-manual.cvzdb", folder() / "2025-01-08_080000-manual.cvzdb");

  auto listed = call("list_backups");
  ASSERT_TRUE(is_ok(listed)) << message_of(listed);
  Json expected = Json::array();
  for (auto [file, created, kind, kb] :
       {std::tuple{"2025-01-05_080000-manual.cvzdb", "2025-01-05 08:00:00", "manual", 2},
        {"2024-12-01_000000.cvzdb", "2024-12-01 00:00:00", "auto", 0},
        {"2024-11-02_1715-auto.cvzdb", "2024-11-02 17:15:00", "auto", 2}})
    expected.push_back(
        {{"path", (folder() / file).string()}, {"file", file}, {"created", created}, {"kind", kind}, {"sizeKb", kb}});
  EXPECT_EQ(listed.value, expected);
}

TEST_F(BackupFilesTest, EachBackupIsAWholeCopyWithItsRow) {
  add_project("P-1");
  const struct {
    const char* kind;
    // The row knows fewer kinds than the file name: close and before-restore are both stored as
    // auto, and only the name tells them apart.
    const char* row_kind;
  } cases[] = {{"auto", "auto"},
               {"close", "auto"},
               {"manual", "manual"},
               {"before-restore", "auto"},
               {"pre-migration", "pre-migration"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The connection lives only inside the lambda, so it is given up before the checks below query
    // the workspace.
    auto made = [&] {
      auto conn = db();
      return create_workspace_backup(conn.get(), workspace_path, c.kind);
    }();
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_TRUE(made.value().filename().string().ends_with(std::string("-") + c.kind + ".cvzdb"));
    EXPECT_EQ(scalar("SELECT kind FROM backups WHERE path = ?1", made.value().string()), c.row_kind);
    Connection copy;
    // Connection::open returns something that tests true on failure, hence ASSERT_FALSE for
    // success.
    ASSERT_FALSE(Connection::open(made.value().string(), false, copy));
    auto st = copy.prepare("SELECT count(*) FROM projects WHERE code = 'P-1'");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->int64(0), 1);
    // The copy was taken before its own row was written.
    auto rows = copy.prepare("SELECT count(*) FROM backups WHERE path = ?1");
    rows->bind_all(made.value().string());
    ASSERT_TRUE(rows->step().value());
    EXPECT_EQ(rows->int64(0), 0);
  }
  // extension() takes only the last suffix, so a leftover ending in .cvzdb.partial shows up as
  // .partial and fails.
  for (const auto& e : fs::directory_iterator(folder()))
    EXPECT_TRUE(e.path().extension() == ".cvzdb") << "left behind: " << e.path();
}

TEST_F(BackupFilesTest, AFailedCopyLeavesNoFileAndNoRow) {
  // A file where the backup folder should be.
  fs::create_directories(folder().parent_path());
  std::ofstream(folder()) << "in the way";
  auto conn = db();
  auto made = create_workspace_backup(conn.get(), workspace_path, "manual");
  ASSERT_FALSE(made.ok());
  EXPECT_TRUE(made.error().message.starts_with("Cannot create the backup folder: ")) << made.error().message;
  conn = PooledConnection();
  EXPECT_EQ(count("SELECT count(*) FROM backups"), 0);

  // A copy whose name another program takes while it is written (a folder
  // holds it here) goes under the next name of its second; what took the
  // name stays, and no partial copy is left.
  fs::remove(folder());
  // Names are built from the current second. With the clock held, the path worked out here is the
  // one the copy tries first.
  set_test_clock(make_utc_time(2025, 3, 14, 9, 30, 5));
  // Static, so that the hook's lambda can use it without a capture.
  static fs::path g_target;
  g_target = make_backup_path(workspace_path, "manual");
  crash_point_hook = [](const char* step) {
    // The inner folder is what later proves that the blocking folder was left alone and not
    // replaced by an empty one or a file.
    if (std::string_view(step) == "backup-copied") fs::create_directories(g_target / "inside");
  };
  auto c2 = db();
  auto again = create_workspace_backup(c2.get(), workspace_path, "manual");
  // Hook and clock are global and are reset before the first ASSERT, since a failing one returns
  // at once and would leave them set for later tests.
  crash_point_hook = nullptr;
  set_test_clock(std::nullopt);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again.value().filename().string(), g_target.stem().string() + "-2.cvzdb");
  EXPECT_TRUE(fs::is_directory(g_target / "inside"));
  // With the blocker gone, the new backup must be the only entry; a leftover partial copy would
  // appear as a second name.
  fs::remove_all(g_target);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{again.value().filename().string()});
}

// Two copies named in the same second never share a file: a name whose
// partial copy is still being written, or is left over, is passed by, and
// what is there stays as it was.
TEST_F(BackupFilesTest, ACopyPassesANameAnotherCopyHasTaken) {
  set_test_clock(make_utc_time(2025, 3, 14, 9, 30, 5));
  const fs::path first = make_backup_path(workspace_path, "manual");
  fs::create_directories(first.parent_path());
  fs::path partial = first;
  // += adds to the file name itself, whereas / would make a path below it.
  partial += ".partial";
  std::ofstream(partial) << "another copy";
  auto conn = db();
  auto made = create_workspace_backup(conn.get(), workspace_path, "manual");
  set_test_clock(std::nullopt);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made.value().filename().string(), first.stem().string() + "-2.cvzdb");
  // The plain name is given up although only its partial file exists, so a partial alone is enough
  // to reserve a name.
  EXPECT_FALSE(fs::exists(first));
  std::ifstream in(partial);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "another copy");
}

}  // namespace
}  // namespace corvane::testing
