// The texts of a notice that follow from rules alone: the proposed number and
// the filling of "{{name}}" placeholders in a letter.
#pragma once

#include <cstdint>
#include <map>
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

}  // namespace corvane
