// The rules the writers of several areas share: a linked BoQ item must be a
// live item of the same project, and a business date is read leniently but
// stored as YYYY-MM-DD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "BOQ item not found." unless the item is live and of the project. Any bill,
// basis or summary item passes.
Status check_project_item(Connection& conn, int32_t project_id, int32_t item_id);

// A required date: trimmed, one- or two-digit month and day accepted, a real
// calendar date; "{label} must be a date (YYYY-MM-DD)." otherwise. Answers
// the date written back as YYYY-MM-DD.
Result<std::string> parse_date_input(std::string_view text, std::string_view label);
// Absent, null or blank is no date; anything else as parse_date_input.
Result<std::optional<std::string>> parse_optional_date_input(const std::optional<std::string>& text,
                                                             std::string_view label);
// Absent, or blank after trimming: absent. Otherwise a real calendar date,
// returned as YYYY-MM-DD; else "{label} must be a date (YYYY-MM-DD).".
Result<std::optional<std::string>> parse_optional_date(const std::optional<std::string>& text, std::string_view label);

}  // namespace corvane
