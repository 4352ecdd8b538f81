// Reading project files from outside: every refusal in the order the reader
// makes them, the bounds on hostile files, and what a readable file gives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/migrations.h"
#include "repo/files/cvz_project_json.h"
#include "repo/files/cvz_reader.h"
#include "support/cvz_fixture.h"

namespace corvane::testing {
namespace {

// The tests write small archives with chosen members into a temporary folder, read them back and
// compare the whole message, so an expected text pins down which check refused the file. Most
// loops reuse one path, which means a case must write its archive before reading it. The same
// files also go through the commands, with the workspace rows compared before and after, while the
// memory bound is tested on the JSON reader directly, without an archive.
class CvzReader : public CvzFixture {
 protected:
  // This is only a path: nothing exists there until a test calls write_zip. It can use dir because
  // the base fixture is constructed before this member.
  std::filesystem::path file = dir.path / "in.cvz";

  // The extra text is pasted in unparsed after the format member, so it can hold several members
  // or numbers that a JSON builder would normalise, such as 1.0 or 1e0. For example, "version": 2
  // gives {"format": "cvz", "version": 2}. It must not be empty, because the comma before it would
  // then make the manifest invalid JSON.
  static std::string manifest(const std::string& extra = R"("version": 1, "schema": 16)") {
    return R"({"format": "cvz", )" + extra + "}";
  }
  // Success and refusal fold into one string, so a table of cases can hold "ok" beside the error
  // messages and compare them in the same way.
  std::string read_message(const std::filesystem::path& path) {
    auto r = read_cvz_file(path);
    return r.ok() ? "ok" : r.error().message;
  }
};

// The messages are spelled out here instead of being taken from the reader, so a change of wording
// there fails these tests.
constexpr const char* kNotCvz = "This is not an Corvane project file (.cvz).";
constexpr const char* kNewer = "This project file was saved by a newer version of Corvane. Please update the app.";
constexpr const char* kTooLarge = "This project file is too large to read.";

TEST_F(CvzReader, RefusesWhatIsNotAReadableProjectFileInOrder) {
  // Both fragments are built from kSchemaVersion, so the boundary between readable and newer moves
  // along with each migration.
  const std::string schema_now = R"("schema": )" + std::to_string(kSchemaVersion);
  const std::string schema_next = R"("schema": )" + std::to_string(kSchemaVersion + 1);
  // The brackets balance, so the text stays well-formed and only its depth can be at fault. It is
  // placed inside a row that is already four levels down (file, project, rows, row), which makes
  // 74 levels in total.
  const std::string deep = std::string(70, '[') + std::string(70, ']');
  using Members = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    Members members;
    const char* message;
  };
  // Two cases fix the order of the checks. A manifest with version 2 and no project.json reports a
  // newer file, while an acceptable manifest with no project.json is no project file, so the
  // version must be judged before the data is looked for. The last cases show what is tolerated:
  // absent version and schema, unknown keys, and a table written as a pair of arrays, columns
  // first and then rows.
  const Case cases[] = {
      {"no manifest (a workbook)", {{"xl/workbook.xml", "<x/>"}}, kNotCvz},
      {"manifest not JSON", {{"manifest.json", "{"}, {"project.json", kEmptyProjectJson}}, kNotCvz},
      {"manifest empty", {{"manifest.json", "{}"}, {"project.json", kEmptyProjectJson}}, kNotCvz},
      {"manifest an array", {{"manifest.json", "[1]"}, {"project.json", kEmptyProjectJson}}, kNotCvz},
      {"format in capitals", {{"manifest.json", R"({"format": "CVZ"})"}, {"project.json", kEmptyProjectJson}}, kNotCvz},
      {"format with a blank",
       {{"manifest.json", R"({"format": "cvz "})"}, {"project.json", kEmptyProjectJson}},
       kNotCvz},
      {"newer layout, no data", {{"manifest.json", manifest(R"("version": 2)")}}, kNewer},
      {"newer schema", {{"manifest.json", manifest(schema_next)}, {"project.json", kEmptyProjectJson}}, kNewer},
      {"no project.json", {{"manifest.json", manifest()}}, kNotCvz},
      {"project.json not JSON", {{"manifest.json", manifest()}, {"project.json", "{\"project\":"}}, kNotCvz},
      {"no project", {{"manifest.json", manifest()}, {"project.json", R"({"tables":{}})"}}, kNotCvz},
      {"tables not an object",
       {{"manifest.json", manifest()}, {"project.json", R"({"project":{"columns":[],"rows":[]},"tables":[]})"}},
       kNotCvz},
      {"a table without rows",
       {{"manifest.json", manifest()},
        {"project.json", R"({"project":{"columns":[],"rows":[]},"tables":{"bills":{"columns":[]}}})"}},
       kNotCvz},
      {"a row that is not an array",
       {{"manifest.json", manifest()}, {"project.json", R"({"project":{"columns":["a"],"rows":[1]},"tables":{}})"}},
       kNotCvz},
      {"nested too deep",
       {{"manifest.json", manifest()},
        {"project.json", R"({"project":{"columns":["a"],"rows":[[)" + deep + R"(]]},"tables":{}})"}},
       kNotCvz},
      {"this build's schema", {{"manifest.json", manifest(schema_now)}, {"project.json", kEmptyProjectJson}}, "ok"},
      {"no version or schema",
       {{"manifest.json", manifest(R"("app_version": "1")")}, {"project.json", kEmptyProjectJson}},
       "ok"},
      {"tables as two-element arrays, extra keys",
       {{"manifest.json", manifest()},
        {"project.json", R"({"project":[["code"],[["P"]]],"tables":{"bills":{"columns":[],"rows":[],"x":1}},"y":2})"}},
       "ok"},
  };
  for (const auto& c : cases) {
    // The trace adds the case name to a failure, and EXPECT lets the remaining cases run after it.
    SCOPED_TRACE(c.name);
    write_zip(file, c.members);
    EXPECT_EQ(read_message(file), c.message);
  }
}

// A layout version or schema is a whole number from 1 to 2^31-1; anything
// else is no project file of ours, whether or not it would read as newer.
TEST_F(CvzReader, ManifestNumbersAreWholeNumbersInRange) {
  const std::string schema_now = std::to_string(kSchemaVersion);
  // The refused values sit on the edges of number parsing. 1.0 and 1e0 equal one but are not
  // written as whole numbers; 2147483648 is one past the 32-bit range and 9223372036854775808 one
  // past the signed 64-bit range. 18446744073709551617 is 2^64+1, which would wrap round to an
  // acceptable 1 if overflow went unnoticed. 2147483647 is still in range, so it counts as newer.
  const std::pair<std::string, const char*> cases[] = {
      {R"("version": 1, "schema": 1)", "ok"},
      {R"("version": 1, "schema": )" + schema_now, "ok"},
      {R"("version": 1, "schema": 2147483647)", kNewer},
      {R"("version": 2, "schema": 16)", kNewer},
      {R"("version": 1, "schema": )" + std::to_string(kSchemaVersion + 1), kNewer},
      {R"("version": 1.5, "schema": 16)", kNotCvz},
      {R"("version": 1.0, "schema": 16)", kNotCvz},
      {R"("version": 1e0, "schema": 16)", kNotCvz},
      {R"("version": 9223372036854775808, "schema": 16)", kNotCvz},
      {R"("version": 2147483648, "schema": 16)", kNotCvz},
      {R"("version": 0, "schema": 16)", kNotCvz},
      {R"("version": "1", "schema": 16)", kNotCvz},
      {R"("version": null, "schema": 16)", kNotCvz},
      {R"("version": 1, "schema": 20.5)", kNotCvz},
      {R"("version": 1, "schema": 18446744073709551617)", kNotCvz},
      {R"("version": 1, "schema": -3)", kNotCvz},
      {R"("version": 1, "schema": [16])", kNotCvz},
  };
  // Taken once before the loop and compared after it, so a write by any of the calls in between
  // shows up.
  const std::string before = workspace_rows();
  for (const auto& [numbers, message] : cases) {
    SCOPED_TRACE(numbers);
    write_zip(file, {{"manifest.json", manifest(numbers)}, {"project.json", kEmptyProjectJson}});
    EXPECT_EQ(read_message(file), message);
    // The info command must give the same verdict as the reader itself, for accepted files too,
    // and it must not write in either case.
    const auto info = call("read_cvz_info", {{"path", file.string()}});
    EXPECT_EQ(is_ok(info) ? "ok" : message_of(info), message);
    // A readable file would really be imported and change the rows compared at the end, so only
    // refused ones go on. The std::string is needed because comparing two char pointers would
    // compare addresses, not text.
    if (std::string(message) == "ok") continue;
    EXPECT_EQ(message_of(call("import_cvz_new",
                              {{"path", file.string()}, {"epsNodeId", root_node}, {"code", "D-1"}, {"name", "D"}})),
              message);
  }
  EXPECT_EQ(workspace_rows(), before);
}

TEST_F(CvzReader, RefusesFilesItCannotOpenAndHostileOnes) {
  {
    // The inner block closes the stream, so the text is on disk before the reader opens the file.
    std::ofstream text(dir.path / "plain.txt");
    text << "just text";
  }
  const auto fifo = dir.path / "pipe.cvz";
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // does here. The reader therefore has to recognise the pipe by its type, or this test would
  // hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A member that inflates far beyond its compressed size, and a manifest past its bound.
  write_zip(dir.path / "bomb.cvz", {{"manifest.json", manifest()},
                                    {"project.json", std::string(kEmptyProjectJson) + std::string(3 << 20, ' ')}});
  // A NUL in any text: the system would read the text only up to it.
  write_zip(dir.path / "nul.cvz",
            {{"manifest.json", manifest()},
             {"project.json", R"({"project":{"columns":["code"],"rows":[["P-1"]]},)"
                              R"("tables":{"bills":{"columns":["id","name"],"rows":[[1,"Bill\u0000X"]]}}})"}});
  // The padding alone is 1,048,586 characters, ten more than 1 MiB. The manifest is otherwise
  // well-formed and names the right format, so only its length can cause the refusal.
  write_zip(dir.path / "big.cvz", {{"manifest.json", manifest(R"("pad": ")" + std::string((1 << 20) + 10, 'x') + "\"")},
                                   {"project.json", kEmptyProjectJson}});
  // The message is a std::string here because the one for a missing file contains a path known
  // only at run time.
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string message;
  };
  // Size is reported in two ways: an oversized project.json is too large to read, but an oversized
  // manifest means the file is not a project file at all. The inflating member is valid JSON
  // followed by 3 MiB of blanks, so its content gives no other reason to refuse it.
  const Case cases[] = {
      {"missing", dir.path / "missing.cvz",
       "Cannot open the file: The file " + (dir.path / "missing.cvz").string() + " does not exist."},
      {"a folder", dir.path, "Cannot open the file: Choose a file, not a folder."},
      {"a pipe", fifo, "Cannot open the file: Choose a file, not a device or a pipe."},
      {"plain text", dir.path / "plain.txt", kNotCvz},
      {"inflating member", dir.path / "bomb.cvz", kTooLarge},
      {"manifest over 1 MiB", dir.path / "big.cvz", kNotCvz},
      {"a NUL in a text", dir.path / "nul.cvz", "The project file is damaged: a text of bills holds a NUL character."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_message(c.path), c.message);
  }
}

// Dense JSON takes far more memory than its text: the reader counts what it
// builds and stops at its bound, whatever the shape of the rows.
TEST_F(CvzReader, StopsAtItsMemoryBoundWhateverTheRowsHold) {
  // Joins n copies with commas and no trailing one: "[0]" three times gives [0],[0],[0], and n = 0
  // gives an empty string.
  const auto repeated = [](const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i == 0 ? "" : ",") + piece;
    return out;
  };
  // The names are numbered so that no key repeats: n = 2 gives "t0":[[],[]],"t1":[[],[]].
  const auto tables = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i == 0 ? "\"t" : ",\"t") + std::to_string(i) + R"(":[[],[]])";
    return out;
  };
  // Within this test the name hides the fixture's path: here it builds the JSON text of a single
  // table t, and nothing is written to disk.
  const auto file = [](const std::string& columns, const std::string& rows) {
    return R"({"project":{"columns":[],"rows":[]},"tables":{"t":{"columns":[)" + columns + R"(],"rows":[)" + rows +
           "]}}}";
  };
  struct Case {
    const char* name;
    std::string text;
    CvzJsonFault fault;
  };
  // Most of the refused texts are far shorter than the bound of 262,144: 5000 rows of [0] take
  // 19,999 characters, and 100 empty rows under 200 columns about a thousand. Measuring the input
  // would let them through. The last case is the reverse: a skipped text of 1,048,576 characters,
  // four times the bound, is accepted because nothing is built from it.
  const Case cases[] = {
      {"rows of one cell", file("\"a\"", repeated("[0]", 5000)), CvzJsonFault::TooLarge},
      {"empty rows", file("", repeated("[]", 5000)), CvzJsonFault::TooLarge},
      {"empty rows of many columns", file(repeated("\"c\"", 200), repeated("[]", 100)), CvzJsonFault::TooLarge},
      {"one long row", file("", "[" + repeated("0", 40000) + "]"), CvzJsonFault::TooLarge},
      {"nested cells", file("", "[" + repeated("[[],{}]", 5000) + "]"), CvzJsonFault::TooLarge},
      {"long texts", file("", "[" + repeated("\"" + std::string(1000, 'x') + "\"", 400) + "]"), CvzJsonFault::TooLarge},
      {"many tables", R"({"project":[[],[]],"tables":{)" + tables(5000) + "}}", CvzJsonFault::TooLarge},
      {"within the bound", file("\"a\"", repeated("[0]", 1000)), CvzJsonFault::None},
      {"text read past is not kept", R"({"x":")" + std::string(1 << 20, 'x') + R"(","project":[[],[]],"tables":{}})",
       CvzJsonFault::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    // A new snapshot for each case keeps the rows of one from carrying over into the next.
    CvzSnapshot snap;
    EXPECT_EQ(read_cvz_project_json(in, snap, CvzJsonLimits{64, 256 << 10}), c.fault);
  }
}

// A dense file is refused as too large by every command that reads it, and
// nothing is written.
TEST_F(CvzReader, EveryCommandRefusesADenseFileAndWritesNothing) {
  std::string rows;
  // Each of the 1,048,576 rows ends in a comma, and the closing [0] added below completes the
  // list, which gives 1,048,577 rows in about 4 MiB of text.
  for (int i = 0; i < 1 << 20; ++i) rows += "[0],";
  write_zip(file,
            {{"manifest.json", manifest()},
             {"project.json", R"({"project":{"columns":[],"rows":[]},"tables":{"bills":{"columns":["id"],"rows":[)" +
                                  rows + "[0]]}}}"}});
  const std::string before = workspace_rows();
  // The command name travels with its arguments under "cmd", so one loop can serve calls with
  // different parameters.
  const JsonIn args[] = {
      {{"cmd", "read_cvz_info"}, {"path", file.string()}},
      {{"cmd", "import_cvz_new"}, {"path", file.string()}, {"epsNodeId", root_node}, {"code", "D-1"}, {"name", "D"}},
      {{"cmd", "merge_cvz"},
       {"path", file.string()},
       {"projectId", project},
       {"version", version()},
       {"force", JsonIn::array()}},
  };
  // The loop variable is a copy, so removing "cmd" leaves the table intact. The name has to be
  // read out first, since it is not an argument of the command.
  for (JsonIn a : args) {
    const std::string command = a["cmd"];
    SCOPED_TRACE(command);
    a.erase("cmd");
    EXPECT_EQ(message_of(call(command, a)), kTooLarge);
  }
  EXPECT_EQ(workspace_rows(), before);
}

TEST_F(CvzReader, ProjectCellsReadOnlyTextsOfTheFirstRow) {
  // The row is shorter than the columns, and code appears twice. The first code holds the number
  // 7, which gives an empty text and not "7"; uuid is a known column without a cell in this row,
  // and it gives an empty text as well.
  const TableData t{{"code", "name", "code", "uuid"}, {{7, "Tower"}}};
  struct Case {
    const char* column;
    std::string text;
  };
  const Case cases[] = {{"code", ""}, {"name", "Tower"}, {"uuid", ""}, {"missing", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(project_cell_text(t, c.column), c.text);
  }
  // With columns but no rows there is no first row to read, and the result is still an empty text.
  EXPECT_EQ(project_cell_text(TableData{{"name"}, {}}, "name"), "");
}

}  // namespace
}  // namespace corvane::testing
