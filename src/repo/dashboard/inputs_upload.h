// Reading a filled inputs workbook back: each input type's sheet found by
// name, its header row found among the first ten, and every data row matched
// to a stored row (or an earlier row of the same upload) by the type's
// matching fields. A preview counts what would change and writes nothing; an
// apply writes every row under the version lock, all or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/dashboard/input_types.h"
#include "import/workbook_reader.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Every row of the range as texts, one per column: whole numbers as digits,
// other numbers to six places (ties to even), text trimmed, booleans as
// true/false, errors as the spreadsheet shows them ("#REF!"), dates and times
// as their serial day (counted from 1899-12-30 also in a 1904-based
// workbook), ISO date-times as stored, anything else empty.
std::vector<std::vector<std::string>> sheet_row_texts(const CellRange& range, bool date1904 = false);

// Read access for a preview, write access for an apply; answers one summary
// per type whose sheet and header row were found, in catalogue order.
Result<std::vector<UploadSummary>> read_inputs_workbook(Connection& conn, const Session& session, int32_t project_id,
                                                        int32_t version, const std::string& path, bool apply);

}  // namespace corvane
