// The tender adjudication workbook: one sheet whose markup, tender and margin
// cells are live formulas over the direct costs and percentages, each cached
// with the figure the estimate computed, so it opens showing the same numbers.
#include <filesystem>
#include <string>
#include <vector>

#include "domain/pricing/tender.h"
#include "export/xlsx.h"
#include "repo/pricing/tender.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Plain decimal or money text as a number; anything unreadable is 0.
Decimal number_of(const std::string& text) { return parse_decimal(text).value_or(Decimal()); }

// Replaces each {} with the next reference, in order: "{}+{}" with B3 and F3 gives "B3+F3". A {}
// left over when the references run out is copied as it stands, and surplus references are
// ignored.
std::string fill(std::string_view tmpl, const std::vector<std::string>& refs) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && next < refs.size()) {
      out += refs[next++];
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

// Zero-based column numbers, A being 0 and J being 9, in the order of the headings that
// write_adjudication passes to begin_sheet. Moving a heading means changing the letters used in
// the formulas too.
enum Col : uint16_t { A, B, C, D, E, F, G, H, I, J };

// Writes the bill rows and the total row of one sheet. It keeps references, so the sheet and the
// formats must outlive it. The methods return the library's error code, where zero is success, and
// write no further cell after the first failure.
class AdjudicationWriter {
 public:
  AdjudicationWriter(SheetWriter& sheet, const WorkbookFormats& formats) : sheet_(sheet), formats_(formats) {}

  // Each markup builds on the ones before it. With direct cost 1000 and 10, 5 and 8 percent,
  // overheads are 100.00, risk is 5% of 1100 = 55.00, profit is 8% of 1155 = 92.40, the tender is
  // 1247.40 and the margin 7.41.
  lxw_error bill_row(uint32_t row, const TenderBill& bill, const TenderView& view) {
    lxw_error e = write_text_cell(sheet_, row, A, bill.label);
    if (!e) e = write_number_cell(sheet_, row, B, number_of(bill.direct), formats_.money_format);
    // A percentage the bill does not set itself is taken from the view, so the formulas have a
    // number to work on in each of the three columns.
    if (!e)
      e = write_number_cell(sheet_, row, C, number_of(bill.overheads_pct.value_or(view.overheads_pct)),
                            formats_.text_format);
    if (!e)
      e = write_number_cell(sheet_, row, D, number_of(bill.risk_pct.value_or(view.risk_pct)), formats_.text_format);
    if (!e)
      e = write_number_cell(sheet_, row, E, number_of(bill.profit_pct.value_or(view.profit_pct)), formats_.text_format);
    if (!e) e = formula(row, F, "ROUND({}*{}/100,2)", {B, C}, bill.overheads, formats_.money_format);
    if (!e) e = formula(row, G, "ROUND(({}+{})*{}/100,2)", {B, F, D}, bill.risk, formats_.money_format);
    if (!e) e = formula(row, H, "ROUND(({}+{}+{})*{}/100,2)", {B, F, G, E}, bill.profit, formats_.money_format);
    if (!e) e = formula(row, I, "{}+{}+{}+{}", {B, F, G, H}, bill.total, formats_.money_format);
    if (!e) e = margin(row, number_of(bill.margin_pct));
    return e;
  }

  // Needs at least one bill row above it. After three bills row is 5, counted from zero, so the
  // direct cost total lands in B6 as SUM(B3:B5). With no bills the range would take in the total's
  // own cell. The percentage columns stay blank.
  lxw_error total_row(uint32_t row, const TenderBill& total) {
    lxw_error e = write_text_cell(sheet_, row, A, "Total");
    const std::pair<Col, const std::string*> sums[] = {
        {B, &total.direct}, {F, &total.overheads}, {G, &total.risk}, {H, &total.profit}, {I, &total.total}};
    for (const auto& [col, value] : sums) {
      if (e) break;
      const std::string f = "SUM(" + cell_ref(2, col) + ":" + cell_ref(row - 1, col) + ")";
      e = write_formula_cell(sheet_, row, col, f, number_of(*value), formats_.money_bold_format);
    }
    if (!e) {
      // The total's margin comes from the summed profit and tender, not from the bills' margins.
      // It is worked out here because the cached value must match the formula: zero for a zero
      // tender, otherwise two decimals.
      e = margin(row,
                 (ratio_or_zero(number_of(total.profit), number_of(total.total)) * Decimal(100)).round_half_away(2));
    }
    return e;
  }

 private:
  // Turns the columns into references on the given row and stores the estimate's own figure as the
  // cell's cached result.
  lxw_error formula(uint32_t row, Col col, std::string_view tmpl, const std::vector<Col>& cols,
                    const std::string& cached, lxw_format* format) {
    std::vector<std::string> refs;
    for (Col c : cols) refs.push_back(cell_ref(row, c));
    return write_formula_cell(sheet_, row, col, fill(tmpl, refs), number_of(cached), format);
  }
  // Profit as a percentage of the tender, not of the cost. The IF keeps a bill with a zero tender
  // from showing a division error.
  lxw_error margin(uint32_t row, const Decimal& cached) {
    const std::string i = cell_ref(row, I), h = cell_ref(row, H);
    return write_formula_cell(sheet_, row, J, "IF(" + i + "=0,0,ROUND(" + h + "/" + i + "*100,2))", cached,
                              formats_.text_format);
  }

  SheetWriter& sheet_;
  const WorkbookFormats& formats_;
};

lxw_error write_adjudication(XlsxWorkbook& wb, const TenderView& view, const std::string& title) {
  const WorkbookFormats formats = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "Adjudication", e);
  if (!ws) return e;
  SheetWriter sheet;
  e = begin_sheet(
      ws, formats, title + " — tender adjudication",
      {"Bill", "Direct cost", "Overheads %", "Risk %", "Profit %", "Overheads", "Risk", "Profit", "Tender", "Margin %"},
      sheet);
  AdjudicationWriter writer(sheet, formats);
  uint32_t row = 2;  // zero-based: the third row
  for (const TenderBill& bill : view.bills) {
    if (e) return e;
    e = writer.bill_row(row++, bill, view);
  }
  // Without bills there is nothing to sum, so the sheet ends after its headings; otherwise row now
  // points just below the last bill.
  if (!e && !view.bills.empty()) e = writer.total_row(row, view.total);
  if (!e) e = apply_column_widths(sheet);
  return e;
}

}  // namespace

// The view and the title are fetched before any writing starts, so an error in either returns
// without touching the file at path.
Status export_adjudication(Connection& conn, const Session& session, int32_t project_id, const std::string& path) {
  CVZ_TRY_ASSIGN(TenderView view, build_tender_view(conn, session, project_id));
  auto st = conn.query("SELECT code || ' — ' || name FROM projects WHERE id = ?1", project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  const std::string title = st->text(0);

  CVZ_TRY_STATUS(write_workbook_replacing(std::filesystem::path(path),
                                          [&](XlsxWorkbook& wb) { return write_adjudication(wb, view, title); }));
  // The file is written; failing to log it must not report the export as failed.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'tender', ?2, ?3)",
                     session.user_id, path, now_timestamp());
  return {};
}

}  // namespace corvane
