/*
 * Writes a payment application as two sheets whose cells recalculate in the spreadsheet.
 * write_items goes first: it classifies both sides of each item with valued_side, writes the rows,
 * and hands on the item lines and the last row used. write_summary needs both to build lines A and
 * B through work_formula, while line_formula covers the later lines that follow from cells above
 * them. For item values and for lines A and B, a formula is written only if it reproduces the
 * valuation's figure to the cent; otherwise the figure itself goes in. Column letters and row
 * numbers spelled out inside the formulas must stay in step with the layout constants.
 */
#include "export/ipc_workbook.h"

#include <array>
#include <set>
#include <vector>

#include "domain/valuation/valuation.h"
#include "export/xlsx.h"
#include "util/enum_codec.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr uint32_t kFirstRow = 2;    // row 3: below the title and the headings
constexpr uint32_t kTermsBase = 18;  // the terms' values sit in C19 to C24
// Columns C, D and E of the summary. The letters are spelled out again where the line and
// difference formulas are built, so a moved column has to be changed there too.
constexpr uint16_t kApplied = 2, kCertified = 3, kDifference = 4;

// Item sheet columns.
constexpr uint16_t kBoqQty = 3, kRate = 4, kType = 5, kAppliedToDate = 7, kAppliedValue = 9, kCertifiedToDate = 11,
                   kCertifiedValue = 13;

// A formula longer than this is not written: the spreadsheet's own limit is 8,192 characters.
constexpr size_t kLongestFormula = 8000;

Decimal num(const std::string& text) { return parse_decimal_or_zero(text); }

// How the value of one item on one side is written: as the quantity to date
// times the rate; for a lump sum, as at most its BoQ quantity times the rate;
// or, where no formula over the row's cells gives it (an amount instructed to
// the cent), as the figure itself.
enum class ValueCell { Product, Capped, Figure };

// What valued_side finds for one side of an item. It is used twice: `cell` picks the formula of
// the row's own value cell and the correction in the summary, `unrounded` feeds the check of the
// summary's total.
struct ValuedSide {
  ValueCell cell = ValueCell::Product;
  Decimal unrounded;  // what the side adds to lines A and B before their rounding
};

// One item row as the summary's lines A and B read it.
struct ItemLine {
  uint32_t row = 0;  // zero-based
  bool variation = false;
  // Judged separately, so an item may be a plain product as applied and a fixed figure as
  // certified.
  ValuedSide applied, certified;
};

ValuedSide valued_side(const PeriodItem& item, const std::string& qty_text, const std::string& value_text) {
  const Decimal qty = num(qty_text), rate = num(item.rate), boq = num(item.boq_qty), value = num(value_text);
  // A lump sum without a positive BoQ quantity is not capped, since the cap would bring its value
  // down to zero or below.
  const bool lump_sum = item.basis == enum_text(ValuationBasis::LumpSum) && boq.signum() > 0;
  // With a BoQ quantity of 1, a rate of 5,000 and 1.2 to date, a lump sum gives 5,000 and any
  // other basis 6,000.
  const Decimal valued = (lump_sum && qty > boq ? boq : qty) * rate;
  // The product stays unrounded because lines A and B round only their total: two rows of 1.1 ×
  // 1.13 show 1.24 each, but together give 2.486, so 2.49 and not 2.48. A lump sum below its cap
  // still counts as Capped, so the formula holds if the quantity is raised in the sheet.
  if (round2(valued) == value) return {lump_sum ? ValueCell::Capped : ValueCell::Product, valued};
  return {ValueCell::Figure, value};
}

lxw_error write_value_cell(SheetWriter& sheet, const WorkbookFormats& f, uint32_t row, uint16_t col, uint16_t qty_col,
                           const ValuedSide& side, const Decimal& value) {
  // Relative references to the item's own row; `qty_col` is the to-date column of the side being
  // written, so both sides share this code.
  const std::string qty = cell_ref(row, qty_col), rate = cell_ref(row, kRate), boq = cell_ref(row, kBoqQty);
  switch (side.cell) {
    case ValueCell::Product:
      return write_formula_cell(sheet, row, col, "ROUND(" + qty + "*" + rate + ",2)", value, f.money_format);
    case ValueCell::Capped:
      return write_formula_cell(sheet, row, col, "ROUND(MIN(" + qty + "," + boq + ")*" + rate + ",2)", value,
                                f.money_format);
    case ValueCell::Figure: return write_number_cell(sheet, row, col, value, f.money_format);
  }
  return LXW_NO_ERROR;
}

lxw_error write_items(XlsxWorkbook& wb, const WorkbookFormats& f, const PeriodDetail& d, std::string_view label,
                      const std::string& name, uint32_t& last_row, std::vector<ItemLine>& lines) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, name, e);
  if (!ws) return e;
  const PeriodSummary& s = d.summary;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(
      ws, f, std::string(label) + " \u2014 IPC " + std::to_string(s.no) + " (cut-off " + s.cutoff + ") \u2014 items",
      {"BOQ ID", "Description", "Unit", "BOQ qty", "Rate", "Type", "Applied previous", "Applied to date",
       "Applied this period", "Applied value", "Certified previous", "Certified to date", "Certified this period",
       "Certified value"},
      sheet));
  uint32_t row = kFirstRow;
  for (const PeriodItem& item : d.items) {
    LXW_TRY(write_text_cell(sheet, row, 0, item.reference));
    LXW_TRY(write_text_cell(sheet, row, 1, item.description));
    LXW_TRY(write_text_cell(sheet, row, 2, item.unit));
    // A summary row gets no quantities or rate, and its type "S" matches neither "C" nor "V", so
    // the totals pass over it. It is not added to `lines` either, but it does take up a sheet row.
    if (item.is_summary) {
      LXW_TRY(write_text_cell(sheet, row, kType, "S"));
      ++row;
      continue;
    }
    // Formulas count rows from 1, the writer from 0.
    const std::string r = std::to_string(row + 1);
    const Decimal prev_sub = num(item.previous_applied), sub = num(item.applied);
    const Decimal prev_appr = num(item.previous_certified), appr = num(item.certified);
    // `row` is kept with the item because summary rows leave gaps: the position in `lines` does
    // not tell the sheet row.
    const ItemLine line{row, item.is_vo, valued_side(item, item.applied, item.applied_value),
                        valued_side(item, item.certified, item.certified_value)};
    LXW_TRY(write_number_cell(sheet, row, kBoqQty, num(item.boq_qty), f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kRate, num(item.rate), f.money_format));
    LXW_TRY(write_text_cell(sheet, row, kType, item.is_vo ? "V" : "C"));
    LXW_TRY(write_number_cell(sheet, row, 6, prev_sub, f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kAppliedToDate, sub, f.number_format));
    // H is the quantity applied to date and G the previous one; L and K below are the same pair
    // for the certified side.
    LXW_TRY(write_formula_cell(sheet, row, 8, "H" + r + "-G" + r, sub - prev_sub, f.number_format));
    LXW_TRY(write_value_cell(sheet, f, row, kAppliedValue, kAppliedToDate, line.applied, num(item.applied_value)));
    LXW_TRY(write_number_cell(sheet, row, 10, prev_appr, f.number_format));
    LXW_TRY(write_number_cell(sheet, row, kCertifiedToDate, appr, f.number_format));
    LXW_TRY(write_formula_cell(sheet, row, 12, "L" + r + "-K" + r, appr - prev_appr, f.number_format));
    LXW_TRY(
        write_value_cell(sheet, f, row, kCertifiedValue, kCertifiedToDate, line.certified, num(item.certified_value)));
    lines.push_back(line);
    ++row;
  }
  // With no items the range is the single empty row 3. Ending it one row higher would take in the
  // headings, whose text would turn the SUMPRODUCT into an error.
  last_row = row == kFirstRow ? kFirstRow : row - 1;  // at least row 3
  return apply_column_widths(sheet);
}

// One row of the contract-terms block; gives the absolute reference of its value.
lxw_error write_term_row(SheetWriter& sheet, uint32_t index, std::string_view label, const Decimal& value,
                         lxw_format* format, std::string& ref) {
  const uint32_t row = kTermsBase + index;
  LXW_TRY(write_text_cell(sheet, row, 1, label));
  LXW_TRY(write_number_cell(sheet, row, 2, value, format));
  // Absolute, so a line's formula copied from column C to column D still reads the same term.
  // Index 0 gives $C$19.
  ref = "$C$" + std::to_string(row + 1);
  return LXW_NO_ERROR;
}

// The twelve lines in the order the summary prints them.
struct LineRow {
  const char* letter;
  const char* label;
  // A member pointer lets one table read the same line from both the applied and the certified
  // figures.
  std::string Lines::*figure;
};
// The order is fixed in three places: here, in LineIndex, and in the row numbers of line_formula.
const std::array<LineRow, 12> kLineRows = {{
    {"A", "Work done to date", &Lines::work_done},
    {"B", "Variations to date", &Lines::variations},
    {"C", "Materials on site", &Lines::materials_on_site},
    {"D", "Gross value to date (A + B + C)", &Lines::gross_value},
    {"E", "Retention", &Lines::retention_held},
    {"F", "Advance recovered", &Lines::advance_recovered},
    {"K", "Other deductions to date", &Lines::other_deductions},
    {"Hc", "Net to date (D \u2212 E \u2212 F \u2212 K)", &Lines::net_to_date},
    {"G", "Previous certificates", &Lines::previous_certificates},
    {"H", "Net this certificate (Hc \u2212 G)", &Lines::net_this_certificate},
    {"I", "VAT", &Lines::vat},
    {"J", "Amount due (H + I)", &Lines::amount_due},
}};
// Each value is an index into kLineRows, and the line stands on spreadsheet row index + 3: kD is
// 3, so line D is on row 6 and kJ, 11, on row 14.
enum LineIndex { kA, kB, kC, kD, kE, kF, kK, kHc, kG, kH, kI, kJ };

struct TermRefs {
  std::string sum, retention, limit, advance, recovery, vat;
};

// The formula of one line after A and B in one column, or nothing where the
// line is a plain figure.
std::optional<std::string> line_formula(int line, char col, const TermRefs& t) {
  const std::string c(1, col);
  const auto at = [&](int spreadsheet_row) { return c + std::to_string(spreadsheet_row); };
  switch (line) {
    case kD: return "ROUND(" + at(3) + "+" + at(4) + "+" + at(5) + ",2)";
    // Retention grows with the gross value until it meets its limit. With a sum of 1,000,000, 10 %
    // retention, a 5 % limit and a gross value of 600,000, the result is the smaller of 60,000 and
    // 50,000.
    case kE: return "ROUND(MIN(" + at(6) + "*" + t.retention + "/100," + t.sum + "*" + t.limit + "/100),2)";
    // Recovery follows the gross value but stops at the full advance: 20 % of a 1,000,000 sum caps
    // it at 200,000, however high the gross value goes.
    case kF: return "ROUND(MIN(" + t.sum + "*" + t.advance + "/100," + at(6) + "*" + t.recovery + "/100),2)";
    case kHc: return "ROUND(" + at(6) + "-" + at(7) + "-" + at(8) + "-" + at(9) + ",2)";
    case kH: return "ROUND(" + at(10) + "-" + at(11) + ",2)";
    case kI: return "ROUND(" + at(12) + "*" + t.vat + "/100,2)";
    case kJ: return "ROUND(" + at(12) + "+" + at(13) + ",2)";
    // Lines C, K and G are entered figures; A and B are built by work_formula instead.
    default: return std::nullopt;
  }
}

// The sheet's name as a formula refers to it: quoted, apostrophes doubled.
std::string sheet_prefix(std::string_view sheet) {
  // A sheet called Smith's becomes 'Smith''s'!; with a single apostrophe the name would end early
  // and the formula would not parse.
  std::string quoted = "'";
  for (char c : sheet) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return quoted + "'!";
}

// Line A (or B, for `variations`) on one side: the contract (or variation)
// rows' quantities to date times their rates, with each row the sheet values
// otherwise (a lump sum's cap, a figure) set right on its own. None where
// that formula would not give `figure`, or would be too long to write.
std::optional<std::string> work_formula(bool variations, bool certified, const std::vector<ItemLine>& lines,
                                        const std::string& items_name, const std::string& types, const std::string& qty,
                                        const std::string& rates, const Decimal& figure) {
  const std::string at = sheet_prefix(items_name);
  // To-date quantity and value columns of the items sheet. The quantity letter must name the same
  // column as the `qty` range, or the corrections below would take away something the SUMPRODUCT
  // never counted.
  const std::string qty_col = certified ? "L" : "H", value_col = certified ? "N" : "J";
  std::string formula =
      std::string("ROUND(SUMPRODUCT((") + types + "=\"" + (variations ? "V" : "C") + "\")*" + qty + "*" + rates + ")";
  Decimal valued;
  for (const ItemLine& line : lines) {
    if (line.variation != variations) continue;
    const ValuedSide& side = certified ? line.certified : line.applied;
    // Adds up in Decimal what the finished formula will compute, so the two can be compared at the
    // end.
    valued += side.unrounded;
    const std::string r = std::to_string(line.row + 1);
    // The amount the SUMPRODUCT already counts for this row; each correction takes it out and puts
    // the right value in. A lump sum of BoQ quantity 1 at 5,000 with 1.2 to date is counted as
    // 6,000, and its correction is 5,000 − 6,000 = −1,000.
    const std::string product = at + qty_col + r + "*" + at + "E" + r;
    if (side.cell == ValueCell::Capped)
      formula += "+(MIN(" + at + qty_col + r + "," + at + "D" + r + ")*" + at + "E" + r + "-" + product + ")";
    else if (side.cell == ValueCell::Figure)
      formula += "+(" + at + value_col + r + "-" + product + ")";
    // Tested before the closing part is added; the gap up to the spreadsheet's limit leaves room
    // for it.
    if (formula.size() > kLongestFormula) return std::nullopt;
  }
  // A formula that disagreed with the certificate would change its figure on the first
  // recalculation, so the caller then writes the plain number.
  if (round2(valued) != figure) return std::nullopt;
  return formula + ",2)";
}

// Whether a past certificate keeps the line as its stored figure rather
// than a formula.
bool stored_in_history(int line, const Hist& h) {
  switch (line) {
    case kHc: return h.net.has_value();
    case kI: return h.vat.has_value();
    case kH:
    case kJ: return false;
    default: return true;
  }
}

lxw_error write_summary(XlsxWorkbook& wb, const WorkbookFormats& f, const PeriodDetail& d, std::string_view label,
                        std::string_view currency, const std::string& name, const std::string& items_name,
                        uint32_t last_item_row, const std::vector<ItemLine>& item_lines) {
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, name, e);
  if (!ws) return e;
  const PeriodSummary& s = d.summary;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(
      ws, f,
      std::string(label) + " \u2014 Payment application " + std::to_string(s.no) + " \u2014 " + std::string(currency),
      {"Line", "Description", "Applied (IPA)", "Certified (IPC)", "Difference"}, sheet));

  lxw_format* bold_text = new_base_format(wb);
  format_set_bold(bold_text);
  LXW_TRY(worksheet_write_string(ws, kTermsBase - 1, 1, "Contract terms", bold_text));
  TermRefs t;
  LXW_TRY(write_term_row(sheet, 0, "Original contract sum", num(d.original_sum), f.money_format, t.sum));
  LXW_TRY(write_term_row(sheet, 1, "Retention %", num(d.terms.retention_pct), f.number_format, t.retention));
  LXW_TRY(write_term_row(sheet, 2, "Retention limit % of contract", num(d.terms.retention_limit_pct), f.number_format,
                         t.limit));
  LXW_TRY(write_term_row(sheet, 3, "Advance % of contract", num(d.terms.advance_pct), f.number_format, t.advance));
  LXW_TRY(
      write_term_row(sheet, 4, "Advance recovery % of gross", num(d.terms.recovery_pct), f.number_format, t.recovery));
  LXW_TRY(write_term_row(sheet, 5, "VAT %", num(d.terms.vat_pct), f.number_format, t.vat));

  // All the ranges share the same first and last row, which SUMPRODUCT needs in order to multiply
  // them cell by cell.
  const std::string types = item_column_range(items_name, last_item_row, kType);
  const std::string rates = item_column_range(items_name, last_item_row, kRate);
  // `lines` is a reference into `d`, so a Side must not outlive the detail it was made from.
  struct Side {
    uint16_t col;
    const Lines& lines;
    std::string qty;
    Decimal materials;
  };
  // Without a certified amount of materials on site, the certified side takes the applied one.
  const Side sides[] = {
      {kApplied, d.applied, item_column_range(items_name, last_item_row, kAppliedToDate), num(d.materials_on_site)},
      {kCertified, d.certified, item_column_range(items_name, last_item_row, kCertifiedToDate),
       num(d.materials_on_site_certified.value_or(d.materials_on_site))},
  };
  for (size_t i = 0; i < kLineRows.size(); ++i) {
    const int line = static_cast<int>(i);
    const uint32_t row = kFirstRow + static_cast<uint32_t>(i);
    const LineRow& l = kLineRows[i];
    LXW_TRY(write_text_cell(sheet, row, 0, l.letter));
    LXW_TRY(write_text_cell(sheet, row, 1, l.label));
    lxw_format* format = line == kJ ? f.money_bold_format : f.money_format;
    for (const Side& side : sides) {
      const Decimal figure = num(side.lines.*l.figure);
      std::optional<std::string> formula;
      // `formula` stays empty here, which sends the figure to the number branch below.
      if (d.hist && stored_in_history(line, *d.hist)) {
        // A past certificate's stored figure stands as entered.
      } else if (line == kA || line == kB) {
        // Work and variations are the certificate's own figures where the
        // rows do not give them (an issued certificate's item deleted since).
        formula =
            work_formula(line == kB, side.col == kCertified, item_lines, items_name, types, side.qty, rates, figure);
      } else {
        formula = line_formula(line, side.col == kApplied ? 'C' : 'D', t);
      }
      if (formula) {
        LXW_TRY(write_formula_cell(sheet, row, side.col, *formula, figure, format));
      } else {
        // For an application without stored history, line C is written from the detail's materials
        // entry, chosen per side above.
        LXW_TRY(write_number_cell(sheet, row, side.col, line == kC && !d.hist ? side.materials : figure, format));
      }
    }
    const std::string r = std::to_string(row + 1);
    // Certified minus applied, so a cut shows as negative: 100 applied and 80 certified give −20.
    const Decimal difference = num(d.certified.*l.figure) - num(d.applied.*l.figure);
    LXW_TRY(write_formula_cell(sheet, row, kDifference, "D" + r + "-C" + r, difference, f.money_format));
  }
  std::string footer = "Status: " + std::string(enum_label(s.status)) + " \u00b7 cut-off " + s.cutoff;
  if (!s.ipc_ref.empty()) footer += " \u00b7 " + s.ipc_ref;
  // Row 16, between line J on row 14 and the terms' heading on row 18.
  LXW_TRY(write_text_cell(sheet, 15, 1, footer));
  LXW_TRY(apply_column_widths(std::move(sheet)));
  // The items sheet was added first and would be the one shown on opening, so the summary is
  // activated explicitly. The width of column B is set after the computed widths so that it
  // replaces them.
  if (lxw_worksheet* summary = workbook_get_worksheet_by_name(wb.get(), name.c_str())) {
    worksheet_activate(summary);
    LXW_TRY(worksheet_set_column(summary, 1, 1, 42, nullptr));
  }
  return LXW_NO_ERROR;
}

}  // namespace

std::string item_column_range(std::string_view sheet, uint32_t last_row, uint16_t col) {
  return sheet_prefix(sheet) + cell_ref(kFirstRow, col) + ":" + cell_ref(last_row, col);
}

// Both names are settled before any sheet is written, because the summary's formulas quote the
// items sheet by name. If the items fail, the summary is skipped and that error is returned.
Status write_ipc_workbook(const PeriodDetail& detail, std::string_view label, std::string_view currency,
                          const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) {
    const WorkbookFormats formats = build_workbook_formats(wb);
    std::set<std::string> used;
    const std::string no = std::to_string(detail.summary.no);
    const std::string items_name = unique_sheet_name("IPC " + no + " items", used);
    const std::string summary_name = unique_sheet_name("IPC " + no + " summary", used);
    uint32_t last_item_row = kFirstRow;
    std::vector<ItemLine> item_lines;
    lxw_error e = write_items(wb, formats, detail, label, items_name, last_item_row, item_lines);
    if (e == LXW_NO_ERROR) {
      e = write_summary(wb, formats, detail, label, currency, summary_name, items_name, last_item_row, item_lines);
    }
    return e;
  });
}

}  // namespace corvane
