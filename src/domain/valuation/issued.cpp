#include "domain/valuation/issued.h"

#include <array>

#include "util/numbers.h"
#include "util/record.h"

namespace corvane {
namespace {

// The keys of the lines are those of Lines, in its order.
struct IssuedLineKey {
  const char* key;
  Decimal LineAmounts::*line;
};
constexpr std::array<IssuedLineKey, 12> kIssuedLineKeys = {{
    {"a", &LineAmounts::work_done},
    {"b", &LineAmounts::variations},
    {"c", &LineAmounts::materials_on_site},
    {"d", &LineAmounts::gross_value},
    {"e", &LineAmounts::retention_held},
    {"f", &LineAmounts::advance_recovered},
    {"g", &LineAmounts::previous_certificates},
    {"hc", &LineAmounts::net_to_date},
    {"h", &LineAmounts::net_this_certificate},
    {"i", &LineAmounts::vat},
    {"j", &LineAmounts::amount_due},
    {"k", &LineAmounts::other_deductions},
}};

struct IssuedRateKey {
  const char* key;
  Decimal Rates::*rate;
};
constexpr std::array<IssuedRateKey, 5> kIssuedRateKeys = {{
    {"retention", &Rates::retention},
    {"retention_limit", &Rates::retention_limit},
    {"advance", &Rates::advance},
    {"recovery", &Rates::recovery},
    {"vat", &Rates::vat},
}};

struct IssuedSide {
  const char* key;
  LineAmounts PeriodLines::*lines;
};
constexpr std::array<IssuedSide, 2> kIssuedSides = {
    {{"applied_c", &PeriodLines::applied}, {"certified_c", &PeriodLines::certified}}};

constexpr std::string_view kIssuedLabel = "Certificate figure";

Result<Json> issued_lines_json(const LineAmounts& l) {
  Json out = Json::object();
  for (const IssuedLineKey& k : kIssuedLineKeys) {
    CVZ_TRY_ASSIGN(out[k.key], scale_money_or_error(l.*k.line, kIssuedLabel));
  }
  return out;
}

std::optional<int64_t> issued_integer_at(const JsonIn& object, const char* key) {
  const auto it = object.find(key);
  int64_t v = 0;
  if (it == object.end() || !it->is_number_integer() || Codec<int64_t>::read(*it, v)) return std::nullopt;
  return v;
}

std::optional<LineAmounts> issued_lines_of(const JsonIn& object) {
  if (!object.is_object()) return std::nullopt;
  LineAmounts l;
  for (const IssuedLineKey& k : kIssuedLineKeys) {
    const auto cents = issued_integer_at(object, k.key);
    if (!cents) return std::nullopt;
    l.*k.line = money_from_cents(*cents);
  }
  return l;
}

}  // namespace

Result<std::string> issued_json(const IssuedCertificate& c) {
  Json out = Json::object();
  CVZ_TRY_ASSIGN(out["sum_c"], scale_money_or_error(c.original_sum, kIssuedLabel));
  Json rates = Json::object();
  for (const IssuedRateKey& k : kIssuedRateKeys) {
    CVZ_TRY_ASSIGN(rates[k.key], scale_quantity_or_error(c.rates.*k.rate, kIssuedLabel));
  }
  out["rates_s"] = std::move(rates);
  for (const IssuedSide& side : kIssuedSides) {
    CVZ_TRY_ASSIGN(out[side.key], issued_lines_json(c.lines.*side.lines));
  }
  return out.dump();
}

std::optional<IssuedCertificate> parse_issued_json(std::string_view text) {
  const JsonIn v = JsonIn::parse(text.begin(), text.end(), nullptr, false);
  if (!v.is_object()) return std::nullopt;
  IssuedCertificate c;
  const auto sum = issued_integer_at(v, "sum_c");
  const auto rates = v.find("rates_s");
  if (!sum || rates == v.end() || !rates->is_object()) return std::nullopt;
  c.original_sum = money_from_cents(*sum);
  for (const IssuedRateKey& k : kIssuedRateKeys) {
    const auto scaled = issued_integer_at(*rates, k.key);
    if (!scaled) return std::nullopt;
    c.rates.*k.rate = quantity_from_scaled(*scaled);
  }
  for (const IssuedSide& side : kIssuedSides) {
    const auto lines = v.find(side.key);
    if (lines == v.end()) return std::nullopt;
    auto read = issued_lines_of(*lines);
    if (!read) return std::nullopt;
    c.lines.*side.lines = *read;
  }
  return c;
}

std::vector<std::pair<size_t, IssuedCertificate>> certificates_to_keep(const std::vector<ValuationPeriod>& periods,
                                                                       const std::vector<PeriodLines>& lines,
                                                                       const Decimal& original_sum,
                                                                       const Rates& rates) {
  std::vector<std::pair<size_t, IssuedCertificate>> out;
  for (size_t k = 0; k < periods.size() && k < lines.size(); ++k) {
    if (is_certified_or_paid(periods[k].status) && !periods[k].issued)
      out.emplace_back(k, IssuedCertificate{lines[k], original_sum, rates});
  }
  return out;
}

}  // namespace corvane
