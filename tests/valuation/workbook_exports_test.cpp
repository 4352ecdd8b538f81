// The certificate and calendar workbooks read back by an independent reader:
// sheets and their order, the sheet shown on opening, the formulas, cached
// results equal to the figures of get_period and list_periods, the past
// certificate's stored figures, the total row, and what the exports record.
#include <string>
#include <vector>

#include "export/ipc_workbook.h"
#include "support/valuation_fixture.h"
#include "support/xlsx_package.h"
#include "support/xml_parts.h"
#include "util/numbers.h"

namespace corvane::testing {
namespace {

// Exports payment certificates and the project calendar to xlsx files through the commands, then
// reads the files back and compares cells with the figures that get_period and list_periods give.
// Each test seeds bills, items and periods, takes the expected figures from the commands and
// checks both the formula and the cached result of a cell, since a reader that does not
// recalculate shows only the latter. The key list ties a line of the summary sheet to its figure
// by position. Other tests cover issued and past certificates, whose figures must not follow later
// changes, and the rows written to the exports table.
const char* const kLineKeys[] = {"a", "b", "c", "d", "e", "f", "k", "hc", "g", "h", "i", "j"};  // summary row order

// The helpers return the raw envelope and assert nothing, so that one call serves both the tests
// that expect a workbook and those that expect a refusal.
class WorkbookExportsTest : public HeaderFixture {
 protected:
  Envelope export_ipc(int32_t period, const std::filesystem::path& path) {
    return call("export_ipc_excel", {{"periodId", period}, {"path", path.string()}});
  }
  Envelope export_calendar(const std::filesystem::path& path, std::optional<int32_t> project_id = std::nullopt) {
    return call("export_calendar_excel", {{"projectId", project_id.value_or(project)}, {"path", path.string()}});
  }
  int64_t exports() { return count("SELECT COUNT(*) FROM exports"); }

  struct Cell {
    std::string ref, value, formula;
  };
  // Values compare as numbers where both read as one, so "15" matches
  // "15.00"; a cached result is stored as a double and read back as one.
  static void expect_cells(const XlsxPackage& x, const std::string& sheet, const std::vector<Cell>& cells) {
    for (const auto& c : cells) {
      SCOPED_TRACE(sheet + "!" + c.ref);
      auto cell = x.cell(sheet, c.ref);
      // The cell has to exist even when an empty value is expected, and the first missing one ends
      // the check of this list. Cells that must be absent are tested separately with EXPECT_FALSE.
      ASSERT_TRUE(cell);
      // An empty expected formula is a check too: the cell must then hold a plain value. Formulas
      // are given without the leading equals sign.
      EXPECT_EQ(cell->formula, c.formula);
      expect_same_figure(cell->value, c.value);
    }
  }
  // Falls back to comparing the exact text as soon as one side is not a number, which covers
  // labels, dates and blanks.
  static void expect_same_figure(const std::string& got, const std::string& want) {
    auto g = parse_decimal(got), w = parse_decimal(want);
    if (g && w) {
      EXPECT_DOUBLE_EQ(g->to_double(), w->to_double()) << got << " vs " << want;
    } else {
      EXPECT_EQ(got, want);
    }
  }
};

// The current application has a summary item, a contract item and a variation, so the type column
// holds S, C and V, and the formulas have to pick the right rows by that letter.
TEST_F(WorkbookExportsTest, CertificateWorkbookMatchesTheApplication) {
  set_rates({.retention = "10", .limit = "5", .advance = "10", .recovery = "20", .vat = "15"});
  const int32_t bill = add_bill("1");
  const int32_t head = add_item({.bill = bill, .ref = "H", .qty = "1", .rate = "99", .summary = true, .sort = 1});
  const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100.5", .parent = head, .sort = 2});
  const int32_t v = add_item({.bill = bill, .ref = "V", .qty = "3", .rate = "0.125", .variation = 4, .sort = 3});
  const int32_t first = add_period({.no = 1, .cutoff = "2026-01-31", .status = "certified"});
  set_qty(first, a, "2", "1.5");
  // Materials on site differ between the sides, 40 applied and 25 certified, so a mix-up of the
  // two columns would show.
  const int32_t second =
      add_period({.no = 2, .cutoff = "2026-02-28", .status = "submitted", .mos = "40", .mos_appr = "25", .ded = "7.5"});
  // The summary item gets a quantity and a rate on purpose: neither may reach the sheet or the
  // totals.
  set_qty(second, head, "1", "1");
  // These quantities give products that end on half a cent, 4.25 x 100.5 = 427.125 and 3 x 0.125 =
  // 0.375, so the rounding to two places matters in both the row and the total.
  set_qty(second, a, "4.25", "3");
  set_qty(second, v, "3", "0");
  exec("UPDATE periods SET ipc_ref = 'IPC/2' WHERE id = " + std::to_string(second));

  // Taken before the export, so the workbook is measured against what the application itself
  // reports.
  const Json d = detail(second);
  const auto path = dir.path / "ipc.xlsx";
  auto e = export_ipc(second, path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(nullptr));

  XlsxPackage x(path);
  const std::string items = "IPC 2 items", summary = "IPC 2 summary";
  EXPECT_EQ(x.sheet_names(), (std::vector<std::string>{items, summary}));
  // Tabs count from 0, so the workbook opens on the summary although the items sheet comes first.
  EXPECT_EQ(x.active_tab(), 1);
  EXPECT_EQ(x.text(items, "A1"), "V-1 \u2014 Project \u2014 IPC 2 (cut-off 2026-02-28) \u2014 items");
  EXPECT_EQ(x.text(summary, "A1"), "V-1 \u2014 Project \u2014 Payment application 2 \u2014 SAR");

  // Rows follow get_period's items; a summary item shows only its texts and "S".
  ASSERT_EQ(d["items"].size(), 3u);
  EXPECT_EQ(x.text(items, "A3"), "H");
  EXPECT_EQ(x.text(items, "F3"), "S");
  for (const char* empty : {"D3", "E3", "H3", "I3", "J3", "N3"}) EXPECT_FALSE(x.cell(items, empty)) << empty;
  const Json ia = item_of(d, a), iv = item_of(d, v);
  // Rows start at 3, so A is row 4 and V is row 5. G and K hold the first application's
  // quantities, H and L this one's to date, and the period columns are the difference: 4.25 - 2 =
  // 2.25 applied and 3 - 1.5 = 1.5 certified.
  expect_cells(x, items,
               {
                   {"A4", "A", ""},
                   {"B4", "Item A", ""},
                   {"C4", "m", ""},
                   {"D4", "10", ""},
                   {"E4", "100.5", ""},
                   {"F4", "C", ""},
                   {"G4", "2", ""},
                   {"H4", "4.25", ""},
                   {"I4", "2.25", "H4-G4"},
                   {"J4", ia["subValue"], "ROUND(H4*E4,2)"},
                   {"K4", "1.5", ""},
                   {"L4", "3", ""},
                   {"M4", "1.5", "L4-K4"},
                   {"N4", ia["apprValue"], "ROUND(L4*E4,2)"},
                   {"F5", "V", ""},
                   {"J5", iv["subValue"], "ROUND(H5*E5,2)"},
                   {"L5", "0", ""},
                   {"N5", iv["apprValue"], "ROUND(L5*E5,2)"},
               });

  // Lines A to J on both sides, each caching get_period's figure, and the
  // difference between them.
  // X is the column (C applied, D certified), Q the item sheet's column to date (H or L).
  const std::string T = "'IPC 2 items'!F3:F5", E = "'IPC 2 items'!E3:E5", Q = "'IPC 2 items'!Q3:Q5";
  // One entry for each line in the order of kLineKeys, the first for row 3. An empty entry is a
  // line that holds a plain figure: c, k and g. The type test in SUMPRODUCT leaves out the summary
  // row, whose S matches neither letter. The terms are fixed cells in column C, so both sides are
  // capped with the same rates.
  const std::vector<std::string> formulas = {
      "ROUND(SUMPRODUCT((" + T + "=\"C\")*" + Q + "*" + E + "),2)",
      "ROUND(SUMPRODUCT((" + T + "=\"V\")*" + Q + "*" + E + "),2)",
      "",
      "ROUND(X3+X4+X5,2)",
      "ROUND(MIN(X6*$C$20/100,$C$19*$C$21/100),2)",
      "ROUND(MIN($C$19*$C$22/100,X6*$C$23/100),2)",
      "",
      "ROUND(X6-X7-X8-X9,2)",
      "",
      "ROUND(X10-X11,2)",
      "ROUND(X12*$C$24/100,2)",
      "ROUND(X12+X13,2)",
  };
  // Replaces every X and Q in the text, so a template may use these capitals only as placeholders;
  // a function such as MAX or a sheet name with an X would be garbled. The text is taken by value,
  // which leaves the template intact for the other side.
  const auto side = [](std::string f, char x, char q) {
    for (char& ch : f) {
      if (ch == 'X') ch = x;
      if (ch == 'Q') ch = q;
    }
    return f;
  };
  std::vector<Cell> lines;
  // The index gives the row as i + 3, so d at index 3 is row 6 and j at index 11 is row 14. The 12
  // must match the length of both kLineKeys and formulas.
  for (size_t i = 0; i < 12; ++i) {
    const std::string r = std::to_string(i + 3), key = kLineKeys[i];
    // Line C shows the materials on site of each side.
    const std::string c_value = key == "c" ? "40" : d["applied"][key].get<std::string>();
    const std::string d_value = key == "c" ? "25" : d["certified"][key].get<std::string>();
    lines.push_back({"C" + r, c_value, side(formulas[i], 'C', 'H')});
    lines.push_back({"D" + r, d_value, side(formulas[i], 'D', 'L')});
    // Certified less applied, so the difference is negative where less was certified than applied
    // for.
    const Decimal diff = parse_decimal_or_zero(d["certified"][key].get<std::string>()) -
                         parse_decimal_or_zero(d["applied"][key].get<std::string>());
    lines.push_back({"E" + r, diff.to_string(), "D" + r + "-C" + r});
  }
  expect_cells(x, summary, lines);
  EXPECT_EQ(x.text(summary, "A10"), "Hc");
  EXPECT_EQ(x.text(summary, "B10"), "Net to date (D \u2212 E \u2212 F \u2212 K)");
  EXPECT_EQ(x.text(summary, "A14"), "J");
  EXPECT_TRUE(x.style(summary, "D14").bold);
  EXPECT_FALSE(x.style(summary, "D13").bold);
  EXPECT_EQ(x.text(summary, "B16"), "Status: Submitted \u00b7 cut-off 2026-02-28 \u00b7 IPC/2");
  EXPECT_EQ(x.text(summary, "B18"), "Contract terms");
  // These are the cells the formulas above point at: C19 the contract sum, C20 and C21 retention
  // and its limit, C22 and C23 advance and recovery, C24 VAT. Moving a row here means changing the
  // formulas with it.
  expect_cells(x, summary,
               {{"B19", "Original contract sum", ""},
                {"C19", d["originalSum"], ""},
                {"C20", "10", ""},
                {"C21", "5", ""},
                {"C22", "10", ""},
                {"C23", "20", ""},
                {"B24", "VAT %", ""},
                {"C24", "15", ""}});
  // The file stores the width with cell padding: 42 characters of 7 pixels plus 5 pixels make 299,
  // and 299 / 7 is about 42.71.
  EXPECT_NEAR(x.column_width(summary, 2), 42.71, 0.01);  // 42 characters in the file's unit
  EXPECT_EQ(scalar("SELECT type || '|' || file || '|' || user_id FROM exports"),
            "ipc|" + path.string() + "|" + std::to_string(admin_id));
}

// An issued certificate's workbook shows it as issued after the BoQ and the
// terms have changed: the rows it was issued with (an item deleted since
// among them), each at the rate it was certified at, and the sum and rates
// its lines were capped with, so every formula gives what it caches.
TEST_F(WorkbookExportsTest, IssuedCertificateKeepsItsFigures) {
  // A limit of 100 % keeps the cap on retention out of play, so the 10 % shows unreduced.
  set_rates({.retention = "10", .limit = "100", .vat = "15"});
  const int32_t kept = add_item({.bill = add_bill("1"), .ref = "A", .qty = "10", .rate = "100"});
  const int32_t gone = add_item({.bill = add_bill("2"), .ref = "B", .qty = "5", .rate = "40"});
  const int32_t p = add_period({.no = 1, .status = "submitted"});
  set_qty(p, kept, "4", "4");
  set_qty(p, gone, "5", "5");
  // Certified by the command instead of being seeded with that status, so that the issuing step
  // runs on the old rates and items before they are changed below.
  ASSERT_TRUE(is_ok(call("transition_period", {{"periodId", p}, {"version", version()}, {"action", "certify"}})));
  // From here the live tables disagree with the certificate in three ways: one rate is changed,
  // one item is deleted and the terms have new percentages.
  exec("UPDATE boq_items SET rate_s = 1125000 WHERE id = " + std::to_string(kept));
  exec("UPDATE boq_items SET deleted_at = '2026-03-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
  set_rates({.retention = "5", .vat = "5"});

  const Json d = detail(p);
  // 4 x 100 + 5 x 40 = 600.00; less 60.00 leaves 540.00, and 81.00 VAT makes 621.00. With the new
  // 5 % the retention would be 30.00 at most, so live terms could not give this figure.
  ASSERT_EQ(d["certified"]["j"], "621.00");  // 600.00 less 60.00 retention, with 15 % VAT
  const auto path = dir.path / "issued.xlsx";
  ASSERT_TRUE(is_ok(export_ipc(p, path)));
  XlsxPackage x(path);
  // E3 still has the rate of 100, and row 4 is the item deleted since.
  expect_cells(x, "IPC 1 items",
               {{"A3", "A", ""}, {"E3", "100", ""}, {"N3", "400.00", "ROUND(L3*E3,2)"}, {"A4", "B", ""}});
  // C19 is the sum at the time of issue, 10 x 100 + 5 x 40 = 1200.00, with the deleted item in it.
  // The ranges run over rows 3 to 4 for the same reason.
  expect_cells(
      x, "IPC 1 summary",
      {{"D3", "600.00", "ROUND(SUMPRODUCT(('IPC 1 items'!F3:F4=\"C\")*'IPC 1 items'!L3:L4*'IPC 1 items'!E3:E4),2)"},
       {"D7", "60.00", "ROUND(MIN(D6*$C$20/100,$C$19*$C$21/100),2)"},
       {"D14", "621.00", "ROUND(D12+D13,2)"},
       {"C19", "1200.00", ""},
       {"C20", "10", ""},
       {"C24", "15", ""}});
}

TEST_F(WorkbookExportsTest, TextThatXmlForbidsIsLeftOutAndThePackageParses) {
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "2", .sort = 1});
  // The text goes into the SQL literal as it is, so a single quote in it would have to be doubled
  // already. It is put in three places that reach the sheets by different ways: an item's
  // description, the project name in the titles and the reference in the footer.
  exec("UPDATE boq_items SET description = '" + kXmlHostileText + "' WHERE id = " + std::to_string(a));
  exec("UPDATE projects SET name = '" + kXmlHostileText + "' WHERE id = " + std::to_string(project));
  const int32_t period = add_period({.no = 1, .cutoff = "2026-01-31", .status = "submitted"});
  set_qty(period, a, "2", "1");
  exec("UPDATE periods SET ipc_ref = '" + kXmlHostileText + "' WHERE id = " + std::to_string(period));
  const auto path = dir.path / "ipc.xlsx";
  auto e = export_ipc(period, path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  expect_hostile_text_cleaned(path);
}

// A past certificate is entered as totals and has no items behind it, so its lines have to be
// shown as stored instead of being summed from the items sheet.
TEST_F(WorkbookExportsTest, PastCertificateKeepsItsStoredFigures) {
  set_rates({.retention = "5", .vat = "15"});
  // Uses EXPECT because an ASSERT cannot be used in a function that returns a value.
  const auto add_past = [&](const char* cutoff, JsonIn hist) {
    auto e = call("add_history_period", {{"projectId", project},
                                         {"version", version()},
                                         {"cutoff", cutoff},
                                         {"status", "certified"},
                                         {"certifiedAt", nullptr},
                                         {"ipcRef", ""},
                                         {"hist", hist}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value.get<int32_t>();
  };
  // The gross is the sum of its parts, 1000 + 200 + 0 + 30 = 1230, and the retention is 5 % of it,
  // 61.5.
  JsonIn hist = {{"wd", "1000"},    {"vo", "200"},   {"claims", "0"}, {"mos", "30"},
                 {"gross", "1230"}, {"ret", "61.5"}, {"adv", "0"},    {"ded", "5"}};
  // Differs on purpose from what the lines would give, 1230 - 61.5 - 0 - 5 = 1163.50, so a net
  // that was worked out again can be told from the stored one.
  hist["net"] = "1100";  // stored net, no stored VAT
  const int32_t id = add_past("2025-12-31", hist);
  const Json d = detail(id);
  const auto path = dir.path / "past.xlsx";
  ASSERT_TRUE(is_ok(export_ipc(id, path)));
  XlsxPackage x(path);
  const std::string summary = "IPC 1 summary";
  EXPECT_FALSE(x.cell("IPC 1 items", "A3"));
  // Lines A to K and G stored; Hc stored since the net was; H, I (no stored VAT) and J worked out.
  const std::vector<std::pair<const char*, bool>> rows = {{"a", false}, {"b", false}, {"c", false}, {"d", false},
                                                          {"e", false}, {"f", false}, {"k", false}, {"hc", false},
                                                          {"g", false}, {"h", true},  {"i", true},  {"j", true}};
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const char* col : {"C", "D"}) {
      const std::string ref = col + std::to_string(i + 3);
      SCOPED_TRACE(ref);
      auto cell = x.cell(summary, ref);
      ASSERT_TRUE(cell);
      // Stored lines must be plain values, since a formula would replace the stored figure on
      // recalculation. Only h, i and j carry one, and both columns follow the same pattern.
      EXPECT_EQ(!cell->formula.empty(), rows[i].second);
      expect_same_figure(cell->value, d[col == std::string("C") ? "applied" : "certified"][rows[i].first]);
    }
  }
  EXPECT_EQ(x.cell(summary, "D13")->formula, "ROUND(D12*$C$24/100,2)");
  // Without a reference the footer ends at the cut-off.
  EXPECT_EQ(x.text(summary, "B16"), "Status: Certified \u00b7 cut-off 2025-12-31");
  // The item ranges use row 3 alone when there are no items.
  EXPECT_EQ(item_column_range("IPC 1 items", 2, 5), "'IPC 1 items'!F3:F3");
  // Row and column count from 0: 39 is row 40 and 7 is column H. An apostrophe in a sheet name is
  // doubled inside the quotes, or the reference would end at it.
  EXPECT_EQ(item_column_range("Bob's", 39, 7), "'Bob''s'!H3:H40");
}

TEST_F(WorkbookExportsTest, CalendarHasOneRowPerApplicationAndATotal) {
  // What is overdue depends on the current day, so the clock is fixed well after the three
  // cut-offs.
  set_today(2026, 6, 30);
  const int32_t bill = add_bill("1");
  const int32_t item = add_item({.bill = bill, .ref = "A", .qty = "10", .rate = "100"});
  const int32_t p1 = add_period({.no = 1,
                                 .cutoff = "2026-01-31",
                                 .status = "paid",
                                 .submitted_at = "2026-02-01",
                                 .certified_at = "2026-02-10",
                                 .paid_at = "2026-03-01"});
  set_qty(p1, item, "2", "2");
  // Covers the first certificate in full, 2 x 100 = 200. The second gets a part payment below, so
  // the outstanding column has both cases.
  add_payment(p1, "200");
  const int32_t p2 = add_period({.no = 2,
                                 .cutoff = "2026-02-28",
                                 .status = "certified",
                                 .submitted_at = "2026-03-01",
                                 .certified_at = "2026-03-20"});
  set_qty(p2, item, "6", "5");
  add_payment(p2, "120.50");
  const int32_t p3 = add_period({.no = 3, .cutoff = "2026-03-31", .status = "submitted", .submitted_at = "2026-04-02"});
  set_qty(p3, item, "8", "6");

  const Json view = periods_view();
  const auto path = dir.path / "calendar.xlsx";
  auto e = export_calendar(path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(nullptr));
  XlsxPackage x(path);
  const std::string cal = "IPA-IPC calendar";
  EXPECT_EQ(x.sheet_names(), std::vector<std::string>{cal});
  EXPECT_EQ(x.text(cal, "A1"), "V-1 \u2014 Project \u2014 IPA / IPC calendar (SAR)");
  EXPECT_EQ(x.text(cal, "N2"), "Overdue");

  Decimal applied, certified, paid, outstanding;
  for (size_t i = 0; i < 3; ++i) {
    const Json& p = view["periods"][i];
    const std::string r = std::to_string(i + 3);
    // A paid application is still a certificate, so both statuses count. The submitted one is
    // expected to show 0 in K and a plain 0 without a formula in M.
    const bool certificate = p["status"] == "certified" || p["status"] == "paid";
    std::string overdue;
    // Statuses and what is overdue are written as their labels.
    for (const auto& o : p["overdue"])
      overdue += (overdue.empty() ? "" : ", ") + std::string(code_label<Overdue>(o.get<std::string>()));
    // Only a certificate's J is certified: a submitted one's is still being worked on.
    const std::string cert = certificate ? p["certified"].get<std::string>() : "0";
    // Dates not yet reached are expected as cells with an empty text, not as missing cells.
    expect_cells(x, cal,
                 {
                     {"A" + r, std::to_string(i + 1), ""},
                     {"B" + r, p["cutoff"], ""},
                     {"C" + r, std::string(code_label<ApplicationStatus>(p["status"].get<std::string>())), ""},
                     {"D" + r, p["ipaDue"], ""},
                     {"E" + r, p["submittedAt"].is_null() ? "" : p["submittedAt"].get<std::string>(), ""},
                     {"G" + r, p["certifiedAt"].is_null() ? "" : p["certifiedAt"].get<std::string>(), ""},
                     {"I" + r, p["paidAt"].is_null() ? "" : p["paidAt"].get<std::string>(), ""},
                     {"J" + r, p["applied"], ""},
                     {"K" + r, cert, ""},
                     {"L" + r, p["paid"], ""},
                     {"M" + r, certificate ? p["outstanding"].get<std::string>() : "0",
                      certificate ? "ROUND(K" + r + "-L" + r + ",2)" : ""},
                     {"N" + r, overdue, ""},
                 });
    // The totals are added up here from the same figures as the rows, independently of the cached
    // results in the sheet.
    applied += parse_decimal_or_zero(p["applied"].get<std::string>());
    certified += parse_decimal_or_zero(cert);
    paid += parse_decimal_or_zero(p["paid"].get<std::string>());
    if (certificate) outstanding += parse_decimal_or_zero(p["outstanding"].get<std::string>());
  }
  EXPECT_EQ(x.cell(cal, "A3")->type, "");  // the number stays a number
  EXPECT_EQ(x.style(cal, "A3").number_format, "");
  // Makes sure the data can tell right from wrong: with nothing outstanding, the check of the M
  // total would prove little.
  EXPECT_NE(view["periods"][1]["outstanding"], "0.00");
  EXPECT_NE(view["periods"][2]["certified"], "0.00") << "the submitted one has a J the total leaves out";
  // With three applications in rows 3 to 5 the total lands in row 6, and its ranges cover exactly
  // those rows.
  expect_cells(x, cal,
               {
                   {"C6", "Total", ""},
                   {"J6", applied.to_string(), "SUM(J3:J5)"},
                   {"K6", certified.to_string(), "SUM(K3:K5)"},
                   {"L6", paid.to_string(), "SUM(L3:L5)"},
                   {"M6", outstanding.to_string(), "SUM(M3:M5)"},
               });
  EXPECT_TRUE(x.style(cal, "M6").bold);
  // Unlike a certificate, a calendar leaves no row in the exports table.
  EXPECT_EQ(exports(), 0);
}

TEST_F(WorkbookExportsTest, CalendarWithoutApplicationsHasNoTotal) {
  const auto path = dir.path / "empty.xlsx";
  ASSERT_TRUE(is_ok(export_calendar(path)));
  XlsxPackage x(path);
  EXPECT_EQ(x.text("IPA-IPC calendar", "A2"), "IPC");
  // A3 would be the first application, and C3 is where the word Total would stand if the total
  // directly followed the header row.
  EXPECT_FALSE(x.cell("IPA-IPC calendar", "A3"));
  EXPECT_FALSE(x.cell("IPA-IPC calendar", "C3"));
  EXPECT_EQ(exports(), 0);
}

TEST_F(WorkbookExportsTest, ExportsRecordOnlySuccessfulCertificates) {
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "A", .qty = "1", .rate = "10"});
  const int32_t p = add_period({});
  set_qty(p, item, "1", "0");
  const auto path = dir.path / "same.xlsx";
  ASSERT_TRUE(is_ok(export_ipc(p, path)));
  // Moves the clock so that the second export gets its own created_at; the distinct count below
  // relies on it.
  set_test_clock(make_utc_time(2030, 1, 1, 0, 0, 0));
  ASSERT_TRUE(is_ok(export_ipc(p, path)));
  EXPECT_EQ(exports(), 2);
  // Exporting to the same path again adds a second row and does not replace the first.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) FROM exports WHERE file = ?1", path.string()), 2);

  // A folder that does not exist: the writer's error, nothing recorded, no file.
  const auto missing = dir.path / "missing" / "x.xlsx";
  // Both exports run while the list is being built, before the first check in the body.
  for (auto e : {export_ipc(p, missing), export_calendar(missing)}) {
    EXPECT_EQ(kind_of(e), "database");
    // rfind from position 0 finds the text only at the start. The rest of the message comes from
    // the writer and is not pinned.
    EXPECT_EQ(message_of(e).rfind("Could not write the workbook: ", 0), 0u) << message_of(e);
  }
  EXPECT_EQ(exports(), 2);

  // A text beyond what a cell holds is cut to fit; the export goes on.
  const int32_t long_text = add_item({.bill = add_bill("2"), .ref = "L", .description = std::string(40000, 'x')});
  // 40000 characters are more than the 32767 that an Excel cell can hold.
  auto long_export = export_ipc(p, dir.path / "long.xlsx");
  EXPECT_TRUE(is_ok(long_export)) << message_of(long_export);
  EXPECT_EQ(exports(), 3);
  exec("UPDATE boq_items SET description = '' WHERE id = " + std::to_string(long_text));

  // Refusals come before any file is written.
  const int32_t gone = add_period({.no = 2, .cutoff = "2026-02-28"});
  exec("UPDATE periods SET deleted_at = '2026-03-01T00:00:00+00:00' WHERE id = " + std::to_string(gone));
  EXPECT_EQ(message_of(export_ipc(gone, dir.path / "gone.xlsx")), "Payment application not found.");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "gone.xlsx"));
  // The user has the payment permission but no membership, so the refusal can only come from the
  // membership check.
  sign_in_as("outsider", {"payment"}, "full", false);
  for (auto e : {export_ipc(p, dir.path / "out.xlsx"), export_calendar(dir.path / "out.xlsx")}) {
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), "You are not a member of this project.");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out.xlsx"));
  // A reader may export; the viewer edition writes no business data here.
  sign_in_as("viewer", {"payment"}, "viewer", true);
  EXPECT_TRUE(is_ok(export_ipc(p, dir.path / "viewer.xlsx")));
  // Three rows before and one from the viewer: the refused exports in between left nothing behind.
  EXPECT_EQ(exports(), 4);
}

}  // namespace
}  // namespace corvane::testing
