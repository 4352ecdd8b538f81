// Files from users that are not what they claim: FIFOs and folders named like
// workbooks, a parser that crashes or runs away inside its child process, and
// a sheet that cannot be read among sheets that can.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "import/boq_excel.h"
#include "import/workbook_backends.h"
#include "repo/schedule/store.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ScratchDir;

const std::vector<testing::XlsCell> kXlsBill = {{0, 0, std::string("Item")},  {0, 1, std::string("Description")},
                                                {0, 2, std::string("Rate")},  {1, 0, std::string("6.1")},
                                                {1, 1, std::string("Paint")}, {1, 2, 7.5}};

TEST(UserFiles, OnlyRegularFilesAreRead) {
  ScratchDir dir;
  // A FIFO with no writer would block a plain open (or its first read) for ever.
  for (const char* name : {"pipe.xlsx", "pipe.ods", "pipe.xls", "pipe.xer"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  std::filesystem::create_directory(dir / "folder.xlsx");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"pipe.xlsx", "Xlsx error: cannot open the file: not a regular file"},
      {"pipe.ods", "Ods error: cannot open the file: not a regular file"},
      {"pipe.xls", "Xls error: cannot open the file: not a regular file"},
      {"folder.xlsx", "Xlsx error: cannot open the file: Is a directory"},
  };
  for (const Case& c : cases) {
    auto r = WorkbookReader::open(dir / c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  auto preview = read_boq_workbook(dir / "pipe.xlsx");
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().message, "Cannot read the workbook: Xlsx error: cannot open the file: not a regular file");

  auto xer = read_xer_path(dir / "pipe.xer", [](uint8_t) { return false; });
  ASSERT_FALSE(xer);
  EXPECT_EQ(xer.error().message, "Cannot open the file: not a regular file");
  // Missing files keep the system's text.
  auto missing = read_xer_path(dir / "missing.xer", [](uint8_t) { return false; });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Cannot open the file: No such file or directory");
  auto missing_xls = WorkbookReader::open(dir / "missing.xls");
  ASSERT_FALSE(missing_xls);
  EXPECT_EQ(missing_xls.error().message, "Xls error: cannot open the file: it does not exist or cannot be read");
}

// Restores the child's settings whatever the test does.
struct XlsChild {
  XlsChild() { xls_sandbox_settings() = {}; }
  ~XlsChild() { xls_sandbox_settings() = {}; }
};

TEST(XlsSandbox, ACrashOrARunawayParserEndsOnlyTheChild) {
  ScratchDir dir;
  const auto file = dir / "boq.xls";
  testing::write_xls(file, "Bill 6", kXlsBill);
  XlsChild guard;
  struct Case {
    const char* what;
    std::function<void()> in_child;
  };
  const Case cases[] = {
      {"segmentation fault", [] { std::raise(SIGSEGV); }},
      {"abort", [] { std::abort(); }},
      {"endless allocation",
       [] {
         for (;;) {
           auto* block = new char[64 << 20];
           for (size_t i = 0; i < (64u << 20); i += 4096) block[i] = 1;
         }
       }},
      {"endless loop", [] { std::this_thread::sleep_for(std::chrono::seconds(30)); }},
  };
  xls_sandbox_settings().limits = {256ull << 20, std::chrono::milliseconds(800)};
  for (const Case& c : cases) {
    xls_sandbox_settings().in_child = c.in_child;
    auto reader = WorkbookReader::open(file);
    ASSERT_FALSE(reader) << c.what;
    EXPECT_EQ(reader.error().message, "The file is damaged.") << c.what;
    auto preview = read_boq_workbook(file);
    ASSERT_FALSE(preview) << c.what;
    EXPECT_EQ(preview.error().message, "Cannot read the workbook: The file is damaged.") << c.what;
  }
  // The program went on: the same file reads once the fault is gone.
  xls_sandbox_settings().in_child = nullptr;
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  ASSERT_EQ(preview->rows.size(), 1u);
  EXPECT_EQ(preview->rows[0].rate, "7.5");
}

TEST(XlsSandbox, EverySheetCellKindAndTheDateModeComeBack) {
  ScratchDir dir;
  const auto file = dir / "kinds.xls";
  testing::write_xls(file, "Sheet 1",
                     {{0, 0, std::string("text")}, {0, 3, -2.5e-7}, {5, 1, int32_t{-123456}}, {9, 20, 1e300}});
  auto reader = WorkbookReader::open(file);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->sheet_names(), std::vector<std::string>{"Sheet 1"});
  EXPECT_FALSE(reader->date1904());
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  const CellRange& v = sheet->values;
  EXPECT_EQ(v.at_sheet(0, 0)->text, "text");
  EXPECT_EQ(v.at_sheet(0, 3)->number, -2.5e-7);
  EXPECT_EQ(v.at_sheet(5, 1)->kind, CellKind::Int);
  EXPECT_EQ(v.at_sheet(5, 1)->integer, -123456);
  EXPECT_EQ(v.at_sheet(9, 20)->number, 1e300);
  EXPECT_FALSE(reader->read_sheet(1));
}

TEST(LargeWorkbooks, MemoryStaysBoundedAndPastTheCapTheErrorSaysSo) {
  // 352,000 cells of one 2,000-character shared string: 10 MB of XML that
  // compresses to little, but over 700 MB as cells. The reader stops at its
  // cap with a clear error, within 512 MiB.
  ScratchDir dir;
  const auto file = dir / "large.xlsx";
  {
    std::string rows;
    rows.reserve(12u << 20);
    for (uint32_t r = 1; r <= 22'000; ++r) {
      const std::string n = std::to_string(r);
      rows += "<row r=\"" + n + "\">";
      for (char col = 'A'; col <= 'P'; ++col) rows += std::string("<c r=\"") + col + n + "\" t=\"s\"><v>0</v></c>";
      rows += "</row>";
    }
    testing::write_zip(file, testing::xlsx_members({{"Big", rows}}, "<si><t>" + std::string(2000, 'x') + "</t></si>"));
  }
  SandboxOutcome outcome = run_sandboxed(
      [&]() -> std::string {
        auto reader = WorkbookReader::open(file);
        if (!reader) return reader.error().message;
        auto sheet = reader->read_sheet(0);
        return sheet ? "read" : sheet.error().message;
      },
      {512ull << 20, std::chrono::seconds(60)});
  ASSERT_EQ(outcome.end, SandboxEnd::Finished) << "the reader went past 512 MiB or a minute";
  EXPECT_EQ(outcome.bytes, "Xlsx error: the workbook holds more cells and text than can be read (over 320 MiB)");
}

TEST(BoqPreview, AnUnreadableSheetBecomesAFinding) {
  ScratchDir dir;
  const auto file = dir / "boq.xlsx";
  const std::string header =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1.1</t></is></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><t>Walls</t></is></c><c r=\"C2\"><v>4</v></c></row>";
  testing::write_zip(file, testing::xlsx_members({{"Bill 1", header},
                                                  {"Bill 2", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"},
                                                  {"Bill 3", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"}}));
  auto preview = read_boq_workbook(file);
  ASSERT_TRUE(preview) << preview.error().message;
  ASSERT_EQ(preview->rows.size(), 1u);
  EXPECT_EQ(preview->rows[0].description, "Walls");
  ASSERT_EQ(preview->findings.size(), 2u);
  const char* sheets[] = {"Bill 2", "Bill 3"};
  const char* reasons[] = {"malformed XML", "beyond the sheet's limits"};
  for (size_t i = 0; i < 2; ++i) {
    const ImportFinding& f = preview->findings[i];
    EXPECT_EQ(f.severity, "warning");
    EXPECT_EQ(f.area, sheets[i]);
    EXPECT_EQ(f.text.rfind("The sheet cannot be read (Xlsx error: ", 0), 0u) << f.text;
    EXPECT_NE(f.text.find(reasons[i]), std::string::npos) << f.text;
    EXPECT_FALSE(f.fix.empty());
  }
}

// With no row found, a sheet that could not be read is still reported: the
// preview comes back empty with the sheet findings, the no-rows words last.
// Without an unreadable sheet the no-rows error stands.
TEST(BoqPreview, NoRowsWithAnUnreadableSheetKeepsTheSheetFindings) {
  ScratchDir dir;
  const std::string broken = "<row r=\"1\"><c r=\"A1\"><v>1</v></row>";
  const std::string headerless = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Notes</t></is></c></row>";
  const std::string no_rows = "No BOQ rows were found.";
  const std::string no_rows_fix =
      "The workbook needs a header row with at least Description and two of Item, Unit, Qty, Rate, Amount.";
  struct Case {
    std::vector<testing::XlsxSheet> sheets;
    std::vector<std::pair<std::string, std::string>> findings;  // area, severity
  } cases[] = {
      {{{"Bill 1", broken}, {"Bill 2", broken}},
       {{"Bill 1", "warning"}, {"Bill 2", "warning"}, {"boq.xlsx", "warning"}}},
      {{{"Bill 1", headerless}, {"Bill 2", broken}},
       {{"Bill 1", "info"}, {"Bill 2", "warning"}, {"boq.xlsx", "warning"}}},
      {{{"Bill 1", headerless}, {"Bill 2", headerless}}, {}},
  };
  for (const auto& c : cases) {
    const auto file = dir / "boq.xlsx";
    testing::write_zip(file, testing::xlsx_members(c.sheets));
    auto preview = read_boq_workbook(file);
    if (c.findings.empty()) {
      ASSERT_FALSE(preview);
      EXPECT_EQ(preview.error().kind, ErrorKind::Invalid);
      EXPECT_EQ(preview.error().message, no_rows + " " + no_rows_fix);
      continue;
    }
    ASSERT_TRUE(preview) << preview.error().message;
    EXPECT_TRUE(preview->rows.empty());
    EXPECT_TRUE(preview->bills.empty());
    ASSERT_EQ(preview->findings.size(), c.findings.size());
    for (size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(preview->findings[i].area, c.findings[i].first);
      EXPECT_EQ(preview->findings[i].severity, c.findings[i].second);
    }
    EXPECT_EQ(preview->findings.back().text, no_rows);
    EXPECT_EQ(preview->findings.back().fix, no_rows_fix);
    EXPECT_EQ(preview->findings[1].text.rfind("The sheet cannot be read (Xlsx error: ", 0), 0u);
  }
}

}  // namespace
}  // namespace corvane
