// The legacy (.xls) reader on public workbooks, on workbooks saved by a
// spreadsheet program with formula results, and on hand-built records: the
// stored result of every kind of formula, formula texts, the records that
// continue texts, and the files it refuses in words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "import/compound_file.h"
#include "import/workbook_reader.h"
#include "support/compound_file_writer.h"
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
// .xlsx copy of one book holds a sheet more, after the others), and each
// formula text the .xls gives is the .xlsx copy's (its shared formulas and
// those naming a defined name give none).
TEST(XlsReader, CopiesInTheTwoFormatsGiveTheSameCells) {
  size_t formula_texts = 0;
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
        for (uint32_t r = 0; r < a->formulas.height(); ++r) {
          for (const auto* c = a->formulas.row_begin(r); c != a->formulas.row_end(r); ++c, ++formula_texts) {
            const std::string* copy = b->formulas.at_sheet(c->row, c->col);
            ASSERT_NE(copy, nullptr) << book << " " << c->value;
            EXPECT_EQ(c->value, *copy) << book;
          }
        }
      }
      EXPECT_TRUE(a->uncached_formulas.empty()) << book;
    }
  }
  EXPECT_GE(formula_texts, 10u);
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
  return testing::xls_formula(row, col, result, testing::xls_ptg_call(74, 0));
}

std::string flagged_result(uint8_t type, uint8_t value) { return testing::xls_flagged_result(type, value); }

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
      formula(2, 0, text_result),  // the sheet ends before its text
  };
  testing::write_xls(dir / "formulas.xls", "S", cells);
  auto reader = WorkbookReader::open(dir / "formulas.xls");
  ASSERT_TRUE(reader) << reader.error().message;
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  EXPECT_EQ(sheet_keys(*sheet), (std::vector<std::string>{"0:0=n40", "0:1=sab", "0:2=TRUE", "0:3=#Div0",
                                                          "0:4=sConcrete", "1:1=n2", "1:3=#NA", "1:4=TRUE"}));
  EXPECT_EQ(sheet->uncached_formulas, (std::vector<CellPosition>{{1, 0}, {1, 2}, {2, 0}}));
}

// A cell record cut short, or whose text runs on past its end, has lost its
// value: the sheet is refused naming the row, never read with a blank there.
TEST(XlsReader, DamagedCellRecordsRefuseTheSheetNamingTheRow) {
  auto words = [](std::initializer_list<uint16_t> list) {
    Biff b;
    for (uint16_t w : list) b.u16(w);
    return b.bytes();
  };
  const std::string at_row_2 = "Xls error: a damaged cell in S at row 2";
  const struct {
    const char* what;
    XlsRecord record;  // a cell of row 2
    std::string error;
  } cases[] = {
      {"a NUMBER cut inside its number", {0x0203, cell_head(1, 3) + "\x01\x02\x03\x04"}, at_row_2},
      {"a LABEL longer than its record", {0x0204, cell_head(1, 1) + words({20}) + std::string("\0abc", 4)}, at_row_2},
      {"a LABEL cut inside its length", {0x0204, cell_head(1, 1) + "\x05"}, at_row_2},
      {"a wide LABEL cut inside a character",
       {0x0204, cell_head(1, 1) + words({2}) +
                    std::string("\x01"
                                "a\0b",
                                4)},
       at_row_2},
      {"an RSTRING longer than its record", {0x00D6, cell_head(1, 1) + words({9}) + std::string("\0ab", 3)}, at_row_2},
      {"a LABELSST cut inside its index", {0x00FD, cell_head(1, 1) + "\x01\x00"}, at_row_2},
      {"an RK cut inside its number", {0x027E, cell_head(1, 3) + "\x01\x00"}, at_row_2},
      {"a MULRK cut inside its second cell", {0x00BD, words({1, 3, 15, 2, 0, 15}) + "\x01"}, at_row_2},
      {"a BOOLERR cut inside its value", {0x0205, cell_head(1, 3) + "\x01"}, at_row_2},
      {"a FORMULA cut inside its result", {0x0006, cell_head(1, 3) + "\x01"}, at_row_2},
      {"a NUMBER too short for its row", {0x0203, "\x01"}, "Xls error: a damaged cell in S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    testing::write_xls(dir / "damaged.xls", "S", {{0, 0, std::string("Item")}, {1, 0, 1.0}, {1, 1, c.record}});
    auto reader = WorkbookReader::open(dir / "damaged.xls");
    ASSERT_TRUE(reader) << reader.error().message;
    auto sheet = reader->read_sheet(0);
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error().message, c.error);
  }
  // A text that goes on in a CONTINUE record, there in two-byte characters,
  // is whole, not damaged; so are cells that hold no value.
  ScratchDir dir;
  testing::write_xls(dir / "whole.xls", "S",
                     {{1, 1, XlsRecord{0x0204, cell_head(1, 1) + words({9}) + std::string("\0Caf\xE9 ", 6)}},
                      raw(0x003C, std::string("\x01\xE0\0 \0l\0a\0", 9)),
                      {1, 2, XlsRecord{0x0201, cell_head(1, 2)}},
                      {1, 3, XlsRecord{0x00BE, words({1, 3, 15, 15, 4})}},
                      {1, 5, XlsRecord{0x00BD, words({1, 5, 15}) + std::string("\x0A\0\0\0", 4) + words({5})}}});
  auto reader = WorkbookReader::open(dir / "whole.xls");
  ASSERT_TRUE(reader) << reader.error().message;
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet) << sheet.error().message;
  EXPECT_EQ(sheet_keys(*sheet), (std::vector<std::string>{"1:1=sCaf\u00e9 \u00e0 la", "1:5=n2"}));
}

// A formula's text, rendered from its parsed tokens, is the text the .xlsx
// copy stores. Tokens outside what a bill uses, a shared formula's and a
// stream cut short give none, and the cell keeps its stored result.
TEST(XlsReader, FormulaTextsAreThoseOfTheXlsxCopy) {
  using testing::xls_ptg_call;
  using testing::xls_ptg_int;
  using testing::xls_ptg_ref;
  using testing::xls_ptg_str;
  auto bytes = [](std::initializer_list<uint16_t> words) {
    Biff b;
    for (uint16_t w : words) b.u16(w);
    return b.bytes();
  };
  Biff half;
  half.f64(0.5);
  const std::string kRelative = bytes({0xC005}), kHyperlink = xls_ptg_call(359, 2);
  const struct {
    const char* what;
    std::string tokens;
    const char* text;  // as the .xlsx copy stores it; nullptr: none
  } cases[] = {
      {"a link and its text", xls_ptg_str(u"https://example.com/d-101.pdf") + xls_ptg_str(u"Drawing") + kHyperlink,
       "HYPERLINK(\"https://example.com/d-101.pdf\",\"Drawing\")"},
      {"a link alone, one-byte characters beyond ASCII", xls_ptg_str(u"Zeichnung \u00dc.pdf") + xls_ptg_call(359, 1),
       "HYPERLINK(\"Zeichnung \u00dc.pdf\")"},
      {"wide characters and quotes", xls_ptg_str(u"\u56fe\u7eb8 \"A\".pdf") + xls_ptg_str(u"\u56fe") + kHyperlink,
       "HYPERLINK(\"\u56fe\u7eb8 \"\"A\"\".pdf\",\"\u56fe\")"},
      {"references and a call of fixed arguments",
       xls_ptg_ref(2, 3) + xls_ptg_ref(2, 4, false) + "\x05" + xls_ptg_int(2) + "\x21" + bytes({27}),
       "ROUND(D3*$E$3,2)"},
      {"an area summed", "\x25" + bytes({1, 3}) + kRelative + kRelative + std::string("\x19\x10\0\0", 4), "SUM(F2:F4)"},
      // Bit 14 of the column word marks the column relative, bit 15 the row.
      {"references anchored by row or by column", "\x24" + bytes({2, 0x4003}) + "\x24" + bytes({2, 0x8004}) + "\x05",
       "D$3*$E3"},
      {"an area anchored by row at one end and by column at the other",
       "\x25" + bytes({1, 3, 0x4003, 0x8005}) + std::string("\x19\x10\0\0", 4), "SUM(D$2:$F4)"},
      {"a number, signs and brackets",
       xls_ptg_ref(1, 2) + "\x1F" + half.bytes() + "\x03\x15" + xls_ptg_int(2) + "\x13\x05", "(C2+0.5)*-2"},
      {"deleted cells", "\x2A" + bytes({0, 0}) + xls_ptg_int(1) + "\x03" + "\x2B" + bytes({0, 0, 0, 0}) + "\x03",
       "#REF!+1+#REF!"},
      {"a shared formula", "\x01" + bytes({1, 0}), nullptr},
      {"a defined name", "\x23" + bytes({1, 0}), nullptr},
      {"a call of a function outside the set", xls_ptg_int(1) + "\x21" + bytes({20}), nullptr},  // SQRT
      {"a text cut short", std::string("\x17\x0A\x00", 3) + "abc", nullptr},
      {"a wide text cut short", std::string("\x17\x02\x01", 3) + "a", nullptr},
      {"a reference cut short", "\x24" + bytes({1}), nullptr},
      {"an area cut short", "\x25" + bytes({1, 3, 0xC005}), nullptr},
      {"two expressions", xls_ptg_int(1) + xls_ptg_int(2), nullptr},
      {"an operator short of operands", xls_ptg_int(1) + "\x03", nullptr},
  };
  Biff forty;
  forty.f64(40);
  std::vector<XlsCell> cells;
  std::string xlsx_rows;
  std::vector<std::string> want;
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    cells.push_back(testing::xls_formula(i, 0, forty.bytes(), cases[i].tokens));
    if (!cases[i].text) continue;
    const std::string n = std::to_string(i + 1);
    xlsx_rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f>" + cases[i].text + "</f><v>40</v></c></row>";
    want.push_back(std::to_string(i) + "=" + cases[i].text);
  }
  // Tokens said to run past the end of their record.
  const uint16_t past_end = static_cast<uint16_t>(std::size(cases));
  XlsCell overlong = testing::xls_formula(past_end, 0, forty.bytes(), xls_ptg_int(1));
  std::get<XlsRecord>(overlong.value).body[20] = '\x09';
  cells.push_back(overlong);

  ScratchDir dir;
  testing::write_xls(dir / "formulas.xls", "S", cells);
  testing::write_zip(dir / "formulas.xlsx", testing::xlsx_members({{"S", xlsx_rows}}));
  for (const char* file : {"formulas.xls", "formulas.xlsx"}) {
    SCOPED_TRACE(file);
    auto reader = WorkbookReader::open(dir / file);
    ASSERT_TRUE(reader) << reader.error().message;
    auto sheet = reader->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    std::vector<std::string> texts;
    const FormulaRange& f = sheet->formulas;
    for (uint32_t r = 0; r < f.height(); ++r) {
      for (const auto* c = f.row_begin(r); c != f.row_end(r); ++c)
        texts.push_back(std::to_string(c->row) + "=" + c->value);
    }
    EXPECT_EQ(texts, want);
  }
  auto reader = WorkbookReader::open(dir / "formulas.xls");
  ASSERT_TRUE(reader);
  auto sheet = reader->read_sheet(0);
  ASSERT_TRUE(sheet);
  for (uint32_t row = 0; row <= past_end; ++row) {
    const CellValue* v = sheet->values.at_sheet(row, 0);
    ASSERT_NE(v, nullptr) << row;
    EXPECT_EQ(v->number, 40) << row;
  }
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

// The workbook stream of a file write_xls made, to store again in other
// containers.
std::string workbook_stream_of(const std::filesystem::path& xls) {
  const int fd = ::open(xls.c_str(), O_RDONLY | O_CLOEXEC);
  std::string why;
  auto file = CompoundFile::open(fd, why);
  std::optional<std::string> stream = file ? file->read_stream("Workbook", why) : std::nullopt;
  ::close(fd);
  EXPECT_TRUE(stream) << why;
  return stream.value_or("");
}

// The workbook is the root storage's stream "Workbook", or "Book" as the
// older formats named it, told apart by the version in its first record; an
// embedded object's storage may hold a workbook stream of its own.
TEST(XlsReader, TheWorkbookStreamIsTheRootsByEitherNameAndItsVersion) {
  using testing::CompoundFileWriter;
  ScratchDir dir;
  testing::write_xls(dir / "bill.xls", "Bill 1", {{0, 0, std::string("Item")}, {1, 0, 7.5}});
  testing::write_xls(dir / "chart.xls", "Chart data", {{0, 0, std::string("Series")}, {3, 2, 99.0}});
  const std::string bill = workbook_stream_of(dir / "bill.xls"), chart = workbook_stream_of(dir / "chart.xls");
  std::string biff5 = bill;
  biff5[4] = 0x00, biff5[5] = 0x05;  // the BOF's version
  Biff biff4;                        // BIFF4's own BOF record, then the rest as it was
  biff4.record(0x0409, [] {
    Biff b;
    b.u16(0), b.u16(0x10), b.u16(0);
    return b;
  }());
  biff4.text(bill.substr(4 + 16));
  const std::string older =
      "Xls error: the workbook is in an older .xls format that cannot be read; save the workbook as .xlsx and "
      "import that file";
  const struct {
    const char* what;
    std::function<void(CompoundFileWriter&)> build;
    std::string error;  // empty: the bill reads
  } cases[] = {
      {"a BIFF8 stream named BOOK", [&](auto& w) { w.add_stream(CompoundFileWriter::kRoot, "BOOK", bill); }, ""},
      {"a BIFF5 stream named Book", [&](auto& w) { w.add_stream(CompoundFileWriter::kRoot, "Book", biff5); }, older},
      {"a BIFF4 stream named Book", [&](auto& w) { w.add_stream(CompoundFileWriter::kRoot, "Book", biff4.bytes()); },
       older},
      {"a BIFF5 stream named Workbook", [&](auto& w) { w.add_stream(CompoundFileWriter::kRoot, "Workbook", biff5); },
       older},
      {"an embedded workbook listed before the root's",
       [&](auto& w) {
         w.add_stream(w.add_storage(CompoundFileWriter::kRoot, "MBD0001A2B3"), "Workbook", chart);
         w.add_stream(CompoundFileWriter::kRoot, "Workbook", bill);
       },
       ""},
      {"an embedded workbook alone",
       [&](auto& w) { w.add_stream(w.add_storage(CompoundFileWriter::kRoot, "MBD0001A2B3"), "Workbook", chart); },
       "Xls error: the file holds no workbook stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompoundFileWriter w;
    c.build(w);
    testing::write_bytes(dir / "book.xls", w.bytes());
    auto reader = WorkbookReader::open(dir / "book.xls");
    if (!c.error.empty()) {
      ASSERT_FALSE(reader);
      EXPECT_EQ(reader.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->sheet_names(), std::vector<std::string>{"Bill 1"});
    auto sheet = reader->read_sheet(0);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(sheet_keys(*sheet), (std::vector<std::string>{"0:0=sItem", "1:0=n7.5"}));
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
