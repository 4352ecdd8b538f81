// Formula texts from the parsed tokens the binary formats store instead of
// text. The .xls (BIFF8) and .xlsb (BIFF12) token streams share their token
// ids, their function table and their stack order; only some operands differ
// in size, so one renderer reads both. Not for use outside src/import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class FormulaTokens : uint8_t { Biff8, Biff12 };

// The text of a parsed formula, without "=", as .xlsx files store it; nothing
// for a token outside the small set bills use (names, arrays, shared
// formulas), for tokens that do not make one expression, or for a stream
// that ends inside a token. `extern_sheets` names the sheet of each entry of
// the workbook's list of references (empty: another workbook's, or several
// sheets); without it a reference to another sheet gives no text.
std::optional<std::string> parsed_formula_text(std::string_view tokens, FormulaTokens format,
                                               const std::vector<std::string>* extern_sheets = nullptr);

}  // namespace corvane
