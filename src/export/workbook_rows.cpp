/*
 * Turns the first visible sheet of a workbook into rows of texts. Row numbers count from 1, as a
 * user sees them, while column positions are relative to the left edge of the values' rectangle.
 * Each refusal or read failure comes back as an `invalid` error.
 */
#include "export/workbook_rows.h"

#include <utility>

#include "export/xlsx.h"
#include "import/boq_excel.h"
#include "import/unread_cells.h"
#include "util/error.h"

namespace corvane {

SheetRows sheet_text_rows(const SheetData& sheet) {
  const CellRange& range = sheet.values;
  SheetRows rows(rows_to_read(sheet));
  for (uint32_t r = 0; r < rows.size(); ++r) {
    rows[r].number = range.first_row() + r + 1;
    rows[r].first_col = range.first_col();
    // Rows below the values are there only for formulas without a result; they get a number but no
    // cells.
    if (r >= range.height()) continue;
    for (const auto* c = range.row_begin(r); c != range.row_end(r); ++c) {
      std::string text = cell_text_of(c->value);
      if (c->value.kind == CellKind::Bool) rows[r].flags.push_back(c->col - range.first_col());
      if (!text.empty()) rows[r].cells.push_back({c->col - range.first_col(), std::move(text)});
    }
  }
  // A formula left of the values stands in no column a header names.
  for (const CellPosition& pos : sheet.uncached_formulas) {
    // The positions are unsigned, so one above or left of the range would wrap to a huge index.
    // With values from row 2, a formula in row 5 lands in rows[3].
    if (range.empty() || pos.first < range.first_row() || pos.second < range.first_col()) continue;
    rows[pos.first - range.first_row()].unread.push_back(pos.second - range.first_col());
  }
  // A kept result is a value, so it lies inside the values' rectangle.
  for (const CellPosition& pos : sheet.kept_results) {
    if (range.empty() || pos.first < range.first_row() || pos.second < range.first_col()) continue;
    const uint32_t r = pos.first - range.first_row();
    if (r < rows.size()) rows[r].kept.push_back(pos.second - range.first_col());
  }
  return rows;
}

Result<size_t> first_shown_sheet(const WorkbookReader& reader) {
  const std::vector<std::string>& names = reader.sheet_names();
  if (names.empty()) return CommandError::invalid("The workbook is empty.");
  for (size_t i = 0; i < names.size(); ++i) {
    // The index counts the hidden sheets before it too, so it fits both read_sheet and
    // sheet_names.
    if (!reader.sheet_hidden(i)) return i;
  }
  return CommandError::invalid("Every sheet of the workbook is hidden." + hidden_sheets_left_out(names));
}

Result<SheetTable> read_first_sheet_rows(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened.ok()) return CommandError::invalid("Cannot read the workbook: " + opened.error().message);
  WorkbookReader reader = std::move(opened).value();
  CVZ_TRY_ASSIGN(const size_t index, first_shown_sheet(reader));
  auto sheet = reader.read_sheet(index);
  if (!sheet.ok()) return CommandError::invalid(sheet.error().message);
  return SheetTable{reader.sheet_names()[index], sheet_text_rows(*sheet)};
}

}  // namespace corvane
