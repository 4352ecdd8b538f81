// Files from users that are not what they claim: FIFOs and folders named like
// workbooks, a parser that crashes or runs away inside its child process, a
// sheet that cannot be read among sheets that can, and workbooks whose sheets
// together hold more than an import may take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "import/boq_excel.h"
#include "import/workbook_backends.h"
#include "repo/schedule/store.h"
#include "repo/takeover/sheets.h"
#include "support/spreadsheet_fixtures.h"
#include "support/xlsb_writer.h"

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
      {"pipe.xlsx", "Choose a file, not a device or a pipe."},
      {"pipe.ods", "Choose a file, not a device or a pipe."},
      {"pipe.xls", "Choose a file, not a device or a pipe."},
      {"folder.xlsx", "Choose a file, not a folder."},
  };
  for (const Case& c : cases) {
    auto r = WorkbookReader::open(dir / c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  auto preview = read_boq_workbook(dir / "pipe.xlsx");
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().message, "Cannot read the workbook: Choose a file, not a device or a pipe.");

  auto xer = read_xer_path(dir / "pipe.xer", [](uint8_t) { return false; });
  ASSERT_FALSE(xer);
  EXPECT_EQ(xer.error().message, "Cannot open the file: Choose a file, not a device or a pipe.");
  // Missing files are named as missing.
  auto missing = read_xer_path(dir / "missing.xer", [](uint8_t) { return false; });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "Cannot open the file: The file " + (dir / "missing.xer").string() + " does not exist.");
  auto missing_xls = WorkbookReader::open(dir / "missing.xls");
  ASSERT_FALSE(missing_xls);
  EXPECT_EQ(missing_xls.error().message, "The file " + (dir / "missing.xls").string() + " does not exist.");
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

// A valid workbook whose parse needs more memory than the child may take is
// too large to import, not damaged. Here the child's memory is taken before
// the parse begins, but for one block smaller than the workbook's stream.
TEST(XlsSandbox, AWorkbookPastTheChildsMemoryIsTooLargeNotDamaged) {
  ScratchDir dir;
  const auto file = dir / "large.xls";
  std::vector<testing::XlsCell> cells;
  for (uint16_t r = 0; r < 8000; ++r) cells.push_back({r, 0, "Item " + std::to_string(r)});
  testing::write_xls(file, "Bill 1", cells);
  ASSERT_GT(std::filesystem::file_size(file), 128u << 10);
  XlsChild guard;
  xls_sandbox_settings().limits = {64ull << 20, std::chrono::seconds(20)};
  xls_sandbox_settings().in_child = [] {
    // Held for the child's life, which ends with the parse.
    constexpr size_t kBlock = 32u << 10;
    auto* taken = new std::vector<char*>;
    taken->reserve(1u << 16);
    try {
      for (;;) taken->push_back(new char[kBlock]);
    } catch (const std::bad_alloc&) {
    }
    delete[] taken->back();
    taken->pop_back();
  };
  auto reader = WorkbookReader::open(file);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().message,
            "This workbook is too large to import: it holds more cells and text than can be read (over 320 MiB).");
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
  // cap, within 512 MiB, and refuses the workbook as too large.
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
  EXPECT_EQ(outcome.bytes,
            "This workbook is too large to import: it holds more cells and text than can be read (over 320 MiB).");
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

// With no row found, a sheet that could not be read fails the reading, named
// with its cause: no preview of nothing to offer. Without an unreadable
// sheet the no-rows error stands.
TEST(BoqPreview, NoRowsWithAnUnreadableSheetFailsNamingIt) {
  ScratchDir dir;
  const std::string broken = "<row r=\"1\"><c r=\"A1\"><v>1</v></row>";
  const std::string headerless = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Notes</t></is></c></row>";
  const std::string no_rows =
      "No BOQ rows were found. The workbook needs a header row with at least Description and two of Item, Unit, Qty, "
      "Rate, Amount.";
  struct Case {
    std::vector<testing::XlsxSheet> sheets;
    std::string unreadable;  // the sheet named, or none for the no-rows words
  } cases[] = {
      {{{"Bill 1", broken}, {"Bill 2", broken}}, "Bill 1"},
      {{{"Bill 1", headerless}, {"Bill 2", broken}}, "Bill 2"},
      {{{"Bill 1", headerless}, {"Bill 2", headerless}}, ""},
  };
  for (const auto& c : cases) {
    const auto file = dir / "boq.xlsx";
    testing::write_zip(file, testing::xlsx_members(c.sheets));
    auto preview = read_boq_workbook(file);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error().kind, ErrorKind::Invalid);
    if (c.unreadable.empty()) {
      EXPECT_EQ(preview.error().message, no_rows);
      continue;
    }
    const std::string& m = preview.error().message;
    EXPECT_EQ(m.rfind("The sheet \"" + c.unreadable + "\" cannot be read (Xlsx error: ", 0), 0u) << m;
    EXPECT_TRUE(
        m.ends_with("malformed XML (a mismatched end tag at offset 216)); open the workbook in a spreadsheet "
                    "program, save it again and import it again."))
        << m;
  }
}

// A sheet whose part unpacks past the archive's bound (it says so itself
// here) is too large, not unreadable: the workbook is refused as too large,
// whatever the other sheets hold.
TEST(BoqPreview, ASheetPastThePartBoundRefusesTheWorkbookAsTooLarge) {
  ScratchDir dir;
  const auto file = dir / "boq.xlsx";
  const std::string bill =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1.1</t></is></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><t>Walls</t></is></c><c r=\"C2\"><v>4</v></c></row>";
  testing::write_zip(file, testing::xlsx_members({{"Bill 1", bill}, {"Bill 2", bill}}));
  // The second sheet's entry in the central directory declares 300 MiB.
  std::string bytes = testing::read_bytes(file);
  const std::string name = "xl/worksheets/sheet2.xml";
  size_t at = 0;
  for (size_t p = bytes.find("PK\x01\x02"); p != std::string::npos; p = bytes.find("PK\x01\x02", p + 4)) {
    if (bytes.compare(p + 46, name.size(), name) == 0) at = p;
  }
  ASSERT_NE(at, 0u);
  const uint32_t declared = 300u << 20;
  for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = static_cast<char>(declared >> (8 * i));
  testing::write_bytes(file, bytes);
  auto preview = read_boq_workbook(file);
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().message,
            "This workbook is too large to import: its parts unpack to more than can be read (256 MiB a part, 512 "
            "MiB in all).");
}

// An OpenDocument bill of `rows` item rows of four cells, repeated from one
// row of XML.
std::string ods_bill(const std::string& name, uint64_t rows) {
  auto text = [](const char* t) {
    return std::string("<table:table-cell office:value-type=\"string\"><text:p>") + t + "</text:p></table:table-cell>";
  };
  auto number = [](const char* v) {
    return std::string("<table:table-cell office:value-type=\"float\" office:value=\"") + v + "\"/>";
  };
  return "<table:table table:name=\"" + name + "\"><table:table-row>" + text("Item") + text("Description") +
         text("Qty") + text("Rate") + "</table:table-row><table:table-row table:number-rows-repeated=\"" +
         std::to_string(rows) + "\">" + text("1") + text("Walls") + number("2") + number("3") +
         "</table:table-row></table:table>";
}

// Each bound of an import holds across all the sheets it reads, and past it
// the whole import is refused in words: no preview of the sheets before.
TEST(LargeWorkbooks, AnImportIsBoundedAcrossItsSheets) {
  ScratchDir dir;
  testing::write_zip(dir / "three.ods",
                     testing::ods_members(ods_bill("Bill 1", 2) + ods_bill("Bill 2", 2) + ods_bill("Bill 3", 2)));
  std::string unvalued =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c><c r=\"C1\" t=\"inlineStr\">"
      "<is><t>Rate</t></is></c></row>";
  for (int r = 2; r <= 41; ++r) {
    const std::string n = std::to_string(r);
    unvalued += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Wall</t></is></c><c r=\"B" + n +
                "\"><f>PRODUCT(2,2)</f><v></v></c></row>";
  }
  testing::write_zip(dir / "unvalued.xlsx", testing::xlsx_members({{"Bill 1", unvalued}}));
  // The answer's JSON writes a control character as six bytes and a quote
  // as two: twenty rows of one shared text of 1,000 such characters take
  // about 120 KB or 40 KB there, though the text is held once a row.
  std::string shared_text =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c><c r=\"C1\" t=\"inlineStr\">"
      "<is><t>Rate</t></is></c></row>";
  for (int r = 2; r <= 21; ++r) {
    const std::string n = std::to_string(r);
    shared_text +=
        "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\"><v>2</v></c></row>";
  }
  std::string controls, quotes;
  for (int i = 0; i < 1000; ++i) controls += "_x0001_", quotes += "&quot;";
  testing::write_zip(dir / "controls.xlsx",
                     testing::xlsx_members({{"Bill 1", shared_text}}, "<si><t>" + controls + "</t></si>"));
  testing::write_zip(dir / "quotes.xlsx",
                     testing::xlsx_members({{"Bill 1", shared_text}}, "<si><t>" + quotes + "</t></si>"));
  // Each sheet a bill named after it: 30 sheets of a header alone, whose
  // names of 2,000 letters (which OpenDocument does not bound) are the
  // number and name of 30 bills, and one sheet with a row.
  std::string named = ods_bill("Bill 99", 1);
  for (int i = 0; i < 30; ++i) {
    named += "<table:table table:name=\"Bill " + std::to_string(i) + std::string(2000, 'a') +
             "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>Description</text:p>"
             "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Qty</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"string\"><text:p>Rate</text:p></table:table-cell>"
             "</table:table-row></table:table>";
  }
  testing::write_zip(dir / "named.ods", testing::ods_members(named));
  struct Case {
    const char* what;
    ImportBudget::Limits limits;
    std::filesystem::path file;
    const char* refusal;  // nullptr: read in full
  };
  const Case cases[] = {
      // Each sheet holds 12 cells.
      {"cells", {.cells = 36}, dir / "three.ods", nullptr},
      {"cells", {.cells = 30}, dir / "three.ods", "its sheets hold more than 30 cells together."},
      {"rows", {.rows = 6}, dir / "three.ods", nullptr},
      {"rows", {.rows = 5}, dir / "three.ods", "it holds more than 5 rows to import."},
      // Forty findings of cells without results, and a row.
      {"findings",
       {.answer_bytes = 4096},
       dir / "unvalued.xlsx",
       "its rows and findings would take more than 4,096 bytes."},
      {"findings", {.answer_bytes = 64 << 20}, dir / "unvalued.xlsx", nullptr},
      {"escaped texts",
       {.answer_bytes = 100'000},
       dir / "controls.xlsx",
       "its rows and findings would take more than 100,000 bytes."},
      {"escaped texts", {.answer_bytes = 160'000}, dir / "controls.xlsx", nullptr},
      {"escaped texts",
       {.answer_bytes = 60'000},
       dir / "quotes.xlsx",
       "its rows and findings would take more than 60,000 bytes."},
      {"bills",
       {.answer_bytes = 200'000},
       dir / "named.ods",
       "its rows and findings would take more than 200,000 bytes."},
      {"bills", {.answer_bytes = 300'000}, dir / "named.ods", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.limits.cells) + "/" + std::to_string(c.limits.rows));
    ImportBudget budget(c.limits);
    auto preview = read_boq_workbook_document(c.file, &budget);
    if (!c.refusal) {
      ASSERT_TRUE(preview) << preview.error().message;
      EXPECT_FALSE(budget.exceeded());
      continue;
    }
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(preview.error().message, std::string("This workbook is too large to import: ") + c.refusal);
  }

  // The takeover reads its sheets one by one, each opening the workbook:
  // the run's budget holds across them.
  testing::write_zip(dir / "takeover.ods",
                     testing::ods_members(ods_bill("IPC valuations", 2) + ods_bill("Payment register", 2)));
  ImportBudget run({.rows = 3});
  auto ipcs = read_takeover_sheet(dir / "takeover.ods", TAKEOVER_SHEETS[kIpcSheet], nullptr, &run);
  ASSERT_TRUE(ipcs) << ipcs.error().message;
  EXPECT_EQ(ipcs->rows.size(), 2u);
  auto payments = read_takeover_sheet(dir / "takeover.ods", TAKEOVER_SHEETS[kPaymentSheet], nullptr, &run);
  ASSERT_FALSE(payments);
  EXPECT_EQ(payments.error().message, "This workbook is too large to import: it holds more than 3 rows to import.");
}

// A sheet past a bound of the reader's own (the cells one sheet may hold,
// what its cells and texts may take) makes the workbook too large to import,
// in every format: it is not skipped as damaged with the bill before it
// previewed alone.
TEST(LargeWorkbooks, ASheetPastTheReadersBoundRefusesTheWholeWorkbook) {
  ScratchDir dir;
  auto text = [](const std::string& ref, const char* t) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + std::string(t) + "</t></is></c>";
  };
  const std::string bill = "<row r=\"1\">" + text("A1", "Item") + text("B1", "Description") + text("C1", "Qty") +
                           text("D1", "Rate") + "</row><row r=\"2\">" + text("A2", "1") + text("B2", "Walls") +
                           "<c r=\"C2\"><v>2</v></c><c r=\"D2\"><v>3</v></c></row>";
  // 400 rows of 16,384 columns filled by one array formula saved without
  // its result, each cell of them unknown.
  testing::write_zip(dir / "boq.xlsx", testing::xlsx_members({{"Bill 1", bill},
                                                              {"Bill 2",
                                                               "<row r=\"1\"><c r=\"A1\"><f t=\"array\" "
                                                               "ref=\"A1:XFD400\">1</f></c></row>"}}));
  testing::write_zip(dir / "boq.ods",
                     testing::ods_members(ods_bill("Bill 1", 1) +
                                          "<table:table table:name=\"Bill 2\"><table:table-row "
                                          "table:number-rows-repeated=\"400000\"><table:table-cell "
                                          "office:value-type=\"float\" office:value=\"1\" "
                                          "table:number-columns-repeated=\"16\"/></table:table-row></table:table>"));
  // Two million links of one cell: each is counted as held, though only the
  // last is kept.
  {
    using namespace testing::xlsb;
    const std::string link = rec(494, u32(0) + u32(0) + u32(0) + u32(0) + u32(0xFFFFFFFF) + wide(u"A"));
    std::string links;
    links.reserve(link.size() * 2'000'000);
    for (int i = 0; i < 2'000'000; ++i) links += link;
    testing::write_xlsb(dir / "boq.xlsb",
                        {{"Bill 1", {{"Item", "Description", "Qty", "Rate"}, {"1", "Walls", 2.0, 3.0}}},
                         {"Bill 2", {{1.0}}, 0, std::move(links)}});
  }
  // A bill, then one text of 60,000 letters in 2,300 cells: 138 MB to send
  // back from the parsing child.
  {
    std::vector<testing::XlsCell> cells = kXlsBill;
    cells.push_back({2, 1, std::string(60'000, 'x')});
    for (uint16_t r = 3; r < 2'303; ++r) {
      testing::Biff labelsst;
      labelsst.u16(r), labelsst.u16(1), labelsst.u16(15), labelsst.u32(5);
      cells.push_back({r, 1, testing::XlsRecord{0x00FD, labelsst.bytes()}});
    }
    cells.push_back(testing::xls_formula(2'303, 2, std::string(8, '\0'), testing::xls_ptg_int(1)));
    testing::write_xls(dir / "boq.xls", "Bill 1", cells);
  }
  const std::string cells_past = "a sheet holds more than 5,000,000 cells.";
  const std::string held_past = "it holds more cells and text than can be read (over 320 MiB).";
  const std::pair<const char*, const std::string*> cases[] = {
      {"boq.xlsx", &cells_past}, {"boq.ods", &cells_past}, {"boq.xlsb", &held_past}, {"boq.xls", &held_past}};
  for (const auto& [name, refusal] : cases) {
    SCOPED_TRACE(name);
    EXPECT_LT(std::filesystem::file_size(dir / name), 1u << 20);
    auto preview = read_boq_workbook(dir / name);
    ASSERT_FALSE(preview) << preview->rows.size() << " rows";
    EXPECT_EQ(preview.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(preview.error().message, "This workbook is too large to import: " + *refusal);
  }
}

// A workbook that needs more memory than there is ends its import in words
// (kind invalid), not as a failure of the workspace: a small file of eight
// sheets of a million rows each, read with a little memory to spare.
TEST(LargeWorkbooks, RunningOutOfMemoryIsRefusedInWords) {
  ScratchDir dir;
  const auto file = dir / "bomb.ods";
  std::string tables;
  for (int i = 1; i <= 8; ++i) tables += ods_bill("Bill " + std::to_string(i), 1'040'000);
  testing::write_zip(file, testing::ods_members(tables));
  ASSERT_LT(std::filesystem::file_size(file), 2048u);
  SandboxOutcome outcome = run_sandboxed(
      [&]() -> std::string {
        auto preview = read_boq_workbook(file);
        if (preview) return "read";
        return (preview.error().kind == ErrorKind::Invalid ? "invalid: " : "other: ") + preview.error().message;
      },
      {96ull << 20, std::chrono::seconds(60)});
  ASSERT_EQ(outcome.end, SandboxEnd::Finished);
  EXPECT_EQ(outcome.bytes, "invalid: This workbook is too large to import: there is not enough memory to read it.");
}

}  // namespace
}  // namespace corvane
