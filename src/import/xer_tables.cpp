/*
 * Looks up values in the tables read_xer has built, by field name instead of by fixed position,
 * since the columns keep the order of the file. XerColumns finds a name's position once and then
 * reads it from many rows; the free functions build on that pair. A missing table, a missing
 * column or a short row reads as empty text or an empty result, so callers need no checks of their
 * own.
 */
#include "import/xer_tables.h"

#include <algorithm>

#include "domain/schedule/xer_rules.h"

namespace corvane {

std::optional<size_t> XerColumns::position(std::string_view name) const {
  if (!table_) return std::nullopt;
  auto it = std::find(table_->fields.begin(), table_->fields.end(), name);
  if (it == table_->fields.end()) return std::nullopt;
  return static_cast<size_t>(it - table_->fields.begin());
}

// The view points into `row` and is good only as long as that row is neither changed nor
// destroyed.
std::string_view XerColumns::value(const std::vector<std::string>& row, std::optional<size_t> pos) {
  // A view of a literal, never a null one: storage would take null data for NULL.
  if (!pos || *pos >= row.size()) return std::string_view("", 0);
  return row[*pos];
}

// The pointer leads into `file`, so it must not outlive the map or that entry.
const XerTable* xer_table(const XerFile& file, std::string_view name) {
  auto it = file.find(std::string(name));
  return it == file.end() ? nullptr : &it->second;
}

// Searches the field names on each call. In a loop over rows, look the position up once and use
// value(), as xer_field_dates does.
std::string_view xer_field(const XerTable* table, const std::vector<std::string>& row, std::string_view name) {
  return XerColumns::value(row, XerColumns(table).position(name));
}

std::optional<std::string> xer_date_text(const XerTable* table, const std::vector<std::string>& row,
                                         std::string_view name) {
  auto d = parse_xer_date(xer_field(table, row, name));
  if (!d) return std::nullopt;
  return d->to_string();
}

// Rows without a date are left out, so an index in the result does not match a row number.
std::vector<Date> xer_field_dates(const XerTable* table, std::string_view name) {
  std::vector<Date> out;
  if (!table) return out;
  const auto pos = XerColumns(table).position(name);
  for (const auto& row : table->rows) {
    if (auto d = parse_xer_date(XerColumns::value(row, pos))) out.push_back(*d);
  }
  return out;
}

std::unordered_map<std::string, std::string> code_type_names(const XerTable* actvtype) {
  std::unordered_map<std::string, std::string> out;
  if (!actvtype) return out;
  const XerColumns cols(actvtype);
  const auto id = cols.position("actv_code_type_id");
  const auto name = cols.position("actv_code_type");
  for (const auto& row : actvtype->rows) {
    // When an id comes twice, the later row wins. Without an id column all rows share the empty
    // key, and one entry remains.
    out[std::string(XerColumns::value(row, id))] = std::string(XerColumns::value(row, name));
  }
  return out;
}

std::unordered_map<std::string, std::pair<std::string, std::string>> code_values(const XerTable* actvcode) {
  std::unordered_map<std::string, std::pair<std::string, std::string>> out;
  if (!actvcode) return out;
  const XerColumns cols(actvcode);
  const auto id = cols.position("actv_code_id");
  const auto short_name = cols.position("short_name");
  const auto name = cols.position("actv_code_name");
  for (const auto& row : actvcode->rows) {
    // A missing name column leaves that half of the pair empty but keeps the entry.
    out[std::string(XerColumns::value(row, id))] = {std::string(XerColumns::value(row, short_name)),
                                                    std::string(XerColumns::value(row, name))};
  }
  return out;
}

}  // namespace corvane
