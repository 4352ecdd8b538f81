#include "export/workbook_rows.h"

#include <utility>

#include "export/xlsx.h"
#include "import/boq_excel.h"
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

Result<size_t> first_shown_sheet(const WorkbookReader& reader) {
  const std::vector<std::string>& names = reader.sheet_names();
  if (names.empty()) return CommandError::invalid("The workbook is empty.");
  for (size_t i = 0; i < names.size(); ++i) {
    if (!reader.sheet_hidden(i)) return i;
  }
  return CommandError::invalid("Every sheet of the workbook is hidden." + hidden_sheets_left_out(names));
}

Result<SheetRows> read_first_sheet_rows(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened.ok()) return CommandError::invalid("Cannot read the workbook: " + opened.error().message);
  WorkbookReader reader = std::move(opened).value();
  CVZ_TRY_ASSIGN(const size_t index, first_shown_sheet(reader));
  auto sheet = reader.read_sheet(index);
  if (!sheet.ok()) return CommandError::invalid(sheet.error().message);
  if (auto refused = uncached_formula_refusal(reader.sheet_names()[index], *sheet)) return *refused;
  return sheet_text_rows(sheet->values);
}

}  // namespace corvane
