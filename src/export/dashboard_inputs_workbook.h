// The dashboard inputs workbook: one sheet per input type under a heading row
// of the fields' labels, the project's rows below it (numbers as numbers,
// nothing for an empty value), and a sheet on how to fill it in. The same
// file serves as the empty template and as the export an upload reads back.
#pragma once

#include <filesystem>

#include "domain/dashboard/input_types.h"
#include "util/result.h"

namespace corvane {

// Replaces any file at `path` only once the workbook is complete; errors read
// "Could not write the workbook: …".
Status write_dashboard_inputs_workbook(const InputsView& view, const std::filesystem::path& path);

}  // namespace corvane
