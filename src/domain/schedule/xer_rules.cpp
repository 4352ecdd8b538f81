#include "domain/schedule/xer_rules.h"

#include <algorithm>
#include <limits>

#include "domain/schedule/month_keys.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

std::optional<size_t> XerColumns::position(std::string_view name) const {
  if (!table_) return std::nullopt;
  auto it = std::find(table_->fields.begin(), table_->fields.end(), name);
  if (it == table_->fields.end()) return std::nullopt;
  return static_cast<size_t>(it - table_->fields.begin());
}

std::string_view XerColumns::value(const std::vector<std::string>& row, std::optional<size_t> pos) {
  // A view of a literal, never a null one: storage would take null data for NULL.
  if (!pos || *pos >= row.size()) return std::string_view("", 0);
  return row[*pos];
}

const XerTable* xer_table(const XerFile& file, std::string_view name) {
  auto it = file.find(std::string(name));
  return it == file.end() ? nullptr : &it->second;
}

std::string_view xer_field(const XerTable* table, const std::vector<std::string>& row, std::string_view name) {
  return XerColumns::value(row, XerColumns(table).position(name));
}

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

std::optional<std::string> xer_date_text(const XerTable* table, const std::vector<std::string>& row,
                                         std::string_view name) {
  auto d = parse_xer_date(xer_field(table, row, name));
  if (!d) return std::nullopt;
  return d->to_string();
}

std::vector<Date> xer_field_dates(const XerTable* table, std::string_view name) {
  std::vector<Date> out;
  if (!table) return out;
  const auto pos = XerColumns(table).position(name);
  for (const auto& row : table->rows) {
    if (auto d = parse_xer_date(XerColumns::value(row, pos))) out.push_back(*d);
  }
  return out;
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
    if (v < (kMin + digit) / 10) return 0;
    v = v * 10 - digit;
  }
  if (negative) return v;
  if (v == kMin) return 0;
  return -v;
}

std::unordered_map<std::string, std::string> code_type_names(const XerTable* actvtype) {
  std::unordered_map<std::string, std::string> out;
  if (!actvtype) return out;
  const XerColumns cols(actvtype);
  const auto id = cols.position("actv_code_type_id");
  const auto name = cols.position("actv_code_type");
  for (const auto& row : actvtype->rows) {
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
    out[std::string(XerColumns::value(row, id))] = {std::string(XerColumns::value(row, short_name)),
                                                    std::string(XerColumns::value(row, name))};
  }
  return out;
}

std::vector<std::pair<std::string, Decimal>> spread_cost_by_month(const Decimal& cost, const Date& start,
                                                                  const Date& finish) {
  std::vector<std::pair<std::string, Decimal>> out;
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
