// A commercial register as a workbook of one sheet: every column of the
// definition, numbers as numbers, the computed columns as live formulas over
// the row's own cells (the view's figures cached) and SUM totals under the
// money columns.
#pragma once

#include <filesystem>
#include <string_view>

#include "domain/registers/records.h"
#include "util/result.h"

namespace corvane {

// Title "{label} — {register name}". Replaces any file at `path` only once
// the workbook is complete; errors read "Could not write the workbook: …".
Status write_register_workbook(const RegisterView& view, std::string_view project_label,
                               const std::filesystem::path& path);

}  // namespace corvane
