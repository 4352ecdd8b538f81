// The open workspace as the destination of a command that writes a user's
// file. Replacing the database would leave the open connections writing to a
// file no name leads to, losing every later write; so every writer refuses
// the database, its -wal, -shm and -journal files, its marker, the restore's
// copy and the backups folder, by
// whatever name they are reached, signed in or not. Nothing is written, the
// workspace file is as it was, and later writes are kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/backup_files.h"
#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRefusal = "Choose another file: this one is the open workspace.";

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of the open workspace as they stand: the database's bytes and
// change time, and which file each name leads to.
struct WorkspaceFiles {
  std::string bytes;
  std::map<std::string, std::pair<dev_t, ino_t>> nodes;
  int64_t mtime_ns = 0;
  bool operator==(const WorkspaceFiles&) const = default;
};

WorkspaceFiles workspace_files(const fs::path& ws) {
  WorkspaceFiles f;
  f.bytes = bytes_of(ws);
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".open"}) {
    struct stat st {};
    fs::path p = ws;
    p += suffix;
    if (::stat(p.c_str(), &st) != 0) continue;
    f.nodes[suffix] = {st.st_dev, st.st_ino};
    if (*suffix == '\0') f.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  return f;
}

class WorkspaceDestinations : public ReportsFixture {};

TEST_F(WorkspaceDestinations, EveryWriterRefusesTheOpenWorkspace) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "2", .rate = "10"});
  add_member(project, create_user("viewer", {"commercial"}, "viewer"));
  sign_in_admin();
  ASSERT_TRUE(is_ok(call("backup_workspace_now")));
  const fs::path backups = backup_folder(workspace_path);
  ASSERT_FALSE(fs::is_empty(backups));
  const fs::path backup = fs::directory_iterator(backups)->path();
  fs::create_symlink(workspace_path, dir.path / "link.cvzdb");
  fs::create_hard_link(workspace_path, dir.path / "hard.cvzdb");
  fs::create_directory(dir.path / "sub");
  fs::create_directory_symlink(backups, dir.path / "to-backups");
  fs::create_directory_symlink(backups.parent_path(), dir.path / "sub" / "above");
  const fs::path ws = workspace_path;
  auto with = [&](const char* suffix) { return fs::path(ws.string() + suffix); };
  const std::vector<std::pair<const char*, fs::path>> destinations = {
      {"the workspace", ws},
      {"its -wal", with("-wal")},
      {"its -shm", with("-shm")},
      {"its -journal, not there", with("-journal")},
      {"its marker", with(".open")},
      {"the restore's copy, not there", with(".restoring")},
      {"a backup", backup},
      {"a new file among the backups", backups / "new.xlsx"},
      {"a link to it", dir.path / "link.cvzdb"},
      {"a hard link to it", dir.path / "hard.cvzdb"},
      {"a new file through a link to the backups", dir.path / "to-backups" / "new.xlsx"},
      {"a folder not made yet through a link", dir.path / "to-backups" / "later" / "new.xlsx"},
      {"a folder not made yet under a link above", dir.path / "sub" / "above" / backups.filename() / "x" / "new.xlsx"},
      {"a relative spelling through ..", fs::relative(dir.path, fs::current_path()) / "sub" / ".." / ws.filename()},
  };

  // Each writer as one user; a job's refusal is its final report.
  struct Writer {
    const char* command;
    const char* user;  // nullptr: signed out
    std::function<JsonIn(const std::string& path)> args;
  };
  const std::vector<Writer> writers = {
      {"download_takeover_template", nullptr,
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"export_diagnostics", nullptr,
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"export_cvz", "admin",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      {"export_dashboard", "viewer",
       [&](const std::string& p) {
         return JsonIn{{"projectIds", {project}}, {"cutoff", nullptr}, {"path", p}};
       }},
      {"start_report_export", "viewer",
       [&](const std::string& p) {
         return JsonIn{
             {"projectId", project}, {"key", "boq"}, {"params", JsonIn::object()}, {"format", "xlsx"}, {"path", p}};
       }},
  };

  // Written pages stay in the log from here, so the database file itself
  // changes only if a writer replaces it.
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const WorkspaceFiles before = workspace_files(ws);
  const auto backups_before = std::distance(fs::directory_iterator(backups), fs::directory_iterator());
  for (const Writer& w : writers) {
    if (!w.user)
      ASSERT_TRUE(is_ok(call("logout")));
    else if (std::string(w.user) == "admin")
      sign_in_admin();
    else
      sign_in(w.user);
    for (const auto& [name, path] : destinations) {
      SCOPED_TRACE(std::string(w.command) + " to " + name);
      const Envelope e = call(w.command, w.args(path.string()));
      if (std::string(w.command).rfind("start_", 0) == 0) {
        ASSERT_TRUE(is_ok(e)) << message_of(e);
        EXPECT_EQ(wait_job(e.value.get<std::string>()).back(), std::string("failed 0 - ") + kRefusal);
      } else {
        EXPECT_EQ(kind_of(e), "invalid");
        EXPECT_EQ(message_of(e), kRefusal);
      }
      EXPECT_TRUE(workspace_files(ws) == before);
    }
  }
  EXPECT_FALSE(fs::exists(with("-journal")));
  EXPECT_FALSE(fs::exists(with(".restoring")));
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), backups_before);

  // A later write is kept when the workspace is opened again.
  sign_in_admin();
  const int32_t later = create_project("LATER");
  ASSERT_GT(later, 0);
  close_workspace_db(state);
  fs::remove(dir.path / "hard.cvzdb");  // a file with a second name is not opened
  ASSERT_TRUE(open_workspace_db(state, ws, std::nullopt).ok());
  EXPECT_EQ(scalar("SELECT code FROM projects WHERE id = ?1", later), "LATER");
}

}  // namespace
}  // namespace corvane::testing
