// Month keys: a calendar month as the text "YYYY-MM", ordered by plain text
// comparison. Keys the system makes are canonical; keys a user typed pass the
// looser reading below and are kept as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"

namespace corvane {

// A date read the way a "%Y-%m-%d" pattern reads it: blanks before each part
// skipped, a year of one to four digits (or signed), one- or two-digit month
// and day, hyphens exactly in place, nothing after the day, a real date.
std::optional<Date> parse_ymd_loose(std::string_view text);

// The first day of the key's month, or none for a text that is no month key.
std::optional<Date> month_key_first_day(std::string_view key);
std::optional<Date> last_day_of_month_key(std::string_view key);
// The canonical key of the following month; the empty text for an invalid key.
std::string next_month_key(std::string_view key);
// The canonical form of a valid key (2024-3 gives 2024-03); the empty text for
// an invalid one. Typed keys are stored and compared in this form, because text
// order only matches calendar order between canonical keys.
std::string canonical_month_key(std::string_view key);
// The keys from first to last (text order), both included, at most 600.
std::vector<std::string> month_range(std::string_view first, std::string_view last);

inline constexpr size_t kMaxMonthRange = 600;

}  // namespace corvane
