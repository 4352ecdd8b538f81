// How the schedule writer reads the texts of a parsed XER file: fields by
// name, numbers, dates and whole numbers, the two activity-code maps, and the
// spread of an assignment's cost over the calendar months it covers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/schedule/xer_reader.h"
#include "util/date.h"
#include "util/decimal.h"

namespace corvane {

// A table's field positions, looked up once per table.
class XerColumns {
 public:
  XerColumns(const XerTable* table) : table_(table) {}  // NOLINT: a table reads as its columns
  // The first position of the name, or none.
  std::optional<size_t> position(std::string_view name) const;
  // The row's text for that position; empty when absent or the row is short.
  static std::string_view value(const std::vector<std::string>& row, std::optional<size_t> pos);

 private:
  const XerTable* table_;
};

// A table of the file, or nullptr when the file lacks it.
const XerTable* xer_table(const XerFile& file, std::string_view name);
// The row's text for the field, or the empty text.
std::string_view xer_field(const XerTable* table, const std::vector<std::string>& row, std::string_view name);
// Trimmed, then a plain or scientific decimal; none otherwise.
std::optional<Decimal> xer_decimal(std::string_view text);
// Trimmed; the first ten bytes as a YYYY-MM-DD date, the rest ignored.
std::optional<Date> parse_xer_date(std::string_view text);
std::optional<std::string> xer_date_text(const XerTable* table, const std::vector<std::string>& row,
                                         std::string_view name);
// The dates the date rule finds in the field, one per row that has one.
std::vector<Date> xer_field_dates(const XerTable* table, std::string_view name);
// Verbatim: an optional sign and decimal digits within 64 bits; else 0.
int64_t xer_whole_number(std::string_view text);

// actv_code_type_id -> actv_code_type.
std::unordered_map<std::string, std::string> code_type_names(const XerTable* actvtype);
// actv_code_id -> (short_name, actv_code_name).
std::unordered_map<std::string, std::pair<std::string, std::string>> code_values(const XerTable* actvcode);

// (month key, share) pairs over calendar days, one per month touched, the last
// month taking the remainder so the shares add up to the cost exactly.
std::vector<std::pair<std::string, Decimal>> spread_cost_by_month(const Decimal& cost, const Date& start,
                                                                  const Date& finish);

}  // namespace corvane
