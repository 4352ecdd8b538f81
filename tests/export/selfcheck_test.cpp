// The export self-check: its progress, its sample workbook's cached values,
// its cleanup, and the problems it finds in files that are not right.
#include "export/selfcheck.h"

#include <gtest/gtest.h>

#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;

// Runs the export self-check with a recording progress callback, then tests its two halves,
// writing the sample workbook and checking a finished file, on their own. The callback receives a
// percentage and a message, and its return value decides whether the run goes on. A run ends as
// Finished, Cancelled or Failed, and after the first two its folder must be empty again. The
// checker returns a list of problems, where an empty list means a valid file. Report has equality
// so that a whole sequence of progress calls can be compared at once.
struct Report {
  int percent;
  std::string message;
  bool operator==(const Report&) const = default;
};

bool folder_is_empty(const std::filesystem::path& p) { return std::filesystem::is_empty(p); }

TEST(ExportSelfCheck, FinishesWithItsThreeReportsAndLeavesNothing) {
  ScratchDir dir;
  std::vector<Report> reports;
  SelfCheckOutcome outcome = run_export_self_check(
      [&](int percent, const std::string& message) {
        reports.push_back({percent, message});
        return true;
      },
      dir.path());
  EXPECT_EQ(outcome.kind, SelfCheckOutcome::Kind::Finished) << outcome.error;
  // Comparing the whole list pins the number, order and wording of the reports. None is made at
  // 100; the end shows only in the outcome.
  EXPECT_EQ(reports,
            (std::vector<Report>{{20, "Writing workbook"}, {60, "Checking workbook"}, {90, "Workbook is valid"}}));
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(ExportSelfCheck, ACancelEndsItCancelledAtTheNextReport) {
  // The callback refuses as soon as the percentage reaches cancel_at. With 60, the report at 20
  // returns true and the one at 60 returns false, and last staying at 60 shows that no report
  // follows a refusal. Even at 90, when the workbook has already been found valid, the outcome is
  // Cancelled.
  for (int cancel_at : {20, 60, 90}) {
    ScratchDir dir;
    int last = 0;
    SelfCheckOutcome outcome = run_export_self_check(
        [&](int percent, const std::string&) {
          last = percent;
          return percent < cancel_at;
        },
        dir.path());
    EXPECT_EQ(outcome.kind, SelfCheckOutcome::Kind::Cancelled) << cancel_at;
    EXPECT_EQ(last, cancel_at);
    EXPECT_TRUE(folder_is_empty(dir.path())) << cancel_at;
  }
}

TEST(ExportSelfCheck, AFolderThatCannotBeMadeFailsTheJob) {
  ScratchDir dir;
  // A regular file already occupies the path given as the folder, so no directory can be made
  // there.
  testing::write_bytes(dir / "file", "x");
  SelfCheckOutcome outcome = run_export_self_check([](int, const std::string&) { return true; }, dir / "file");
  EXPECT_EQ(outcome.kind, SelfCheckOutcome::Kind::Failed);
  EXPECT_FALSE(outcome.error.empty());
}

TEST(ExportSelfCheck, TheSampleCachesDecimalResults) {
  ScratchDir dir;
  const auto file = dir / "self-check.xlsx";
  ASSERT_EQ(write_self_check_workbook(file), LXW_NO_ERROR);
  EXPECT_TRUE(check_written_workbook(file).empty());
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->sheet_names(), std::vector<std::string>{"Self-check- BOQ - values"});
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet);
  const CellRange& v = sheet->values;
  EXPECT_EQ(v.at(0, 0).text, "Corvane \u2014 export self-check");
  EXPECT_EQ(v.at(1, 6).text, "% done");
  EXPECT_EQ(v.at(5, 1).text, "\u0623\u0639\u0645\u0627\u0644 \u0627\u0644\u062d\u0641\u0631");
  // The amounts are compared exactly, without tolerance. They add up to 467426.85, the total
  // expected below, which has to be the double nearest to that decimal and not a binary sum with
  // an error in its last digits.
  const double amounts[] = {50000, 360000, 57424.17, 2.68};
  const double done[] = {0.4, 0.25, 0, 0};
  for (uint32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(v.at(2 + r, 4).number, amounts[r]) << r;
    EXPECT_EQ(v.at(2 + r, 6).number, done[r]) << r;
  }
  EXPECT_EQ(v.at(6, 1).text, "Total");
  EXPECT_EQ(v.at(6, 4).number, 467426.85);
  // The total row fills only its label and the amount; in particular, the percentages are not
  // summed.
  for (uint32_t c : {0u, 2u, 3u, 5u, 6u}) EXPECT_EQ(v.at(6, c).kind, CellKind::Empty) << c;
  EXPECT_EQ(*sheet->formulas.at_sheet(4, 4), "ROUND(C5*D5,2)");
  // The guard avoids a division by zero and also treats a quantity that rounds to 0.00 as zero:
  // 0.004 in C6 would give 0.
  EXPECT_EQ(*sheet->formulas.at_sheet(5, 6), "IF(ROUND(C6,2)=0,0,F6/C6)");
  EXPECT_EQ(*sheet->formulas.at_sheet(6, 4), "SUM(E3:E6)");
}

TEST(ExportSelfCheck, TheSampleReadsTheSameInAnIndependentReader) {
  auto python = testing::openpyxl_python();
  if (!python) GTEST_SKIP() << "python3 with openpyxl is not available";
  ScratchDir dir;
  const auto file = dir / "self-check.xlsx";
  ASSERT_EQ(write_self_check_workbook(file), LXW_NO_ERROR);
  // With data_only openpyxl returns the cached results and calculates nothing itself, so this
  // proves that they are in the file. Python ranges leave out their end: the amounts cover rows 3
  // to 7 with the total, the shares only rows 3 to 6.
  auto out = testing::run_openpyxl(*python, dir.path(), R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = wb.worksheets[0]
print(json.dumps({"name": ws.title, "amounts": [ws.cell(row=r, column=5).value for r in range(3, 8)],
                  "done": [ws.cell(row=r, column=7).value for r in range(3, 7)]}))
)PY",
                                   file);
  ASSERT_TRUE(out.is_object());
  EXPECT_EQ(out["name"], "Self-check- BOQ - values");
  EXPECT_EQ(out["amounts"], nlohmann::json::array({50000, 360000, 57424.17, 2.68, 467426.85}));
  EXPECT_EQ(out["done"], nlohmann::json::array({0.4, 0.25, 0, 0}));
}

TEST(ExportSelfCheck, ProblemsInFilesThatAreNotRight) {
  ScratchDir dir;
  testing::write_bytes(dir / "plain.xlsx", "just text");
  auto problems = check_written_workbook(dir / "plain.xlsx");
  // One bad file gives two problems, one from opening it as a zip and one from opening it as a
  // workbook. Only the fixed beginnings are compared.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind("not a valid xlsx (zip) file: ", 0), 0u);
  EXPECT_EQ(problems[1].rfind("cannot open workbook: ", 0), 0u);

  problems = check_written_workbook(dir / "absent.xlsx");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "cannot open file: The file " + (dir / "absent.xlsx").string() + " does not exist.");

  // Each call makes a complete row with one inline text cell. The text goes in unescaped, so it
  // must not contain markup characters.
  auto cell = [](const char* ref, const std::string& text) {
    return std::string("<row><c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
  };
  // The control characters arrive in three forms: a raw tab, the escape _x000D_ that stands for a
  // carriage return in this format, and U+0085 from above the ASCII range. The long name has 38
  // characters.
  testing::write_zip(dir / "data.xlsx",
                     testing::xlsx_members({{"Data", cell("A1", "ok")},
                                            {"Data", cell("B2", "tab\there")},
                                            {"DATA", cell("C3", "cr_x000D_") + cell("C4", "nel\u0085")},
                                            {"Long name that is well over thirty-one", ""},
                                            {"Bad:name", ""}}));
  problems = check_written_workbook(dir / "data.xlsx");
  // Problems come sheet by sheet, and a cell is named by row and column number, so C4 appears as
  // R4C3.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "duplicate sheet name: Data",
                          "Data!R2C2: control character in text",
                          "DATA!R3C3: control character in text",
                          "DATA!R4C3: control character in text",
                          "sheet name longer than 31 characters: Long name that is well over thirty-one",
                          "sheet name has a forbidden character: Bad:name",
                      }));

  // Two members of a good package are damaged: the sheet gets a row element that is never closed,
  // and the workbook part gets the byte FF, which cannot occur in UTF-8.
  auto members = testing::xlsx_members({{"S", cell("A1", "x")}});
  for (auto& [name, text] : members) {
    if (name == "xl/worksheets/sheet1.xml") text = "<worksheet><sheetData><row></sheetData></worksheet>";
    if (name == "xl/workbook.xml") text += "\xFF";
  }
  testing::write_zip(dir / "broken.xlsx", members);
  problems = check_written_workbook(dir / "broken.xlsx");
  // Only the first two problems are pinned, so further ones may follow them.
  ASSERT_GE(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind("xl/worksheets/sheet1.xml: malformed XML: ", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1], "xl/workbook.xml: not UTF-8 text: invalid UTF-8 sequence");
}

}  // namespace
}  // namespace corvane
