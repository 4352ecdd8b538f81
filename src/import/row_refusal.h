// The words an import refuses a row of a sheet with. "Row 7: Rate must be a
// number." leaves the user to find the sheet and to guess what the cell
// held; every import says both, in one way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/error.h"

namespace corvane {

// A value a row gave, under the label its check names it by.
struct RowValue {
  std::string_view label;
  std::string_view value;
};

// "{sheet} row {n}: {message}", and what the cell the message is about held:
// 'Rates row 7: Rate must be a number; the cell holds "n/a".'
// The value is the one of `values` whose label the message opens with, as
// every field check opens its words with its field's label; a message about
// none of them stands as it is. A long value is cut short.
std::string row_refusal_text(std::string_view sheet, uint64_t row, std::string_view message,
                             std::span<const RowValue> values = {});
// The message alone with what the cell held, for words that name the sheet
// and the row apart (a takeover finding's area).
std::string with_cell_value(std::string_view message, std::span<const RowValue> values);
inline CommandError row_refusal(std::string_view sheet, uint64_t row, std::string_view message,
                                std::span<const RowValue> values = {}) {
  return CommandError::invalid(row_refusal_text(sheet, row, message, values));
}

}  // namespace corvane
