// Figures in arranging code are written as a quantity surveyor writes them
// ("2.5", "1500.00", "10" for 10 %) and become the stored integers here, in
// one place, through the product's own parsing and scaling.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/decimal.h"
#include "util/numbers.h"

namespace corvane::testing {

// A literal that does not parse, or that the column cannot hold exactly, throws:
// the test stops at the typo instead of storing 0 or a rounded figure.
inline int64_t stored_figure(std::string_view text, int places) {
  const std::optional<Decimal> value = parse_decimal(text);
  std::optional<int64_t> stored;
  if (value) stored = places == 2 ? scale_money(*value) : scale_quantity(*value);
  if (!stored || Decimal::from_scaled(*stored, places) != *value) {
    throw std::invalid_argument("the figure \"" + std::string(text) + "\" is not a number of at most " +
                                std::to_string(places) + " decimals that a stored column holds");
  }
  return *stored;
}

// Money columns (`_c`): hundredths.
inline int64_t cents(std::string_view money) { return stored_figure(money, 2); }
// Quantities, rates and percentages (`_s`, `_pct_s`): ten-thousandths.
inline int64_t scaled(std::string_view figure) { return stored_figure(figure, 4); }

}  // namespace corvane::testing
