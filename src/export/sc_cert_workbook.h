// One subcontract certificate as a workbook of one sheet, "Certificate": its
// lines with previous, this-certificate and to-date quantities, the input
// figures, then the valuation from work done to amount due. Every derived
// figure is a formula over its inputs, cached with the system's own figure,
// so the sheet shows the certificate as valued and recalculates on change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "domain/subcontract/records.h"
#include "export/xlsx.h"
#include "util/result.h"

namespace corvane {

// Errors read "Could not write the workbook: …".
Status write_sc_cert_workbook(const ScCertDetail& detail, const SubcontractInput& terms, std::string_view value,
                              std::string_view label, const std::filesystem::path& path);

// Label in H, amount in I of the current row (money format); advances the
// row and returns the amount's reference.
std::string write_input_row(lxw_format* money, SheetWriter& sheet, uint32_t& row, std::string_view label,
                            const Decimal& value, lxw_error& error);

// Label in H, formula in I of the current row, in the money or the bold
// money format; advances the row and returns the formula's reference.
std::string write_summary_row(lxw_format* money, lxw_format* bold, SheetWriter& sheet, uint32_t& row,
                              std::string_view label, const std::string& formula, const Decimal& cached, bool use_bold,
                              lxw_error& error);

}  // namespace corvane
