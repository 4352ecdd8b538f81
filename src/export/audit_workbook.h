// A stored commercial audit run as a workbook of one sheet, "Findings": one
// row per finding in the run's order, every area mixed, with the total at
// risk as a formula that leaves information-only findings out. The sheet is
// always in English.
#pragma once

#include <filesystem>

#include "domain/control/audit.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …"; a failure leaves any file
// at `path` as it was.
Status write_audit_workbook(const AuditRun& run, const std::filesystem::path& path);

}  // namespace corvane
