// workspaces.json: the order and cap of the list, its exact text, and files
// that are missing, damaged or cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/recent_workspaces.h"
#include "support/workspace_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class RecentWorkspacesTest : public ::testing::Test {
 protected:
  void write_file(const std::string& text) {
    fs::create_directories(config);
    std::ofstream(recent_workspaces_file(config), std::ios::binary) << text;
  }
  std::string read_file() {
    std::ifstream in(recent_workspaces_file(config), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void record_all(std::initializer_list<const char*> paths) {
    for (const char* p : paths) record_recent_workspace(config, p);
  }
  std::vector<std::string> recent() { return load_recent_workspaces(config).recent; }

  TempDir dir;
  fs::path config = dir.path / "config";
};

TEST_F(RecentWorkspacesTest, FirstRecordWritesTheExactText) {
  const auto empty = load_recent_workspaces(config);
  EXPECT_FALSE(empty.last);
  EXPECT_TRUE(empty.recent.empty());

  record_recent_workspace(config, "C:\\Data\\Site.cvzdb");
  EXPECT_EQ(read_file(),
            "{\n  \"last\": \"C:\\\\Data\\\\Site.cvzdb\",\n  \"recent\": [\n    \"C:\\\\Data\\\\Site.cvzdb\"\n  ]\n}");
  // Only the list itself is left in the folder: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 1);
}

TEST_F(RecentWorkspacesTest, MostRecentFirstWithoutDuplicatesAtMostTen) {
  record_all({"a", "b", "c", "d", "e"});
  EXPECT_EQ(recent(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  record_recent_workspace(config, "e");
  EXPECT_EQ(recent(), (std::vector<std::string>{"e", "d", "c", "b", "a"})) << "the first stays first";
  record_recent_workspace(config, "a");
  EXPECT_EQ(recent(), (std::vector<std::string>{"a", "e", "d", "c", "b"})) << "the fifth moves to the front";
  record_recent_workspace(config, "A");
  EXPECT_EQ(recent().size(), 6u) << "letter case makes another entry";

  record_all({"f", "g", "h", "i", "j"});
  EXPECT_EQ(recent(), (std::vector<std::string>{"j", "i", "h", "g", "f", "A", "a", "e", "d", "c"}));
  EXPECT_EQ(load_recent_workspaces(config).last, "j");
}

TEST_F(RecentWorkspacesTest, DamagedFilesReadAsEmpty) {
  const char* damaged[] = {
      "not json",
      "{\"last\": \"x\"}",                      // no recent
      "{\"recent\": [\"x\"]} trailing",         // more after the object
      "{\"recent\": [], \"recent\": [\"x\"]}",  // a key given twice
      "{\"recent\": [1]}",                      // not text
      "{\"recent\": \"x\"}",                    // not a list
      "{\"last\": 5, \"recent\": []}",          // last neither text nor null
      "[\"x\", [\"x\"]]",                       // not an object
  };
  for (const char* text : damaged) {
    write_file(text);
    const auto v = load_recent_workspaces(config);
    EXPECT_TRUE(v.recent.empty()) << text;
    EXPECT_FALSE(v.last) << text;
  }
  // The next record replaces the damaged file with one holding only the new path.
  record_recent_workspace(config, "new");
  EXPECT_EQ(recent(), (std::vector<std::string>{"new"}));
}

TEST_F(RecentWorkspacesTest, AcceptsMissingLastAndUnknownKeys) {
  write_file("{\"recent\": [\"a\", \"b\"], \"other\": {\"x\": 1, \"x\": 2}}");
  const auto v = load_recent_workspaces(config);
  EXPECT_FALSE(v.last);
  EXPECT_EQ(v.recent, (std::vector<std::string>{"a", "b"}));

  write_file("{\"last\": null, \"recent\": []}");
  EXPECT_FALSE(load_recent_workspaces(config).last);
}

TEST_F(RecentWorkspacesTest, UnwritableFolderIsIgnored) {
  // A file where the configuration folder should be.
  std::ofstream(config) << "in the way";
  record_recent_workspace(config, "a");
  EXPECT_TRUE(load_recent_workspaces(config).recent.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace corvane::testing
