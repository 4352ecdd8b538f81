// The dashboard workbook read back from the package: sheets in layout order,
// A1 texts, the key-figure formulas with the tiles' values cached, formula
// columns and SUM totals only where the figures agree, and the single sheet
// of an empty layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/dashboard/figures.h"
#include "domain/dashboard/sections.h"
#include "export/dashboard_workbook.h"
#include "support/workspace_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

using K = ReportColKind;

// The key serves as the label too, and the last three members stay empty.
Tile money(const char* key, const char* value) { return Tile{key, key, value, TileKind::Money, {}, {}, {}}; }

// A view built by hand, without a database. Some of its columns agree with the formulas the
// workbook writes and some do not, so that both outcomes can be tested.
DashboardView view() {
  DashboardView v;
  v.project_ids = {1};
  v.title = "P-01 \u2014 Tower A";
  v.cutoff = "2024-06-30";
  v.currency = "SAR";
  // Revised is 1000 + 200 = 1200, and afc leaves 1400 - 1200 - 50 = 150 beyond the pending amount.
  // Several tiles of a real dashboard are left out on purpose of the blank-cell check.
  v.tiles = {money("original", "1000.00"),
             money("approved", "200.00"),
             money("revised", "1200.00"),
             money("pending", "50.00"),
             money("afc", "1400.00"),
             money("certified", "850.00"),
             Tile{"cpi", "CPI", "\u2013", TileKind::Ratio, {}, {}, {}}};
  v.narrative = {"One.", "Two.", "Three."};
  v.remarks = {"2024-06-01 \u2014 Fine"};
  push_section(v.sections, SectionKey::Exec, std::nullopt, DashboardInputKind::Remarks, {});
  push_section(v.sections, SectionKey::Key, std::nullopt, std::nullopt, {});
  push_section(v.sections, SectionKey::Ipc, WindowKey::PaymentApplications, std::nullopt,
               {make_report_table(
                   {{"No.", K::Text},
                    {"Cut-off", K::Date},
                    {"Applied (gross)", K::Money},
                    {"Certified (gross)", K::Money},
                    {"Difference", K::Money}},
                   {{"12", "2024-06-30", "1000.00", "950.00", "-50.00"}, {"13", "2024-07-31", "10.00", "", ""}})});
  // In PS1, Balance is 100 - 40 = 60 and Adjustment is 30 - 100 = -70. PS2 has a blank, a dash and
  // an "x" in number columns, which must pass through as text.
  ReportTable sums = make_report_table({{"Item", K::Text},
                                        {"Allowance", K::Money},
                                        {"Instructed", K::Money},
                                        {"Balance", K::Money},
                                        {"Certified", K::Money},
                                        {"Adjustment", K::Money},
                                        {"Share", K::Pct}},
                                       {{"PS1", "100.00", "40.00", "60.00", "30.00", "-70.00", "45.5"},
                                        {"PS2", "10.00", "", "\u2013", "0.00", "-10.00", "x"}});
  sums = add_total_row(std::move(sums));
  // The total of 5.00 disagrees with its single row of 1.00.
  ReportTable wrong = make_report_table({{"Item", K::Text}, {"Amount", K::Money}}, {{"A", "1.00"}});
  wrong.total = std::vector<std::string>{"Total", "5.00"};
  ReportTable empty = make_report_table({{"Item", K::Text}, {"Amount", K::Money}}, {});
  empty.total = std::vector<std::string>{"Total", "0.00"};
  push_section(v.sections, SectionKey::Ps, WindowKey::PsSums, std::nullopt,
               {ReportFields{{{"Approved", "1250"}, {"Pending", "1,250.00"}}}, sums, wrong, empty});
  push_section(v.sections, SectionKey::ByBill, WindowKey::PaymentApplications, std::nullopt, {});
  return v;
}

class DashboardWorkbookTest : public ::testing::Test {
 protected:
  // Writes the view and reads the file back. Each call in a test uses the same path, so a later
  // call replaces the earlier workbook.
  XlsxPackage write(const DashboardView& v, const std::vector<std::string>& visible) {
    const auto path = dir.path / "dash.xlsx";
    auto r = write_dashboard_workbook(v, visible, path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return XlsxPackage(path);
  }
  // "formula=value" of a formula cell, the value alone otherwise.
  static std::string at(const XlsxPackage& p, const std::string& sheet, const std::string& ref) {
    auto c = p.cell(sheet, ref);
    if (!c) return "<none>";
    return c->formula.empty() ? c->value : c->formula + "=" + c->value;
  }
  TempDir dir;
};

TEST_F(DashboardWorkbookTest, SheetsFollowTheLayout) {
  struct Case {
    std::vector<std::string> visible;
    std::vector<std::string> sheets;
  };
  // An unknown key is skipped, a repeated one gets " (2)", and a section without blocks still has
  // its sheet. When no key matches a section of the view, one sheet remains, since a workbook
  // needs at least one.
  const Case cases[] = {
      {{"key", "exec"}, {"Key figures", "Executive summary"}},
      {{"exec", "nowhere", "exec"}, {"Executive summary", "Executive summary (2)"}},
      {{"by_bill"}, {"Approved payment by main catego"}},
      {{}, {"Sheet1"}},
      {{"compared"}, {"Sheet1"}},
  };
  for (const auto& c : cases) {
    const auto p = write(view(), c.visible);
    EXPECT_EQ(p.sheet_names(), c.sheets);
    if (c.sheets == std::vector<std::string>{"Sheet1"}) {
      EXPECT_EQ(p.text("Sheet1", "A1"), "No sections are visible.");
    }
  }
}

TEST_F(DashboardWorkbookTest, ExecutiveAndKeyFigures) {
  const auto p = write(view(), {"exec", "key"});
  EXPECT_EQ(p.text("Key figures", "A1"), "Key figures \u2014 P-01 \u2014 Tower A (cut-off 2024-06-30)");
  EXPECT_EQ(p.text("Executive summary", "A3"), "One.");
  EXPECT_EQ(p.text("Executive summary", "A5"), "Three.");
  // The row between the narrative and the remarks has no cell at all.
  EXPECT_FALSE(p.cell("Executive summary", "A6"));
  EXPECT_EQ(p.text("Executive summary", "A7"), "Management remarks");
  EXPECT_EQ(p.text("Executive summary", "A8"), "2024-06-01 \u2014 Fine");
  // The formulas are checked together with their cached values. B7 is a plain number, what is left
  // of afc after revised and pending, so that B8 adds up to 1400. B15 guards against a revised
  // contract of zero: 850 / 1200 rounds to 0.7083.
  EXPECT_EQ(at(p, "Key figures", "B5"), "B3+B4=1200");
  EXPECT_EQ(at(p, "Key figures", "B7"), "150");
  EXPECT_EQ(at(p, "Key figures", "B8"), "B5+B6+B7=1400");
  EXPECT_EQ(at(p, "Key figures", "B15"), "IF(B5=0,0,ROUND(B10/B5,4))=0.7083");
  EXPECT_EQ(at(p, "Key figures", "B16"), "\u2013");
  EXPECT_EQ(at(p, "Key figures", "B17"), "");
}

TEST_F(DashboardWorkbookTest, BlockSheetsFormulasAndTotals) {
  const auto p = write(view(), {"ipc", "ps"});
  EXPECT_EQ(at(p, "IPA & IPC summary", "A3"), "No.");
  EXPECT_EQ(at(p, "IPA & IPC summary", "E4"), "D4-C4=-50");
  EXPECT_EQ(at(p, "IPA & IPC summary", "A4"), "12");
  // Type "s" is a shared string: the column is text, so "12" is not turned into a number.
  EXPECT_EQ(p.cell("IPA & IPC summary", "A4")->type, "s");
  // The blocks stand one below the other with an empty row between them: fields in rows 3 and 4,
  // then tables whose labels are in rows 6, 11 and 15.
  const std::string ps = "Provisional sums";
  EXPECT_EQ(at(p, ps, "B3"), "1250");
  EXPECT_EQ(at(p, ps, "B4"), "1,250.00");
  // Table from row 6: labels, two rows, total.
  EXPECT_EQ(at(p, ps, "D7"), "B7-C7=60");
  EXPECT_EQ(at(p, ps, "F7"), "E7-B7=-70");
  EXPECT_EQ(at(p, ps, "G7"), "45.5");
  // Without a number for the balance no formula is written, and the dash stays.
  EXPECT_EQ(at(p, ps, "D8"), "\u2013");
  EXPECT_EQ(at(p, ps, "G8"), "x");
  EXPECT_EQ(at(p, ps, "A9"), "Total");
  EXPECT_EQ(at(p, ps, "B9"), "SUM(B7:B8)=110");
  // The blank in PS2 counts as nothing, so the sum of 40 still agrees and gets its formula.
  EXPECT_EQ(at(p, ps, "C9"), "SUM(C7:C8)=40");
  // A total that is not the sum of its column stays a plain number.
  EXPECT_EQ(at(p, ps, "B13"), "5");
  EXPECT_TRUE(p.cell(ps, "B13")->formula.empty());
  // A money total over no rows is text.
  EXPECT_EQ(at(p, ps, "A16"), "Total");
  EXPECT_EQ(at(p, ps, "B16"), "0.00");
  EXPECT_EQ(p.cell(ps, "B16")->type, "s");
}

TEST_F(DashboardWorkbookTest, AFolderThatIsNotThereIsAWriteError) {
  auto r = write_dashboard_workbook(view(), {"exec"}, dir.path / "missing" / "x.xlsx");
  // ASSERT, because the next line reads the error, which is there only on failure.
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().message.starts_with("Could not write the workbook: ")) << r.error().message;
}

}  // namespace
}  // namespace corvane::testing
