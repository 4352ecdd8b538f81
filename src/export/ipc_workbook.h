// The payment certificate workbook of one application: "IPC {no} items"
// (every item with its applied and certified quantities and values) and
// "IPC {no} summary" (lines A to J beside the contract terms), the summary
// shown on opening. Derived figures are formulas over the cells they come
// from, each caching the figure the valuation computed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "domain/valuation/records.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …".
Status write_ipc_workbook(const PeriodDetail& detail, std::string_view label, std::string_view currency,
                          const std::filesystem::path& path);

// 'IPC 3 items'!F3:F{last_row + 1}: one column of the item rows, relative
// references, the sheet name quoted with its apostrophes doubled.
std::string item_column_range(std::string_view sheet, uint32_t last_row, uint16_t col);

}  // namespace corvane
