/*
 * Checks the range on the parsed value and only then scales it, so 1000.00001 is refused instead
 * of being rounded down to 1000.
 */
#include "domain/pricing/percent.h"

#include <string>

#include "util/numbers.h"

namespace corvane {

Result<int64_t> parse_pricing_percent(std::string_view text, std::string_view label) {
  auto value = parse_number_input(text, label);
  if (!value) return std::move(value).error();
  if (*value < Decimal(0) || *value > Decimal(1000)) {
    return CommandError::invalid(std::string(label) + " must be a percentage.");
  }
  // Within 0..1000 the scaled value always fits.
  return *scale_quantity(*value);
}

}  // namespace corvane
