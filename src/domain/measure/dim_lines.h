// Dimension lines: their stored JSON text (read leniently: a text that is not
// a readable list gives no lines), their writing, and the quantity of a
// measurement sheet computed from them.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/measure/records.h"
#include "util/decimal.h"

namespace corvane {

// Never fails: any fault in the text (not an array, a line of the wrong
// shape, a key repeated within a line) gives the empty list.
std::vector<DimLine> read_dim_lines(std::string_view stored);
// Compact JSON: one object per line with the six keys in order.
std::string write_dim_lines_json(const std::vector<DimLine>& lines);

// A quantity, or the message that refuses it.
using DimResult = std::variant<Decimal, std::string>;

// One multiplicand: trimmed, commas removed, blank = 1; otherwise plain or
// scientific notation, else "\"{text}\" is not a number" with the text as typed.
DimResult parse_dim_value(std::string_view text);
// The sum of the lines, each rounded to 4 places first; a line whose n, l, w
// and h are all blank is worth 0. "Line {k}: ..." names the first bad line.
DimResult sheet_quantity(const std::vector<DimLine>& lines);

}  // namespace corvane
