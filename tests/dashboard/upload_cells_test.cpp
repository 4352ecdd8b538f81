// How an uploaded sheet's cells read as texts before they are matched and
// stored: numbers to six places with ties to even, booleans and serial days
// as text, and a 1904-based workbook's dates counted from the usual day.
#include <gtest/gtest.h>

#include <limits>

#include "repo/dashboard/inputs_upload.h"

namespace corvane::testing {
namespace {

CellValue of_kind(CellKind kind, double number = 0) {
  CellValue v;
  v.kind = kind;
  v.number = number;
  return v;
}

TEST(UploadCells, TextsByCellKind) {
  CellValue whole;
  whole.kind = CellKind::Int;
  whole.integer = -5;
  CellValue yes;
  yes.kind = CellKind::Bool;
  yes.boolean = true;
  CellValue iso;
  iso.kind = CellKind::DateTimeIso;
  iso.text = "2024-01-01T10:00:00";
  struct Case {
    const char* name;
    CellValue cell;
    bool date1904;
    const char* text;
  };
  const Case cases[] = {
      {"whole number", whole, false, "-5"},
      {"fraction", CellValue::of_number(0.6), false, "0.6"},
      {"six places, tie to even", CellValue::of_number(0.1234565), false, "0.123456"},
      {"six places, up", CellValue::of_number(1234.56789012), false, "1234.56789"},
      {"whole float", CellValue::of_number(45000), false, "45000"},
      {"not a number", CellValue::of_number(std::numeric_limits<double>::infinity()), false, ""},
      {"text trimmed", CellValue::of_text("  Late design \n"), false, "Late design"},
      {"boolean, as the spreadsheet shows it", yes, false, "TRUE"},
      {"date", of_kind(CellKind::DateTime, 45292), false, "45292"},
      {"date and time", of_kind(CellKind::DateTime, 45292.5), false, "45292.5"},
      {"1904-based date", of_kind(CellKind::DateTime, 43830), true, "45292"},
      {"ISO date-time", iso, false, "2024-01-01T10:00:00"},
      {"error, as the spreadsheet shows it", of_kind(CellKind::Error), false, "#VALUE!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellRange range({{0, 0, c.cell}, {0, 1, CellValue::of_text("x")}});
    const auto rows = sheet_row_texts(range, c.date1904);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{c.text, "x"}));
  }
}

}  // namespace
}  // namespace corvane::testing
