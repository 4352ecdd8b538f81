/*
 * Lays out a subcontract certificate as a single sheet that recalculates itself. write_sheet works
 * strictly downwards: the certificate lines, a block of input figures, then a valuation made of
 * formulas. The row helpers return the reference of the amount cell they have just filled, and
 * those references are spliced into later formulas, so a row must be written before a formula can
 * name it. Each formula also carries a cached figure, and the first failed write ends the sheet.
 */
#include "export/sc_cert_workbook.h"

#include <vector>

#include "util/numbers.h"

namespace corvane {
namespace {

// Leaves the enclosing function at the first error, so it fits only functions that return
// lxw_error. The do/while makes it a single statement, usable under an unbraced if.
#define LXW_TRY(expr)                                \
  do {                                               \
    lxw_error cvz_lxw_e = (expr);                    \
    if (cvz_lxw_e != LXW_NO_ERROR) return cvz_lxw_e; \
  } while (0)

constexpr uint32_t kFirstRow = 2;  // row 3: below the title and the headings
constexpr uint16_t kLabelCol = 7;  // H
constexpr uint16_t kValueCol = 8;  // I

lxw_error write_sheet(XlsxWorkbook& wb, const ScCertDetail& d, const SubcontractInput& terms, std::string_view value,
                      std::string_view label) {
  const WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "Certificate", e);
  if (!ws) return e;
  SheetWriter sheet;
  const std::string title = std::string(label) + " \u2014 certificate " + std::to_string(d.summary.no) + " (cut-off " +
                            d.summary.cutoff + ")";
  LXW_TRY(begin_sheet(ws, f, title,
                      {"Item", "Description", "Unit", "Subcontract qty", "Rate", "Previous", "This certificate",
                       "To date", "Amount to date"},
                      sheet));
  uint32_t row = kFirstRow;
  for (const ScCertLine& l : d.lines) {
    // The row variable counts from 0 but formulas count from 1: the first line has row 2, and its
    // formulas name sheet row 3, as in H3-F3.
    const std::string r = std::to_string(row + 1);
    const Decimal rate = parse_decimal_or_zero(l.rate);
    const Decimal prev = parse_decimal_or_zero(l.prev_qty);
    const Decimal cum = parse_decimal_or_zero(l.qty_cum);
    LXW_TRY(write_text_cell(sheet, row, 0, l.reference));
    LXW_TRY(write_text_cell(sheet, row, 1, l.description));
    LXW_TRY(write_text_cell(sheet, row, 2, l.unit));
    LXW_TRY(write_number_cell(sheet, row, 3, parse_decimal_or_zero(l.line_qty), f.number_format));
    LXW_TRY(write_number_cell(sheet, row, 4, rate, f.money_format));
    LXW_TRY(write_number_cell(sheet, row, 5, prev, f.number_format));
    LXW_TRY(write_formula_cell(sheet, row, 6, "H" + r + "-F" + r, cum - prev, f.number_format));
    LXW_TRY(write_number_cell(sheet, row, 7, cum, f.number_format));
    // Excel's ROUND takes halves away from zero, so the cached figure has to round the same way:
    // 2.5 × 1.25 = 3.125 becomes 3.13 in both.
    LXW_TRY(write_formula_cell(sheet, row, 8, "ROUND(H" + r + "*E" + r + ",2)", (cum * rate).round_half_away(2),
                               f.money_format));
    ++row;
  }
  // After the loop the 0-based next row equals the 1-based number of the last line: two lines
  // leave row at 4, and the second line sits in sheet row 4. With no lines, row 3 is used, which
  // stays blank; otherwise the range would run back into the headings.
  const std::string last = std::to_string(d.lines.empty() ? kFirstRow + 1 : row);
  row = kFirstRow + static_cast<uint32_t>(d.lines.size()) + 1;  // one empty row after the lines

  // Order matters. The subcontract value goes in first, so entry n here, counted from 0, becomes
  // in[n + 1], and the names V to B below pick their references by position. Moving or adding an
  // entry means changing those names too.
  const struct {
    const char* label;
    const std::string* text;
  } inputs[] = {
      {"Retention %", &terms.retention_pct},       {"Retention limit % of value", &terms.retention_limit_pct},
      {"Advance recovery %", &terms.recovery_pct}, {"VAT %", &terms.vat_pct},
      {"Advance paid to the cut-off", &d.adv},     {"Deductions to date", &d.ded_cum},
      {"Previous net to date", &d.prev_net},       {"B  Materials on site", &d.b},
  };
  std::vector<std::string> in;
  in.push_back(write_input_row(f.money_format, sheet, row, "Subcontract value", parse_decimal_or_zero(value), e));
  // Each helper call overwrites e, so it is tested after every call; a later success would
  // otherwise hide the failure.
  if (e != LXW_NO_ERROR) return e;
  for (const auto& i : inputs) {
    in.push_back(write_input_row(f.money_format, sheet, row, i.label, parse_decimal_or_zero(*i.text), e));
    if (e != LXW_NO_ERROR) return e;
  }
  const std::string &V = in[0], &RP = in[1], &RL = in[2], &AR = in[3], &VP = in[4], &AP = in[5], &DD = in[6],
                    &PN = in[7], &B = in[8];
  ++row;  // one empty row before the valuation

  // Returns a cell reference, not formula text, so results join into later formulas without
  // parentheses. With two lines, work done lands in I16 and gross in I17, whose formula is
  // I16+I14.
  const auto summary = [&](const char* text, const std::string& formula, const std::string& cached, bool bold) {
    return write_summary_row(f.money_format, f.money_bold_format, sheet, row, text, formula,
                             parse_decimal_or_zero(cached), bold, e);
  };
  const std::string A = summary("A  Work done", "ROUND(SUMPRODUCT(H3:H" + last + ",E3:E" + last + "),2)", d.a, false);
  if (e != LXW_NO_ERROR) return e;
  const std::string C = summary("C  Gross (A + B)", A + "+" + B, d.c, true);
  if (e != LXW_NO_ERROR) return e;
  const std::string ret_plain = "ROUND(" + C + "*" + RP + "/100,2)";
  // A limit of zero means no cap. With a gross of 600,000, 10 % retention, a subcontract value of
  // 1,000,000 and a 5 % limit, the smaller of 60,000 and 50,000 is held.
  const std::string RET = summary(
      "Retention", "IF(" + RL + ">0,MIN(" + ret_plain + ",ROUND(" + V + "*" + RL + "/100,2))," + ret_plain + ")", d.ret,
      false);
  if (e != LXW_NO_ERROR) return e;
  // Recovery stops at the advance paid: 20 % of 600,000 is 120,000, but an advance of 100,000
  // holds it there. Without an advance it is zero.
  const std::string REC =
      summary("Advance recovery", "IF(" + AP + ">0,MIN(" + AP + ",ROUND(" + C + "*" + AR + "/100,2)),0)", d.rec, false);
  if (e != LXW_NO_ERROR) return e;
  const std::string NET =
      summary("Net to date", "ROUND(" + C + "-" + RET + "-" + REC + "-" + DD + ",2)", d.summary.net_cum, true);
  if (e != LXW_NO_ERROR) return e;
  // The figures above are cumulative, so the previous net is taken off before VAT: 450,000 to date
  // less 300,000 leaves 150,000, and VAT is charged on that alone.
  const std::string THIS = summary("Net this certificate", NET + "-" + PN, d.summary.net, false);
  if (e != LXW_NO_ERROR) return e;
  const std::string VAT = summary("VAT", "ROUND(" + THIS + "*" + VP + "/100,2)", d.summary.vat, false);
  if (e != LXW_NO_ERROR) return e;
  summary("Amount due", THIS + "+" + VAT, d.summary.due, true);
  if (e != LXW_NO_ERROR) return e;
  return apply_column_widths(sheet);
}

}  // namespace

// A failed label skips the amount, yet the row still advances and a reference comes back, so use
// the result only after testing error. Whatever error held before the call is lost.
std::string write_input_row(lxw_format* money, SheetWriter& sheet, uint32_t& row, std::string_view label,
                            const Decimal& value, lxw_error& error) {
  error = write_text_cell(sheet, row, kLabelCol, label);
  if (error == LXW_NO_ERROR) error = write_number_cell(sheet, row, kValueCol, value, money);
  return cell_ref(row++, kValueCol);
}

// Handles errors as write_input_row does. The cached figure is stored beside the formula without
// being compared with it, so the caller must pass the two in agreement.
std::string write_summary_row(lxw_format* money, lxw_format* bold, SheetWriter& sheet, uint32_t& row,
                              std::string_view label, const std::string& formula, const Decimal& cached, bool use_bold,
                              lxw_error& error) {
  error = write_text_cell(sheet, row, kLabelCol, label);
  if (error == LXW_NO_ERROR)
    error = write_formula_cell(sheet, row, kValueCol, formula, cached, use_bold ? bold : money);
  return cell_ref(row++, kValueCol);
}

Status write_sc_cert_workbook(const ScCertDetail& detail, const SubcontractInput& terms, std::string_view value,
                              std::string_view label, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return write_sheet(wb, detail, terms, value, label); });
}

}  // namespace corvane
