// The project file as written: the two members in order, the manifest's
// layout, the exact JSON of every kind of cell, and writing over a file.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "repo/files/reads.h"
#include "support/cvz_fixture.h"

namespace corvane::testing {
namespace {

// Writes one small snapshot with write_cvz and reads the archive back, first to compare both
// members byte for byte, then to see that an old file at the path was replaced. The same snapshot
// is also offered to paths that must be refused, each with its own message and error kind.
// small_snapshot builds its data afresh at each call, so no test depends on another.
class CvzWriter : public CvzFixture {
 protected:
  static CvzSnapshot small_snapshot() {
    CvzSnapshot s;
    s.manifest = {{"format", "cvz"},
                  {"version", 1},
                  {"schema", 18},
                  {"app_version", "0.5.0"},
                  {"exported_at", "2026-01-02T03:04:05+00:00"},
                  {"exported_by", "Ann \"QS\""}};
    s.project.columns = {"id", "code"};
    s.project.rows = {{7, "P-1"}};
    // Added before bills but expected after it in the file: tables come out in name order. Having
    // no rows, it must still give an empty array.
    s.tables["periods"] = TableData{{"id", "amount_c"}, {}};
    s.tables["bills"] = TableData{
        {"id", "text", "real", "blob", "none"},
        {{std::numeric_limits<int64_t>::max(), "q\"b\\s\nt\x01 \xD8\xB9", 0.5, JsonIn{{"blob", {0, 255}}}, nullptr},
         {std::numeric_limits<int64_t>::min(), "", -2.0, JsonIn{{"blob", JsonIn::array()}}, nullptr}}};
    return s;
  }
  std::filesystem::path file = dir.path / "out.cvz";
};

TEST_F(CvzWriter, WritesTwoMembersWithExactJson) {
  ASSERT_TRUE(write_cvz(small_snapshot(), file).ok());
  ZipArchive::OpenError error;
  auto zip = ZipArchive::open(file, error);
  ASSERT_TRUE(zip.has_value()) << error.message;
  ASSERT_EQ(zip->entry_count(), 2u);
  EXPECT_EQ(zip->entry_name(0), "manifest.json");
  EXPECT_EQ(zip->entry_name(1), "project.json");
  EXPECT_EQ(member(file, "manifest.json"),
            "{\n"
            "  \"app_version\": \"0.5.0\",\n"
            "  \"exported_at\": \"2026-01-02T03:04:05+00:00\",\n"
            "  \"exported_by\": \"Ann \\\"QS\\\"\",\n"
            "  \"format\": \"cvz\",\n"
            "  \"schema\": 18,\n"
            "  \"version\": 1\n"
            "}");
  // Integers must keep every digit: as a double, 9223372036854775807 would become
  // 9223372036854775808. -2.0 keeps its point, which tells a real from an integer, and the control
  // character is escaped while the UTF-8 bytes stay as they are.
  EXPECT_EQ(member(file, "project.json"),
            "{\"project\":{\"columns\":[\"id\",\"code\"],\"rows\":[[7,\"P-1\"]]},\"tables\":{"
            "\"bills\":{\"columns\":[\"id\",\"text\",\"real\",\"blob\",\"none\"],\"rows\":["
            "[9223372036854775807,\"q\\\"b\\\\s\\nt\\u0001 \xD8\xB9\",0.5,{\"blob\":[0,255]},null],"
            "[-9223372036854775808,\"\",-2.0,{\"blob\":[]},null]]},"
            "\"periods\":{\"columns\":[\"id\",\"amount_c\"],\"rows\":[]}}}");
}

TEST_F(CvzWriter, ReplacesAnExistingFileAndRefusesOtherTargets) {
  {
    // The inner block closes the stream, so the old text is on disk before write_cvz runs.
    std::ofstream old(file);
    old << "old content";
  }
  ASSERT_TRUE(write_cvz(small_snapshot(), file).ok());
  EXPECT_EQ(member(file, "project.json").substr(0, 11), "{\"project\":");

  const auto folder = dir.path / "folder.cvz";
  std::filesystem::create_directory(folder);
  struct Case {
    const char* name;
    std::filesystem::path path;
    const char* message;
    ErrorKind kind = ErrorKind::Database;
  };
  // The explicit length 6 keeps the NUL and what follows it; built from the pointer alone, the
  // string would end after "x".
  const Case cases[] = {
      {"missing folder", dir.path / "missing" / "x.cvz", "Could not write the file: Choose a folder that exists."},
      {"a folder", folder, "Choose a file, not a folder.", ErrorKind::Invalid},
      {"a NUL in the name", dir.path / std::string("x\0.cvz", 6), "The path contains a NUL character.",
       ErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = write_cvz(small_snapshot(), c.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().kind, c.kind);
  }
  // The refused write must not have removed the folder or put a file in its place.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace corvane::testing
