#include "domain/measure/dim_lines.h"

#include <set>

#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

std::vector<DimLine> read_dim_lines(std::string_view stored) {
  // The parser keeps the last of two equal keys; a stored line must not have any.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  auto watch = [&](int, JsonIn::parse_event_t event, JsonIn& parsed) {
    if (event == JsonIn::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == JsonIn::parse_event_t::object_end && !open_objects.empty()) {
      open_objects.pop_back();
    } else if (event == JsonIn::parse_event_t::key && !open_objects.empty() &&
               !open_objects.back().insert(parsed.get<std::string>()).second) {
      duplicate = true;
    }
    return true;
  };
  const JsonIn value = JsonIn::parse(stored.begin(), stored.end(), watch, false);
  std::vector<DimLine> lines;
  if (duplicate || value.is_discarded() || Codec<std::vector<DimLine>>::read(value, lines)) return {};
  return lines;
}

std::string write_dim_lines_json(const std::vector<DimLine>& lines) {
  return to_json_value(lines).dump(-1, ' ', false, Json::error_handler_t::replace);
}

DimResult parse_dim_value(std::string_view text) {
  std::string bare;
  for (char c : trim_ws(text)) {
    if (c != ',') bare.push_back(c);
  }
  if (bare.empty()) return Decimal(1);
  if (auto d = parse_decimal(bare)) return *d;
  return "\"" + std::string(text) + "\" is not a number";
}

namespace {

std::optional<Decimal> product(const std::vector<Decimal>& factors) {
  Decimal p = factors.front();
  for (size_t i = 1; i < factors.size(); ++i) {
    auto next = p.checked_mul(factors[i]);
    if (!next) return std::nullopt;
    p = *next;
  }
  return p;
}

}  // namespace

DimResult sheet_quantity(const std::vector<DimLine>& lines) {
  Decimal total;
  for (size_t k = 0; k < lines.size(); ++k) {
    const DimLine& line = lines[k];
    const std::string prefix = "Line " + std::to_string(k + 1) + ": ";
    std::vector<Decimal> factors;
    for (const std::string* field : {&line.n, &line.l, &line.w, &line.h, &line.factor}) {
      DimResult v = parse_dim_value(*field);
      if (auto* message = std::get_if<std::string>(&v)) return prefix + *message;
      factors.push_back(std::get<Decimal>(v));
    }
    const bool blank =
        trim_ws(line.n).empty() && trim_ws(line.l).empty() && trim_ws(line.w).empty() && trim_ws(line.h).empty();
    if (blank) continue;
    const auto value = product(factors);
    const auto sum = value ? total.checked_add(value->round_half_away(4)) : std::nullopt;
    if (!sum) return prefix + "the quantity is too large.";
    total = *sum;
  }
  return total.round_half_away(4);
}

}  // namespace corvane
