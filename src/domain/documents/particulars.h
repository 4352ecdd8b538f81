// Recognising a contract's particulars in the texts of its pages with the
// contract-term rules, and turning what each rule captures into a value of
// its kind. Pure: no storage, and it cannot fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"

namespace corvane {

struct RecognisedParticular {
  std::string_view key;    // the rule's own text, alive for the whole run
  std::string_view label;  // likewise
  std::string value;
  std::string snippet;  // the whole match, white space collapsed, at most 160 characters
  uint32_t page = 0;    // 1-based
};

// At most one per rule, in the rules' order: its first match on the first
// page that has one.
std::vector<RecognisedParticular> recognise_particulars(const std::vector<std::string>& pages);

// A count of days from a captured number and unit: a signed 64-bit ASCII
// count (else 0) times 30, 365 or 7 by the unit; a product past 64 bits is 0.
int64_t days_from_count(std::string_view count, std::string_view unit);
// A captured date read day first (or year first), as YYYY-MM-DD; none when no
// reading gives a real calendar date.
std::optional<Date> read_contract_date(std::string_view raw);

}  // namespace corvane
