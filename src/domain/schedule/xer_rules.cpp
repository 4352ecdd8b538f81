/*
 * Turns raw schedule texts into decimals, dates and integers, and splits a cost into monthly
 * shares. The functions keep no state and do not call each other. The decimal and date readers
 * trim first and answer nullopt for what they cannot read, while the whole-number reader takes the
 * text as it stands and answers 0, so " 5" gives 0.
 */
#include "domain/schedule/xer_rules.h"

#include <algorithm>
#include <limits>

#include "domain/schedule/month_keys.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

std::optional<Decimal> xer_decimal(std::string_view text) {
  std::string_view t = trim_ws(text);
  if (t.empty()) return std::nullopt;
  return parse_decimal(t);
}

std::optional<Date> parse_xer_date(std::string_view text) {
  std::string_view t = trim_ws(text);
  if (t.size() < 10) return std::nullopt;
  std::string_view head = t.substr(0, 10);
  // Ten bytes that end inside a character are no date.
  if (!is_valid_utf8(head)) return std::nullopt;
  return parse_ymd_loose(head);
}

int64_t xer_whole_number(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  // Accumulated negatively, so the lowest 64-bit value reads too.
  int64_t v = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    // Tests before multiplying, since signed overflow is undefined. Division truncates toward
    // zero, so with v at -922337203685477580 a digit 8 still fits and a 9 returns 0.
    if (v < (kMin + digit) / 10) return 0;
    v = v * 10 - digit;
  }
  if (negative) return v;
  // The lowest value has no positive counterpart, so negating it would overflow.
  if (v == kMin) return 0;
  return -v;
}

std::vector<std::pair<std::string, Decimal>> spread_cost_by_month(const Decimal& cost, const Date& start,
                                                                  const Date& finish) {
  std::vector<std::pair<std::string, Decimal>> out;
  // A finish before the start counts as the start, which keeps total at 1 or more.
  const Date end = std::max(start, finish);
  const Decimal total(days_between(start, end) + 1);
  Decimal allocated;
  Date day = start;
  while (day <= end) {
    const std::string key = day.month_key();
    const auto month_last = last_day_of_month_key(key);
    const Date segment_end = month_last && *month_last < end ? *month_last : end;
    Decimal share;
    if (segment_end == end) {
      // For 100 over 30 January to 1 February, January gets 100 * 2 / 3 and February whatever is
      // left.
      share = cost - allocated;
    } else {
      share = cost * Decimal(days_between(day, segment_end) + 1) / total;
    }
    allocated += share;
    out.emplace_back(key, share);
    if (segment_end == end) break;
    day = segment_end.add_days(1);
  }
  return out;
}

}  // namespace corvane
