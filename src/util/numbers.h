// Parsing, scaling and formatting of money, quantities, percentages and
// dates: user input is read one way everywhere and stored values are rounded
// one way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/date.h"
#include "util/decimal.h"
#include "util/result.h"

namespace corvane {

// Strict decimal syntax with a scientific-notation fallback; nullopt on failure.
std::optional<Decimal> parse_decimal(std::string_view text);
Decimal parse_decimal_or_zero(std::string_view text);
// The text without its thousands separators. A comma is taken only between
// groups of digits of the whole part, the first of one to three digits and
// not starting with 0, each later one of exactly three ("1,250.50",
// "-12,500"); any other comma ("0,5", "1,2,3", "1.5,0") gives nullopt, so a
// decimal comma can never read as a number ten or a thousand times larger.
std::optional<std::string> without_thousands_commas(std::string_view text);
// The text with every comma taken out, for a text already read as a number
// ("1,250.50" gives "1250.50").
std::string without_commas(std::string_view text);
// Trimmed, thousands separators removed as above, empty meaning zero;
// "{label} must be a number.".
Result<Decimal> parse_number_input(std::string_view text, std::string_view label);
Decimal parse_amount_or_zero(std::string_view text);
// Ten-thousandths of a percentage between 0 and 100.
Result<int64_t> parse_percent(std::string_view text, std::string_view label);
// "{label} must be a date (YYYY-MM-DD)." Years outside 1..9999 are refused so
// stored dates always read YYYY-MM-DD.
Result<Date> parse_required_date(std::string_view text, std::string_view label);
// A field key or value read as a 32-bit integer: an optional sign, then
// decimal digits only (no white space).
std::optional<int32_t> parse_int32_text(std::string_view text);

// Hundredths / ten-thousandths as stored; nullopt on overflow (the caller
// answers scaled_overflow_error with the field's label).
CommandError scaled_overflow_error(std::string_view label);
std::optional<int64_t> scale_money(const Decimal& d);
std::optional<int64_t> scale_quantity(const Decimal& d);
// As above, already turned into the command error.
Result<int64_t> scale_money_or_error(const Decimal& d, std::string_view label);
Result<int64_t> scale_quantity_or_error(const Decimal& d, std::string_view label);
// Stored integers read back.
inline Decimal money_from_cents(int64_t c) { return Decimal::from_scaled(c, 2); }
inline Decimal quantity_from_scaled(int64_t s) { return Decimal::from_scaled(s, 4); }

std::string format_money(const Decimal& d);
std::string format_money_rounded(const Decimal& d);
std::string format_decimal(const Decimal& d);
std::string format_amount_text(std::string_view text, bool money);
// Shorthands for stored integers.
inline std::string format_cents(int64_t c) { return format_money(money_from_cents(c)); }
inline std::string format_scaled(int64_t s) { return format_decimal(quantity_from_scaled(s)); }

}  // namespace corvane
