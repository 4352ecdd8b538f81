// The one writer of users' files: which targets it refuses, in both wordings,
// that a failed step leaves the old file and no temporary file, and that a
// replaced file keeps its permissions.
#include "util/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "support/workspace_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    mine = dir.path / "mine.txt";
    std::ofstream(mine) << "the user's own file";
  }
  TempDir dir;
  fs::path mine;
};

TEST_F(ReplaceFile, RefusesTargetsBeforeWritingInEitherWording) {
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir.path / "link";
  fs::create_symlink(mine, link);
  const fs::path folder = dir.path / "folder";
  fs::create_directory(folder);
  const fs::path nul = dir.path / std::string("x\0y", 3);
  const fs::path empty;
  const fs::path missing = dir.path / "nowhere" / "x.txt";
  const fs::path under_file = mine / "x.txt";
  const fs::path long_name = dir.path / (std::string(300, 'n') + ".txt");
  const auto before = names_in(dir.path);

  // A folder, a pipe, no name and a NUL are the user's choice to correct
  // rather than a failure to write: `invalid`, in words.
  const auto I = ErrorKind::Invalid;
  struct Case {
    fs::path path;
    std::string sentence, system;
    ErrorKind sentence_kind = ErrorKind::Database, system_kind = ErrorKind::Database;
  } cases[] = {
      {fifo, "Choose a file, not a device or a pipe.", "Choose a file, not a device or a pipe.", I, I},
      {"/dev/null", "Choose a file, not a device or a pipe.", "Choose a file, not a device or a pipe.", I, I},
      {empty, "Choose a file.", "Choose a file.", I, I},
      {link, link.string() + " is not a regular file.", "not a regular file"},
      {folder, "Choose a file, not a folder.", "Choose a file, not a folder.", I, I},
      {nul, "The path contains a NUL character.", "The path contains a NUL character.", I, I},
      // What the system says of these, "No such file or directory", "Not a
      // directory" and "File name too long", does not tell the user what to do.
      {missing, "Choose a folder that exists.", "Choose a folder that exists."},
      {under_file, "Choose a folder that exists.", "Choose a folder that exists."},
      {long_name, "The file name is too long.", "The file name is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    for (auto [words, message, kind] : {std::tuple{RefusalWords::Sentence, c.sentence, c.sentence_kind},
                                        {RefusalWords::System, c.system, c.system_kind}}) {
      Status r = write_file_replacing(c.path, "new", words);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().kind, kind);
      EXPECT_EQ(r.error().message, message);
      // The writers' own prefix goes on failures, never on a refusal in words.
      const CommandError worded = replace_failure("Could not write the file: ", r.error());
      EXPECT_EQ(worded.kind, kind);
      EXPECT_EQ(worded.message, kind == I ? message : "Could not write the file: " + message);
    }
  }
  EXPECT_EQ(names_in(dir.path), before);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(mine), "the user's own file");
}

TEST_F(ReplaceFile, AFailedFillOrCheckLeavesTheOldFileAndNoTemporary) {
  const auto before = names_in(dir.path);
  const ReplaceSteps failing_fill{.fill = [](int fd, const fs::path&) -> Status {
    EXPECT_TRUE(write_all(fd, "half").ok());
    return CommandError::database("fill failed");
  }};
  const ReplaceSteps failing_check{
      .fill = [](int fd, const fs::path&) { return write_all(fd, "whole"); },
      .verify = [](int) -> Status { return CommandError::database("check failed"); },
  };
  for (const auto& [steps, message] : {std::pair{failing_fill, "fill failed"}, {failing_check, "check failed"}}) {
    Status r = replace_file(mine, steps);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, message);
    EXPECT_EQ(read_text(mine), "the user's own file");
    EXPECT_EQ(names_in(dir.path), before);
  }
}

TEST_F(ReplaceFile, ReplacesByNameOrDescriptorAndKeepsPermissions) {
  ASSERT_EQ(::chmod(mine.c_str(), 0640), 0);
  // A writer that opens the temporary file by its name.
  const ReplaceSteps by_name{.fill = [](int, const fs::path& temp) -> Status {
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << "written by name";
    return {};
  }};
  ASSERT_TRUE(replace_file(mine, by_name).ok());
  EXPECT_EQ(read_text(mine), "written by name");
  EXPECT_EQ(mode_of(mine), 0640);

  const fs::path fresh = dir.path / "fresh.txt";
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(write_file_replacing(fresh, "new file").ok());
  EXPECT_EQ(read_text(fresh), "new file");
  EXPECT_EQ(mode_of(fresh), 0666 & ~mask);
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"fresh.txt", "mine.txt"}));
}

}  // namespace
}  // namespace corvane
