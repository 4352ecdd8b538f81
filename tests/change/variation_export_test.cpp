// The VO register workbook read back: the lines with their signed quantities
// and effective rates, the register summing its own lines exactly, the
// totals by status, and the export's record.
#include <vector>

#include "export/vo_register_workbook.h"
#include "support/variation_fixture.h"
#include "support/xlsx_package.h"
#include "support/xml_parts.h"

namespace corvane::testing {
namespace {

// Exports the variation register to a file in the test's folder and reads the workbook back,
// checking formulas next to the values stored with them. Variations are made through the fixture
// first, since the export reads what the project holds at that moment. Each successful export
// leaves a row in the exports table, which exports() counts to show that failed or refused calls
// leave none.
class VariationExportTest : public VariationFixture {
 protected:
  Envelope export_to(const std::filesystem::path& path) {
    return call("export_vo_register", {{"projectId", project}, {"path", path.string()}});
  }
  int64_t exports() { return count("SELECT COUNT(*) FROM exports WHERE type = 'vo_register'"); }
};

TEST_F(VariationExportTest, WorkbookHoldsLinesThenRegisterWithTotals) {
  // Ten days after the date of VO-1, which gives the age of 10 expected in H3 of the register.
  set_today(2026, 3, 11);
  const int32_t vo1 = create_variation({.ref = "VO-1", .title = "Pits", .reason = "Client", .date = "2026-03-01"});
  add_line(vo1, {.qty = "3", .rate = "0.125", .description = "Pit"});
  // The rate of 100 is not used: an omission is priced at the item's own rate of 12 and written
  // with a negative quantity, so -5 times 12 gives -60.
  add_line(vo1, {.mode = "omit", .qty = "5", .rate = "100", .item = item_a, .description = "Kerb"});
  must_move(vo1, "submit");
  // "VO-1*" would match VO-1 and VO-10 as a pattern; "vo-1" would match VO-1 ignoring case.
  const int32_t star = create_variation({.ref = "VO-1*", .date = "2026-03-02", .integration = "same"});
  // A rate change is written as the difference to the item's rate. 12 against 10.5 leaves 1.5, and
  // ten of those make 15.
  add_line(star, {.mode = "rate", .qty = "10", .rate = "12", .item = item_b, .description = "Up"});
  const int32_t empty = create_variation({.ref = "vo-1", .date = "2026-03-03"});
  (void)empty;
  const int32_t gone = create_variation({.ref = "VO-X", .date = "2026-03-04"});
  must_move(gone, "delete");
  const auto path = dir.path / "vo.xlsx";
  auto e = export_to(path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(nullptr));

  XlsxPackage x(path);
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{"VO lines", "VO register"}));
  EXPECT_EQ(x.active_tab(), 0);
  const std::string lines = "VO lines", reg = "VO register";
  EXPECT_EQ(x.text(lines, "A1"), "V-1 \u2014 Project \u2014 variation lines");
  struct Cell {
    std::string sheet, ref, value, formula;
  };
  // VO-1 adds up to 0.38 - 60 = -59.62, where 0.38 is 3 times 0.125 rounded. EXACT compares the
  // whole reference with its letter case, and the double minus turns its true and false into 1 and
  // 0 for the sum. Statuses are fixed words, so plain SUMIF does for the totals. VO-1* was not
  // submitted and its 15 counts as draft.
  const std::vector<Cell> cells = {
      {lines, "A3", "VO-1", ""},
      {lines, "B3", "Add", ""},
      {lines, "F3", "3", ""},
      {lines, "G3", "0.125", ""},
      {lines, "H3", "0.38", "ROUND(F3*G3,2)"},
      {lines, "B4", "Omit", ""},
      {lines, "C4", "A.1", ""},
      {lines, "F4", "-5", ""},
      {lines, "G4", "12", ""},
      {lines, "H4", "-60", "ROUND(F4*G4,2)"},
      {lines, "A5", "VO-1*", ""},
      {lines, "B5", "Rate change", ""},
      {lines, "G5", "1.5", ""},
      {lines, "H5", "15", "ROUND(F5*G5,2)"},
      {reg, "A3", "VO-1", ""},
      {reg, "E3", "Pending", ""},
      {reg, "F3", "Separate VO bill", ""},
      {reg, "H3", "10", ""},
      {reg, "I3", "2", ""},
      {reg, "J3", "-59.62", "ROUND(SUMPRODUCT(--EXACT('VO lines'!$A$3:$A$5,A3),'VO lines'!$H$3:$H$5),2)"},
      {reg, "F4", "Same bill", ""},
      {reg, "J4", "15", "ROUND(SUMPRODUCT(--EXACT('VO lines'!$A$3:$A$5,A4),'VO lines'!$H$3:$H$5),2)"},
      {reg, "A5", "vo-1", ""},
      {reg, "I5", "0", ""},
      {reg, "J5", "0", "ROUND(SUMPRODUCT(--EXACT('VO lines'!$A$3:$A$5,A5),'VO lines'!$H$3:$H$5),2)"},
      {reg, "I7", "Total approved", ""},
      {reg, "J7", "0", "SUMIF($E$3:$E$5,\"Approved\",$J$3:$J$5)"},
      {reg, "I8", "Total pending", ""},
      {reg, "J8", "-59.62", "SUMIF($E$3:$E$5,\"Pending\",$J$3:$J$5)"},
      {reg, "I9", "Total draft", ""},
      {reg, "J9", "15", "SUMIF($E$3:$E$5,\"Draft\",$J$3:$J$5)"},
      {reg, "I10", "Total rejected", ""},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.sheet + "!" + c.ref);
    auto cell = x.cell(c.sheet, c.ref);
    // Ends the test here if the cell is missing, as the next lines read through it.
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value, c.value);
    EXPECT_EQ(cell->formula, c.formula);
  }
  EXPECT_FALSE(x.cell(reg, "H4")) << "no age outside pending";
  // The deleted VO-X would have been the fourth row. The register goes from row 5 to the totals in
  // row 7 with a blank row between.
  EXPECT_FALSE(x.cell(reg, "A6"));
  EXPECT_FALSE(x.cell(reg, "A7"));
  EXPECT_EQ(scalar("SELECT type || '|' || file || '|' || user_id FROM exports"),
            "vo_register|" + path.string() + "|" + std::to_string(admin_id));
}

TEST_F(VariationExportTest, TextThatXmlForbidsIsLeftOutAndThePackageParses) {
  // Stored by an older version or brought in by a file: the commands refuse
  // such texts now.
  const int32_t vo = create_variation({.ref = "VO-1", .title = "T", .date = "2026-03-01"});
  const int32_t line = add_line(vo, {.qty = "1", .rate = "2", .description = "D"});
  // Written straight to the tables, once for the variation and once for its line, so both sources
  // of the workbook carry such text.
  insert("UPDATE variations SET title = ?1 WHERE id = ?2", kXmlHostileText, vo);
  insert("UPDATE variation_items SET description = ?1 WHERE id = ?2", kXmlHostileText, line);
  const auto path = dir.path / "vo.xlsx";
  auto e = export_to(path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  expect_hostile_text_cleaned(path);
}

TEST_F(VariationExportTest, EmptyProjectStillWritesBothSheets) {
  const auto path = dir.path / "empty.xlsx";
  ASSERT_TRUE(is_ok(export_to(path)));
  XlsxPackage x(path);
  EXPECT_FALSE(x.cell("VO lines", "A3"));
  EXPECT_FALSE(x.cell("VO register", "A3"));
  EXPECT_EQ(x.text("VO register", "I4"), "Total approved");
  // Without variations the range shrinks to row 3 alone, which keeps the formula valid. The totals
  // start two rows below the last entry, here row 4.
  EXPECT_EQ(x.cell("VO register", "J4")->formula, "SUMIF($E$3:$E$3,\"Approved\",$J$3:$J$3)");
  EXPECT_EQ(x.cell("VO register", "J4")->value, "0");
  EXPECT_EQ(x.text("VO register", "I7"), "Total rejected");
}

TEST_F(VariationExportTest, FailuresAndReaders) {
  // The folder does not exist, and the export does not create it. Only the start of the message is
  // compared, as the reason that follows can vary.
  const auto bad = dir.path / "missing" / "vo.xlsx";
  auto e = export_to(bad);
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(message_of(e).rfind("Could not write the workbook: ", 0), 0u) << message_of(e);
  EXPECT_EQ(exports(), 0);

  sign_in_as("viewer", {"commercial"}, "viewer", true);
  // Exporting is open to a read-only member, although it adds a row to the exports table.
  EXPECT_TRUE(is_ok(export_to(dir.path / "viewer.xlsx")));
  sign_in_as("outsider", {"commercial"}, "full", false);
  EXPECT_EQ(message_of(export_to(dir.path / "outsider.xlsx")), "You are not a member of this project.");
  EXPECT_EQ(exports(), 1);
}

TEST(VoRegisterCells, AbsoluteReferencesAndRanges) {
  EXPECT_EQ(absolute_cell_ref(2, 0), "$A$3");
  // Rows and columns are counted from zero. Column 25 is Z and 26 is AA, so 27 is AB, and row 11
  // is shown as 12.
  EXPECT_EQ(absolute_cell_ref(11, 27), "$AB$12");
  // The first argument is the last row, again from zero; the range starts at row 3, below the
  // headings.
  EXPECT_EQ(vo_lines_column_range(11, 0), "'VO lines'!$A$3:$A$12");
}

}  // namespace
}  // namespace corvane::testing
