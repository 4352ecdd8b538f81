// A user's workbook read the way its imports read it: the first sheet's used
// range as rows of texts, every row as wide as the range. It stands beside
// next_row_texts, which it builds on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace corvane {

// "Cannot read the workbook: …" when the file cannot be opened, "The workbook
// is empty." without a sheet, the reader's own text when the sheet cannot be
// read; all `invalid`. The file is closed when it returns.
Result<std::vector<std::vector<std::string>>> read_first_sheet_rows(const std::filesystem::path& path);

}  // namespace corvane
