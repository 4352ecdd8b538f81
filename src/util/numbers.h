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
// Trimmed, commas removed, empty meaning zero; "{label} must be a number.".
Result<Decimal> parse_number_input(std::string_view text, std::string_view label);
Decimal parse_amount_or_zero(std::string_view text);
// Ten-thousandths of a percentage between 0 and 100.
Result<int64_t> parse_percent(std::string_view text, std::string_view label);
// "{label} must be a date (YYYY-MM-DD)." Years outside 1..9999 are refused so
// stored dates always read YYYY-MM-DD.
Result<Date> parse_required_date(std::string_view text, std::string_view label);

// Hundredths / ten-thousandths as stored; nullopt on overflow (the caller
// answers scaled_overflow_error with the decimal it passed in).
CommandError scaled_overflow_error(const Decimal& value);
std::optional<int64_t> scale_money(const Decimal& d);
std::optional<int64_t> scale_quantity(const Decimal& d);
// As above, already turned into the command error.
Result<int64_t> scale_money_or_error(const Decimal& d);
Result<int64_t> scale_quantity_or_error(const Decimal& d);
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
