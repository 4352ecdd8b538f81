/*
 * Formats notice numbers, collects the values that a notice's fields supply, and puts them into a
 * letter's placeholders in a single pass.
 */
#include "domain/registers/notice_text.h"

#include <cstdio>

#include "util/text.h"

namespace corvane {

std::string format_notice_no(int64_t n) {
  // Room for any 64-bit number with its sign, at most 20 characters, and the closing null.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(n));
  return std::string("N-") + digits;
}

std::string fill_placeholders(std::string_view text, const PlaceholderValues& values) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    out.append(text, pos, open - pos);
    const size_t close = text.find("}}", open + 2);
    // Going back to the opening braces lets the final append copy the unclosed rest.
    if (close == std::string_view::npos) {
      pos = open;
      break;
    }
    const std::string_view name = trim_ws(text.substr(open + 2, close - open - 2));
    if (auto it = values.find(name); it != values.end()) {
      out += it->second;
    } else {
      out.append(text, open, close + 2 - open);
    }
    pos = close + 2;
  }
  out.append(text, pos);
  return out;
}

PlaceholderValues notice_letter_values(const NoticeFields& n) {
  PlaceholderValues out;
  // A blank value gets no entry, because an empty one would make fill_placeholders erase the
  // placeholder.
  const auto add = [&](const char* name, std::string_view value) {
    if (!trim_ws(value).empty()) out.emplace(name, std::string(value));
  };
  add("ref", n.no);
  add("clause", n.clause);
  add("to", n.recipient);
  add("subject", n.subject);
  if (n.date) add("date", *n.date);
  if (n.event_date) add("event_date", *n.event_date);
  return out;
}

}  // namespace corvane
