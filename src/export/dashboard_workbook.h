// The cost dashboard as a workbook: one sheet per visible section of the
// view, in the layout's order. The executive summary and the key figures are
// written from the view's commentary and tiles; every other section block by
// block, with live formulas where a cell follows from others of its row or
// column and the view's figures cached in them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "domain/dashboard/records.h"
#include "util/result.h"

namespace corvane {

// Replaces any file at `path` only once the workbook is complete; errors
// read "Could not write the workbook: …".
Status write_dashboard_workbook(const DashboardView& view, const std::vector<std::string>& visible,
                                const std::filesystem::path& path);

}  // namespace corvane
