#include "export/workbook_rows.h"

#include <utility>

#include "export/xlsx.h"
#include "import/workbook_reader.h"
#include "util/error.h"

namespace corvane {

Result<std::vector<std::vector<std::string>>> read_first_sheet_rows(const std::filesystem::path& path) {
  auto opened = WorkbookReader::open(path);
  if (!opened.ok()) return CommandError::invalid("Cannot read the workbook: " + opened.error().message);
  WorkbookReader reader = std::move(opened).value();
  if (reader.sheet_names().empty()) return CommandError::invalid("The workbook is empty.");
  auto sheet = reader.read_sheet(0);
  if (!sheet.ok()) return CommandError::invalid(sheet.error().message);
  std::vector<std::vector<std::string>> rows;
  RowCursor cursor{&sheet->values, 0};
  while (auto row = next_row_texts(cursor)) rows.push_back(std::move(*row));
  return rows;
}

}  // namespace corvane
