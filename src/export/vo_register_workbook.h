// The VO register workbook: "VO lines" (every line of every variation with
// its signed quantity, effective rate and amount) shown on opening, then "VO
// register" (one row per variation, its amount summed from its lines by
// formula, and the totals by status).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domain/change/variation_records.h"
#include "util/decimal.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …".
Status write_vo_register_workbook(const std::vector<VariationDetail>& details, std::string_view label,
                                  const std::filesystem::path& path);

// $A$3 for (2, 0).
std::string absolute_cell_ref(uint32_t row, uint16_t col);
// 'VO lines'!$A$3:$A${last_row + 1}: one column of the lines from the first line row.
std::string vo_lines_column_range(uint32_t last_row, uint16_t col);
// The sum of the amounts of the variations in exactly that status.
Decimal sum_amount_by_status(const std::vector<VariationDetail>& details, std::string_view status);

}  // namespace corvane
