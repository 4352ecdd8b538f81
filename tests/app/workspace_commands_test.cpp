// The workspace commands as the front end calls them: checks of the user's
// input (which must leave the open workspace alone), the records they answer
// with, and the failures of opening and creating.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/migrations.h"
#include "app/recent_workspaces.h"
#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Sends commands through call() and checks, beside each answer, whether a workspace is still open,
// whether the session survived and which files lie on disk. The tests keep two kinds of failure
// apart. Input refused by the first checks leaves the open workspace and the session as they were.
// Once those checks pass, the open workspace is closed before the new file is dealt with, so a
// later failure leaves nothing open and nobody signed in.
class WorkspaceCommandsTest : public WorkspaceFixture {
 protected:
  // The shared lock is held only for this look and is released on return, so a command called next
  // can take the mutex for itself.
  bool is_open() {
    std::shared_lock lock(state.workspace_mutex);
    return state.workspace != nullptr;
  }
  // The defaults are valid input, so a test names only the arguments it is about.
  Envelope create(const std::string& path, const std::string& name = "Site", const std::string& country = "SA",
                  const std::string& currency = "SAR") {
    return call("create_workspace", {{"path", path}, {"name", name}, {"country", country}, {"currency", currency}});
  }
  // A failed assertion returns from this helper only, not from the test that called it. It keeps
  // value["kind"] from being read off an answer that is no error.
  static void expect_error(const Envelope& e, const std::string& kind, const std::string& message) {
    ASSERT_EQ(e.kind, Envelope::Kind::Error) << e.to_json().dump();
    EXPECT_EQ(e.value["kind"], kind);
    EXPECT_EQ(e.value["message"], message);
  }
  // The test must have started a session for user 7 beforehand.
  void expect_still_open_and_signed_in() {
    EXPECT_TRUE(is_open());
    EXPECT_EQ(read_session(state).user_id, 7);
  }
};

TEST_F(WorkspaceCommandsTest, RefusedInputLeavesTheOpenWorkspaceAndTheSession) {
  // Paths are joined as plain text, so that "..", "./" and a closing slash reach the command just
  // as a user might type them.
  const std::string d = dir.path.string() + "/";
  // Name and currency are sent with create_workspace only; the open cases leave them empty.
  struct Case {
    const char* command;
    std::string path, name, currency;
    std::string message;
  };
  const std::string kPath = "Workspace files end in .cvzdb.";
  const std::string kName = "Workspace name is required.";
  const std::string kCurrency = "Currency must be a three-letter code, e.g. SAR.";
  const std::string kOpen = "This workspace is open. Choose another file.";
  const std::string kBackups = "Choose another folder: a backups folder holds backups only.";
  const std::string kFolder = "Choose a file, not a folder.";
  const std::string kTooLong = "The file name is too long.";
  const std::string open_file = workspace_path.filename().string();
  // With its ending the name has 306 characters, more than the 255 bytes that common file systems
  // allow for one name.
  const std::string long_name = d + std::string(300, 'n') + ".cvzdb";
  // The path is checked first, then the name, then the currency. Backups/Test and Backups/Other
  // are refused because Test.cvzdb and Other.cvzdb lie beside the Backups folder, at any depth
  // below them and whether or not the workspace is open. The open workspace is recognised under
  // another spelling of its path too.
  const Case cases[] = {
      {"open_workspace", d + "a.cvzdb.bak", "", "", kPath},
      {"open_workspace", d + "a", "", "", kPath},
      {"open_workspace", d + ".cvzdb", "", "", kPath},
      {"open_workspace", d + "a.cvz", "", "", kPath},
      {"open_workspace", d + "..", "", "", kPath},
      {"open_workspace", " ", "", "", "Choose a file."},
      {"open_workspace", d + "Folder.cvzdb", "", "", kFolder},
      {"open_workspace", d + "Folder.cvzdb/", "", "", kFolder},
      {"open_workspace", long_name, "", "", kTooLong},
      {"create_workspace", "", "Site", "SAR", "Choose a file."},
      {"create_workspace", d + "Folder.cvzdb", "Site", "SAR", kFolder},
      {"create_workspace", long_name, "Site", "SAR", kTooLong},
      {"create_workspace", d + "a.cvzdb.bak", "Site", "SAR", kPath},
      {"create_workspace", d + "a", "", "SAR", kPath},  // the path is checked before the name
      {"create_workspace", d + "a.cvzdb", " \t ", "SAR", kName},
      {"create_workspace", d + "a.cvzdb", "Site", "SA", kCurrency},
      {"create_workspace", d + "a.cvzdb", "Site", "SARR", kCurrency},
      {"create_workspace", d + "a.cvzdb", "Site", "SA1", kCurrency},
      {"create_workspace", d + "a.cvzdb", "Site", "", kCurrency},
      {"create_workspace", workspace_path.string(), "Site", "SAR", kOpen},
      {"create_workspace", d + "./" + open_file, "Site", "SAR", kOpen},
      // Among the backups a listing would show and a restore would take.
      {"create_workspace", d + "Backups/Test/2025-01-01_100000-manual.cvzdb", "Site", "SAR", kBackups},
      {"create_workspace", d + "Backups/Other/2025-01-01_100000-manual.cvzdb", "Site", "SAR", kBackups},
      {"create_workspace", d + "Backups/Other/deeper/Site.cvzdb", "Site", "SAR", kBackups},
      // The same folders reached through links: to the folder itself, to a
      // folder above it, and into a folder not made yet.
      {"create_workspace", d + "ToOther/2025-01-01_100000-manual.cvzdb", "Site", "SAR", kBackups},
      {"create_workspace", d + "Elsewhere/B2/Other/2025-01-01_100000-manual.cvzdb", "Site", "SAR", kBackups},
      {"create_workspace", d + "ToOther/new/Site.cvzdb", "Site", "SAR", kBackups},
      {"create_workspace", d + "ToTest/2025-01-01_100000-manual.cvzdb", "Site", "SAR", kBackups},
  };
  // A folder named as a workspace file (with more than one name to it).
  fs::create_directories(dir.path / "Folder.cvzdb" / "inside");
  // A workspace no program has open, whose backups folder is still one.
  std::ofstream(dir.path / "Other.cvzdb") << "x";
  fs::create_directories(dir.path / "Backups" / "Other");
  fs::create_directories(dir.path / "Backups" / "Test");
  fs::create_directories(dir.path / "Elsewhere");
  // A path through these links does not show where it ends: Elsewhere/B2/Other is really
  // Backups/Other, though the word Backups is nowhere in it. Comparing the text of the paths would
  // let it pass.
  fs::create_directory_symlink(dir.path / "Backups" / "Other", dir.path / "ToOther");
  fs::create_directory_symlink(dir.path / "Backups" / "Test", dir.path / "ToTest");
  fs::create_directory_symlink(dir.path / "Backups", dir.path / "Elsewhere" / "B2");
  // Started once for all cases. Since no refusal may end the session, each round can check the one
  // begun here.
  start_session(state, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    JsonIn args = {{"path", c.path}};
    if (std::string(c.command) == "create_workspace")
      args.update({{"name", c.name}, {"country", "SA"}, {"currency", c.currency}});
    expect_error(call(c.command, args), "invalid", c.message);
    expect_still_open_and_signed_in();
  }
  // Several cases gave this valid path with a bad name or currency, and none of them may have made
  // the file.
  EXPECT_FALSE(fs::exists(dir.path / "a.cvzdb"));
  EXPECT_TRUE(fs::is_empty(dir.path / "Backups" / "Other"));
  // A folder of the user's named so, with no workspace of that name beside it.
  EXPECT_EQ(create(d + "Backups/Mine/Site.cvzdb").kind, Envelope::Kind::Ok);
}

TEST_F(WorkspaceCommandsTest, CreateAnswersWithTheNewWorkspace) {
  const fs::path path = dir.path / "sub" / "New.CVZDB";
  // Blanks around the path, name and currency are cut off, and a country of blanks becomes empty.
  // The currency is put in capitals. The ending is accepted in capitals and kept so, and the
  // folder sub is made on the way.
  auto e = create("  " + path.string() + "\t", "  North Site  ", "  ", " usd ");
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  // The whole answer is compared as text, so a field added or left out fails the test as well as a
  // wrong value.
  EXPECT_EQ(e.value.dump(), Json({{"path", path.string()},
                                  {"fileName", "New.CVZDB"},
                                  {"name", "North Site"},
                                  {"country", ""},
                                  {"defaultCurrency", "USD"},
                                  {"schemaVersion", kSchemaVersion},
                                  {"hasUsers", false},
                                  {"recoveredFromUncleanShutdown", false},
                                  {"preMigrationBackup", nullptr}})
                                .dump());
  EXPECT_TRUE(fs::exists(path));
  // The marker lies on disk while its workspace is open, so the new one has a marker and the
  // previous one has lost its own.
  EXPECT_TRUE(fs::exists(marker_path_for(path)));
  EXPECT_FALSE(fs::exists(marker_path_for(workspace_path))) << "the previous workspace was closed";
  EXPECT_EQ(load_recent_workspaces(state.config_dir).last, path.string()) << "recorded without the blanks";
}

TEST_F(WorkspaceCommandsTest, CreateOverAnExistingFileLeavesItUntouched) {
  const fs::path other = dir.path / "Existing.cvzdb";
  { std::ofstream(other) << "not a database"; }
  // A session is started so that its end can be seen below.
  start_session(state, 7);

  expect_error(create(other.string()), "database", "file error: a file with this name already exists");
  // The existing file is found only after the open workspace was closed, so unlike refused input
  // this failure signs the user out.
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(read_session(state).user_id);
  // Read back byte by byte, blanks included, to show that the refused create did not write to the
  // file.
  std::ifstream in(other);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
}

TEST_F(WorkspaceCommandsTest, FailedCreateTakesAwayTheFilesItMade) {
  const fs::path path = dir.path / "Blocked.cvzdb";
  // A folder where the marker file belongs: everything succeeds up to the marker.
  fs::create_directories(marker_path_for(path));

  auto e = create(path.string());
  ASSERT_EQ(e.kind, Envelope::Kind::Error);
  // Only the beginning is fixed, since the rest of the message may differ from one system to
  // another. A result of 0 from rfind means that the text starts with it.
  EXPECT_EQ(e.value["message"].get<std::string>().rfind("file error: ", 0), 0u) << e.to_json().dump();
  EXPECT_FALSE(is_open());
  // SQLite keeps its write-ahead log and shared memory in files named after the database with
  // these endings, so the clean-up has to cover them too.
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
  EXPECT_TRUE(fs::is_directory(marker_path_for(path))) << "only what the create made is removed";

  // The same path can then be created for real.
  fs::remove(marker_path_for(path));
  // Success here also shows that the failed attempt left no database file, as an existing file
  // would be refused.
  EXPECT_EQ(create(path.string()).kind, Envelope::Kind::Ok);
}

// A file that is not there, on the way or at the end, is named; a folder
// that cannot be made or written to is said so. Nothing is left behind: no
// file, no log, no marker.
TEST_F(WorkspaceCommandsTest, OpenAndCreateFailuresOfTheFileSystemAreSaidInWordsAndLeaveNothing) {
  // An ordinary file that the cases use as if it were a folder, so that any path below it cannot
  // exist.
  const fs::path file = dir.path / "file.txt";
  std::ofstream(file) << "x";
  const fs::path locked = dir.path / "locked";
  fs::create_directories(locked);
  // Without the write right the folder can still be entered and listed, but no file can be made in
  // it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const bool as_root = ::geteuid() == 0;  // the owner's rights do not bind root
  // The same obstacle is told in two ways: below file.txt, an open reports the file as missing,
  // while a create asks for a folder that exists.
  struct Case {
    const char* command;
    fs::path path;
    const char* kind;
    std::string message;
  } cases[] = {
      {"open_workspace", dir.path / "Missing.cvzdb", "notFound",
       (dir.path / "Missing.cvzdb").string() + " does not exist."},
      {"open_workspace", file / "Missing.cvzdb", "notFound", (file / "Missing.cvzdb").string() + " does not exist."},
      {"create_workspace", file / "New.cvzdb", "invalid", "Choose a folder that exists."},
      {"create_workspace", locked / "New.cvzdb", "invalid", "Choose a folder you may write to."},
  };
  for (const Case& c : cases) {
    // For root the create in the locked folder would succeed, so that case is left out.
    if (as_root && c.path.parent_path() == locked) continue;
    SCOPED_TRACE(c.path.string());
    // Each failed command ends the session, so every round needs a new one to show that it is
    // ended again.
    start_session(state, 7);
    // The blanks around the path are cut off before it is used: the expected message names the
    // path without them.
    JsonIn args = {{"path", " " + c.path.string() + " "}};
    if (std::string(c.command) == "create_workspace")
      args.update({{"name", "Site"}, {"country", ""}, {"currency", "SAR"}});
    expect_error(call(c.command, args), c.kind, c.message);
    EXPECT_FALSE(is_open()) << "closed first";
    EXPECT_FALSE(read_session(state).user_id);
    for (const char* suffix : {"", "-wal", "-shm", ".open"})
      EXPECT_FALSE(path_exists(c.path.string() + suffix)) << suffix;
  }
  fs::permissions(locked, fs::perms::owner_all);
  // Looks for leftovers under any name, not only under the endings tried in the loop.
  EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(WorkspaceCommandsTest, OpenRefusesWhatIsNotARegularFile) {
  // The database library would block for ever on a FIFO without a writer.
  const std::string fifo = (dir.path / "Pipe.cvzdb").string();
  // The name has the right ending, so the path checks let it pass and the refusal rests on the
  // kind of file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expect_error(call("open_workspace", {{"path", fifo}}), "database", "file error: not a regular file");
  EXPECT_FALSE(is_open());
}

TEST_F(WorkspaceCommandsTest, OpenReadsTheWorkspaceIdentity) {
  // Closed first, so that the answer has to come from reading the file and not from a workspace
  // already open.
  close_workspace_db(state);
  auto e = call("open_workspace", {{"path", workspace_path.string()}});
  ASSERT_EQ(e.kind, Envelope::Kind::Ok) << e.to_json().dump();
  EXPECT_EQ(e.value["name"], "Test");
  EXPECT_EQ(e.value["fileName"], "Test.cvzdb");
  EXPECT_EQ(e.value["defaultCurrency"], "SAR");
}

TEST_F(WorkspaceCommandsTest, HasUsersCountsLiveUsersInactiveIncluded) {
  // Runs the command anew at each use, so each expectation sees the rows inserted just before it.
  auto has_users = [&] { return call("workspace_status").value["open"]["hasUsers"].get<bool>(); };
  EXPECT_FALSE(has_users());
  {
    // The block gives the connection back before the command asks the database again.
    auto conn = db();
    ASSERT_TRUE(conn->exec("INSERT INTO users (uuid, name, username, password_hash, created_at, updated_at, "
                           "deleted_at) VALUES ('u1', 'Gone', 'gone', 'h', 'x', 'x', 'x')")
                    .ok());
  }
  EXPECT_FALSE(has_users()) << "a deleted user does not count";
  {
    auto conn = db();
    // The user has active set to 0 and no deletion time, so only the deletion decides who is
    // counted.
    ASSERT_TRUE(conn->exec("INSERT INTO users (uuid, name, username, password_hash, active, created_at, "
                           "updated_at) VALUES ('u2', 'Idle', 'idle', 'h', 0, 'x', 'x')")
                    .ok());
  }
  EXPECT_TRUE(has_users()) << "an inactive user counts";
}

TEST_F(WorkspaceCommandsTest, StatusReportsRecentFilesThatStillExist) {
  const fs::path second = dir.path / "Second.cvzdb";
  const fs::path third = dir.path / "Third.cvzdb";
  // Each create puts its path at the head of the recent list, which then reads Third, Second,
  // Test.
  ASSERT_EQ(create(second.string()).kind, Envelope::Kind::Ok);
  ASSERT_EQ(create(third.string()).kind, Envelope::Kind::Ok);
  close_workspace_db(state);
  // The file is removed after the workspace was closed, so only the list still knows of it and the
  // status has to look at the disk.
  fs::remove(second);

  auto e = call("workspace_status");
  ASSERT_EQ(e.kind, Envelope::Kind::Ok);
  EXPECT_EQ(e.value.dump(), Json({{"open", nullptr},
                                  {"recent", Json::array({third.string(), workspace_path.string()})},
                                  {"defaultPath", state.default_workspace.string()},
                                  {"error", nullptr}})
                                .dump());
  // The stale entry is only hidden, not removed.
  EXPECT_EQ(load_recent_workspaces(state.config_dir).recent,
            (std::vector<std::string>{third.string(), second.string(), workspace_path.string()}));
}

TEST_F(WorkspaceCommandsTest, StartupErrorStaysUntilAnOpenSucceeds) {
  close_workspace_db(state);
  {
    // The lock ends with this block, before the status command reads the same text under it.
    std::lock_guard lock(state.startup_error_mutex);
    state.startup_error = "Could not open x: broken";
  }
  EXPECT_EQ(call("workspace_status").value["error"], "Could not open x: broken");
  (void)call("open_workspace", {{"path", (dir.path / "Missing.cvzdb").string()}});
  EXPECT_EQ(call("workspace_status").value["error"], "Could not open x: broken") << "a failed open keeps it";
  // Only a successful open clears the text; the failed one before it left the text in place.
  ASSERT_EQ(call("open_workspace", {{"path", workspace_path.string()}}).kind, Envelope::Kind::Ok);
  EXPECT_TRUE(call("workspace_status").value["error"].is_null());
}

TEST_F(WorkspaceCommandsTest, CloseTwiceAnswersNullAndSignsOut) {
  start_session(state, 7);
  // The second round closes when nothing is open any more and must answer just like the first.
  for (int i = 0; i < 2; ++i) {
    auto e = call("close_workspace");
    ASSERT_EQ(e.kind, Envelope::Kind::Ok);
    EXPECT_TRUE(e.value.is_null());
  }
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(read_session(state).user_id);
  // A proper close takes the marker away.
  EXPECT_FALSE(fs::exists(marker_path_for(workspace_path)));
  EXPECT_TRUE(call("workspace_status").value["open"].is_null());
}

}  // namespace
}  // namespace corvane::testing
