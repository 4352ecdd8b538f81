// export_diagnostics: the archive is read back with libzip; failures leave
// neither a partial archive nor a temporary file behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/migrations.h"
#include "support/workspace_fixture.h"
#include "util/clock.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// One archive entry as read_zip finds it: the content is already unpacked, while the method is the
// one the entry was stored with.
struct Member {
  std::string name;
  std::string content;
  int32_t method;
  time_t mtime;
};

// Returns the entries in archive order, which callers rely on when they take versions.json from
// position 0. An archive that cannot be opened fails the test and gives an empty list, so callers
// check the size before they index.
std::vector<Member> read_zip(const fs::path& p) {
  int err = 0;
  zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(z, nullptr) << "not a zip: " << p;
  std::vector<Member> out;
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    // The size in the entry's record is the unpacked one, so a single read can fill the buffer; a
    // short read fails the check below.
    std::string content(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    out.push_back({st.name, content, st.comp_method, st.mtime});
  }
  zip_close(z);
  return out;
}

// The stream is a temporary that closes at the end of the statement, so the content is in the file
// when this returns. Existing content is replaced.
void write_file(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

// Lists one level only, folders and pipes included, so any leftover beside the expected entries
// shows up.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zip times are read back through the local time zone; pin it to UTC.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ before any time is converted.
    tzset();
    // The second is even because the basic zip time field counts in steps of two seconds; an odd
    // one would not read back exactly.
    set_test_clock(make_utc_time(2026, 3, 14, 9, 26, 54));
    // Only the path is set here. Each test decides whether the folder exists.
    state.log_dir = dir.path / "logs";
  }
  // The test clock is not part of the fixture's state, so it has to be lifted or later tests in
  // the same program would still see the fixed time.
  void TearDown() override { set_test_clock(std::nullopt); }

  TempDir dir;
  AppState state;
};

TEST_F(Diagnostics, HoldsVersionsAndOnlyTheLogFiles) {
  // Creates the log folder itself and, inside it, a folder whose name ends like a log file's.
  fs::create_directories(state.log_dir / "sub.log");
  write_file(state.log_dir / "Corvane.log", "current log\n");
  write_file(state.log_dir / "Corvane.log.1", "rotated\n");
  write_file(state.log_dir / "notes.txt", "text\n");
  write_file(state.log_dir / "OLD.LOG", "capitals\n");
  write_file(state.log_dir / "sub.log" / "inner.log", "inside a sub-folder\n");
  fs::create_symlink(state.log_dir / "Corvane.log", state.log_dir / "linked.log");

  const fs::path out = dir.path / "diag.zip";
  Envelope e = call_command(state, "export_diagnostics", JsonIn{{"path", out.string()}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  EXPECT_TRUE(e.value.is_null());

  auto members = read_zip(out);
  // versions.json and two logs: the rotated file, the text file, the name in capitals and the
  // sub-folder with its content are all left out. The link is followed and stored under its own
  // name with its target's text.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "versions.json");
  // Compared as a set because a folder is listed in no particular order.
  std::set<std::string> logs = {members[1].name, members[2].name};
  EXPECT_EQ(logs, (std::set<std::string>{"logs/Corvane.log", "logs/linked.log"}));
  for (const auto& m : members) {
    EXPECT_EQ(m.method, ZIP_CM_DEFLATE) << m.name;
    EXPECT_EQ(m.mtime, 1773480414) << m.name;  // 2026-03-14T09:26:54Z
    if (m.name != "versions.json") {
      EXPECT_EQ(m.content, "current log\n");
    }
  }

  const std::string& text = members[0].content;
  // Eleven characters cover the brace, the line break, two spaces of indentation and the first
  // key, so this pins the layout that parsing would hide.
  EXPECT_EQ(text.substr(0, 11), "{\n  \"app\": ");
  EXPECT_EQ(text.back(), '}');
  Json v = Json::parse(text);
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "arch", "created", "os", "schema_supported", "schema_workspace",
                                            "sqlite"}));
  EXPECT_EQ(v["app"], "0.5.0");
  EXPECT_EQ(v["created"], "2026-03-14T09:26:54+00:00");
  EXPECT_EQ(v["schema_supported"], kSchemaVersion);
  EXPECT_TRUE(v["schema_workspace"].is_null());  // no workspace open
  EXPECT_EQ(v["sqlite"], sqlite3_libversion());
}

TEST_F(Diagnostics, WithoutALogFolderHoldsOnlyVersionsAndReplacesAnOldFile) {
  const fs::path out = dir.path / "diag.zip";
  write_file(out, "an older file, not a zip");
  // The log folder was never created here, and that must not count as a failure.
  ASSERT_TRUE(export_diagnostics(state, out).ok());
  auto members = read_zip(out);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "versions.json");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"diag.zip"}));
}

// Each failure answers with the file system's text and leaves the folder as
// it was: no archive, no temporary file, an existing file untouched.
TEST_F(Diagnostics, AFailedExportLeavesNothingBehind) {
  // A case that names no kind expects a Database error.
  struct Case {
    const char* what;
    fs::path path;
    const char* message;
    ErrorKind kind = ErrorKind::Database;
  };
  fs::create_directories(state.log_dir);
  fs::create_directories(dir.path / "out" / "taken.zip");
  write_file(dir.path / "out" / "diag.zip", "previous archive");
  ASSERT_EQ(::mkfifo((dir.path / "out" / "pipe.zip").c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {"folder missing", dir.path / "out" / "missing" / "diag.zip", "Choose a folder that exists."},
      {"path is a folder", dir.path / "out" / "taken.zip", "Choose a file, not a folder.", ErrorKind::Invalid},
      {"a NUL in the path", dir.path / "out" / std::string("d\0.zip", 6), "The path contains a NUL character.",
       ErrorKind::Invalid},
      {"path is a pipe", dir.path / "out" / "pipe.zip", "Choose a file, not a device or a pipe.", ErrorKind::Invalid},
      // Memory of this process at address 0 cannot be read: a log file that fails half way.
      {"unreadable log", dir.path / "out" / "diag.zip", "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The link is made just before its own case, which has to stay last: it remains in the log
    // folder and would be picked up by any later export.
    if (std::string(c.what) == "unreadable log") fs::create_symlink("/proc/self/mem", state.log_dir / "broken.log");
    Status r = export_diagnostics(state, c.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(names_in(dir.path / "out"), (std::set<std::string>{"diag.zip", "pipe.zip", "taken.zip"}));
    // The last case writes to this very path, so the old text shows that an export failing part
    // way does not touch the existing file.
    std::ifstream old(dir.path / "out" / "diag.zip");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "previous archive");
  }
}

class DiagnosticsWithWorkspace : public testing::WorkspaceFixture {};

TEST_F(DiagnosticsWithWorkspace, RecordsTheOpenWorkspaceSchemaNumber) {
  const fs::path out = dir.path / "diag.zip";
  Envelope e = call("export_diagnostics", JsonIn{{"path", out.string()}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  auto members = read_zip(out);
  ASSERT_FALSE(members.empty());
  Json v = Json::parse(members[0].content);
  // With a workspace open the number is filled in, where the test without one expects null.
  EXPECT_EQ(v["schema_workspace"], kSchemaVersion);
  EXPECT_EQ(v["schema_workspace"], v["schema_supported"]);
}

}  // namespace
}  // namespace corvane
