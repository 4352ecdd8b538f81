// Formula texts from the parsed tokens the binary formats store instead of
// text. The .xls (BIFF8) and .xlsb (BIFF12) token streams share their token
// ids, their function table and their stack order; only some operands differ
// in size, so one renderer reads both. Not for use outside src/import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class FormulaTokens : uint8_t { Biff8, Biff12 };

// The text of a parsed formula, without "=", as .xlsx files store it; nothing
// for a token outside the small set bills use (names, other sheets, arrays,
// shared formulas), for tokens that do not make one expression, or for a
// stream that ends inside a token.
std::optional<std::string> parsed_formula_text(std::string_view tokens, FormulaTokens format);

}  // namespace corvane
