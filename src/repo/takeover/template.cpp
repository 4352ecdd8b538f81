// The takeover template: the five sheets with their headings and one example
// row each, and a sheet of instructions. It needs no workspace.
#include <string>

#include "export/xlsx.h"
#include "repo/takeover/reads.h"
#include "repo/takeover/sheets.h"

namespace corvane {
namespace {

constexpr const char* kHowToFill[] = {
    "How to fill",
    "Delete the example rows and fill the sheets you need; empty sheets are skipped. Keep the header rows.",
    "IPC valuations: one row per past certificate, the cumulative lines of the certificate (status certified or "
    "paid); every amount is to date except VAT (this certificate), the VAT of that certificate alone. They become "
    "history-only applications; the next application continues after the last cut-off.",
    "Payment register: payments received, by IPC number.",
    "Variation register: status draft, pending, approved or rejected. Approved variations are added to the BOQ as a "
    "lump sum line in the Variations bill.",
    "Cost report: actual cost lines; category labour, plant, material, subcontract or other; BOQ item is optional "
    "(its BOQ ID).",
    "Subcontractor pool: added to the organisation's pool unless the name is already there.",
    "Dates: Excel dates, yyyy-mm-dd or dd/mm/yyyy. Amounts in the project currency.",
};

constexpr double kColumnWidth = 16;
// Set directly: the shared width helper caps columns at 70.
constexpr double kHowToFillWidth = 120;

lxw_error fill_template(XlsxWorkbook& wb) {
  const WorkbookFormats formats = build_workbook_formats(wb);
  lxw_error error = LXW_NO_ERROR;
  for (const TakeoverSheet& sheet : TAKEOVER_SHEETS) {
    lxw_worksheet* ws = add_worksheet(wb, std::string(sheet.name), error);
    if (!ws) return error;
    for (lxw_col_t col = 0; col < sheet.columns.size(); ++col) {
      const TakeoverColumn& column = sheet.columns[col];
      LXW_TRY(worksheet_write_string(ws, 0, col, std::string(column.label).c_str(), formats.heading_format));
      LXW_TRY(worksheet_set_column(ws, col, col, kColumnWidth, nullptr));
      // Samples stay text, numbers and dates included, so they read back as typed.
      LXW_TRY(worksheet_write_string(ws, 1, col, std::string(column.sample).c_str(), nullptr));
    }
  }
  lxw_worksheet* how = add_worksheet(wb, "How to fill", error);
  if (!how) return error;
  lxw_row_t row = 0;
  for (const char* line : kHowToFill) LXW_TRY(worksheet_write_string(how, row++, 0, line, nullptr));
  return worksheet_set_column(how, 0, 0, kHowToFillWidth, nullptr);
}

}  // namespace

Status download_takeover_template(const std::filesystem::path& path) {
  return write_workbook_replacing(path, fill_template);
}

}  // namespace corvane
