#include "export/workbook_rows.h"

#include <utility>

#include "export/xlsx.h"
#include "util/error.h"

namespace corvane {

SheetRows sheet_text_rows(const CellRange& range) {
  SheetRows rows(range.height());
  for (uint32_t r = 0; r < range.height(); ++r) {
    rows[r].number = range.first_row() + r + 1;
    for (const auto* c = range.row_begin(r); c != range.row_end(r); ++c) {
      std::string text = cell_text_of(c->value);
      if (!text.empty()) rows[r].cells.push_back({c->col - range.first_col(), std::move(text)});
    }
  }
  return rows;
}

Result<SheetRows> read_first_sheet_rows(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened.ok()) return CommandError::invalid("Cannot read the workbook: " + opened.error().message);
  WorkbookReader reader = std::move(opened).value();
  if (reader.sheet_names().empty()) return CommandError::invalid("The workbook is empty.");
  auto sheet = reader.read_sheet(0);
  if (!sheet.ok()) return CommandError::invalid(sheet.error().message);
  if (auto refused = uncached_formula_refusal(reader.sheet_names()[0], *sheet)) return *refused;
  return sheet_text_rows(sheet->values);
}

}  // namespace corvane
