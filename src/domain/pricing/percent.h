// The one input rule for a percentage typed anywhere in the pricing tools
// (tender markups, rate-analysis markup and waste, supplier discounts).
#pragma once

#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace corvane {

// A number from 0 to 1000 (checked before rounding), rounded to 4 places and
// answered ×10,000: "{label} must be a number." or "{label} must be a percentage.".
Result<int64_t> parse_pricing_percent(std::string_view text, std::string_view label);

}  // namespace corvane
