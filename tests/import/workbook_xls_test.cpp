// The legacy (.xls) reader on public workbooks, on workbooks saved by a
// spreadsheet program with formula results, and on hand-built records: the
// stored result of every kind of formula, the records that continue texts,
// and the files it refuses in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "import/workbook_reader.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::Biff;
using testing::ScratchDir;
using testing::XlsCell;
using testing::XlsRecord;

const std::string kFixtures = std::string(CORVANE_FIXTURES) + "/workbooks/";

// A cell as the formats can agree on it: integers and numbers alike.
std::string cell_key(const CellValue& v) {
  char n[64];
  switch (v.kind) {
    case CellKind::Int: std::snprintf(n, sizeof n, "n%.15g", static_cast<double>(v.integer)); return n;
    case CellKind::Float: std::snprintf(n, sizeof n, "n%.15g", v.number); return n;
    case CellKind::DateTime: std::snprintf(n, sizeof n, "d%.10g", v.number); return n;
    case CellKind::Duration: std::snprintf(n, sizeof n, "t%.10g", v.number); return n;
    case CellKind::Bool: return v.boolean ? "TRUE" : "FALSE";
    case CellKind::Error: return std::string("#") + cell_error_name(v.error);
    default: return "s" + v.text;
  }
}

std::vector<std::string> sheet_keys(const SheetData& s) {
  std::vector<std::string> keys;
  for (uint32_t r = 0; r < s.values.height(); ++r) {
    for (auto* p = s.values.row_begin(r); p != s.values.row_end(r); ++p) {
      keys.push_back(std::to_string(p->row) + ":" + std::to_string(p->col) + "=" + cell_key(p->value));
    }
  }
  return keys;
}

TEST(XlsReader, PublicWorkbooksReadOrRefuseInWords) {
  const std::string older =
      "Xls error: the workbook is in an older .xls format that cannot be read; save the workbook as .xlsx and "
      "import that file";
  const struct {
    const char* file;
    std::string error;  // empty: every sheet reads
  } cases[] = {
      {"any_sheets.xls", ""},
      {"biff5-rich-text-string.xls", ""},  // a BIFF8 stream beside a BIFF5 one
      {"biff5_write.xls", older},
      {"date.xls", ""},
      {"date_1904.xls", ""},
      {"empty-string.xls", ""},
      {"formula-date-format.xls", ""},
      {"issue127.xls", ""},
      {"issues.xls", ""},
      {"malformed_format.xls", older},
      {"merge_cells.xls", ""},
      {"OOM_alloc.xls", ""},
      {"OOM_alloc2.xls", older},
      {"picture.xls", ""},
      {"ptgexp-truncated-operand.xls", older},
      {"sst_continue.xls", ""},
      {"too_small.xls", "Xls error: the file is not an .xls workbook"},
      {"xls_formula.xls", ""},
      {"xls_wrong_decimals.xls", ""},
  };
  for (const auto& c : cases) {
    auto reader = WorkbookReader::open(kFixtures + "public/" + c.file);
    if (!c.error.empty()) {
      ASSERT_FALSE(reader) << c.file;
      EXPECT_EQ(reader.error().message, c.error) << c.file;
      continue;
    }
    ASSERT_TRUE(reader) << c.file << ": " << reader.error().message;
    ASSERT_FALSE(reader->sheet_names().empty()) << c.file;
    for (size_t i = 0; i < reader->sheet_names().size(); ++i) {
      auto sheet = reader->read_sheet(i);
      EXPECT_TRUE(sheet) << c.file << " sheet " << i << ": " << sheet.error().message;
    }
  }
}

// The same book saved as .xls and .xlsx gives the same sheets and cells (the
// .xlsx copy of one book holds a sheet more, after the others).
TEST(XlsReader, CopiesInTheTwoFormatsGiveTheSameCells) {
  for (const std::string book : {"public/any_sheets", "public/date", "public/date_1904", "public/issue127",
                                 "public/issues", "public/picture", "public/merge_cells", "formulas/boq-formulas"}) {
    auto xls = WorkbookReader::open(kFixtures + book + ".xls");
    auto xlsx = WorkbookReader::open(kFixtures + book + ".xlsx");
    ASSERT_TRUE(xls && xlsx) << book;
    const std::vector<std::string>& names = xls->sheet_names();
    ASSERT_LE(names.size(), xlsx->sheet_names().size()) << book;
    EXPECT_TRUE(std::equal(names.begin(), names.end(), xlsx->sheet_names().begin())) << book;
    EXPECT_EQ(xls->date1904(), xlsx->date1904()) << book;
    for (size_t i = 0; i < names.size(); ++i) {
      auto a = xls->read_sheet(i);
      auto b = xlsx->read_sheet(i);
      ASSERT_TRUE(a) << book << " " << names[i] << ": " << a.error().message;
      // A chart sheet holds no cells; the .xlsx reader refuses it.
      const std::vector<std::string> expected = b ? sheet_keys(*b) : std::vector<std::string>{};
      EXPECT_EQ(sheet_keys(*a), expected) << book << " " << names[i];
      if (b) {
        EXPECT_EQ(a->links, b->links) << book << " " << names[i];
      }
      EXPECT_TRUE(a->uncached_formulas.empty()) << book;
    }
  }
}

// Saved by a spreadsheet program: stored results, a date, an
// elapsed time, a link, and numbers stored in both number records.
TEST(XlsReader, StoredResultsOfASavedWorkbook) {
  auto reader = WorkbookReader::open(kFixtures + "formulas/boq-formulas.xls");
  ASSERT_TRUE(reader) << reader.error().message;
  ASSERT_EQ(reader->sheet_names(), (std::vector<std::string>{"Bill 1", "Checks"}));
  auto bill = reader->read_sheet(0);
  ASSERT_TRUE(bill) << bill.error().message;
  EXPECT_EQ(bill->values.at_sheet(2, 3)->number, 40);     // =20+20
  EXPECT_EQ(bill->values.at_sheet(4, 5)->number, 25750);  // =SUM(F2:F4)
  auto checks = reader->read_sheet(1);
  ASSERT_TRUE(checks) << checks.error().message;
  EXPECT_EQ(sheet_keys(*checks),
            (std::vector<std::string>{"0:1=TRUE", "0:2=#Div0", "0:3=FALSE", "0:4=#NA", "1:0=d45366", "1:1=t1.520833333",
                                      "1:2=sDrawing", "1:3=n0.1", "1:4=n-12345"}));
  EXPECT_EQ(checks->links, (SheetLinks{{{1, 2}, "https://example.com/d-101.pdf"}}));
}

std::string cell_head(uint16_t row, uint16_t col) {
  Biff b;
  b.u16(row), b.u16(col), b.u16(15);
  return b.bytes();
}

// A FORMULA record (=1) whose stored result is the eight bytes given.
XlsCell formula(uint16_t row, uint16_t col, const std::string& result) {
  Biff b;
  b.text(cell_head(row, col) + result);
  b.u16(0), b.u32(0), b.u16(3), b.u8(0x1E), b.u16(1);
  return {row, col, XlsRecord{0x0006, b.bytes()}};
}

std::string flagged_result(uint8_t type, uint8_t value) {
  return std::string{static_cast<char>(type), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
}

XlsCell raw(uint16_t type, const std::string& body) { return {0, 0, XlsRecord{type, body}}; }

TEST(XlsReader, FormulaResultsOfEveryKindAndThoseNotStored) {
  ScratchDir dir;
  Biff number;
  number.f64(40);
  const std::string text_result = flagged_result(0, 0);
  // "Concrete": three one-byte characters, then the rest as two-byte ones
  // in a CONTINUE record that begins with its flags.
  const std::string wide_tail = std::string("\x01", 1) + std::string("c\0r\0e\0t\0e\0", 10);
  const std::vector<XlsCell> cells = {
      formula(0, 0, number.bytes()),
      formula(0, 1, text_result),
      raw(0x04BC, std::string(10, '\0')),  // a shared formula between the formula and its text
      raw(0x0207, std::string("\x02\x00\x00"
                              "ab",
                              5)),
      formula(0, 2, flagged_result(1, 1)),
      formula(0, 3, flagged_result(2, 0x07)),
      formula(0, 4, text_result),
      raw(0x0207, std::string("\x08\x00\x00"
                              "Con",
                              6)),
      raw(0x003C, wide_tail),
      formula(1, 0, text_result),  // its text never comes
      {1, 1, 2.0},
      formula(1, 2, flagged_result(9, 0)),  // a result of no known kind
      {1, 3, XlsRecord{0x0205, cell_head(1, 3) + std::string("\x2A\x01", 2)}},
      {1, 4, XlsRecord{0x0205, cell_head(1, 4) + std::string("\x01\x00", 2)}},
      {1, 5, XlsRecord{0x0006, cell_head(1, 5) + "\x01"}},  // cut short
      formula(2, 0, text_result),                           // the sheet ends before its text
  };
  testing::write_xls(dir / "formulas.xls", "S", cells);
  auto reader = WorkbookReader::open(dir / "formulas.xls");
  ASSERT_TRUE(reader) << reader.error().message;
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  EXPECT_EQ(sheet_keys(*sheet), (std::vector<std::string>{"0:0=n40", "0:1=sab", "0:2=TRUE", "0:3=#Div0",
                                                          "0:4=sConcrete", "1:1=n2", "1:3=#NA", "1:4=TRUE"}));
  EXPECT_EQ(sheet->uncached_formulas, (std::vector<CellPosition>{{1, 0}, {1, 2}, {1, 5}, {2, 0}}));
}

TEST(XlsReader, EncryptedAndOlderWorkbooksAreRefusedInWords) {
  ScratchDir dir;
  Biff filepass;
  filepass.record(0x002F, [] {
    Biff b;
    b.u16(1), b.u16(1), b.u16(1);
    return b;
  }());
  testing::write_xls(dir / "locked.xls", "S", {{0, 0, 1.0}}, filepass.bytes());
  Biff biff4;  // a bare BOF record of a format before the compound file
  biff4.record(0x0409, [] {
    Biff b;
    b.u16(0), b.u16(0x10), b.u16(0);
    return b;
  }());
  testing::write_bytes(dir / "biff4.xls", biff4.bytes());
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"locked.xls", "Xls error: the workbook is password-protected; remove the password first"},
      {"biff4.xls",
       "Xls error: the workbook is in an older .xls format that cannot be read; save the workbook as .xlsx and "
       "import that file"},
  };
  for (const auto& c : cases) {
    auto r = WorkbookReader::open(dir / c.file);
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error().message, c.error);
  }
}

// Damage anywhere in a saved workbook is told in the reader's words: a crash
// of the parser would come back as the bare damaged-file text.
TEST(XlsReader, CutOrStompedWorkbooksAreToldInWords) {
  ScratchDir dir;
  const std::string whole = testing::read_bytes(kFixtures + "formulas/boq-formulas.xls");
  ASSERT_GT(whole.size(), 4096u);
  std::vector<std::string> damaged;
  for (size_t cut = 512; cut < whole.size(); cut += 512) damaged.push_back(whole.substr(0, cut));
  for (size_t at = 0x40; at < whole.size(); at += 509) {
    std::string stomped = whole;
    for (size_t i = at; i < std::min(at + 4, whole.size()); ++i) stomped[i] = '\xFF';
    damaged.push_back(stomped);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    const auto path = dir / ("damaged-" + std::to_string(i) + ".xls");
    testing::write_bytes(path, damaged[i]);
    std::vector<std::string> errors;
    auto reader = WorkbookReader::open(path);
    if (!reader) {
      errors.push_back(reader.error().message);
    } else {
      for (size_t s = 0; s < reader->sheet_names().size(); ++s) {
        auto sheet = reader->read_sheet(s);
        if (!sheet) errors.push_back(sheet.error().message);
      }
    }
    for (const std::string& e : errors) EXPECT_EQ(e.rfind("Xls error: ", 0), 0u) << "case " << i << ": " << e;
  }
}

}  // namespace
}  // namespace corvane
