// How the schedule writer reads the texts of an XER file: numbers, dates and
// whole numbers, and the spread of an assignment's cost over the calendar
// months it covers. The tables and fields themselves are read in
// import/xer_tables.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// Trimmed, then a plain or scientific decimal; none otherwise.
std::optional<Decimal> xer_decimal(std::string_view text);
// Trimmed; the first ten bytes as a YYYY-MM-DD date, the rest ignored.
std::optional<Date> parse_xer_date(std::string_view text);
// Verbatim: an optional sign and decimal digits within 64 bits; else 0.
int64_t xer_whole_number(std::string_view text);

// (month key, share) pairs over calendar days, one per month touched, the last
// month taking the remainder so the shares add up to the cost exactly.
std::vector<std::pair<std::string, Decimal>> spread_cost_by_month(const Decimal& cost, const Date& start,
                                                                  const Date& finish);

}  // namespace corvane
