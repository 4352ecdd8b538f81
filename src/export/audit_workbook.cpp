/*
 * Writes the findings in one pass, one row each, and then a total beneath them.
 * write_audit_workbook hands write_findings_sheet to the workbook writer as a callback, and a
 * failing step ends the sheet with its error code. Fixed column positions tie the steps together:
 * the total's formula reads the amounts in F and the 0 or 1 flags in G that the loop has written.
 */
#include "export/audit_workbook.h"

#include <string>
#include <string_view>

#include "export/xlsx.h"
#include "util/numbers.h"

namespace corvane {
namespace {

constexpr uint32_t kFirstFindingRow = 2;  // row 3: below the title and the headings

std::string_view findings_area_label(AuditArea area) {
  for (const AuditAreaEntry& entry : AUDIT_AREAS)
    if (entry.key == area) return entry.label;
  // An area that AUDIT_AREAS does not list still gets a label, its enum text.
  return enum_text(area);
}

lxw_error write_findings_sheet(XlsxWorkbook& wb, const AuditRun& run) {
  const WorkbookFormats f = build_workbook_formats(wb);
  lxw_error e = LXW_NO_ERROR;
  lxw_worksheet* ws = add_worksheet(wb, "Findings", e);
  if (!ws) return e;
  SheetWriter sheet;
  LXW_TRY(begin_sheet(ws, f, "Commercial audit \u2014 cut-off " + run.cutoff,
                      {"Audit", "Severity", "Item", "Finding", "Fix", "Amount at risk", "Information only (1)"},
                      sheet));
  uint32_t row = kFirstFindingRow;
  for (const AuditFinding& finding : run.findings) {
    LXW_TRY(write_text_cell(sheet, row, 0, findings_area_label(finding.audit)));
    LXW_TRY(write_text_cell(sheet, row, 1, enum_label(finding.severity)));
    LXW_TRY(write_text_cell(sheet, row, 2, finding.item_ref.value_or("")));
    LXW_TRY(write_text_cell(sheet, row, 3, finding.text));
    LXW_TRY(write_text_cell(sheet, row, 4, finding.fix));
    LXW_TRY(write_number_cell(sheet, row, 5, parse_amount_or_zero(finding.amount_at_risk), f.money_format));
    LXW_TRY(write_number_cell(sheet, row, 6, Decimal(finding.info_only ? 1 : 0), f.text_format));
    ++row;
  }
  // Without findings there is no range to sum, so no total is written.
  if (!run.findings.empty()) {
    // One empty row, then the total; column G is 1 for information only, so
    // the products keep only the amounts that count.
    const uint32_t last = row - 1;
    // After the loop `row` is the first free row. Three findings fill rows 2 to 4, so `last` is 4,
    // `total_row` is 6 and F7 holds SUMPRODUCT(F3:F5,1-G3:G5).
    const uint32_t total_row = row + 1;
    const std::string formula = "SUMPRODUCT(" + cell_ref(kFirstFindingRow, 5) + ":" + cell_ref(last, 5) + ",1-" +
                                cell_ref(kFirstFindingRow, 6) + ":" + cell_ref(last, 6) + ")";
    LXW_TRY(write_text_cell(sheet, total_row, 4, "Total at risk"));
    // The value stored with the formula is the run's own total, not a sum made here.
    LXW_TRY(
        write_formula_cell(sheet, total_row, 5, formula, parse_amount_or_zero(run.total_at_risk), f.money_bold_format));
  }
  return apply_column_widths(sheet);
}

}  // namespace

Status write_audit_workbook(const AuditRun& run, const std::filesystem::path& path) {
  return write_workbook_replacing(path, [&](XlsxWorkbook& wb) { return write_findings_sheet(wb, run); });
}

}  // namespace corvane
