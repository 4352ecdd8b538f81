// The tables of a parsed XER file as the schedule writer reads them: fields
// by name, the dates a field holds, and the two activity-code maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/xer_reader.h"
#include "util/date.h"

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
std::optional<std::string> xer_date_text(const XerTable* table, const std::vector<std::string>& row,
                                         std::string_view name);
// The dates the date rule finds in the field, one per row that has one.
std::vector<Date> xer_field_dates(const XerTable* table, std::string_view name);

// actv_code_type_id -> actv_code_type.
std::unordered_map<std::string, std::string> code_type_names(const XerTable* actvtype);
// actv_code_id -> (short_name, actv_code_name).
std::unordered_map<std::string, std::pair<std::string, std::string>> code_values(const XerTable* actvcode);

}  // namespace corvane
