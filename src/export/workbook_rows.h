// A user's workbook read the way its imports read it: the first shown sheet as rows
// of texts, holding only the cells that say something (see SheetRow). It
// reads through the one bounded workbook reader, so every import has the
// same limits and the same answers for a damaged or too large file.
#pragma once

#include <filesystem>

#include "domain/common/sheet_rows.h"
#include "import/workbook_reader.h"
#include "util/result.h"

namespace corvane {

// The rows of a sheet, one for each row of its values (empty rows too) and
// on to its last formula saved without its result, with the cells' texts by
// cell_text_of (cells that give no text are left out) and those formulas'
// columns.
SheetRows sheet_text_rows(const SheetData& sheet);

// The sheet an import that reads one sheet takes: the first the workbook
// shows, since a hidden one before it is workings or a superseded copy its
// author no longer sees. Refused `invalid` when there is no sheet, or when
// every sheet is hidden (naming them).
Result<size_t> first_shown_sheet(const WorkbookReader& reader);

// "Cannot read the workbook: …" when the file cannot be opened, the refusals
// of first_shown_sheet, the reader's own text when the sheet cannot be
// read; all `invalid`. The file is closed when it returns. An import checks
// each cell it takes for a formula without its result (UnreadCells).
Result<SheetTable> read_first_sheet_rows(const std::filesystem::path& path);

}  // namespace corvane
