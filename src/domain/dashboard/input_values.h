// How the texts of a manual input become stored values: dates in the forms a
// workbook gives them, numbers and percentages by the field's kind, choices
// folded onto their options; and the keys an uploaded row is matched on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/dashboard/input_types.h"
#include "util/date.h"
#include "util/result.h"

namespace corvane {

// YYYY-MM-DD (its first ten bytes, day and month of one or two digits),
// else dd/mm/yyyy, else a spreadsheet serial day from 1 up to 9999-12-31;
// no date for anything else.
std::optional<Date> parse_sheet_date(std::string_view text);

// NULL, a whole number or a text, as one column receives it.
using StoredValue = std::variant<std::monostate, int64_t, std::string>;

// One value per field of the type, in field order, or the first field's
// error. A field absent from `values` counts as blank. `stored` is the row's
// current text form on an update: a percentage sent back unchanged keeps its
// stored value, so 0.5 % is not read again as a fraction meaning 50 %.
Result<std::vector<StoredValue>> normalise_input_values(const InputType& type, const InputValues& values,
                                                        const InputValues* stored = nullptr);

// The values with every date field that reads as a date written YYYY-MM-DD.
InputValues canonical_dates(const InputType& type, InputValues values);

// "a:" and the match_on parts, "b:" and the fallback parts, each part trimmed
// and lower-cased and joined by U+001F; none when a part is empty.
struct MatchKeys {
  std::optional<std::string> primary;
  std::optional<std::string> fallback;
};
MatchKeys row_match_keys(const InputType& type, const InputValues& values);

// Equal when ASCII letters are compared without their case (sheet names,
// header cells and choices).
bool same_ascii_case(std::string_view a, std::string_view b);

// Prefix and the number, at least three digits: EW-001, AV-012, EW-1000.
std::string format_input_ref(std::string_view prefix, int64_t number);

}  // namespace corvane
