// Any report document as a workbook of one worksheet: title lines, then each
// block in order, table cells as numbers or texts by their column's kind.
#pragma once

#include <filesystem>

#include "domain/reports/report.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …"; a failure leaves any file
// at `path` as it was.
Status write_report_workbook(const ReportDoc& doc, const std::filesystem::path& path);

}  // namespace corvane
