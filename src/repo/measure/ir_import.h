// The import of a register of inspection requests from a workbook: the first
// sheet, one request per row under a header row found among the top rows,
// every row checked by the requests' own rules before all are saved in one
// transaction.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "import/workbook_reader.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The text the import reads from a cell: integers as digits, numbers to 4
// places (ties to even), texts trimmed, date serials as YYYY-MM-DD (1900 or
// 1904 system), ISO date-times cut to the date, errors and flags by
// error_or_flag_text (so they fail the number and date checks); anything
// else empty.
std::string ir_cell_text(const CellValue& cell, bool date1904);

// All rows or none: a failing row is answered as "Row n: ..." and nothing is
// saved. A flag where the number belongs is a skipped row; an error there is
// refused, naming its cell.
Result<ImportCount> import_inspection_requests(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                               const std::string& path);

}  // namespace corvane
