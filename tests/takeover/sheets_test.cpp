// The takeover workbook: the template as written and read back, the cell
// texts the reader takes, and how one sheet is found and bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "repo/takeover/sheets.h"
#include "support/spreadsheet_fixtures.h"
#include "support/takeover_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

// Holds the takeover template and its reader to the same table, TAKEOVER_SHEETS, which gives the
// sheet names, labels and samples. The template is written by the download command, inspected
// through XlsxPackage and then read back with read_takeover_sheet, which turns a sheet into rows
// keyed by column label. Two tests without a fixture cover the steps around that: the text a cell
// becomes, and the amounts and dates taken from such text. The others give the reader workbooks
// with odd headings, formulas without results or unreadable content.
class TakeoverSheetsTest : public TakeoverFixture {
 protected:
  // Gives "ok" for success and the error's words otherwise, so a test compares one string for
  // both.
  std::string download(const std::filesystem::path& path) {
    return message_of(call("download_takeover_template", {{"path", path.string()}}));
  }
};

TEST_F(TakeoverSheetsTest, TemplateAsWrittenWithoutASession) {
  // The command has to work for someone who is not signed in.
  ASSERT_TRUE(is_ok(call("logout")));
  const auto path = dir.path / "template.xlsx";
  ASSERT_EQ(download(path), "ok");
  XlsxPackage x(path);
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{"IPC valuations", "Payment register", "Variation register",
                                                       "Cost report", "Subcontractor pool", "How to fill"}));
  for (const TakeoverSheet& sheet : TAKEOVER_SHEETS) {
    const std::string name(sheet.name);
    for (size_t c = 0; c < sheet.columns.size(); ++c) {
      SCOPED_TRACE(name + " column " + std::to_string(c + 1));
      // One letter reaches column Z at most. Index 14 gives "O", the column whose heading is
      // checked by name below.
      const std::string col(1, static_cast<char>('A' + c));
      EXPECT_EQ(x.text(name, col + "1"), sheet.columns[c].label);
      EXPECT_TRUE(x.style(name, col + "1").bold);
      EXPECT_NEAR(x.column_width(name, static_cast<int>(c) + 1), 16.71, 0.01);
      // Samples are text cells without a format, numbers and dates included.
      auto sample = x.cell(name, col + "2");
      // A column without a sample must have no cell at all in row 2, not an empty one.
      if (sheet.columns[c].sample.empty()) {
        EXPECT_FALSE(sample.has_value());
        continue;
      }
      ASSERT_TRUE(sample.has_value());
      EXPECT_EQ(sample->type, "s");
      EXPECT_EQ(sample->value, sheet.columns[c].sample);
      EXPECT_EQ(sample->style, 0);
    }
  }
  // Written out here rather than taken from the table, so a change of wording there does not pass
  // unnoticed.
  EXPECT_EQ(x.text("IPC valuations", "O1"), "VAT (this certificate)");
  EXPECT_EQ(x.text("How to fill", "A1"), "How to fill");
  EXPECT_EQ(x.text("How to fill", "A3"),
            "IPC valuations: one row per past certificate, the cumulative lines of the certificate (status certified "
            "or paid); every amount is to date except VAT (this certificate), the VAT of that certificate alone. They "
            "become history-only applications; the next application continues after the last cut-off.");
  EXPECT_EQ(x.text("How to fill", "A4"), "Payment register: payments received, by IPC number.");
  EXPECT_EQ(x.text("How to fill", "A8"),
            "Dates: Excel dates, yyyy-mm-dd or dd/mm/yyyy. Amounts in the project currency.");
  EXPECT_NEAR(x.column_width("How to fill", 1), 120.71, 0.01);

  // Read back, each sheet gives its sample row, every label bound.
  for (const TakeoverSheet& sheet : TAKEOVER_SHEETS) {
    // The reader treats the sample row as ordinary data, so an unedited template imports its
    // samples.
    auto rows = read_takeover_sheet(path, sheet);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 1u) << sheet.name;
    // at() throws when a label was not bound, so a heading the reader misses cannot pass as an
    // empty value.
    for (const TakeoverColumn& c : sheet.columns) EXPECT_EQ(rows->rows[0].at(std::string(c.label)), c.sample);
  }
}

TEST_F(TakeoverSheetsTest, FailedSaveLeavesNoFileAndAnExistingOneIsReplaced) {
  // rfind from position 0 tests for a prefix; the rest of the message is left open. The missing
  // folder must not be created on the way either.
  EXPECT_EQ(download(dir.path / "missing" / "template.xlsx").rfind("Could not write the workbook: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
  const auto path = dir.path / "old.xlsx";
  write_bytes(path, "not a workbook");
  ASSERT_EQ(download(path), "ok");
  // Five sheets to fill in and the instructions; the old bytes would not have opened as a zip
  // archive.
  EXPECT_EQ(XlsxPackage(path).sheet_names().size(), 6u);
}

TEST(TakeoverCellText, ByKindOfCell) {
  auto number = [](double d, CellKind kind = CellKind::Float) { return CellValue::of_number(d, kind); };
  // A cell's kind says which of its fields counts, so each of these sets the kind and, where it
  // has a value, the matching field.
  CellValue integer;
  integer.kind = CellKind::Int;
  integer.integer = -42;
  CellValue boolean;
  boolean.kind = CellKind::Bool;
  boolean.boolean = true;
  CellValue iso;
  iso.kind = CellKind::DateTimeIso;
  iso.text = "2026-01-31T10:00:00";
  CellValue error;
  error.kind = CellKind::Error;
  struct Case {
    CellValue cell;
    bool date1904;
    const char* text;
  };
  // Serials counted from 1904 are moved to the 1900 count by 1,462 days: 44591 + 1462 = 46053. A
  // half day stays as a fraction, since text is made here and dates are read later. At six places
  // -0.0000001 becomes zero and must lose its sign.
  const Case cases[] = {
      {integer, false, "-42"},
      {number(1250000), false, "1250000"},
      {number(0.1), false, "0.1"},
      {number(1.2345675), false, "1.234568"},  // six places, ties to even
      {number(1.0000005), false, "1"},
      {number(-0.0000001), false, "0"},
      {number(std::numeric_limits<double>::quiet_NaN()), false, ""},
      {number(1e30), false, "1e+30"},  // beyond the decimals: kept, so the writer refuses it
      {CellValue::of_text("  VO-1 \t"), false, "VO-1"},
      {number(46053, CellKind::DateTime), false, "46053"},
      {number(46053.5, CellKind::DateTime), false, "46053.5"},
      {number(44591, CellKind::DateTime), true, "46053"},  // 31 January 2026 counted from 1904
      {number(1, CellKind::Duration), false, ""},
      {iso, false, "2026-01-31T10:00:00"},
      {boolean, false, "TRUE"},  // words, which the amount and date checks refuse
      {error, false, "#VALUE!"},
      {CellValue{}, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(takeover_cell_text(c.cell, c.date1904), c.text) << c.text;
}

TEST(TakeoverRowValues, AmountsAndDates) {
  // Three ways to have no amount are told apart here: blanks, an empty text, and a label the row
  // lacks altogether ("Retention").
  const TakeoverRow row = {{"Gross", "1,300,000.50"}, {"Claims", "  "}, {"VAT", ""}};
  // The grouping commas go but the last zero stays, so the amount is still the text that was
  // typed.
  EXPECT_EQ(row_amount_text(row, "Gross"), "1300000.50");
  EXPECT_EQ(row_amount_text(row, "Claims"), "0");
  EXPECT_EQ(row_amount_text(row, "VAT"), "0");
  EXPECT_EQ(row_amount_text(row, "Retention"), "0");
  // The same absent label that counts as "0" for an amount is an empty text here.
  EXPECT_EQ(row_text(row, "Retention"), "");
  // A nullptr means no date. Day 15 cannot be a month, which settles the order of dd/mm/yyyy; the
  // .75 of 46053.75 is a time of day and is dropped; dashes are refused when the day comes first.
  const std::pair<const char*, const char*> dates[] = {
      {"2026-01-31", "2026-01-31"}, {"15/01/2026", "2026-01-15"},
      {"46053.75", "2026-01-31"},   {"", nullptr},
      {"31-01-2026", nullptr},      {"0", nullptr},
  };
  for (const auto& [text, date] : dates) {
    auto got = row_date_text(text);
    EXPECT_EQ(got.value_or("none"), date ? date : "none") << text;
  }
}

TEST_F(TakeoverSheetsTest, FindsTheSheetAndBindsItsLabels) {
  // "Payments" is there to be passed over: a similar name does not match, while case and
  // surrounding spaces are ignored. The same holds for the labels.
  const std::string path = book({
      {"Payments", {{"IPC no.", "Amount"}, {"9", 9.0}}},
      {" PAYMENT REGISTER ",
       {{"amount", "Note", " Reference ", "ipc NO.", "Payment date", "Payment date", "Payment-date"},
        {1196000.0, "x", "TRF-1", 1.0, "2026-01-01", Serial{46053}},
        {"  ", std::monostate{}, " "},
        {"2,000", std::monostate{}, "TRF-2", "2"}}},
  });
  auto rows = read_takeover_sheet(path, TAKEOVER_SHEETS[kPaymentSheet]);
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows->rows.size(), 2u);  // the blank row neither counts nor numbers
  // Of two columns headed "Payment date" the later one wins: 46053, not 2026-01-01. "Payment-date"
  // does not bind, or its empty cell would have come last and blanked the value. "Note" is no
  // label of the sheet and leaves no entry.
  EXPECT_EQ(rows->rows[0],
            (TakeoverRow{{"Amount", "1196000"}, {"IPC no.", "1"}, {"Payment date", "46053"}, {"Reference", "TRF-1"}}));
  // This row ends before the payment date, yet the bound label is present with an empty text.
  // "2,000" keeps its comma, which row_amount_text takes out later.
  EXPECT_EQ(rows->rows[1],
            (TakeoverRow{{"Amount", "2,000"}, {"IPC no.", "2"}, {"Payment date", ""}, {"Reference", "TRF-2"}}));

  // A title above the header binds nothing: every column reads empty.
  const std::string titled = book({{"Cost report", {{"Costs to date"}, {"Date", "Amount"}, {"2026-01-01", 5.0}}}});
  rows = read_takeover_sheet(titled, TAKEOVER_SHEETS[kCostSheet]);
  ASSERT_TRUE(rows.ok());
  // The title was taken as the header, so the real header and the one cost both count as rows,
  // without any entries.
  ASSERT_EQ(rows->rows.size(), 2u);
  EXPECT_TRUE(rows->rows[1].empty());
  EXPECT_EQ(row_text(rows->rows[1], "Date"), "");

  // A sheet the workbook lacks is read as no rows, not as an error.
  rows = read_takeover_sheet(path, TAKEOVER_SHEETS[kPoolSheet]);
  ASSERT_TRUE(rows.ok());
  EXPECT_TRUE(rows->rows.empty());
}

// A formula saved without its result leaves its cell unknown: in a column the
// rows are read by, even in a row of such cells alone below the last cell
// with a value, it refuses the sheet, naming each such cell. Elsewhere (a
// heading, a column no label binds) the cell is only named.
TEST_F(TakeoverSheetsTest, CellsWithoutResultsRefuseTheSheetOrAreNamed) {
  auto text = [](const char* ref, const char* t) {
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  auto number = [](const char* ref, const char* v) { return std::string("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
  // A formula beside an empty v element, which is how a result that was never calculated looks.
  auto unvalued = [](const char* ref) { return std::string("<c r=\"") + ref + "\"><f>2*500</f><v></v></c>"; };
  // C1 lies in the heading row and names no column, so it never refuses a sheet by itself.
  const std::string heading =
      "<row r=\"1\">" + text("A1", "IPC no.") + text("B1", "Amount") + unvalued("C1") + "</row>";
  const auto refused = dir.path / "refused.xlsx";
  write_zip(
      refused,
      xlsx_members({{"Payment register", heading + "<row r=\"2\">" + number("A2", "1") + unvalued("B2") +
                                             "</row><row r=\"3\">" + unvalued("A3") + unvalued("B3") +
                                             "</row><row r=\"4\">" + number("A4", "2") + number("B4", "5") +
                                             unvalued("D4") + "</row><row r=\"6\">" + unvalued("A6") + "</row>"}}));
  auto rows = read_takeover_sheet(refused, TAKEOVER_SHEETS[kPaymentSheet]);
  ASSERT_FALSE(rows.ok());
  // C1 and D4 have no result either, but no bound label stands over them, so they are left out.
  // The cells are listed row by row, down to A6, which stands alone below the last value.
  EXPECT_EQ(rows.error().message,
            "Payment register cells B2, A3, B3 and A6: Formulas without stored results, so their values cannot be "
            "read. Open the workbook in a spreadsheet program and save it, so the results are stored.");

  const auto named = dir.path / "named.xlsx";
  write_zip(named, xlsx_members({{"Payment register", heading + "<row r=\"2\">" + number("A2", "2") +
                                                          number("B2", "5") + unvalued("D2") + "</row>"}}));
  // The finding list is an optional argument; the refused read above went without it.
  std::vector<ImportFinding> findings;
  rows = read_takeover_sheet(named, TAKEOVER_SHEETS[kPaymentSheet], &findings);
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  // Nothing of D2 reaches the row, so a cell that is merely named cannot change what is imported.
  EXPECT_EQ(rows->rows, (std::vector<TakeoverRow>{{{"Amount", "5"}, {"IPC no.", "2"}}}));
  std::vector<std::string> places;
  for (const ImportFinding& f : findings) {
    EXPECT_EQ(f.text, kFormulaWithoutResult);
    places.push_back(f.area);
  }
  EXPECT_EQ(places, (std::vector<std::string>{"Payment register cell C1", "Payment register cell D2"}));
}

TEST_F(TakeoverSheetsTest, UnreadableWorkbooks) {
  write_bytes(dir.path / "notes.txt", "IPC no.");
  // It starts with the two letters of a zip archive, so it gets past the format detection that
  // stops notes.txt and fails in the xlsx reader, with a different message.
  write_bytes(dir.path / "broken.xlsx", "PK not really");
  struct Case {
    std::filesystem::path path;
    const char* prefix;
  };
  // The last two, a missing file and a folder, are compared only up to the common opening, as the
  // words after it are not fixed here.
  const Case cases[] = {
      {dir.path / "notes.txt", "Cannot read the workbook: Cannot detect file format"},
      {dir.path / "broken.xlsx", "Cannot read the workbook: Xlsx error: "},
      {dir.path / "gone.xlsx", "Cannot read the workbook: "},
      {dir.path, "Cannot read the workbook: "},
  };
  for (const Case& c : cases) {
    auto rows = read_takeover_sheet(c.path, TAKEOVER_SHEETS[kIpcSheet]);
    ASSERT_FALSE(rows.ok()) << c.path;
    // All four count as invalid input, whether the content or the path is at fault.
    EXPECT_EQ(rows.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(rows.error().message.rfind(c.prefix, 0), 0u) << rows.error().message;
  }
}

}  // namespace
}  // namespace corvane::testing
