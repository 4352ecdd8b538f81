// The texts of a notice that follow from rules alone: the proposed number,
// the filling of "{{name}}" placeholders in a letter, and the values the
// notice's own fields give them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using PlaceholderValues = std::map<std::string, std::string, std::less<>>;

// "N-" and the number with at least three digits: N-001, N-1000.
std::string format_notice_no(int64_t n);

// One scan from left to right: a known name between "{{" and "}}" (white
// space around it trimmed, case counting) is replaced by its value; unknown
// names, and everything from an unclosed "{{" on, stay as written. Inserted
// values are never scanned again.
std::string fill_placeholders(std::string_view text, const PlaceholderValues& values);

// The placeholders a notice's own fields fill when its letter is written, so
// the letter follows the notice as it stands: "ref" (its number), "clause",
// "to" (its recipient), "subject", "date" (sent on) and "event_date". A field
// left blank fills nothing, and its placeholder stays to be seen.
struct NoticeFields {
  std::string_view no, clause, recipient, subject;
  std::optional<std::string_view> date, event_date;
};
PlaceholderValues notice_letter_values(const NoticeFields& n);

}  // namespace corvane
